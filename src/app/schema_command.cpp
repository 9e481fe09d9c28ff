// `folio schema --out DIR`: JSON Schema (draft 2020-12) of a book's files, made from the type
// registry, so that editors complete and check fields as the maker types.
#include "app/commands.h"
#include "app/register_all.h"
#include "platform/engine/type_registry.h"
#include "scene_data/json_io.h"

#include <filesystem>
#include <fstream>

namespace folio::app {

namespace {

using scene_data::Json;
namespace fs = std::filesystem;

// Printed to the normal stream for help and to the error stream after bad usage. The file names
// and exit codes stated here must be kept in step with SchemaCommand.
const char* const kSchemaHelp = R"(usage: folio schema --out DIR

Writes JSON Schema (draft 2020-12) for a book's files into DIR, made from the
registered types with their descriptions: book.schema.json, scene.schema.json,
template.schema.json, settings.schema.json and catalog.schema.json. A file names
its schema with "$schema": "PATH/scene.schema.json"; editors then complete and
check its fields. Only these five files are written in DIR.

exit status: 0 written, 2 bad usage or DIR cannot be written
)";

constexpr const char* kDraft = "https://json-schema.org/draft/2020-12/schema";

// Takes the schema by value, so a shared one passed in is not changed. An empty description adds
// no key.
Json Described(Json schema, const std::string& description) {
    if (!description.empty())
        schema["description"] = description;
    return schema;
}

// Equal lower and upper bounds fix the length: NumberArray(3) accepts [1, 2, 3] but neither [1, 2]
// nor [1, 2, 3, 4].
Json NumberArray(size_t n) {
    return {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", n}, {"maxItems", n}};
}

// Wraps the schema in a choice with null, so a reference field can be written as null to say that
// it points at nothing.
Json Nullable(Json schema) {
    return {{"anyOf", Json::array({std::move(schema), {{"type", "null"}}})}};
}

// The object form of a clip, for use where no file is named by a string. Since other keys are
// refused, prepareTime in an audio clip is marked as an error.
Json ClipDescriptor(bool video) {
    Json properties = {{"name", {{"type", "string"}, {"minLength", 1}}},
                       {"length", {{"type", "number"}, {"minimum", 0}}}};
    if (video)
        properties["prepareTime"] = {{"type", "number"}, {"minimum", 0}};
    return {{"type", "object"},
            {"properties", properties},
            {"required", {"name", "length"}},
            {"additionalProperties", false}};
}

// One entry per listener of an event. The target must start with a slash, and arg has an empty
// schema, which accepts any value, because its type depends on the method called.
Json Listeners() {
    return {{"type", "array"},
            {"items",
             {{"type", "object"},
              {"properties",
               {{"target", {{"type", "string"}, {"pattern", "^/"}}},
                {"call", {{"type", "string"}, {"description", "Type.Method or SetActive"}}},
                {"arg", Json::object()}}},
              {"required", {"target", "call"}},
              {"additionalProperties", false}}}};
}

// Maps a registered field type to the JSON that scene data may hold for it. Kinds without a useful
// rule reach the end and get an empty schema, which accepts everything, so an editor shows no
// false error for them.
Json KindSchema(const FieldType& t) {
    switch (t.kind) {
    case FieldKind::Bool:
        return {{"type", "boolean"}};
    case FieldKind::Int:
        return {{"type", "integer"}};
    case FieldKind::Float:
        return {{"type", "number"}};
    case FieldKind::String:
        return {{"type", "string"}};
    case FieldKind::Enum: {
        // The schema lists the names of the enum and not its numbers, so data that writes the
        // number is marked as wrong.
        Json names = Json::array();
        if (t.enumInfo)
            for (auto& [name, value] : t.enumInfo->values)
                names.push_back(name);
        return {{"enum", names}};
    }
    case FieldKind::Vector3:
        return NumberArray(3);
    case FieldKind::Color: {
        Json c = NumberArray(4);
        // Replaces the plain number items but keeps the length of four, so [1, 0.5, 0, 1] passes
        // and [255, 128, 0, 255] does not.
        c["items"] = {{"type", "number"}, {"minimum", 0}, {"maximum", 1}};
        return c;
    }
    case FieldKind::Object:
    case FieldKind::Component:
        // Only the leading slash can be checked here; whether the path leads to an object needs
        // the scene itself.
        return Nullable({{"type", "string"}, {"pattern", "^/"}});
    case FieldKind::Template:
    case FieldKind::Sprite:
    case FieldKind::Settings:
    case FieldKind::Mesh:
    case FieldKind::AnimationClip:
        return Nullable({{"type", "string"}});
    case FieldKind::AudioClip:
    case FieldKind::VideoClip:
        return {{"anyOf", Json::array({{{"type", "string"}},
                                       ClipDescriptor(t.kind == FieldKind::VideoClip),
                                       {{"type", "null"}}})}};
    case FieldKind::Event:
        return Listeners();
    case FieldKind::Array:
        // Recurses for the element type, so an array of vectors becomes an array of three-number
        // arrays. Without a known element type, items of any form pass.
        return {{"type", "array"}, {"items", t.element ? KindSchema(*t.element) : Json::object()}};
    case FieldKind::Material:
        // The keys are free and each value must be four numbers, here without the 0 to 1 range
        // that Color has.
        return {{"type", "object"}, {"additionalProperties", NumberArray(4)}};
    case FieldKind::Opaque:
        break;
    }
    return Json::object();
}

// The fields scene data may write, and the bound events it may wire.
Json FieldsOf(const TypeInfo& type) {
    Json properties = Json::object();
    for (const FieldInfo& f : type.fields) {
        // Events are taken even when they are not writable, because they are wired through
        // listeners and not assigned. Other fields need both the writable flag and a setter.
        bool event = f.type.kind == FieldKind::Event;
        if (event || (f.writable && f.set))
            properties[f.name] = Described(KindSchema(f.type), f.description);
    }
    return properties;
}

// One `if type is X then X's fields` per component type.
Json Component() {
    Json names = Json::array(), branches = Json::array();
    for (const TypeInfo* type : TypeRegistry::Instance().All()) {
        // A type without a createComponent function is left out, so its name is missing from the
        // enum and an editor marks it as unknown.
        if (type->category != TypeCategory::Component || !type->createComponent)
            continue;
        names.push_back(type->name);
        Json properties = FieldsOf(*type);
        // additionalProperties sees only the properties beside it in the same schema. Without this
        // entry each branch would refuse the "type" key that selected it.
        properties["type"] = {{"const", type->name}};
        // A branch's "if" holds when "type" equals its name, and also when "type" is absent, as
        // "properties" ignores missing keys. The outer "required" is what reports a missing type.
        branches.push_back({{"if", {{"properties", {{"type", {{"const", type->name}}}}}}},
                            {"then",
                             {{"description", type->description},
                              {"properties", properties},
                              {"additionalProperties", false}}}});
    }
    return {{"type", "object"},
            {"properties", {{"type", {{"enum", names}}}}},
            {"required", {"type"}},
            {"allOf", branches}};
}

Json Rect() {
    // Five keys share this pair. It sets no range, so the 0..1 of anchors and pivot is stated only
    // in the description.
    Json pair = NumberArray(2);
    return {{"type", "object"},
            {"description", "placement on a canvas: anchors and pivot 0..1 of the parent's rect, "
                            "position and size in reference pixels"},
            {"properties",
             {{"anchorMin", pair},
              {"anchorMax", pair},
              {"pivot", pair},
              {"position", pair},
              {"size", pair}}},
            {"additionalProperties", false}};
}

// Components and children are references into "$defs", which lets objects nest to any depth with a
// schema of finite size. Every document that uses this must therefore carry Defs() at its top
// level.
Json Object() {
    return {{"type", "object"},
            {"properties",
             {{"name", {{"type", "string"}}},
              {"active", {{"type", "boolean"}}},
              {"position", Described(NumberArray(3), "metres, relative to the parent")},
              {"rotation", Described(NumberArray(3), "Euler degrees, relative to the parent")},
              {"scale", NumberArray(3)},
              {"rect", Rect()},
              {"components", {{"type", "array"}, {"items", {{"$ref", "#/$defs/component"}}}}},
              {"children", {{"type", "array"}, {"items", {{"$ref", "#/$defs/object"}}}}}}},
            {"required", {"name"}},
            {"additionalProperties", false}};
}

Json Defs() {
    return {{"object", Object()}, {"component", Component()}};
}

// Puts the draft and title around a body. The keys of the body are copied last, so a "title" in
// the body would replace the one given here.
Json Document(const std::string& title, Json body) {
    Json schema = {{"$schema", kDraft}, {"title", title}};
    for (auto& [key, value] : body.items())
        schema[key] = value;
    return schema;
}

Json SceneSchema() {
    return Document("Folio scene",
                    {{"type", "object"},
                     {"properties",
                      {{"$schema", {{"type", "string"}}},
                       {"format", {{"const", "folio-scene/1"}}},
                       {"name", {{"type", "string"}}},
                       {"objects", {{"type", "array"}, {"items", {{"$ref", "#/$defs/object"}}}}}}},
                     {"required", {"format", "objects"}},
                     {"additionalProperties", false},
                     {"$defs", Defs()}});
}

Json TemplateSchema() {
    // The root object is written out in full instead of being a reference, because the shared
    // definition refuses unknown keys and would reject "$schema" and "format". Nested children
    // still use the shared definition, so they cannot carry these two keys.
    Json body = Object();
    body["properties"]["$schema"] = {{"type", "string"}};
    body["properties"]["format"] = {{"const", "folio-template/1"}};
    body["$defs"] = Defs();
    return Document("Folio template: one object", body);
}

// Built like Component(), with one branch per settings type, but here the typed object is the
// whole file. Each branch must therefore also allow "$schema", or naming the schema in the file
// would be an error.
Json SettingsSchema() {
    Json names = Json::array(), branches = Json::array();
    for (const TypeInfo* type : TypeRegistry::Instance().All()) {
        if (type->category != TypeCategory::Settings)
            continue;
        names.push_back(type->name);
        Json properties = FieldsOf(*type);
        properties["type"] = {{"const", type->name}};
        properties["$schema"] = {{"type", "string"}};
        branches.push_back({{"if", {{"properties", {{"type", {{"const", type->name}}}}}}},
                            {"then",
                             {{"description", type->description},
                              {"properties", properties},
                              {"additionalProperties", false}}}});
    }
    return Document("Folio settings", {{"type", "object"},
                                       {"properties", {{"type", {{"enum", names}}}}},
                                       {"required", {"type"}},
                                       {"allOf", branches}});
}

Json BookSchema() {
    // Any number from 0 up. The same rule also serves the entries below that are not times, such
    // as retries and cacheMaxBytes.
    Json seconds = {{"type", "number"}, {"minimum", 0}};
    Json content = {
        {"type", "object"},
        {"properties",
         {{"catalog",
           Described({{"type", "string"}}, "the catalogue: a path in the book or a URL")},
          {"publicKey", {{"type", "string"}}},
          {"publicKeys", {{"type", "array"}, {"items", {{"type", "string"}}}}},
          {"ca", Described({{"type", "string"}}, "PEM of a private certificate authority")},
          {"minCatalogVersion", seconds},
          {"connectTimeout", seconds},
          {"stallTimeout", seconds},
          {"lowSpeedLimit", seconds},
          {"lowSpeedWindow", seconds},
          {"deadline", seconds},
          {"retries", seconds},
          {"cacheMaxBytes", seconds}}},
        {"additionalProperties", false}};
    return Document(
        "Folio book (book.json)",
        {{"type", "object"},
         {"properties",
          {{"$schema", {{"type", "string"}}},
           {"format", {{"const", "folio-book/1"}}},
           {"name", {{"type", "string"}}},
           {"version", {{"type", "string"}}},
           {"startScene", Described({{"type", "string"}}, "the scene the book starts with")},
           {"scenes",
            Described({{"type", "object"}, {"additionalProperties", {{"type", "string"}}}},
                      "built-in scenes: name to scene file")},
           {"content", content}}},
         {"required", {"format", "startScene", "scenes"}},
         {"additionalProperties", false}});
}

Json CatalogSchema() {
    // Unlike the book and scene schemas, this one does not forbid further keys, in an entry or at
    // the top level. The hash must be exactly 64 hex digits in lower case; capitals fail the
    // pattern.
    Json entry = {{"type", "object"},
                  {"properties",
                   {{"url", {{"type", "string"}, {"minLength", 1}}},
                    {"sha256", {{"type", "string"}, {"pattern", "^[0-9a-f]{64}$"}}},
                    {"size", {{"type", "integer"}, {"minimum", 0}}}}},
                  {"required", {"url", "sha256", "size"}}};
    return Document("Folio content catalogue",
                    {{"type", "object"},
                     {"properties",
                      {{"$schema", {{"type", "string"}}},
                       {"format", {{"const", "folio-catalog/1"}}},
                       {"version", {{"type", "integer"}, {"minimum", 0}}},
                       {"packages", {{"type", "object"}, {"additionalProperties", entry}}},
                       {"mirrors", {{"type", "array"}, {"items", {{"type", "string"}}}}},
                       {"expires", {{"type", "string"}}},
                       {"signature", {{"type", "string"}}}}},
                     {"required", {"format", "packages"}}});
}

bool Write(const fs::path& file, const Json& schema, std::ostream& err) {
    // Binary mode keeps the line ends as written on every platform, and an existing file is
    // replaced. If the open fails, the stream is already in a failed state and ignores the output,
    // so the one test below covers that case too.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << schema.dump(2) << '\n';
    if (!out) {
        err << "folio schema: cannot write " << file.string() << '\n';
        return false;
    }
    return true;
}

} // namespace

int SchemaCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Help counts only as the sole argument; together with "--out" it is bad usage.
    if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
        out << kSchemaHelp;
        return 0;
    }
    if (args.size() != 2 || args[0] != "--out") {
        err << "folio schema: expected --out DIR\n\n" << kSchemaHelp;
        return 2;
    }
    fs::path dir = args[1];
    std::error_code ec;
    fs::create_directories(dir, ec);
    // The folder is tested directly and the error code of the creation is not consulted, so a
    // folder that already exists is fine, while a plain file with that name ends with status 2.
    if (!fs::is_directory(dir, ec)) {
        err << "folio schema: cannot make the folder " << dir.string() << '\n';
        return 2;
    }
    // Must come before the schemas are built: Component() and SettingsSchema() read the registry,
    // and an empty one would give them no types.
    RegisterAllTypes();
    // All five schemas are built before the first file is opened. A write that fails stops the
    // loop, and files written before it stay in the folder.
    const std::pair<const char*, Json> files[] = {{"book.schema.json", BookSchema()},
                                                  {"scene.schema.json", SceneSchema()},
                                                  {"template.schema.json", TemplateSchema()},
                                                  {"settings.schema.json", SettingsSchema()},
                                                  {"catalog.schema.json", CatalogSchema()}};
    for (auto& [name, schema] : files)
        if (!Write(dir / name, schema, err))
            return 2;
    return 0;
}

} // namespace folio::app
