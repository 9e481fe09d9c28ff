// The keyboard of `folio play` standing in for what a session script does by hand: find and lose
// the book's image targets in order, cover the printed buttons of the found pages, and switch the
// internet reachability. Acts in the input phase, through the same calls as the script.
#pragma once

#include <string>
#include <vector>

namespace folio {
class ImageTarget;
class World;
} // namespace folio

namespace folio::window {

// Every image target of the open scenes, in hierarchy order; inactive pages count too, as the
// tracker sees printed pages whatever the scene shows.
std::vector<ImageTarget*> ImageTargets(World& world);

class KeyInputs {
public:
    explicit KeyInputs(World& world) : world(world) {}

    // A key went down or up (SDL keycode; letters and digits as lower-case ASCII). Returns
    // whether it is one of the keys below.
    bool Key(int key, bool down);
    // One line per key, for --help and the F1 overlay.
    static const char* Help();
    // The image targets with their state, and the reachability: for the F1 overlay.
    std::string State() const;

private:
    void Track(size_t index, bool found);
    void FindNext();

    World& world;
    size_t nextTarget = 0;
};

} // namespace folio::window
