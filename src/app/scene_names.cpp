/*
 * Collects the scene names a book can load, then walks scene and template trees and reports names
 * outside that set. KnownSceneNames runs first, and its result is passed unchanged through the
 * whole walk: roots, nodes, components, then single values. Each level extends the JSON path, so
 * an error points at the exact field or listener. When the set may be incomplete, the check is
 * skipped as a whole, since an absent name would prove nothing.
 */
#include "app/scene_names.h"

#include "app/content_check.h"
#include "platform/engine/type_registry.h"
#include "remote/cache_layout.h"
#include "remote/catalog.h"
#include "remote/package_manifest.h"
#include "remote/url.h"
#include "scene_data/suggest.h"

#include <algorithm>

namespace folio::app {

namespace fs = std::filesystem;

namespace {

// Limit handed to ReadWholeFile for a catalogue: 16 * 1,048,576 = 16,777,216 bytes.
constexpr size_t kMaxCatalogBytes = 16u << 20;

struct SceneField {
    const char* type;
    const char* field;
};

// Fields whose string (or strings) name a scene to load.
constexpr SceneField kSceneFields[] = {
    {"LoadSceneButton", "NameLoadScene"},     {"LoadScenePlexaActive", "NameLoadScene"},
    {"NameSceneAddress", "nameScene"},        {"RestartSceneTimeWait", "nameScene"},
    {"StartSceneAddressLoader", "SceneName"}, {"StartSelectionBookName", "nameScenes"},
};

// Type and field must both match one row, so a field called nameScene on a type outside the table
// is not checked. A new component that loads scenes by name needs a row here.
bool NamesScene(const ComponentEntry& entry, const std::string& field) {
    for (const SceneField& f : kSceneFields)
        if (entry.type->name == f.type && field == f.field)
            return true;
    return false;
}

// Values that are not strings and empty strings pass without an error. The comparison is exact, so
// a difference in case alone is an unknown name; DidYouMean then gets the whole list to draw a
// hint from.
void CheckName(const std::string& file, const std::string& where, const Value& value,
               const KnownScenes& known, scene_data::Issues& issues) {
    const std::string* name = value.As<std::string>();
    if (!name || name->empty() ||
        std::find(known.names.begin(), known.names.end(), *name) != known.names.end())
        return;
    issues.Error(file, where,
                 "unknown scene " + *name +
                     ": neither a scene of book.json nor a package of the book's content" +
                     scene_data::DidYouMean(*name, known.names));
}

// Requires entry.type to be set, because NamesScene reads it; CheckNode tests this before the
// call.
void CheckComponent(const std::string& file, const ComponentEntry& entry, const std::string& where,
                    const KnownScenes& known, scene_data::Issues& issues) {
    for (const FieldAssignment& f : entry.fields) {
        if (!f.field || !NamesScene(entry, f.field->name))
            continue;
        std::string at = scene_data::JoinPath(where, f.field->name);
        // A list is checked item by item, with the index in the path, so one wrong name among
        // several can be found.
        if (auto* list = f.value.As<Value::Array>()) {
            for (size_t i = 0; i < list->size(); ++i)
                CheckName(file, scene_data::IndexPath(at, i), (*list)[i], known, issues);
        } else {
            CheckName(file, at, f.value, known, issues);
        }
    }
    for (const EventWiring& e : entry.events) {
        if (!e.field)
            continue;
        for (size_t i = 0; i < e.listeners.size(); ++i) {
            const ListenerEntry& l = e.listeners[i];
            // A listener's argument names a scene only for this one target method; arguments of
            // other calls may be any text.
            if (l.hasArg && l.typeName == "StartSceneAddressLoader" && l.method == "Load")
                CheckName(file,
                          scene_data::JoinPath(
                              scene_data::IndexPath(scene_data::JoinPath(where, e.field->name), i),
                              "arg"),
                          l.arg, known, issues);
        }
    }
}

// Checks the node's own components, then recurses into its children. A component without a
// resolved type is passed over, but the children are still visited.
void CheckNode(const std::string& file, const TemplateNode& node, const std::string& where,
               const KnownScenes& known, scene_data::Issues& issues) {
    std::string self = scene_data::NamedPath(where, node.name);
    for (size_t i = 0; i < node.components.size(); ++i)
        if (node.components[i].type)
            CheckComponent(file, node.components[i],
                           scene_data::IndexPath(scene_data::JoinPath(self, "components"), i),
                           known, issues);
    for (size_t i = 0; i < node.children.size(); ++i)
        CheckNode(file, node.children[i],
                  scene_data::IndexPath(scene_data::JoinPath(self, "children"), i), known, issues);
}

// A manifest that cannot be read adds nothing and raises no error here; the folder's name was
// already added by the caller.
void AddPackageScenes(const fs::path& folder, KnownScenes& known) {
    auto manifest = remote::ReadPackageManifest(folder, "");
    if (manifest.manifest)
        for (auto& scene : manifest.manifest->scenes)
            known.names.push_back(scene.name);
}

// The local catalogue's package keys; false when there is none to read here.
bool AddCatalogueKeys(const scene_data::Book& book, KnownScenes& known) {
    const std::string& catalog = book.contentCatalog;
    fs::path path = book.root / catalog;
    if (auto local = remote::PathFromFileUrl(catalog))
        path = *local;
    else if (catalog.find("://") != std::string::npos)
        return false;
    std::string text;
    if (!remote::ReadWholeFile(path, text, kMaxCatalogBytes))
        return false;
    auto parsed = remote::ParseCatalog(text, remote::AbsoluteLocation(path.string()));
    if (!parsed.catalog)
        return false;
    for (auto& [key, entry] : parsed.catalog->packages)
        known.names.push_back(key);
    return true;
}

} // namespace

KnownScenes KnownSceneNames(const scene_data::Book& book) {
    KnownScenes known;
    for (auto& scene : book.scenes)
        known.names.push_back(scene->name);
    // With the error code, a missing folder gives an empty loop where the other overload would
    // throw.
    std::error_code ec;
    bool sources = false;
    for (const auto& item : fs::directory_iterator(book.root / kContentSources, ec))
        if (item.is_directory(ec)) {
            sources = true;
            known.names.push_back(item.path().filename().string());
            AddPackageScenes(item.path(), known);
        }
    bool catalogue = !book.contentCatalog.empty() && AddCatalogueKeys(book, known);
    // Complete if the book has no catalogue, or if at least one source folder or a readable local
    // catalogue supplied package names. A remote catalogue with no source folders gives false.
    known.complete = book.contentCatalog.empty() || sources || catalogue;
    // A package may be named by both its folder and the catalogue. std::unique drops only
    // neighbours, so the sort must come first.
    std::sort(known.names.begin(), known.names.end());
    known.names.erase(std::unique(known.names.begin(), known.names.end()), known.names.end());
    return known;
}

void CheckSceneNames(const std::string& file, const std::vector<const TemplateNode*>& roots,
                     const std::string& base, const KnownScenes& known,
                     scene_data::Issues& issues) {
    if (!known.complete)
        return;
    for (size_t i = 0; i < roots.size(); ++i)
        CheckNode(file, *roots[i], base.empty() ? std::string() : scene_data::IndexPath(base, i),
                  known, issues);
}

} // namespace folio::app

namespace folio::app {

void CheckSceneNamesOf(const std::vector<std::shared_ptr<const scene_data::SceneData>>& scenes,
                       const scene_data::BookReader& reader, const KnownScenes& known,
                       scene_data::Issues& issues) {
    for (auto& scene : scenes) {
        // Pointers into the scene's own roots; they stay valid because the scene outlives this
        // pass of the loop.
        std::vector<const TemplateNode*> roots;
        for (auto& r : scene->roots)
            roots.push_back(&r);
        CheckSceneNames(scene->file, roots, "objects", known, issues);
    }
    // The reader's loaded assets may be of other kinds; the cast gives null for those. A template
    // has a single root, so its paths start empty, without an index.
    for (auto& [key, asset] : reader.Loaded())
        if (auto t = std::dynamic_pointer_cast<Template>(asset))
            CheckSceneNames(t->name, {&t->root}, "", known, issues);
}

} // namespace folio::app
