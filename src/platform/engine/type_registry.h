// The type registry: every component, settings and platform type under its exact name, with its
// fields (read and write as Values) and its callable methods. Scene data, session scripts and
// delayed calls by name all go through it; only registered methods can be called from data.
//
// A type registers itself beside its class:
//   void PagePlayer::Register(TypeBuilder<PagePlayer>& t) {
//       t.Field("pages", &PagePlayer::pages);
//       t.Method<&PagePlayer::OnClickNextPageButton>("OnClickNextPageButton");
//   }
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/events.h"
#include "platform/engine/game_object.h" // Ref<GameObject> conversions need the complete type
#include "platform/engine/ref.h"
#include "platform/engine/value.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace folio {

class GameObject;
struct Template;

// One kind can cover several C++ types: float and double members both report Float.
enum class FieldKind {
    Bool,
    Int,
    Float,
    String,
    Enum,
    Vector3,
    Color,
    Object,    // reference to a scene object (or its transform)
    Component, // reference to a component of `typeName`
    Template,
    Sprite,
    AudioClip,
    VideoClip,
    Settings, // shared settings object of `typeName`
    Event,    // a bound event; `element` holds its argument kind, if any
    Array,
    Material,      // named colours: {"_Color": [r,g,b,a], ...}
    Mesh,          // a primitive's name or a glTF file
    AnimationClip, // a glTF animation's name or an animation file
    Opaque,        // code-only state (routine and operation handles): readable as set or not
};

// The pairs keep their registration order, which decides the winner when a number or a name occurs
// twice.
struct EnumInfo {
    std::string name;
    std::vector<std::pair<std::string, int>> values;
    const std::string* NameOf(int v) const;
    const int* ValueOf(std::string_view n) const;
};

// The constructor is left implicit so that each ValueTraits::Type can return a braced kind. Copies
// of a FieldType share the same `element`, so changing it through one copy changes it for the
// others.
struct FieldType {
    FieldType() = default;
    FieldType(FieldKind k, std::string type = {}, const EnumInfo* e = nullptr)
        : kind(k), typeName(std::move(type)), enumInfo(e) {}

    FieldKind kind = FieldKind::Opaque;
    std::string typeName;               // Component, Settings: the registered type name
    const EnumInfo* enumInfo = nullptr; // Enum
    std::shared_ptr<FieldType> element; // Array element; Event argument (null: no value)
    std::string Describe() const;
};

struct FieldInfo {
    std::string name;
    std::string description; // one line: what it does, its units and default
    FieldType type;
    bool writable = true;
    bool property = false; // read through a getter rather than a member
    std::function<Value(const void*)> get;
    // Values arrive resolved: references as GameObject*, assets as shared_ptr<Asset>.
    std::function<bool(void*, const Value&, std::string& error)> set;
    // Bound events only: wire a data listener, and read how often it was raised.
    std::function<void(void*, std::function<void(std::span<const Value>)>)> wire;
    std::function<uint64_t(const void*)> raiseCount;
    // Direct access to a BoundEvent object; its concrete type depends on the argument kind.
    std::function<void*(void*)> eventAddress;
};

struct MethodInfo {
    std::string name;
    std::string description; // one line, shared by the overloads of a name
    std::vector<FieldType> params;
    std::function<Value(void*, std::span<const Value>, std::string& error)> invoke;
    std::string Signature() const; // Load(string)
};

enum class TypeCategory { Component, Settings, Pseudo };

struct TypeInfo {
    std::string name;
    std::string description; // one line: what the type is for
    TypeCategory category = TypeCategory::Component;
    std::function<std::unique_ptr<Component>()> createComponent;
    std::function<std::shared_ptr<SettingsObject>()> createSettings;
    std::function<bool(const void*)> isInstance; // for Component: dynamic type test
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    // Index of the world's list of live instances (enabled, on an active object), or -1.
    int liveList = -1;

    const FieldInfo* FindField(std::string_view field) const;
    // By name and argument count; with several overloads of one count the first wins.
    const MethodInfo* FindMethod(std::string_view method, size_t argc) const;
    bool HasMethodNamed(std::string_view method) const;
};

class TypeRegistry {
public:
    static TypeRegistry& Instance();
    TypeInfo& Add(std::string name, TypeCategory category);
    const TypeInfo* Find(std::string_view name) const;
    const EnumInfo* FindEnum(std::string_view name) const;
    EnumInfo& AddEnum(std::string name, std::vector<std::pair<std::string, int>> values);
    std::vector<const TypeInfo*> All() const;
    // Worlds keep a list of the live instances of this type, for backends that read them.
    void TrackLive(TypeInfo& info);
    // One-line descriptions of a registered type and of its fields, events and methods by name.
    // A name that matches nothing is kept in DescriptionFaults(), for a test to name.
    void Describe(std::string_view type, std::string text,
                  std::initializer_list<std::pair<const char*, const char*>> members);
    const std::vector<std::string>& DescriptionFaults() const { return descriptionFaults; }
    int LiveListCount() const { return liveListCount; }

private:
    int liveListCount = 0;
    std::vector<std::string> descriptionFaults;
    // The transparent comparator std::less<> lets Find search with a string_view without building
    // a std::string.
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> types;
    std::map<std::string, std::unique_ptr<EnumInfo>, std::less<>> enums;
};

// Where the registered info of a C++ type is kept.
template <class T> struct TypeSlot { static inline const TypeInfo* info = nullptr; };
// Copies what is known only at compile time about T into the object, since callers hold a plain
// Component afterwards. RegisterComponent<T> has to run first; before that the slot is null and
// the component would carry no type.
template <class T> std::unique_ptr<Component> Component::Make() {
    std::unique_ptr<Component> c(new T());
    c->type = TypeSlot<T>::info;
    c->hasFrameStep = kHasFrameStep<T>;
    c->hasFirstFrameStep = kHasFirstFrameStep<T>;
    return c;
}

// Lets the enum conversions below reach the registered names from the C++ type alone, without a
// lookup by name.
template <class E> struct EnumSlot { static inline const EnumInfo* info = nullptr; };

// Call this before registering a type with a field of enum E. The field's FieldType copies the
// slot's pointer at that moment, and a null one stays null there even if the enum is registered
// later.
template <class E>
const EnumInfo& RegisterEnum(std::string name, std::vector<std::pair<std::string, int>> values) {
    auto& info = TypeRegistry::Instance().AddEnum(std::move(name), std::move(values));
    EnumSlot<E>::info = &info;
    return info;
}

// ---- conversion between C++ field types and Values ----
template <class T, class = void> struct ValueTraits;

// Each From below returns false on a Value of the wrong kind and leaves `out` as it was. Most
// leave `error` empty too, and the caller then supplies a general message. Here only a real bool
// is accepted, so the number 1 does not pass as true.
template <> struct ValueTraits<bool> {
    static FieldType Type() { return {FieldKind::Bool}; }
    static Value To(bool v) { return v; }
    static bool From(const Value& v, bool& out, std::string&) {
        if (!v.Is<bool>())
            return false;
        out = *v.As<bool>();
        return true;
    }
};
template <> struct ValueTraits<int> {
    static FieldType Type() { return {FieldKind::Int}; }
    static Value To(int v) { return v; }
    // Takes only an integer Value; a floating-point one is refused even when it is whole, such as
    // 3.0.
    static bool From(const Value& v, int& out, std::string&) {
        if (!v.Is<int64_t>())
            return false;
        out = static_cast<int>(*v.As<int64_t>());
        return true;
    }
};
template <> struct ValueTraits<float> {
    static FieldType Type() { return {FieldKind::Float}; }
    static Value To(float v) { return v; }
    // Tests for any number rather than one stored type, so data may write 2 where 2.0 is meant.
    static bool From(const Value& v, float& out, std::string&) {
        if (!v.IsNumber())
            return false;
        out = static_cast<float>(v.Number());
        return true;
    }
};
// Reports the same Float kind as float, but From keeps the full double instead of narrowing it.
template <> struct ValueTraits<double> {
    static FieldType Type() { return {FieldKind::Float}; }
    static Value To(double v) { return v; }
    static bool From(const Value& v, double& out, std::string&) {
        if (!v.IsNumber())
            return false;
        out = v.Number();
        return true;
    }
};
template <> struct ValueTraits<std::string> {
    static FieldType Type() { return {FieldKind::String}; }
    static Value To(const std::string& v) { return v; }
    static bool From(const Value& v, std::string& out, std::string&) {
        if (!v.Is<std::string>())
            return false;
        out = *v.As<std::string>();
        return true;
    }
};
template <> struct ValueTraits<Vector3> {
    static FieldType Type() { return {FieldKind::Vector3}; }
    static Value To(Vector3 v) { return v; }
    static bool From(const Value& v, Vector3& out, std::string&) {
        if (!v.Is<Vector3>())
            return false;
        out = *v.As<Vector3>();
        return true;
    }
};
template <> struct ValueTraits<Color> {
    static FieldType Type() { return {FieldKind::Color}; }
    static Value To(Color v) { return v; }
    static bool From(const Value& v, Color& out, std::string&) {
        if (!v.Is<Color>())
            return false;
        out = *v.As<Color>();
        return true;
    }
};
// From takes an EnumValue or a plain integer: 1 stored into a LoadSceneMode field gives Additive.
// A string is refused, so names have to be turned into numbers before they get here.
template <class E> struct ValueTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static FieldType Type() { return {FieldKind::Enum, {}, EnumSlot<E>::info}; }
    static Value To(E v) { return EnumValue{EnumSlot<E>::info, static_cast<int>(v)}; }
    static bool From(const Value& v, E& out, std::string&) {
        if (auto* e = v.As<EnumValue>()) {
            out = static_cast<E>(e->value);
            return true;
        }
        if (auto* i = v.As<int64_t>()) {
            out = static_cast<E>(*i);
            return true;
        }
        return false;
    }
};

const std::string& RegisteredName(const TypeInfo* info);
bool IsRegisteredInstance(const TypeInfo* info, const Component* c);

template <> struct ValueTraits<Ref<GameObject>> {
    static FieldType Type() { return {FieldKind::Object}; }
    static Value To(const Ref<GameObject>& r) { return r.Get(); }
    // A null Value succeeds and clears the reference, whereas an unresolved PathRef is refused;
    // paths must be resolved to objects before a field is set.
    static bool From(const Value& v, Ref<GameObject>& out, std::string&) {
        if (v.IsNull()) {
            out = nullptr;
            return true;
        }
        if (auto* o = v.As<GameObject*>()) {
            out = *o;
            return true;
        }
        return false;
    }
};

// A component reference: set from an object (its first component of the type) or a component.
Component* FindComponentOfType(GameObject* object,
                               const std::function<bool(const Component*)>& match);

// To widens the pointer to Component* so that a Value needs one pointer type for all components.
// From accepts null, an object or a component, and narrows back to T with a checked cast.
template <class T> struct ValueTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static FieldType Type() { return {FieldKind::Component, RegisteredName(TypeSlot<T>::info)}; }
    static Value To(const Ref<T>& r) { return static_cast<Component*>(r.Get()); }
    static bool From(const Value& v, Ref<T>& out, std::string& error) {
        if (v.IsNull()) {
            out = nullptr;
            return true;
        }
        Component* c = nullptr;
        if (auto* o = v.As<GameObject*>()) {
            // Matches by dynamic type instead of registered name, so a component of a class
            // derived from T qualifies. The search stops at the first match in the object's
            // component order.
            c = FindComponentOfType(
                *o, [](const Component* x) { return dynamic_cast<const T*>(x) != nullptr; });
            if (!c) {
                // Names the missing type. Callers fill in their general message only when `error`
                // is empty, so this one survives.
                error = "object has no " + RegisteredName(TypeSlot<T>::info);
                return false;
            }
        } else if (auto* cc = v.As<Component*>()) {
            c = *cc;
        } else {
            return false;
        }
        // Needed for the branch that received a Component*, which may be of another type. A null
        // component pointer also ends here as a failure, unlike a null Value.
        T* t = dynamic_cast<T*>(c);
        if (!t)
            return false;
        out = t;
        return true;
    }
};

// Has no general definition, so a shared_ptr field converts as an asset only if its type is listed
// below. Do not list a type derived from SettingsObject: both shared_ptr specialisations would
// then match and the choice would be ambiguous.
template <class A> struct AssetKind;
template <> struct AssetKind<Sprite> { static constexpr FieldKind kind = FieldKind::Sprite; };
template <> struct AssetKind<AudioClip> { static constexpr FieldKind kind = FieldKind::AudioClip; };
template <> struct AssetKind<VideoClip> { static constexpr FieldKind kind = FieldKind::VideoClip; };
template <> struct AssetKind<Mesh> { static constexpr FieldKind kind = FieldKind::Mesh; };
template <> struct AssetKind<Template> { static constexpr FieldKind kind = FieldKind::Template; };
// A declaration is enough to name the kind. Code that registers a field of this type needs the
// full definition, because the pointer casts below depend on its base class.
struct AnimationClip;
template <> struct AssetKind<AnimationClip> {
    static constexpr FieldKind kind = FieldKind::AnimationClip;
};

template <class A>
struct ValueTraits<std::shared_ptr<A>, std::void_t<decltype(AssetKind<A>::kind)>> {
    static FieldType Type() { return {AssetKind<A>::kind}; }
    // Values hold every asset as shared_ptr<Asset>, so the exact type is dropped here and checked
    // again in From. Ownership is shared with the field.
    static Value To(const std::shared_ptr<A>& a) { return std::static_pointer_cast<Asset>(a); }
    static bool From(const Value& v, std::shared_ptr<A>& out, std::string&) {
        if (v.IsNull()) {
            out = nullptr;
            return true;
        }
        auto* a = v.As<std::shared_ptr<Asset>>();
        if (!a)
            return false;
        // Fails for an asset of another type, such as an AudioClip offered to a Sprite field, and
        // also for an empty pointer inside the Value. The field then keeps its old asset.
        auto typed = std::dynamic_pointer_cast<A>(*a);
        if (!typed)
            return false;
        out = typed;
        return true;
    }
};

// Settings travel in Values as shared_ptr<Asset> like other assets. The difference is in Type,
// which also records the registered name, since one kind covers every settings class.
template <class S>
struct ValueTraits<std::shared_ptr<S>, std::enable_if_t<std::is_base_of_v<SettingsObject, S>>> {
    static FieldType Type() { return {FieldKind::Settings, RegisteredName(TypeSlot<S>::info)}; }
    static Value To(const std::shared_ptr<S>& a) { return std::static_pointer_cast<Asset>(a); }
    static bool From(const Value& v, std::shared_ptr<S>& out, std::string&) {
        if (v.IsNull()) {
            out = nullptr;
            return true;
        }
        auto* a = v.As<std::shared_ptr<Asset>>();
        if (!a)
            return false;
        auto typed = std::dynamic_pointer_cast<S>(*a);
        if (!typed)
            return false;
        out = typed;
        return true;
    }
};

// Converts element by element through ValueTraits<E>, so nested vectors work with no further code.
// A null Value is refused here; an empty array is what clears the field.
template <class E> struct ValueTraits<std::vector<E>> {
    static FieldType Type() {
        FieldType t{FieldKind::Array};
        t.element = std::make_shared<FieldType>(ValueTraits<E>::Type());
        return t;
    }
    static Value To(const std::vector<E>& v) {
        Value::Array a;
        a.reserve(v.size());
        for (auto& e : v)
            a.push_back(ValueTraits<E>::To(e));
        return a;
    }
    static bool From(const Value& v, std::vector<E>& out, std::string& error) {
        auto* a = v.As<Value::Array>();
        if (!a)
            return false;
        // Works on a separate vector so that a bad entry halfway through leaves `out` whole. E
        // must be default constructible.
        std::vector<E> r(a->size());
        for (size_t i = 0; i < a->size(); ++i) {
            if (!ValueTraits<E>::From((*a)[i], r[i], error)) {
                // Indexes count from 0: with [1, 2, "x"] for a vector of int, the message is
                // "entry 2 has the wrong kind". A message set by the element's own conversion is
                // kept.
                if (error.empty())
                    error = "entry " + std::to_string(i) + " has the wrong kind";
                return false;
            }
        }
        out = std::move(r);
        return true;
    }
};

// Without a From, a handle can be read, or returned by a method, as whether it is set, but a
// method taking one as a parameter would not compile.
template <> struct ValueTraits<RoutineHandle> {
    static FieldType Type() { return {FieldKind::Opaque}; }
    static Value To(RoutineHandle h) { return bool(h); }
};

// Registry functions receive `void*` to the type's base: Component*, SettingsObject* or the object.
template <class T> T* SelfCast(void* p) {
    // A void* must go back to the same pointer type it was made from before it is cast down to T.
    // Where T has several bases, its Component part can lie at another address than T itself, and
    // a direct cast would then be off.
    if constexpr (std::is_base_of_v<Component, T>)
        return static_cast<T*>(static_cast<Component*>(p));
    else if constexpr (std::is_base_of_v<SettingsObject, T>)
        return static_cast<T*>(static_cast<SettingsObject*>(p));
    else
        return static_cast<T*>(p);
}
// The const is removed only to share the cast above; the result is const again, so nothing is
// written through it.
template <class T> const T* SelfCast(const void* p) {
    return SelfCast<T>(const_cast<void*>(p));
}

// ---- the builder a type's Register function receives ----
template <class T> class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& i) : info(i) {}

    // A plain field: readable, and writable unless marked read-only.
    template <class F> TypeBuilder& Field(std::string name, F T::*member, bool writable = true) {
        // The branches are chosen at compile time, and events and handles must be taken out first
        // because the last branch needs a full ValueTraits. The lambdas capture the member
        // pointer, not an object, so one FieldInfo serves every instance.
        FieldInfo f;
        f.name = std::move(name);
        if constexpr (IsBoundEvent<F>::value) {
            f.type = IsBoundEvent<F>::Type();
            f.writable = false;
            f.wire = [member](void* self, std::function<void(std::span<const Value>)> call) {
                IsBoundEvent<F>::Wire(SelfCast<T>(self)->*member, std::move(call));
            };
            f.raiseCount = [member](const void* self) {
                return (SelfCast<T>(self)->*member).RaiseCount();
            };
            f.eventAddress = [member](void* self) -> void* {
                return &(SelfCast<T>(self)->*member);
            };
            // Returns null instead of leaving `get` empty, so code that reads all fields can call
            // it on events too.
            f.get = [](const void*) { return Value(); };
        } else if constexpr (std::is_same_v<F, RoutineHandle> || IsOpaque<F>::value) {
            f.type = {FieldKind::Opaque};
            f.writable = false;
            f.get = [member](const void* self) { return OpaqueValue(SelfCast<T>(self)->*member); };
        } else {
            // Evaluated once, at registration. A component or settings type that this field refers
            // to must already be registered, or its name is stored as "?".
            f.type = ValueTraits<F>::Type();
            f.writable = writable;
            f.get = [member](const void* self) {
                return ValueTraits<F>::To(SelfCast<T>(self)->*member);
            };
            // A read-only field gets no setter at all, so `writable` and the presence of `set`
            // agree.
            if (writable) {
                f.set = [member](void* self, const Value& v, std::string& error) {
                    return ValueTraits<F>::From(v, SelfCast<T>(self)->*member, error);
                };
            }
        }
        info.fields.push_back(std::move(f));
        return *this;
    }

    // A property over a getter and an optional setter.
    template <class Get> TypeBuilder& Property(std::string name, Get getter) {
        using R = std::decay_t<std::invoke_result_t<Get, const T&>>;
        FieldInfo f;
        f.name = std::move(name);
        f.type = ValueTraits<R>::Type();
        f.writable = false;
        f.property = true;
        // The getter's result is converted on each read; nothing is cached.
        f.get = [getter](const void* self) {
            return ValueTraits<R>::To(getter(*SelfCast<T>(self)));
        };
        info.fields.push_back(std::move(f));
        return *this;
    }
    template <class Get, class Set>
    TypeBuilder& Property(std::string name, Get getter, Set setter) {
        // Adds the entry through the read-only overload, then upgrades it. back() is the new entry
        // only because nothing else is added in between.
        Property(name, getter);
        using R = std::decay_t<std::invoke_result_t<Get, const T&>>;
        FieldInfo& f = info.fields.back();
        f.writable = true;
        f.set = [setter](void* self, const Value& v, std::string& error) {
            // Converts into a local first, so the setter does not run when the Value has the wrong
            // kind.
            R r{};
            if (!ValueTraits<R>::From(v, r, error))
                return false;
            setter(*SelfCast<T>(self), r);
            return true;
        };
        return *this;
    }

    // A method callable by name. Overloads register under one name, told apart by their arguments.
    template <auto M> TypeBuilder& Method(std::string name) {
        // M is passed twice: as a template argument it is the method to call, and as an ordinary
        // argument it lets the compiler deduce the return and parameter types.
        info.methods.push_back(MakeMethod<M>(std::move(name), M));
        return *this;
    }

private:
    template <class F> struct IsOpaque : std::false_type {};

    template <class F> static Value OpaqueValue(const F& f) {
        // Testing constructibility also admits types whose conversion to bool is explicit, as
        // smart pointers have. Anything else reads as null.
        if constexpr (std::is_constructible_v<bool, const F&>)
            return bool(f);
        else
            return Value();
    }

    template <class F> struct IsBoundEvent : std::false_type {};
    template <class... A> struct IsBoundEvent<BoundEvent<A...>> : std::true_type {
        static FieldType Type() {
            FieldType t{FieldKind::Event};
            // Only events with exactly one argument describe it; with none, or with two or more,
            // `element` stays null.
            if constexpr (sizeof...(A) == 1)
                t.element = std::make_shared<FieldType>(ValueTraits<std::decay_t<A>...>::Type());
            return t;
        }
        static void Wire(BoundEvent<A...>& e, std::function<void(std::span<const Value>)> call) {
            e.AddDataListener([call = std::move(call)](A... args) {
                // The leading null Value keeps the array from having zero length when the event
                // has no arguments, and the span skips it. Raising a BoundEvent<int> with 7 builds
                // {null, 7} and passes on {7}. The array is local, so a listener must copy
                // whatever it wants to keep.
                Value values[] = {Value(), ValueTraits<std::decay_t<A>>::To(args)...};
                call(std::span<const Value>(values + 1, sizeof...(A)));
            });
        }
    };

    // M is a compile-time constant, so the lambda captures nothing. C may be a base class of T,
    // and the object is still cast to T before the call.
    template <auto M, class C, class R, class... A>
    static MethodInfo MakeMethod(std::string name, R (C::*)(A...)) {
        MethodInfo m;
        m.name = std::move(name);
        (m.params.push_back(ValueTraits<std::decay_t<A>>::Type()), ...);
        m.invoke = [](void* self, std::span<const Value> args, std::string& error) -> Value {
            // Must come before CallWith, which indexes `args` without checking its size.
            if (args.size() != sizeof...(A)) {
                error = "expects " + std::to_string(sizeof...(A)) + " argument(s)";
                return {};
            }
            return CallWith<M, R, A...>(SelfCast<T>(self), args, error,
                                        std::index_sequence_for<A...>{});
        };
        return m;
    }

    // The same for const methods, whose pointers have a different type that the overload above
    // does not match.
    template <auto M, class C, class R, class... A>
    static MethodInfo MakeMethod(std::string name, R (C::*)(A...) const) {
        MethodInfo m;
        m.name = std::move(name);
        (m.params.push_back(ValueTraits<std::decay_t<A>>::Type()), ...);
        m.invoke = [](void* self, std::span<const Value> args, std::string& error) -> Value {
            if (args.size() != sizeof...(A)) {
                error = "expects " + std::to_string(sizeof...(A)) + " argument(s)";
                return {};
            }
            return CallWith<M, R, A...>(SelfCast<T>(self), args, error,
                                        std::index_sequence_for<A...>{});
        };
        return m;
    }

    template <auto M, class R, class... A, size_t... I>
    static Value CallWith(T* self, [[maybe_unused]] std::span<const Value> args, std::string& error,
                          std::index_sequence<I...>) {
        // Holds the converted arguments by value, so a parameter such as const std::string& refers
        // to a string that lives until the method returns.
        std::tuple<std::decay_t<A>...> converted;
        // Arguments convert from left to right, and the first failure stops the rest. For a method
        // taking (string, int) called with (5, 3), the 5 is refused, the 3 is not looked at, and
        // the method does not run.
        bool ok = true;
        ((ok = ok && ValueTraits<std::decay_t<A>>::From(args[I], std::get<I>(converted), error)),
         ...);
        if (!ok) {
            if (error.empty())
                error = "argument of the wrong kind";
            return {};
        }
        // A void result cannot be passed to ValueTraits, so that case is split off at compile time
        // and gives a null Value.
        if constexpr (std::is_void_v<R>) {
            (self->*M)(std::get<I>(converted)...);
            return {};
        } else {
            return ValueTraits<std::decay_t<R>>::To((self->*M)(std::get<I>(converted)...));
        }
    }

    // A reference to the registry's own entry, so each Field, Property or Method call takes effect
    // at once.
    TypeInfo& info;
};

// Registers a component type T under `name` through T::Register(TypeBuilder<T>&).
enum class LiveTracking { Off, On };

// `LiveTracking::On`: worlds list the live instances (see WorldView) for drawing and playback.
template <class T>
const TypeInfo& RegisterComponent(std::string name, LiveTracking live = LiveTracking::Off) {
    if (TypeSlot<T>::info)
        return *TypeSlot<T>::info;
    TypeInfo& info = TypeRegistry::Instance().Add(std::move(name), TypeCategory::Component);
    TypeSlot<T>::info = &info;
    if (live == LiveTracking::On)
        TypeRegistry::Instance().TrackLive(info);
    info.createComponent = [] { return Component::Make<T>(); };
    info.isInstance = [](const void* c) {
        return dynamic_cast<const T*>(static_cast<const Component*>(c)) != nullptr;
    };
    TypeBuilder<T> builder(info);
    builder.Property(
        "enabled", [](const T& c) { return c.Enabled(); }, [](T& c, bool v) { c.SetEnabled(v); });
    info.fields.back().description =
        "whether the component takes part in the frame and its events; default true";
    T::Register(builder);
    return info;
}

// Follows the same order as RegisterComponent, with the slot filled before T::Register, but adds
// no "enabled" property, no instance test and no live list.
template <class T> const TypeInfo& RegisterSettings(std::string name) {
    if (TypeSlot<T>::info)
        return *TypeSlot<T>::info;
    TypeInfo& info = TypeRegistry::Instance().Add(std::move(name), TypeCategory::Settings);
    TypeSlot<T>::info = &info;
    info.createSettings = [] { return std::make_shared<T>(); };
    TypeBuilder<T> builder(info);
    T::Register(builder);
    return info;
}

} // namespace folio
