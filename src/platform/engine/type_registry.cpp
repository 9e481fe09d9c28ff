/*
 * Stores and looks up descriptions of component types, their fields, methods and enums. Types and
 * enums are held by pointer in maps, so the references handed out stay valid as more are added.
 * Add creates a type or returns the existing one, and Describe attaches help text afterwards, so
 * it has to run once the type's members are registered. The free functions at the end accept a
 * null type or object and answer with a fallback.
 */
#include "platform/engine/type_registry.h"

#include "platform/engine/game_object.h"

namespace folio {

// Where two names share a value, the first listed wins. The result points into the list, so it
// lasts only until AddEnum replaces the values.
const std::string* EnumInfo::NameOf(int v) const {
    for (auto& [n, x] : values)
        if (x == v)
            return &n;
    return nullptr;
}

const int* EnumInfo::ValueOf(std::string_view n) const {
    for (auto& [name, x] : values)
        if (name == n)
            return &x;
    return nullptr;
}

// Builds nested names by recursion: an array whose element is an event of int reads "array of
// event(int)". A missing element type gives "array of ?" or a bare "event".
std::string FieldType::Describe() const {
    switch (kind) {
    case FieldKind::Bool:
        return "bool";
    case FieldKind::Int:
        return "int";
    case FieldKind::Float:
        return "float";
    case FieldKind::String:
        return "string";
    case FieldKind::Enum:
        return enumInfo ? enumInfo->name : "enum";
    case FieldKind::Vector3:
        return "vector";
    case FieldKind::Color:
        return "colour";
    case FieldKind::Object:
        return "object";
    case FieldKind::Component:
        return typeName;
    case FieldKind::Template:
        return "template";
    case FieldKind::Sprite:
        return "sprite";
    case FieldKind::AudioClip:
        return "audio clip";
    case FieldKind::VideoClip:
        return "video clip";
    case FieldKind::Settings:
        return typeName;
    case FieldKind::Event:
        return element ? "event(" + element->Describe() + ")" : "event";
    case FieldKind::Array:
        return "array of " + (element ? element->Describe() : std::string("?"));
    case FieldKind::Material:
        return "material";
    case FieldKind::Mesh:
        return "mesh";
    case FieldKind::AnimationClip:
        return "animation clip";
    case FieldKind::Opaque:
        return "handle";
    }
    return "?";
}

// A method Move taking a float and an int reads "Move(float, int)"; without parameters it is
// "Move()".
std::string MethodInfo::Signature() const {
    std::string s = name + "(";
    for (size_t i = 0; i < params.size(); ++i)
        s += (i ? ", " : "") + params[i].Describe();
    return s + ")";
}

const FieldInfo* TypeInfo::FindField(std::string_view field) const {
    for (auto& f : fields)
        if (f.name == field)
            return &f;
    return nullptr;
}

// Overloads are told apart by argument count alone, so of two with the same name and count only
// the one registered first is found. HasMethodNamed lets a caller tell a wrong count from an
// unknown name.
const MethodInfo* TypeInfo::FindMethod(std::string_view method, size_t argc) const {
    for (auto& m : methods)
        if (m.name == method && m.params.size() == argc)
            return &m;
    return nullptr;
}

bool TypeInfo::HasMethodNamed(std::string_view method) const {
    for (auto& m : methods)
        if (m.name == method)
            return true;
    return false;
}

TypeRegistry& TypeRegistry::Instance() {
    static TypeRegistry registry;
    return registry;
}

// A name already present keeps its category and contents, and the category passed in is ignored.
TypeInfo& TypeRegistry::Add(std::string name, TypeCategory category) {
    auto& slot = types[name];
    if (!slot) {
        slot = std::make_unique<TypeInfo>();
        slot->name = std::move(name);
        slot->category = category;
    }
    return *slot;
}

void TypeRegistry::Describe(std::string_view type, std::string text,
                            std::initializer_list<std::pair<const char*, const char*>> members) {
    auto it = types.find(type);
    if (it == types.end()) {
        // Mistakes are collected and not raised, so one wrong name does not keep the other
        // descriptions from being set.
        descriptionFaults.push_back(std::string(type) + ": no such type");
        return;
    }
    TypeInfo& info = *it->second;
    info.description = std::move(text);
    for (auto& [name, line] : members) {
        bool found = false;
        for (FieldInfo& f : info.fields)
            if (f.name == name) {
                f.description = line;
                found = true;
            }
        // The search goes on after a match, so all overloads of a method receive the same line.
        for (MethodInfo& m : info.methods)
            if (m.name == name) {
                m.description = line;
                found = true;
            }
        if (!found)
            descriptionFaults.push_back(info.name + "." + name + ": no such member");
    }
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    auto it = types.find(name);
    return it == types.end() ? nullptr : it->second.get();
}

const EnumInfo* TypeRegistry::FindEnum(std::string_view name) const {
    auto it = enums.find(name);
    return it == enums.end() ? nullptr : it->second.get();
}

// Unlike Add, this overwrites the values of an existing enum, but in the same object, so pointers
// to the EnumInfo itself still hold.
EnumInfo& TypeRegistry::AddEnum(std::string name, std::vector<std::pair<std::string, int>> values) {
    auto& slot = enums[name];
    if (!slot)
        slot = std::make_unique<EnumInfo>();
    slot->name = std::move(name);
    slot->values = std::move(values);
    return *slot;
}

// Hands out list numbers 0, 1, 2 and so on; a negative number means untracked, and tracking a type
// twice keeps its first number.
void TypeRegistry::TrackLive(TypeInfo& info) {
    if (info.liveList < 0)
        info.liveList = liveListCount++;
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
    std::vector<const TypeInfo*> r;
    for (auto& [n, t] : types)
        r.push_back(t.get());
    return r;
}

// The fallback is static because a reference to it is returned.
const std::string& RegisteredName(const TypeInfo* info) {
    static const std::string unregistered = "?";
    return info ? info->name : unregistered;
}

bool IsRegisteredInstance(const TypeInfo* info, const Component* c) {
    return info && info->isInstance && info->isInstance(c);
}

// Returns the first match in component order; whether a disabled component counts is left to the
// match function.
Component* FindComponentOfType(GameObject* object,
                               const std::function<bool(const Component*)>& match) {
    if (!object)
        return nullptr;
    for (auto& c : object->Components())
        if (match(c.get()))
            return c.get();
    return nullptr;
}

} // namespace folio
