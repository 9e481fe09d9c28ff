// Scene: an open scene of the world, owning its root objects in order.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace folio {

class GameObject;
class World;

class Scene {
public:
    Scene(World& world, std::string name);
    ~Scene();

    const std::string& Name() const { return name; }
    World& GetWorld() const { return *world; }
    size_t RootCount() const { return roots.size(); }
    GameObject* Root(size_t i) const { return roots[i].get(); }
    const std::vector<std::unique_ptr<GameObject>>& Roots() const { return roots; }
    GameObject* FindRoot(std::string_view rootName) const;

private:
    friend class World;
    friend class GameObject;
    World* world;
    std::string name;
    std::vector<std::unique_ptr<GameObject>> roots;
};

} // namespace folio
