// An in-memory remote-content system whose timing, progress and failures a test controls.
#pragma once

#include "platform/remote/remote_content.h"

#include <map>

namespace folio {

class World;

class MemoryRemoteContent : public RemoteContent {
public:
    struct Package {
        std::string location;        // the location's text
        SceneBuilder builder;        // the scene it holds
        std::vector<float> progress; // one value per frame while loading
        AsyncStatus result = AsyncStatus::Succeeded;
        int lookupFrames = 1; // frames until the look-up is done
    };

    explicit MemoryRemoteContent(World& world) : world(world) {}

    void Add(const std::string& key, Package package) { packages[key] = std::move(package); }
    void Remove(const std::string& key) { packages.erase(key); }
    int LoadCount(const std::string& key) const;
    int ReleaseCount() const { return releases; }

    std::shared_ptr<LocationsOperation> LoadResourceLocations(const std::string& key) override;
    std::shared_ptr<SceneLoadHandle> LoadScene(const std::string& key, LoadSceneMode mode,
                                               bool activateOnLoad, int priority) override;
    void ActivateScene(const LoadedScene& scene) override;
    void Release(const std::shared_ptr<SceneLoadHandle>& handle) override;
    void Poll() override;

private:
    struct Lookup {
        std::shared_ptr<LocationsOperation> op;
        std::string key;
        int framesLeft;
    };
    struct Load {
        std::shared_ptr<SceneLoadHandle> handle;
        LoadSceneMode mode;
        size_t step = 0;
    };

    World& world;
    std::map<std::string, Package> packages;
    std::map<std::string, int> loadCounts;
    std::vector<Lookup> lookups;
    std::vector<Load> loads;
    int releases = 0;
};

} // namespace folio
