/*
 * Turns the JSON of an object tree into template nodes, and reports what does not fit with its
 * JSON path. Reading descends from an object to its components, their fields and event listeners,
 * and then its child objects; most faults drop only the piece concerned, so one pass can report
 * many. Paths to other objects cannot be judged while the tree is half read, so they are collected
 * on the way, value references in the value reader and listener targets in a list. CheckReferences
 * resolves both against the finished roots, so it has to run after the reading.
 */
#include "scene_data/tree_reader.h"

#include "scene_data/book_reader.h"
#include "scene_data/node_index.h"
#include "scene_data/suggest.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string_view>

namespace folio::scene_data {

namespace {

// The test is "greater than", so an object at depth 24 is still read and one at depth 25 is
// reported and left unread, which also bounds the recursion.
constexpr int kMaxObjectDepth = 24;

// Several siblings may share a name, so a match that leads nowhere does not end the search. For
// "A/B" with two children A, of which only the second holds B, the first A fails and the loop goes
// on to the second.
const TemplateNode* FindBelow(const TemplateNode& node, std::string_view path) {
    auto slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (auto& child : node.children) {
        if (child.name != head)
            continue;
        if (slash == std::string_view::npos)
            return &child;
        if (auto* found = FindBelow(child, path.substr(slash + 1)))
            return found;
    }
    return nullptr;
}

// Pairs of event argument and method parameter kinds that a call can convert.
bool Converts(const FieldType& from, const FieldType& to) {
    if (from.kind == to.kind) {
        // An enum without type details on either side is accepted, since there is nothing to
        // compare.
        if (from.kind == FieldKind::Enum)
            return !from.enumInfo || !to.enumInfo || from.enumInfo == to.enumInfo;
        // The type names must be equal; a derived component type is not accepted for its base
        // here.
        if (from.kind == FieldKind::Component || from.kind == FieldKind::Settings)
            return from.typeName == to.typeName;
        return true;
    }
    // Widening goes one way: an Int event can feed a Float or Enum parameter, but a Float event
    // cannot feed an Int one.
    if (from.kind == FieldKind::Int)
        return to.kind == FieldKind::Float || to.kind == FieldKind::Enum;
    return false;
}

std::string Arguments(size_t n) {
    return n == 1 ? "1 argument" : std::to_string(n) + " arguments";
}

const std::vector<std::string>& ObjectKeys() {
    static const std::vector<std::string> keys = {"name",  "active",     "position", "rotation",
                                                  "scale", "components", "children"};
    return keys;
}

// The filter matches the test in ReadComponent, so a suggested name is one that would be accepted
// there.
std::vector<std::string> ComponentTypeNames() {
    std::vector<std::string> names;
    for (const TypeInfo* t : TypeRegistry::Instance().All())
        if (t->category == TypeCategory::Component && t->createComponent)
            names.push_back(t->name);
    return names;
}

std::vector<std::string> FieldNames(const TypeInfo& type) {
    std::vector<std::string> names;
    for (auto& f : type.fields)
        names.push_back(f.name);
    return names;
}

// SetActive leads the list because ReadListenerCall handles it itself, without looking among a
// type's registered methods.
std::vector<std::string> MethodNames(const TypeInfo& type) {
    std::vector<std::string> names{"SetActive"};
    for (auto& m : type.methods)
        names.push_back(m.name);
    return names;
}

// Why a path does not resolve: its first step without a match, and what is there instead.
std::string WhyUnresolved(const std::vector<const TemplateNode*>& roots, std::string_view path) {
    std::vector<const TemplateNode*> level = roots;
    std::string at; // the path resolved so far
    std::string_view rest = path.substr(1);
    for (;;) {
        auto slash = rest.find('/');
        std::string step(rest.substr(0, slash));
        std::vector<std::string> names;
        const TemplateNode* next = nullptr;
        for (const TemplateNode* n : level) {
            names.push_back(n->name);
            if (!next && n->name == step)
                next = n;
        }
        if (!next) {
            std::string s = at.empty() ? "no root object " + step : at + " has no child " + step;
            // With no step resolved yet `at` is empty, so a root is suggested as "/Root"; deeper
            // down the suggestion is the full path so far plus the near name.
            if (std::string near = Nearest(step, names); !near.empty())
                s += " (did you mean " + at + "/" + near + "?)";
            if (names.empty())
                return s + (at.empty() ? "; there are no objects" : "; it has no children");
            return s + (at.empty() ? "; the roots: " : "; its children: ") + NameList(names);
        }
        // Each step had a match, so there is nothing to explain, and CheckPath then leaves the
        // reason out of its message.
        if (slash == std::string_view::npos)
            return {};
        at += "/" + step;
        rest = rest.substr(slash + 1);
        level.clear();
        for (auto& child : next->children)
            level.push_back(&child);
    }
}

} // namespace

// Only paths with a leading slash resolve. Roots sharing a name are tried in order until one holds
// the rest of the path, so the result is the first full match in hierarchy order.
const TemplateNode* FindNode(const std::vector<const TemplateNode*>& roots,
                             const std::string& path) {
    std::string_view p = path;
    if (p.empty() || p[0] != '/')
        return nullptr;
    p.remove_prefix(1);
    auto slash = p.find('/');
    for (const TemplateNode* root : roots) {
        if (root->name != p.substr(0, slash))
            continue;
        if (slash == std::string_view::npos)
            return root;
        if (auto* found = FindBelow(*root, p.substr(slash + 1)))
            return found;
    }
    return nullptr;
}

// Tells whether a component entry satisfies a wanted type, either as that very type or as a
// subtype. Without an instance test on the wanted type, or a way to create the entry's type, only
// the exact match counts.
bool EntryIsA(const ComponentEntry& entry, const TypeInfo& type) {
    if (!entry.type)
        return false;
    if (entry.type == &type)
        return true;
    if (!type.isInstance || !entry.type->createComponent)
        return false;
    // Subtypes are told by the registry's own instance test on a throwaway component.
    static std::map<std::pair<const TypeInfo*, const TypeInfo*>, bool> known;
    static std::mutex knownMutex; // package scenes are read off the main thread
    std::lock_guard lock(knownMutex);
    // The order of the pair matters: "A is a B" and "B is an A" are separate answers. The keys are
    // addresses, so the type records must stay where they are for the life of the process.
    auto key = std::make_pair(entry.type, &type);
    auto it = known.find(key);
    if (it != known.end())
        return it->second;
    // The lock is still held here and the mutex is not recursive, so creating a component must
    // never lead back into EntryIsA on the same thread.
    auto probe = entry.type->createComponent();
    bool is = type.isInstance(probe.get());
    known[key] = is;
    return is;
}

// `values` is built from the member `file`, because `f` has already been moved from. The class
// must therefore declare `file` before `values`, as members are initialised in declaration order.
TreeReader::TreeReader(BookReader& b, Issues& i, std::string f)
    : book(b), issues(i), file(std::move(f)), values(&b, i, file, ReferenceMode::Record) {}

void TreeReader::ReadObject(const Json& j, const std::string& where, TemplateNode& out, int depth) {
    if (!j.is_object()) {
        issues.Error(file, where, "expected object, got " + JsonKind(j));
        return;
    }
    if (depth > kMaxObjectDepth) {
        issues.Error(file, where,
                     "objects nested deeper than " + std::to_string(kMaxObjectDepth) + " levels");
        return;
    }
    // The name is looked up ahead of the other keys because it becomes part of the path in their
    // messages, wherever it stands in the JSON. A bad name is reported but the rest of the object
    // is still read. A slash is refused since paths are split on it.
    auto name = j.find("name");
    if (name == j.end())
        issues.Error(file, where, "object without a name");
    else if (!name->is_string())
        issues.Error(file, JoinPath(where, "name"), "expected string, got " + JsonKind(*name));
    else if (name->get<std::string>().empty() ||
             name->get<std::string>().find('/') != std::string::npos)
        issues.Error(file, JoinPath(where, "name"),
                     "an object name must be non-empty and without /");
    else
        out.name = name->get<std::string>();

    std::string self = NamedPath(where, out.name);
    for (auto& [key, value] : j.items()) {
        std::string at = JoinPath(self, key);
        if (key == "name")
            continue;
        if (key == "active") {
            if (value.is_boolean())
                out.active = value.get<bool>();
            else
                issues.Error(file, at, "expected bool, got " + JsonKind(value));
        } else if (key == "position" || key == "rotation" || key == "scale") {
            ReadTransform(value, at, out, key);
        } else if (key == "rect") {
            ReadRect(value, at, out.rect);
        } else if (key == "components") {
            if (!value.is_array()) {
                issues.Error(file, at, "expected array of components, got " + JsonKind(value));
                continue;
            }
            // All slots are made at once, so entry i always belongs to JSON element i. A component
            // that fails to read keeps its slot, which is why later code tests an entry's type
            // before using it.
            out.components.resize(value.size());
            for (size_t i = 0; i < value.size(); ++i)
                ReadComponent(value[i], IndexPath(at, i), out.components[i]);
        } else if (key == "children") {
            if (!value.is_array()) {
                issues.Error(file, at, "expected array of objects, got " + JsonKind(value));
                continue;
            }
            // The list gets its final size before the recursion starts, so the references handed
            // down to the children are not invalidated by growth.
            out.children.resize(value.size());
            for (size_t i = 0; i < value.size(); ++i)
                ReadObject(value[i], IndexPath(at, i), out.children[i], depth + 1);
        } else {
            issues.Error(file, at, "unknown key " + key + DidYouMean(key, ObjectKeys()));
        }
    }
}

// The three keys share one reader for three numbers; rotation is given as Euler angles and stored
// as a quaternion. When the read fails, the node keeps the value it had.
void TreeReader::ReadTransform(const Json& j, const std::string& where, TemplateNode& out,
                               const std::string& key) {
    Value v;
    if (!values.Read(FieldType{FieldKind::Vector3}, j, where, v))
        return;
    Vector3 x = *v.As<Vector3>();
    if (key == "position")
        out.position = x;
    else if (key == "rotation")
        out.rotation = Quaternion::Euler(x);
    else
        out.scale = x;
}

// A bad member is reported and skipped while the others still apply, and members not mentioned
// keep what the layout already held.
void TreeReader::ReadRect(const Json& j, const std::string& where, RectLayout& out) {
    if (!j.is_object()) {
        issues.Error(file, where, "expected rect object, got " + JsonKind(j));
        return;
    }
    // Each key is tied to a member pointer, so one assignment serves them all. A new member needs
    // a row here and its name in the suggestion list below.
    static const std::pair<const char*, Vector2 RectLayout::*> members[] = {
        {"anchorMin", &RectLayout::anchorMin},
        {"anchorMax", &RectLayout::anchorMax},
        {"pivot", &RectLayout::pivot},
        {"position", &RectLayout::position},
        {"size", &RectLayout::size}};
    for (auto& [key, value] : j.items()) {
        std::string at = JoinPath(where, key);
        // The key is captured through a new name because C++17 does not let a lambda capture a
        // structured binding directly.
        auto* member = std::find_if(std::begin(members), std::end(members),
                                    [&name = key](auto& m) { return name == m.first; });
        if (member == std::end(members)) {
            issues.Error(
                file, at,
                "unknown key " + key +
                    DidYouMean(key, {"anchorMin", "anchorMax", "pivot", "position", "size"}));
            continue;
        }
        // The shape is settled first, so the loop never indexes a value that is not an array of
        // two: [1] fails on its size before any element is looked at.
        bool pair = value.is_array() && value.size() == 2;
        for (size_t i = 0; pair && i < 2; ++i)
            pair = value[i].is_number() && std::isfinite(value[i].get<double>());
        if (!pair) {
            issues.Error(file, at, "expected [x, y], got " + JsonKind(value));
            continue;
        }
        out.*(member->second) = {value[0].get<float>(), value[1].get<float>()};
    }
}

// The type has to be settled before anything else, since the other keys are read against its
// fields. If it is missing, unknown or cannot be created, the rest of the component is not looked
// at.
void TreeReader::ReadComponent(const Json& j, const std::string& where, ComponentEntry& out) {
    if (!j.is_object()) {
        issues.Error(file, where, "expected component, got " + JsonKind(j));
        return;
    }
    auto typeName = j.find("type");
    if (typeName == j.end()) {
        issues.Error(file, where, "component without a type");
        return;
    }
    if (!typeName->is_string()) {
        issues.Error(file, JoinPath(where, "type"), "expected string, got " + JsonKind(*typeName));
        return;
    }
    const TypeInfo* type = TypeRegistry::Instance().Find(typeName->get<std::string>());
    if (!type || type->category != TypeCategory::Component || !type->createComponent) {
        issues.Error(file, JoinPath(where, "type"),
                     "unknown type " + typeName->get<std::string>() +
                         DidYouMean(typeName->get<std::string>(), ComponentTypeNames()));
        return;
    }
    out.type = type;
    for (auto& [key, value] : j.items()) {
        // "type" and "enabled" belong to the entry itself, so a component field with either name
        // cannot be reached from data.
        if (key == "type")
            continue;
        if (key == "enabled") {
            if (value.is_boolean())
                out.enabled = value.get<bool>();
            else
                issues.Error(file, JoinPath(where, key), "expected bool, got " + JsonKind(value));
            continue;
        }
        ReadField(*type, key, value, JoinPath(where, key), out);
    }
    // The hook is attached only to entries whose type was accepted; errors in single fields do not
    // prevent it.
    if (book.Options().onComponentBuilt)
        out.configure = book.Options().onComponentBuilt;
}

void TreeReader::ReadField(const TypeInfo& type, const std::string& key, const Json& j,
                           const std::string& where, ComponentEntry& out) {
    const FieldInfo* field = type.FindField(key);
    if (!field) {
        issues.Error(file, where,
                     type.name + " has no field " + key + DidYouMean(key, FieldNames(type)));
        return;
    }
    // Events branch off before the test for writability, because they are wired through the
    // entry's event list and need no setter.
    if (field->type.kind == FieldKind::Event) {
        EventWiring wiring{field, {}};
        ReadListeners(*field, j, where, wiring);
        // An empty listener array, or one whose listeners were all refused, leaves no wiring
        // behind.
        if (!wiring.listeners.empty())
            out.events.push_back(std::move(wiring));
        return;
    }
    if (!field->writable || !field->set) {
        issues.Error(file, where, type.name + "." + key + " cannot be set from data");
        return;
    }
    Value v;
    if (values.Read(field->type, j, where, v))
        out.fields.push_back({field, std::move(v)});
}

void TreeReader::ReadListeners(const FieldInfo& event, const Json& j, const std::string& where,
                               EventWiring& out) {
    if (!j.is_array()) {
        issues.Error(file, where, "expected array of listeners, got " + JsonKind(j));
        return;
    }
    for (size_t i = 0; i < j.size(); ++i) {
        ListenerEntry entry;
        if (ReadListener(event, j[i], IndexPath(where, i), entry))
            out.listeners.push_back(std::move(entry));
    }
}

// An unknown key makes the listener fail in the end, but the checks go on so that its other faults
// are reported too. Its target may still be queued, so the path is checked later even though the
// listener is dropped.
bool TreeReader::ReadListener(const FieldInfo& event, const Json& j, const std::string& where,
                              ListenerEntry& out) {
    if (!j.is_object()) {
        issues.Error(file, where, "expected listener {\"target\", \"call\"}, got " + JsonKind(j));
        return false;
    }
    bool ok = true;
    for (auto& [key, value] : j.items()) {
        if (key != "target" && key != "call" && key != "arg") {
            issues.Error(file, JoinPath(where, key),
                         "unknown key " + key + DidYouMean(key, {"target", "call", "arg"}));
            ok = false;
        }
    }
    auto target = j.find("target");
    auto call = j.find("call");
    if (target == j.end() || call == j.end()) {
        issues.Error(file, where, "a listener needs a target and a call");
        return false;
    }
    // The length test refuses "" and a lone "/", so a queued target has a slash and at least one
    // more character, as WhyUnresolved needs.
    if (!target->is_string() || target->get<std::string>().size() < 2 ||
        target->get<std::string>()[0] != '/') {
        issues.Error(file, JoinPath(where, "target"),
                     "expected object path, got " + JsonKind(*target));
        return false;
    }
    if (!call->is_string()) {
        issues.Error(file, JoinPath(where, "call"),
                     "expected \"Type.Method\" or \"SetActive\", got " + JsonKind(*call));
        return false;
    }
    out.target = PathRef{target->get<std::string>()};
    auto arg = j.find("arg");
    // This stands in when there is no argument, so a reference can be passed without a copy. The
    // separate flag keeps a missing argument apart from an explicit null.
    static const Json none;
    if (!ReadListenerCall(event, call->get<std::string>(), arg != j.end(),
                          arg != j.end() ? *arg : none, where, out))
        return false;
    // For SetActive no type name is filled in, so CheckPath then asks only that the object exists.
    targets.push_back({JoinPath(where, "target"), out.target.path, out.typeName});
    return ok;
}

// Settles which method is called and where its argument comes from. An argument written in the
// data takes precedence over the value the event passes, which is then not checked against the
// parameter.
bool TreeReader::ReadListenerCall(const FieldInfo& event, const std::string& call, bool hasArg,
                                  const Json& arg, const std::string& where, ListenerEntry& out) {
    std::string at = JoinPath(where, "call");
    const FieldType* passed = event.type.element.get();
    if (call == "SetActive" || call == "GameObject.SetActive" || call == "Transform.SetActive") {
        out.method = "SetActive";
        if (hasArg) {
            if (!arg.is_boolean()) {
                issues.Error(file, JoinPath(where, "arg"), "expected bool, got " + JsonKind(arg));
                return false;
            }
            out.hasArg = true;
            // With an argument in the data any event will do; without one, the event itself has to
            // pass a bool.
            out.arg = arg.get<bool>();
        } else if (!passed || passed->kind != FieldKind::Bool) {
            issues.Error(file, at,
                         "SetActive needs a bool: " + event.name + " passes " +
                             (passed ? passed->Describe() : "nothing") + " and no arg is given");
            return false;
        }
        return true;
    }
    // The split is at the last dot, so "A.B.Run" means method Run of type "A.B". Both ".Run" and
    // "Run." are refused because one half would be empty.
    auto dot = call.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == call.size()) {
        issues.Error(file, at, "expected \"Type.Method\" or \"SetActive\", got " + call);
        return false;
    }
    out.typeName = call.substr(0, dot);
    out.method = call.substr(dot + 1);
    const TypeInfo* type = TypeRegistry::Instance().Find(out.typeName);
    if (!type || type->category != TypeCategory::Component) {
        issues.Error(file, at,
                     "unknown type " + out.typeName +
                         DidYouMean(out.typeName, ComponentTypeNames()));
        return false;
    }
    // An event that passes a value needs a method with one parameter, even when the data overrides
    // that value; with neither value nor argument the count is 0. The uses of params[0] below rely
    // on the lookup honouring this count.
    size_t argc = hasArg ? 1 : (passed ? 1 : 0);
    const MethodInfo* method = type->FindMethod(out.method, argc);
    if (!method) {
        std::string hint;
        if (type->HasMethodNamed(out.method)) {
            for (auto& m : type->methods)
                if (m.name == out.method)
                    hint += (hint.empty() ? " (there is " : ", ") + m.Signature();
            hint += ")";
        } else {
            hint = DidYouMean(out.method, MethodNames(*type));
        }
        issues.Error(file, at,
                     out.typeName + " has no registered method " + out.method + " taking " +
                         Arguments(argc) + hint);
        return false;
    }
    if (hasArg) {
        // A separate reader is used in place of `values`, so nothing read for an argument joins
        // the references that CheckReferences goes through.
        ValueReader argReader(&book, issues, file, ReferenceMode::Forbidden);
        if (!argReader.Read(method->params[0], arg, JoinPath(where, "arg"), out.arg))
            return false;
        out.hasArg = true;
    } else if (passed && !Converts(*passed, method->params[0])) {
        issues.Error(file, at,
                     method->Signature() + " cannot take the " + passed->Describe() + " that " +
                         event.name + " passes");
        return false;
    }
    return true;
}

// Only the node the path resolves to is examined. A later sibling of the same name that does have
// the component does not satisfy the check.
void TreeReader::CheckPath(const std::vector<const TemplateNode*>& roots, const std::string& where,
                           const std::string& path, const std::string& componentType) {
    const TemplateNode* node = index ? index->Find(path) : FindNode(roots, path);
    if (!node) {
        std::string why = WhyUnresolved(roots, path);
        issues.Error(file, where, "unresolved path " + path + (why.empty() ? "" : ": " + why));
        return;
    }
    if (componentType.empty())
        return;
    const TypeInfo* type = TypeRegistry::Instance().Find(componentType);
    if (!type)
        return; // a field of a type registered before its target's type: left to the engine
    // One matching entry is enough, and a subtype of the wanted component counts as well.
    for (auto& entry : node->components)
        if (EntryIsA(entry, *type))
            return;
    issues.Error(file, where, path + " has no " + componentType);
}

// Each call replaces the index with one for the given roots. The collected references and targets
// are not cleared, so a second call checks all of them again.
void TreeReader::CheckReferences(const std::vector<const TemplateNode*>& roots) {
    // A big file has many references into many objects: one index instead of a scan for each.
    index.emplace(roots);
    for (auto& r : values.References())
        CheckPath(roots, r.where, r.path, r.componentType);
    for (auto& t : targets)
        CheckPath(roots, t.where, t.path, t.componentType);
}

} // namespace folio::scene_data
