/*
 * Converts an engine Value to JSON by visiting its variant: plain values map directly, arrays and
 * records recurse through ToJson, and objects, components and assets shrink to a path or a name.
 * FormatValue dumps that same JSON as text, so both forms always agree.
 */
#include "scene_data/value_json.h"

#include "platform/compat/shortest_decimal.h"
#include "platform/engine/game_object.h"
#include "platform/engine/type_registry.h"

#include <cmath>
#include <cstdlib>

namespace folio::scene_data {

namespace {

Json Number(double d) {
    // JSON has no notation for NaN or infinity, so null stands in for them.
    if (!std::isfinite(d))
        return Json(nullptr);
    float f = static_cast<float>(d);
    // A double that survives the round trip through float is taken to be a widened float; any
    // other keeps its full precision. The double 0.1 is not exactly a float, so it returns here
    // unchanged.
    if (static_cast<double>(f) != d)
        return Json(d);
    // The shortest float text is parsed back as a double, so 0.1f, widened to 0.10000000149...,
    // becomes "0.1" and then the double 0.1.
    return Json(std::strtod(ShortestDecimal(f).c_str(), nullptr));
}

} // namespace

Json ToJson(const Value& value) {
    return std::visit(
        [](const auto& x) -> Json {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return nullptr;
            else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int64_t> ||
                               std::is_same_v<T, std::string>)
                return x;
            else if constexpr (std::is_same_v<T, double>)
                return Number(x);
            else if constexpr (std::is_same_v<T, Vector3>)
                return Json::array({Number(x.x), Number(x.y), Number(x.z)});
            else if constexpr (std::is_same_v<T, Color>)
                return Json::array({Number(x.r), Number(x.g), Number(x.b), Number(x.a)});
            else if constexpr (std::is_same_v<T, EnumValue>) {
                // An enum value without a type, or whose number has no name in that type, falls
                // back to the bare number.
                const std::string* name = x.type ? x.type->NameOf(x.value) : nullptr;
                return name ? Json(*name) : Json(x.value);
            } else if constexpr (std::is_same_v<T, GameObject*>)
                return x ? Json(x->Path()) : Json(nullptr);
            else if constexpr (std::is_same_v<T, Component*>)
                return x ? Json(x->Object().Path()) : Json(nullptr);
            else if constexpr (std::is_same_v<T, std::shared_ptr<Asset>>)
                return x ? Json(x->name) : Json(nullptr);
            else if constexpr (std::is_same_v<T, PathRef>)
                return x.path;
            else if constexpr (std::is_same_v<T, Value::Array>) {
                Json a = Json::array();
                for (auto& e : x)
                    a.push_back(ToJson(e));
                return a;
            } else if constexpr (std::is_same_v<T, std::shared_ptr<const Record>>) {
                Json o = Json::object();
                // A null record yields an empty object, whereas a null asset or reference yields
                // null.
                if (x)
                    for (auto& [k, v] : x->entries)
                        o[k] = ToJson(v);
                return o;
            } else {
                // Any variant alternative without a branch above ends up here as null, with no
                // compile error, so a new kind of value needs its own branch.
                return nullptr;
            }
        },
        value.v);
}

std::string FormatValue(const Value& value) {
    return Dump(ToJson(value));
}

} // namespace folio::scene_data
