/*
 * Turns a text such as `Transform.localPosition.y` into a checked path and uses that path to read
 * or write a live object. ParseFieldAccess resolves type and field in the registry and lets
 * StepType check each further step against declared types alone. ReadAccess fetches the field's
 * value and narrows it with Step, one step at a time. WriteAccess fetches the whole value, has
 * Replace rebuild it around the changed part, and sets it back through the field's setter. Both
 * expect an access that ParseFieldAccess accepted, since they use its type and field pointers
 * unchecked.
 */
#include "app/field_access.h"

#include "scene_data/suggest.h"

#include <cctype>

namespace folio::app {

namespace {

// The cast is needed because std::isalnum is undefined for negative values, which a plain char can
// hold for bytes outside ASCII.
bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Returns the position that the component arrays in Step and Replace are indexed with, or -1 for
// another name; callers must test for -1 before indexing.
int VectorComponent(const std::string& m) {
    return m == "x" ? 0 : m == "y" ? 1 : m == "z" ? 2 : -1;
}
int ColorComponent(const std::string& m) {
    return m == "r" ? 0 : m == "g" ? 1 : m == "b" ? 2 : m == "a" ? 3 : -1;
}

// Vectors and colours are arrays of floats too: [1] is y, [3] is alpha.
size_t FloatCount(FieldKind kind) {
    return kind == FieldKind::Vector3 ? 3 : kind == FieldKind::Color ? 4 : 0;
}

// Checks one step without a value at hand. The fixed sizes of vectors and colours are checked
// here, but an array's length is unknown, so `list[99]` passes and only Step or Replace can refuse
// it. The caller may pass one object as both `in` and `out`, so `in` must not be read after `out`
// is assigned.
bool StepType(const FieldType& in, const ValueStep& step, FieldType& out, std::string& error) {
    if (step.index) {
        if (size_t n = FloatCount(in.kind)) {
            if (*step.index >= n) {
                error = in.Describe() + " has no entry [" + std::to_string(*step.index) + "] (" +
                        std::to_string(n) + " entries)";
                return false;
            }
            out = FieldType{FieldKind::Float};
            return true;
        }
        if (in.kind != FieldKind::Array || !in.element) {
            error = in.Describe() + " has no entries";
            return false;
        }
        out = *in.element;
        return true;
    }
    // Any member name is accepted on a material and taken to be a colour; whether the material has
    // it is found out when the value is read.
    if (in.kind == FieldKind::Material)
        out = FieldType{FieldKind::Color};
    else if (in.kind == FieldKind::Vector3 && VectorComponent(step.member) >= 0)
        out = FieldType{FieldKind::Float};
    else if (in.kind == FieldKind::Color && ColorComponent(step.member) >= 0)
        out = FieldType{FieldKind::Float};
    else {
        error = in.Describe() + " has no member " + step.member;
        return false;
    }
    return true;
}

// The floats of a vector or colour value, or none.
size_t Floats(const Value& v, float* out) {
    // `out` must have room for four floats; entries past the returned count are left unset.
    if (auto* x = v.As<Vector3>()) {
        out[0] = x->x, out[1] = x->y, out[2] = x->z;
        return 3;
    }
    if (auto* c = v.As<Color>()) {
        out[0] = c->r, out[1] = c->g, out[2] = c->b, out[3] = c->a;
        return 4;
    }
    return 0;
}

bool Step(const Value& in, const ValueStep& step, Value& out, std::string& error) {
    float parts[4];
    // `parts` is filled only when n is not zero. An index on any other kind of value falls through
    // to the array case below.
    if (size_t n = Floats(in, parts); step.index && n) {
        if (*step.index >= n) {
            error = "no entry [" + std::to_string(*step.index) + "] (" + std::to_string(n) +
                    " entries)";
            return false;
        }
        out = parts[*step.index];
        return true;
    }
    if (step.index) {
        auto* a = in.As<Value::Array>();
        if (!a || *step.index >= a->size()) {
            error = "no entry [" + std::to_string(*step.index) + "] (" +
                    std::to_string(a ? a->size() : 0) + " entries)";
            return false;
        }
        out = (*a)[*step.index];
        return true;
    }
    // The record pointer itself may be null; that is reported like a missing entry.
    if (auto* r = in.As<std::shared_ptr<const Record>>()) {
        const Value* v = *r ? (*r)->Find(step.member) : nullptr;
        if (!v) {
            error = "no " + step.member + " in the material";
            return false;
        }
        out = *v;
        return true;
    }
    if (auto* v = in.As<Vector3>(); v && VectorComponent(step.member) >= 0) {
        const float xyz[] = {v->x, v->y, v->z};
        out = xyz[VectorComponent(step.member)];
        return true;
    }
    if (auto* c = in.As<Color>(); c && ColorComponent(step.member) >= 0) {
        const float rgba[] = {c->r, c->g, c->b, c->a};
        out = rgba[ColorComponent(step.member)];
        return true;
    }
    error = "no member " + step.member;
    return false;
}

// Applies the steps from `at` onwards by recursion: each container level copies itself, changes
// one entry in the copy and stores the copy back only if the deeper call succeeded. A failure
// therefore leaves `base` as it was. For `material._Color[3]`, level 0 copies the record, level 1
// changes the alpha of its colour, and the record is then put back.
bool Replace(Value& base, const std::vector<ValueStep>& steps, size_t at, const Value& value,
             std::string& error) {
    if (at == steps.size()) {
        base = value;
        return true;
    }
    const ValueStep& step = steps[at];
    float f = value.IsNumber() ? static_cast<float>(value.Number()) : 0.f;
    // Component cases end the recursion without looking at later steps: StepType makes a component
    // a Float, and a Float accepts no further step.
    if (auto* v = base.As<Vector3>(); v && step.index && *step.index < 3) {
        Vector3 x = *v;
        float* parts[] = {&x.x, &x.y, &x.z};
        *parts[*step.index] = f;
        base = x;
        return true;
    }
    if (auto* c = base.As<Color>(); c && step.index && *step.index < 4) {
        Color x = *c;
        float* parts[] = {&x.r, &x.g, &x.b, &x.a};
        *parts[*step.index] = f;
        base = x;
        return true;
    }
    // An index too large for a vector or colour also arrives here, is not an array, and gets the
    // same error.
    if (step.index) {
        auto* a = base.As<Value::Array>();
        if (!a || *step.index >= a->size()) {
            error = "no entry [" + std::to_string(*step.index) + "]";
            return false;
        }
        Value::Array copy = *a;
        if (!Replace(copy[*step.index], steps, at + 1, value, error))
            return false;
        base = std::move(copy);
        return true;
    }
    if (auto* r = base.As<std::shared_ptr<const Record>>()) {
        // The record is shared and const, so other holders must keep seeing the old values; the
        // change goes into a new record. A null pointer starts from an empty one.
        auto copy = std::make_shared<Record>(*r ? **r : Record{});
        Value* slot = nullptr;
        for (auto& [k, v] : copy->entries)
            if (k == step.member)
                slot = &v;
        // A name the record lacks is added, so writing can create an entry that reading would have
        // refused. `slot` points into the copy's entries, so nothing may be added to them until
        // the recursion is done.
        if (!slot)
            slot = &copy->entries.emplace_back(step.member, Value()).second;
        if (!Replace(*slot, steps, at + 1, value, error))
            return false;
        base = std::shared_ptr<const Record>(std::move(copy));
        return true;
    }
    if (auto* v = base.As<Vector3>(); v && VectorComponent(step.member) >= 0) {
        Vector3 x = *v;
        float* parts[] = {&x.x, &x.y, &x.z};
        *parts[VectorComponent(step.member)] = f;
        base = x;
        return true;
    }
    if (auto* c = base.As<Color>(); c && ColorComponent(step.member) >= 0) {
        Color x = *c;
        float* parts[] = {&x.r, &x.g, &x.b, &x.a};
        *parts[ColorComponent(step.member)] = f;
        base = x;
        return true;
    }
    error = "no member " + step.member;
    return false;
}

} // namespace

// Steps are appended and not cleared first, so pass a fresh FieldAccess. On failure `out` can be
// partly filled. For `MeshRenderer.material._Color[3]` the steps are member `_Color` and index 3,
// while `leaf` goes from material to colour to float.
bool ParseFieldAccess(const std::string& text, FieldAccess& out, std::string& error) {
    auto dot = text.find('.');
    if (dot == std::string::npos || dot == 0) {
        error = "expected Type.field, got " + text;
        return false;
    }
    std::string typeName = text.substr(0, dot);
    out.type = TypeRegistry::Instance().Find(typeName);
    // Settings types are treated as unknown and also left out of the suggested names.
    if (!out.type || out.type->category == TypeCategory::Settings) {
        std::vector<std::string> names;
        for (const TypeInfo* t : TypeRegistry::Instance().All())
            if (t->category != TypeCategory::Settings)
                names.push_back(t->name);
        error = "unknown type " + typeName + scene_data::DidYouMean(typeName, names);
        return false;
    }
    size_t i = dot + 1, start = i;
    while (i < text.size() && IsNameChar(text[i]))
        ++i;
    std::string fieldName = text.substr(start, i - start);
    out.field = out.type->FindField(fieldName);
    if (!out.field) {
        std::vector<std::string> names;
        for (auto& f : out.type->fields)
            names.push_back(f.name);
        error = typeName + " has no field " + fieldName + scene_data::DidYouMean(fieldName, names);
        return false;
    }
    out.leaf = out.field->type;
    while (i < text.size()) {
        ValueStep step;
        if (text[i] == '.') {
            size_t b = ++i;
            while (i < text.size() && IsNameChar(text[i]))
                ++i;
            step.member = text.substr(b, i - b);
            if (step.member.empty())
                break;
        } else if (text[i] == '[') {
            size_t b = ++i;
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
                ++i;
            // At most nine digits are taken, so std::stoul cannot overflow: 999999999 fits in 32
            // bits.
            if (i == b || i >= text.size() || text[i] != ']' || i - b > 9)
                break;
            step.index = std::stoul(text.substr(b, i - b));
            ++i;
        } else {
            break;
        }
        if (!StepType(out.leaf, step, out.leaf, error))
            return false;
        out.steps.push_back(std::move(step));
    }
    if (i != text.size()) {
        error = "cannot read " + text.substr(i) + " in " + text;
        return false;
    }
    return true;
}

// The void pointer holds a GameObject* for a pseudo-type and a Component* otherwise. A field's get
// and set must cast it back to that same pointer type.
void* FindTarget(GameObject& object, const TypeInfo& type) {
    if (type.category == TypeCategory::Pseudo)
        return &object;
    Component* c = object.GetComponent(type);
    return c ? static_cast<void*>(c) : nullptr;
}

bool ReadAccess(GameObject& object, const FieldAccess& access, Value& out, std::string& error) {
    void* target = FindTarget(object, *access.type);
    if (!target) {
        error = "no " + access.type->name + " on " + object.Path();
        return false;
    }
    Value v = access.field->get(target);
    for (auto& step : access.steps) {
        // A separate value is needed because Step copies out of a part of `v`; writing straight
        // into `v` could destroy the source during the copy.
        Value next;
        if (!Step(v, step, next, error))
            return false;
        v = std::move(next);
    }
    out = std::move(v);
    return true;
}

bool WriteAccess(GameObject& object, const FieldAccess& access, const Value& value,
                 std::string& error) {
    void* target = FindTarget(object, *access.type);
    if (!target) {
        error = "no " + access.type->name + " on " + object.Path();
        return false;
    }
    if (!access.field->set) {
        error = access.type->name + "." + access.field->name + " is read-only";
        return false;
    }
    // With no steps the given value replaces the field as it is, and the getter is not called.
    Value whole = value;
    if (!access.steps.empty()) {
        whole = access.field->get(target);
        if (!Replace(whole, access.steps, 0, value, error))
            return false;
    }
    // The setter has the last word on the value. The general text is used only when `error` is
    // still empty, so callers should pass it in empty.
    if (!access.field->set(target, whole, error)) {
        if (error.empty())
            error = "value of the wrong kind";
        return false;
    }
    return true;
}

} // namespace folio::app
