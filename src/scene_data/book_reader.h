// Reads the files of one book folder (or a package laid out like one) and keeps what it read:
// every template, sprite, clip and settings object is read once and shared for the whole run.
#pragma once

#include "platform/engine/game_object.h"
#include "platform/engine/template.h"
#include "platform/engine/type_registry.h"
#include "scene_data/issues.h"
#include "scene_data/json_io.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace folio::scene_data {

struct ReadOptions {
    // Runs on every component built from the data read, after its fields and listeners are set
    // (the `folio` command traces bound events through it).
    std::function<void(Component&)> onComponentBuilt;
    // The largest scene, template, settings or book file read.
    size_t maxFileBytes = kMaxJsonBytes;
};

struct SceneData {
    std::string name;
    std::string file;
    std::vector<TemplateNode> roots;
};

class BookReader {
public:
    explicit BookReader(std::filesystem::path root, ReadOptions options = {});

    const std::filesystem::path& Root() const { return root; }
    const ReadOptions& Options() const { return options; }

    // A scene file; its faults and those of everything it names go to `issues`. The referrer
    // (file and JSON path) is where a missing file is reported.
    std::shared_ptr<SceneData> ReadScene(const std::string& relPath, const std::string& referrer,
                                         const std::string& referrerWhere, Issues& issues);
    // An asset named by a field's value: a file path, or a clip descriptor. Null after a fault.
    std::shared_ptr<Asset> LoadAsset(const FieldType& type, const Json& j,
                                     const std::string& referrer, const std::string& where,
                                     Issues& issues);
    std::shared_ptr<Template> LoadTemplate(const std::string& relPath, const std::string& referrer,
                                           const std::string& where, Issues& issues);
    std::shared_ptr<SettingsObject> LoadSettings(const std::string& relPath,
                                                 const std::string& referrer,
                                                 const std::string& where, Issues& issues);
    // Every asset read so far, by kind and file (null: faulty).
    const std::map<std::string, std::shared_ptr<Asset>>& Loaded() const { return cache; }

private:
    bool Exists(const std::string& relPath) const;
    bool ReadJson(const std::string& relPath, const std::string& referrer, const std::string& where,
                  Json& out, Issues& issues);
    // ReadJson for the asset cached under `key`: a file that exists but does not read is cached
    // as null, so its fault is reported once.
    bool ReadAssetJson(const std::string& key, const std::string& relPath,
                       const std::string& referrer, const std::string& where, Json& out,
                       Issues& issues);
    std::shared_ptr<Asset> LoadFileAsset(FieldKind kind, const std::string& relPath,
                                         const std::string& referrer, const std::string& where,
                                         Issues& issues);
    std::shared_ptr<Asset> LoadDescriptor(FieldKind kind, const Json& j,
                                          const std::string& referrer, const std::string& where,
                                          Issues& issues);
    std::shared_ptr<Asset> PrimitiveMesh(const std::string& name);
    // A glTF animation's name: its model knows it.
    std::shared_ptr<Asset> NamedClip(const std::string& name);
    std::shared_ptr<Asset> LoadAnimation(const std::string& relPath, const std::string& referrer,
                                         const std::string& where, Issues& issues);
    std::shared_ptr<SettingsObject> ReadSettingsFile(const std::string& relPath, const Json& j,
                                                     Issues& issues);

    std::filesystem::path root;
    ReadOptions options;
    // Key: kind letter + ":" + path (or descriptor name). A null entry: read once and found faulty.
    std::map<std::string, std::shared_ptr<Asset>> cache;
    std::map<std::string, const TypeInfo*> settingsTypes; // settings file -> the type it holds
    std::vector<std::string>
        templateStack; // templates being read, to refuse one that contains itself
};

} // namespace folio::scene_data
