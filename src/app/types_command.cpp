// `folio types [NAME]`: the registered types, and one type's fields, properties, events and
// methods, read from the registry itself so that the reference cannot drift from the code.
#include "app/commands.h"
#include "app/register_all.h"
#include "platform/engine/type_registry.h"
#include "platform/engine/world.h"
#include "scene_data/suggest.h"
#include "scene_data/value_json.h"

#include <algorithm>
#include <memory>

namespace folio::app {

namespace {

const char* const kTypesHelp = R"(usage: folio types [NAME | --markdown]

Without NAME: every registered type, by kind, with what it is for. With NAME: its
fields and properties (kind, default, whether scene data and `set` may write them),
its bound events (what they pass), and the methods that scene data, `call` and
delayed calls can name, each with a line on what it does. --markdown: the whole
reference as one Markdown page (docs/reference.md is made from it).

exit status: 0 done, 2 unknown type or bad usage
)";

const char* Category(TypeCategory c) {
    switch (c) {
    case TypeCategory::Component:
        return "component";
    case TypeCategory::Settings:
        return "settings";
    case TypeCategory::Pseudo:
        return "every object";
    }
    return "?";
}

std::string Kind(const FieldType& t) {
    if (t.kind == FieldKind::Enum && t.enumInfo) {
        std::string names;
        for (auto& [n, v] : t.enumInfo->values)
            names += (names.empty() ? "" : "|") + n;
        return t.enumInfo->name + " (" + names + ")";
    }
    if (t.kind == FieldKind::Opaque)
        return "code-only handle";
    return t.Describe();
}

// The instance whose values are the defaults, held in a world where no step of it runs.
class Sample {
public:
    explicit Sample(const TypeInfo& type) : world(std::make_unique<World>()) {
        GameObject& object = world->CreateObject("Sample");
        if (type.category == TypeCategory::Pseudo)
            self = &object;
        else if (type.createComponent)
            self = object.AddComponent(type.createComponent());
        else if (type.createSettings)
            self = (settings = type.createSettings()).get();
    }
    const void* Self() const { return self; }

private:
    std::unique_ptr<World> world;
    std::shared_ptr<SettingsObject> settings;
    const void* self = nullptr;
};

void Explain(const std::string& description, std::ostream& out) {
    if (!description.empty())
        out << "      " << description << '\n';
}

std::string Pad(std::string s, size_t width) {
    if (s.size() < width)
        s.append(width - s.size(), ' ');
    return s + "  ";
}

void PrintValues(const TypeInfo& type, const Sample& sample, bool properties, std::ostream& out) {
    std::vector<const FieldInfo*> list;
    size_t nameWidth = 0, kindWidth = 0;
    for (auto& f : type.fields)
        if (f.type.kind != FieldKind::Event && f.property == properties) {
            list.push_back(&f);
            nameWidth = std::max(nameWidth, f.name.size());
            kindWidth = std::max(kindWidth, Kind(f.type).size());
        }
    if (list.empty())
        return;
    out << (properties ? "properties:\n" : "fields:\n");
    for (const FieldInfo* f : list) {
        std::string value;
        if (f->type.kind != FieldKind::Opaque && sample.Self() && f->get)
            value = scene_data::FormatValue(f->get(sample.Self()));
        bool writable = f->writable && f->set;
        out << "  " << Pad(f->name, nameWidth) << Pad(Kind(f->type), kindWidth)
            << Pad(writable ? "writable" : "read-only", 9)
            << (value.empty() ? "" : "default " + value) << '\n';
        Explain(f->description, out);
    }
}

void PrintType(const TypeInfo& type, std::ostream& out) {
    out << type.name << " (" << Category(type.category) << ")\n";
    if (!type.description.empty())
        out << type.description << '\n';
    Sample sample(type);
    PrintValues(type, sample, false, out);
    PrintValues(type, sample, true, out);
    bool any = false;
    for (auto& f : type.fields) {
        if (f.type.kind != FieldKind::Event)
            continue;
        if (!any)
            out << "events:\n";
        any = true;
        out << "  " << f.name << "  passes "
            << (f.type.element ? Kind(*f.type.element) : std::string("nothing")) << '\n';
        Explain(f.description, out);
    }
    if (!type.methods.empty())
        out << "methods:\n";
    for (auto& m : type.methods) {
        out << "  " << m.Signature() << '\n';
        Explain(m.description, out);
    }
}

std::string Cell(std::string s) {
    for (size_t at = 0; (at = s.find('|', at)) != std::string::npos; at += 2)
        s.replace(at, 1, "\\|");
    return s;
}

// The reference page: every type, its members with kind, default and description.
void PrintMarkdown(std::ostream& out) {
    out << "# Folio type reference\n\nMade by `folio types --markdown` (the `reference` build "
           "target); do not edit by hand.\n";
    for (const TypeInfo* type : TypeRegistry::Instance().All()) {
        out << "\n## " << type->name << " (" << Category(type->category) << ")\n\n"
            << type->description << "\n";
        Sample sample(*type);
        bool header = false;
        for (auto& f : type->fields) {
            if (!header)
                out << "\n| name | kind | default | writable | what it does "
                       "|\n|---|---|---|---|---|\n";
            header = true;
            bool event = f.type.kind == FieldKind::Event;
            std::string value;
            if (!event && f.type.kind != FieldKind::Opaque && sample.Self() && f.get)
                value = scene_data::FormatValue(f.get(sample.Self()));
            std::string kind = event ? "event passing " + (f.type.element ? Kind(*f.type.element)
                                                                          : std::string("nothing"))
                                     : Kind(f.type);
            out << "| `" << f.name << "` | " << Cell(kind) << " | "
                << (value.empty() ? "" : "`" + Cell(value) + "`") << " | "
                << (event                 ? ""
                    : f.writable && f.set ? "yes"
                                          : "no")
                << " | " << Cell(f.description) << " |\n";
        }
        if (!type->methods.empty())
            out << "\n| method | what it does |\n|---|---|\n";
        for (auto& m : type->methods)
            out << "| `" << m.Signature() << "` | " << Cell(m.description) << " |\n";
    }
}

void PrintAll(std::ostream& out) {
    auto all = TypeRegistry::Instance().All();
    for (TypeCategory c : {TypeCategory::Component, TypeCategory::Settings, TypeCategory::Pseudo}) {
        out << Category(c) << ":\n";
        for (const TypeInfo* t : all)
            if (t->category == c)
                out << "  " << Pad(t->name, 34) << t->description << '\n';
    }
    out << "\n`folio types NAME` lists one type's fields, events and methods.\n";
}

} // namespace

int TypesCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
        out << kTypesHelp;
        return 0;
    }
    if (args.size() > 1 || (!args.empty() && args[0].starts_with("-") && args[0] != "--markdown")) {
        err << "folio types: "
            << (args.size() > 1 ? "one NAME at most" : "unknown option " + args[0]) << "\n\n"
            << kTypesHelp;
        return 2;
    }
    RegisterAllTypes();
    if (args.empty()) {
        PrintAll(out);
        return 0;
    }
    if (args[0] == "--markdown") {
        PrintMarkdown(out);
        return 0;
    }
    const TypeInfo* type = TypeRegistry::Instance().Find(args[0]);
    if (!type) {
        std::vector<std::string> names;
        for (const TypeInfo* t : TypeRegistry::Instance().All())
            names.push_back(t->name);
        err << "folio types: unknown type " << args[0] << scene_data::DidYouMean(args[0], names)
            << '\n';
        return 2;
    }
    PrintType(*type, out);
    return 0;
}

} // namespace folio::app
