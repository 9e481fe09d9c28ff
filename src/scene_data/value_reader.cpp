/*
 * Converts JSON to a Value under the direction of a field type. Read settles null first, then
 * branches on the kind; ReadArray calls Read again for its elements, so nested arrays work by
 * recursion. The caller's Value is assigned as the last step, so a false return leaves it as it
 * was. Object paths are not resolved here: in Record mode they gather in `references` for a check
 * after reading.
 */
#include "scene_data/value_reader.h"

#include "scene_data/book_reader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace folio::scene_data {

// Arrays carry their length because ReadFloats also rejects a wrong count: two numbers for a
// vector give "expected vector [x, y, z], got array of 2".
std::string JsonKind(const Json& j) {
    if (j.is_array())
        return "array of " + std::to_string(j.size());
    return j.type_name();
}

// Must list the same kinds as the asset cases in Read: a kind added here alone would accept null
// but fail on a name as unsupported.
bool IsAssetKind(FieldKind kind) {
    switch (kind) {
    case FieldKind::Template:
    case FieldKind::Sprite:
    case FieldKind::AudioClip:
    case FieldKind::VideoClip:
    case FieldKind::Settings:
    case FieldKind::Mesh:
    case FieldKind::AnimationClip:
        return true;
    default:
        return false;
    }
}

bool AcceptsNull(FieldKind kind) {
    return IsAssetKind(kind) || kind == FieldKind::Object || kind == FieldKind::Component;
}

ValueReader::ValueReader(BookReader* b, Issues& i, std::string f, ReferenceMode m)
    : book(b), issues(i), file(std::move(f)), mode(m) {}

bool ValueReader::Fail(const std::string& where, std::string message) {
    issues.Error(file, where, std::move(message));
    return false;
}

bool ValueReader::Read(const FieldType& type, const Json& j, const std::string& where, Value& out) {
    // Settled before the switch, so a null reference passes even in Forbidden mode, a null asset
    // passes without a book, and neither is recorded. Other kinds given null fall through and fail
    // in the switch.
    if (j.is_null() && AcceptsNull(type.kind)) {
        out = Value();
        return true;
    }
    switch (type.kind) {
    case FieldKind::Bool:
        if (!j.is_boolean())
            return Fail(where, "expected bool, got " + JsonKind(j));
        out = j.get<bool>();
        return true;
    case FieldKind::Int:
    case FieldKind::Float:
        return ReadNumber(type, j, where, out);
    case FieldKind::String:
        if (!j.is_string())
            return Fail(where, "expected string, got " + JsonKind(j));
        out = j.get<std::string>();
        return true;
    case FieldKind::Enum:
        return ReadEnum(type, j, where, out);
    case FieldKind::Vector3: {
        Vector3 v;
        if (!ReadFloats(j, 3, "vector [x, y, z]", where, &v.x))
            return false;
        out = v;
        return true;
    }
    case FieldKind::Color: {
        Color c;
        if (!ReadFloats(j, 4, "colour [r, g, b, a]", where, &c.r))
            return false;
        out = c;
        return true;
    }
    case FieldKind::Object:
    case FieldKind::Component:
        return ReadReference(type, j, where, out);
    case FieldKind::Template:
    case FieldKind::Sprite:
    case FieldKind::AudioClip:
    case FieldKind::VideoClip:
    case FieldKind::Settings:
    case FieldKind::Mesh:
    case FieldKind::AnimationClip: {
        if (!book)
            return Fail(where, "assets cannot be named here");
        // No message is added here on null, so LoadAsset is relied on to report into `issues`
        // itself.
        auto asset = book->LoadAsset(type, j, file, where, issues);
        if (!asset)
            return false;
        out = std::move(asset);
        return true;
    }
    case FieldKind::Array:
        return ReadArray(type, j, where, out);
    case FieldKind::Material:
        return ReadMaterial(j, where, out);
    case FieldKind::Event:
        return Fail(where, "an event takes a list of listeners");
    case FieldKind::Opaque:
        return Fail(where, "code-only state cannot be set from data");
    }
    return Fail(where, "unsupported field kind");
}

bool ValueReader::ReadNumber(const FieldType& type, const Json& j, const std::string& where,
                             Value& out) {
    bool isInt = type.kind == FieldKind::Int;
    if (!j.is_number())
        return Fail(where,
                    std::string("expected ") + (isInt ? "int" : "float") + ", got " + JsonKind(j));
    if (!isInt) {
        out = j.get<double>();
        return true;
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        // A whole number written as a float is accepted: 3.0 becomes 3, while 3.5 fails. NaN fails
        // here too, being unequal to itself; infinity gets past and is caught by the range test.
        if (d != std::floor(d))
            return Fail(where, "expected int, got " + Dump(j));
        if (d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
            return Fail(where, "int out of range: " + Dump(j));
        out = static_cast<int64_t>(d);
        return true;
    }
    // Checked before the signed read, which would wrap: 18446744073709551615 would turn into -1
    // and pass the range test below.
    if (j.is_number_unsigned() && j.get<uint64_t>() > uint64_t(std::numeric_limits<int>::max()))
        return Fail(where, "int out of range: " + Dump(j));
    int64_t i = j.get<int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
        return Fail(where, "int out of range: " + Dump(j));
    out = i;
    return true;
}

bool ValueReader::ReadEnum(const FieldType& type, const Json& j, const std::string& where,
                           Value& out) {
    const EnumInfo* info = type.enumInfo;
    if (!info)
        return Fail(where, "the field's enumeration is not registered");
    if (!j.is_string())
        return Fail(where, "expected " + info->name + " name, got " + JsonKind(j));
    const int* v = info->ValueOf(j.get<std::string>());
    if (!v) {
        std::string names;
        for (auto& [n, x] : info->values)
            names += (names.empty() ? "" : ", ") + n;
        return Fail(where, "unknown " + info->name + " value " + j.get<std::string>() +
                               " (one of " + names + ")");
    }
    out = EnumValue{info, *v};
    return true;
}

// `out` must point to the first of `count` adjacent floats, so Vector3 has to keep x, y, z and
// Color r, g, b, a in that order. The shape is checked before the first write, but an out-of-range
// number can leave earlier floats stored; the callers pass a local and drop it.
bool ValueReader::ReadFloats(const Json& j, size_t count, const std::string& expected,
                             const std::string& where, float* out) {
    bool ok = j.is_array() && j.size() == count;
    for (size_t i = 0; ok && i < count; ++i)
        ok = j[i].is_number();
    if (!ok)
        return Fail(where, "expected " + expected + ", got " + JsonKind(j));
    for (size_t i = 0; i < count; ++i) {
        double d = j[i].get<double>();
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
            return Fail(where, "number out of range: " + Dump(j[i]));
        out[i] = static_cast<float>(d);
    }
    return true;
}

bool ValueReader::ReadReference(const FieldType& type, const Json& j, const std::string& where,
                                Value& out) {
    if (!j.is_string())
        return Fail(where, "expected object path, got " + JsonKind(j));
    std::string path = j.get<std::string>();
    // Rejects the empty string and a lone "/", which names no object.
    if (path.size() < 2 || path[0] != '/')
        return Fail(where, "object path must start with /: " + path);
    if (mode == ReferenceMode::Forbidden)
        return Fail(where, "object references cannot be given here");
    // The entry stays in `references` even if a later element of the same array fails.
    if (mode == ReferenceMode::Record) {
        std::string component = type.kind == FieldKind::Component ? type.typeName : std::string();
        references.push_back({where, path, component});
    }
    out = PathRef{path};
    return true;
}

// Name and value together decide an entry's type: a number under a name not ending in "Color" is a
// scalar, and all else must be four numbers. So "_Gloss": 0.5 is stored as a number, while
// "_Color": 0.5 fails as a colour. A bad entry is reported and skipped so that the rest are still
// checked, but the whole record is then dropped.
bool ValueReader::ReadMaterial(const Json& j, const std::string& where, Value& out) {
    if (!j.is_object())
        return Fail(where, "expected material {\"_Color\": [r, g, b, a]}, got " + JsonKind(j));
    auto record = std::make_shared<Record>();
    bool ok = true;
    for (auto& [name, value] : j.items()) {
        std::string at = JoinPath(where, name);
        // The length test keeps size() - 5 from wrapping round on shorter names.
        bool colour = name.size() >= 5 && name.compare(name.size() - 5, 5, "Color") == 0;
        if (value.is_number() && !colour) {
            if (!std::isfinite(value.get<double>()) ||
                std::fabs(value.get<double>()) > std::numeric_limits<float>::max()) {
                ok = Fail(at, "number out of range: " + Dump(value));
                continue;
            }
            record->entries.emplace_back(name, Value(value.get<double>()));
            continue;
        }
        Color c;
        if (!ReadFloats(value, 4, "colour [r, g, b, a]", at, &c.r)) {
            ok = false;
            continue;
        }
        // This limit holds for material colours; a plain Color field takes components such as 1.5.
        if (std::min({c.r, c.g, c.b, c.a}) < 0 || std::max({c.r, c.g, c.b, c.a}) > 1) {
            ok = Fail(at, "colour components must lie in 0..1, got " + Dump(value));
            continue;
        }
        record->entries.emplace_back(name, Value(c));
    }
    if (ok)
        out = std::shared_ptr<const Record>(std::move(record));
    return ok;
}

bool ValueReader::ReadArray(const FieldType& type, const Json& j, const std::string& where,
                            Value& out) {
    std::string elementName = type.element ? type.element->Describe() : "?";
    if (!j.is_array())
        return Fail(where, "expected array of " + elementName + ", got " + JsonKind(j));
    if (!type.element)
        return Fail(where, "the field's element kind is not known");
    Value::Array items(j.size());
    bool ok = true;
    // &= does not short-circuit, so elements after a bad one are still read and their faults
    // reported.
    for (size_t i = 0; i < j.size(); ++i)
        ok &= Read(*type.element, j[i], IndexPath(where, i), items[i]);
    if (ok)
        out = std::move(items);
    return ok;
}

} // namespace folio::scene_data
