// Value: the typed value that scene data, session scripts and calls by name exchange with
// components.
#pragma once

#include "platform/engine/assets.h"
#include "platform/engine/math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace folio {

class GameObject;
class Component;
struct EnumInfo;

struct EnumValue {
    const EnumInfo* type = nullptr;
    int value = 0;
    friend bool operator==(const EnumValue&, const EnumValue&) = default;
};

// An object reference not yet resolved: a path from the scene root (or, in a template, from the
// template's root, whose own name comes first). Resolved when a scene or instance is built.
struct PathRef {
    std::string path;
    friend bool operator==(const PathRef&, const PathRef&) = default;
};

struct Record;

struct Value {
    using Array = std::vector<Value>;
    using Storage = std::variant<std::monostate, bool, int64_t, double, std::string, Vector3, Color,
                                 EnumValue, GameObject*, Component*, std::shared_ptr<Asset>,
                                 PathRef, Array, std::shared_ptr<const Record>>;
    Storage v;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v(b) {}
    Value(int i) : v(int64_t{i}) {}
    Value(int64_t i) : v(i) {}
    Value(float f) : v(double{f}) {}
    Value(double d) : v(d) {}
    Value(const char* s) : v(std::string(s)) {}
    Value(std::string s) : v(std::move(s)) {}
    Value(Vector3 x) : v(x) {}
    Value(Color c) : v(c) {}
    Value(EnumValue e) : v(e) {}
    Value(GameObject* o) : v(o) {}
    Value(Component* c) : v(c) {}
    Value(std::shared_ptr<Asset> a) : v(std::move(a)) {}
    Value(Array a) : v(std::move(a)) {}
    Value(PathRef p) : v(std::move(p)) {}
    Value(std::shared_ptr<const Record> r) : v(std::move(r)) {}

    bool IsNull() const { return std::holds_alternative<std::monostate>(v); }
    template <class T> bool Is() const { return std::holds_alternative<T>(v); }
    template <class T> const T* As() const { return std::get_if<T>(&v); }
    // Numbers read as double whether stored as int or float.
    bool IsNumber() const { return Is<int64_t>() || Is<double>(); }
    double Number() const {
        return Is<int64_t>() ? double(std::get<int64_t>(v)) : std::get<double>(v);
    }
};

// Named members, in order: a material's colours, for instance.
struct Record {
    std::vector<std::pair<std::string, Value>> entries;
    const Value* Find(std::string_view key) const {
        for (auto& [k, v] : entries)
            if (k == key)
                return &v;
        return nullptr;
    }
};

} // namespace folio
