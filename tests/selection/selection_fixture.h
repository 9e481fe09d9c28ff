// Small worlds for the selection tests: covers with relays, cover model templates, built-in
// scenes that leave a marker object, and an in-memory content server.
#pragma once

#include "platform/ar/image_target.h"
#include "platform/engine/world.h"
#include "platform/remote/memory_remote_content.h"
#include "selection/name_scene_address.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace folio::test {

struct Cover {
    GameObject* object = nullptr;
    ImageTarget* target = nullptr;
    TargetEventRelay* relay = nullptr;
    void Found() const { target->SetTracked(true); }
    void Lost() const { target->SetTracked(false); }
};

// A scene builder that makes one root object named `marker`.
inline SceneBuilder MarkerScene(std::string marker) {
    return [marker](World& world, Scene& scene, std::string&) {
        world.Spawn(world.CreateObject(marker, nullptr, &scene));
        return true;
    };
}

// A cover model template; with a scene name its root carries a NameSceneAddress.
inline std::shared_ptr<Template> ModelTemplate(std::string name, std::string sceneName = {}) {
    auto t = std::make_shared<Template>();
    t->root.name = std::move(name);
    t->root.position = {0, 0.5f, 0};
    if (!sceneName.empty()) {
        ComponentEntry entry(TypeRegistry::Instance().Find("NameSceneAddress"));
        entry.configure = [sceneName](Component& c) {
            static_cast<NameSceneAddress&>(c).nameScene = sceneName;
        };
        t->root.components.push_back(std::move(entry));
    }
    return t;
}

struct SelectionWorld : ::testing::Test {
    World world;
    MemoryRemoteContent remote{world};

    SelectionWorld() {
        world.SetRemote(&remote);
        world.pollers.push_back([this] { remote.Poll(); });
    }

    Cover MakeCover(const std::string& name) {
        Cover c;
        c.object = &world.CreateObject(name);
        c.target = c.object->AddComponent<ImageTarget>();
        c.relay = c.object->AddComponent<TargetEventRelay>();
        world.Spawn(*c.object);
        return c;
    }

    void Steps(int n) {
        for (int i = 0; i < n; ++i)
            world.Step();
    }
    // Steps until the world's time has reached `t` seconds.
    void StepUntil(double t) {
        while (world.Time() + 1e-9 < t)
            world.Step();
    }
    bool SceneOpen(const std::string& name) const {
        for (auto& s : world.Scenes())
            if (s->Name() == name)
                return true;
        return false;
    }
    size_t LogCount(const std::string& line) { return world.Log().Count(line); }
};

} // namespace folio::test
