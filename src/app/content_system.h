// The real content system behind the engine's remote-content interface: look-ups and package loads
// go to remote::ContentClient, and a package's scene is read with the book's own reader rules.
#pragma once

#include "app/package_scene_read.h"
#include "platform/remote/remote_content.h"
#include "remote/content_client.h"
#include "scene_data/book_reader.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace folio {
class World;
}

namespace folio::app {

class ContentSystem : public RemoteContent {
public:
    using Trace = std::function<void(const std::string&)>;

    // `report` receives every failure, always: a broken package scene as one line per fault,
    // `KEY/file:line: json-path: message`.
    ContentSystem(World& world, remote::ContentSettings settings,
                  scene_data::ReadOptions readOptions, Trace trace, Trace report);

    std::shared_ptr<LocationsOperation> LoadResourceLocations(const std::string& key) override;
    std::shared_ptr<SceneLoadHandle> LoadScene(const std::string& key, LoadSceneMode mode,
                                               bool activateOnLoad, int priority) override;
    void ActivateScene(const LoadedScene& scene) override;
    void Release(const std::shared_ptr<SceneLoadHandle>& handle) override;
    void Poll() override;
    bool Busy() const override {
        return !lookups.empty() || !loads.empty() || !readings.empty() || client.Busy();
    }
    // Between frames, where the client has no thread of its own (the browser).
    void Advance() { client.Advance(); }

private:
    struct Lookup {
        std::shared_ptr<LocationsOperation> op;
        std::shared_ptr<remote::LookupJob> job;
    };
    struct Load {
        std::shared_ptr<SceneLoadHandle> handle;
        std::shared_ptr<remote::PackageJob> job;
        LoadSceneMode mode;
    };
    // A fetched package whose scene is being read (StartPackageSceneRead).
    struct Reading {
        std::shared_ptr<SceneLoadHandle> handle;
        LoadSceneMode mode;
        std::unique_ptr<PendingSceneRead> result;
    };
    void Finish(const Lookup& lookup);
    void Finish(const Load& load);
    void Finish(const std::shared_ptr<SceneLoadHandle>& handle, LoadSceneMode mode,
                PackageSceneRead read);
    void PollReadings();

    World& world;
    remote::ContentClient client;
    scene_data::ReadOptions readOptions;
    Trace trace;
    Trace report;
    std::vector<Lookup> lookups;
    std::vector<Load> loads;
    // Destroying it waits for reads still running; each holds its own share of its reader.
    std::vector<Reading> readings;
    // The readers of loaded packages, by unpacked folder: they hold the package's shared assets
    // while its scenes may be built, and for its next loads.
    std::map<std::filesystem::path, std::shared_ptr<PackageReader>> readers;
    // Scenes already warned about being loaded additively on top of themselves.
    std::set<std::string> warnedTwice;
};

} // namespace folio::app
