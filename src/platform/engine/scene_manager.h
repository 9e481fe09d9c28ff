// Built-in scenes by name and asynchronous scene loads. A load requested in frame n completes at
// the end of frame n+1 at the earliest, once its activation is allowed.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace folio {

class Scene;
class World;

enum class LoadSceneMode { Single = 0, Additive = 1 }; // Single replaces every open scene

struct SceneLoadOperation {
    std::string sceneName;
    LoadSceneMode mode = LoadSceneMode::Single;
    bool allowSceneActivation = false;
    bool isDone = false;
    float progress = 0;
    int64_t requestFrame = 0;
};

// Fills a fresh scene with its objects; returns false with `error` set when it cannot.
using SceneBuilder = std::function<bool(World&, Scene&, std::string& error)>;

class SceneManager {
public:
    explicit SceneManager(World& w) : world(w) {}

    void Register(const std::string& name, SceneBuilder builder);
    bool Has(const std::string& name) const { return builtIn.count(name) != 0; }
    // None for a name no scene has.
    std::shared_ptr<SceneLoadOperation> LoadSceneAsync(const std::string& name,
                                                       LoadSceneMode mode = LoadSceneMode::Single);
    // A scene made elsewhere (a remote package): activated like a load whose activation is allowed.
    std::shared_ptr<SceneLoadOperation> ActivateScene(const std::string& name, SceneBuilder builder,
                                                      LoadSceneMode mode);
    // Creates a scene at once, before the first frame (the start scene).
    Scene* LoadNow(const std::string& name, std::string& error);

    void CompleteDueLoads(); // phase 5
    std::function<void(const std::string& sceneName)> onSceneLoaded;
    std::function<void(const std::string& message)> onError;

private:
    struct Pending {
        std::shared_ptr<SceneLoadOperation> op;
        SceneBuilder builder;
    };
    Scene* Open(const std::string& name, const SceneBuilder& builder, LoadSceneMode mode,
                std::string& error);

    World& world;
    std::map<std::string, SceneBuilder> builtIn;
    std::vector<Pending> pending;
};

} // namespace folio
