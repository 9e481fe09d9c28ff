/*
 * Turns key codes into calls on image targets, printed buttons and the reachability setting. `Key`
 * tries the button letters first, on press and release alike, and the other keys on press alone.
 * Targets are looked up again in the open scenes at each call, so no pointer outlives a scene;
 * what is kept between calls is the position for `FindNext`. Tracking changes and button reports
 * pass only while `ArCamera::ReportsAllowed` agrees.
 */
#include "window/key_inputs.h"

#include "platform/ar/ar_virtual_button.h"
#include "platform/ar/image_target.h"
#include "platform/engine/world.h"
#include "window/window.h"

#include <cstring>

namespace folio::window {

std::vector<ImageTarget*> ImageTargets(World& world) {
    std::vector<ImageTarget*> out;
    for (auto& scene : world.Scenes())
        for (auto& root : scene->Roots()) {
            struct Walk {
                static void Visit(const GameObject& o, std::vector<ImageTarget*>& out) {
                    // A parent is added before its children, and this order gives the targets
                    // their numbers.
                    if (auto* t = o.GetComponent<ImageTarget>())
                        out.push_back(t);
                    for (auto& c : o.Children())
                        Visit(*c, out);
                }
            };
            Walk::Visit(*root, out);
        }
    return out;
}

namespace {

// A letter's place is its button's index: q is 0, p is 9.
constexpr const char* kButtonKeys = "qwertyuiop";

// The printed buttons of the tracked targets, in target then hierarchy order.
std::vector<ArVirtualButton*> Buttons(World& world) {
    std::vector<ArVirtualButton*> out;
    for (ImageTarget* t : ImageTargets(world))
        if (t->IsTracked())
            t->Object().GetComponentsInChildren(out);
    return out;
}

const char* ReachName(NetworkReachability r) {
    switch (r) {
    case NetworkReachability::NotReachable:
        return "none";
    case NetworkReachability::ReachableViaCarrierDataNetwork:
        return "carrier";
    default:
        return "lan";
    }
}

} // namespace

const char* KeyInputs::Help() {
    return "  1..9         find or lose the book's image target 1..9 (hierarchy order)\n"
           "  n            find the next target in order, losing the others\n"
           "  0            lose every target\n"
           "  q w e ... p  hold to cover printed button 1..10 of the found pages\n"
           "  F2           internet reachability: none, carrier, lan, in turn\n"
           "  F1           overlay: frame time, targets, reachability, these keys\n"
           "  F12          screenshot (--screenshot FILE)\n"
           "  Esc          quit (or close the window)\n";
}

bool KeyInputs::Key(int key, bool down) {
    // Zero is kept out because `strchr` would match the terminator and give index 10.
    if (const char* at = key > 0 && key < 128 ? std::strchr(kButtonKeys, key) : nullptr) {
        auto buttons = Buttons(world);
        size_t i = static_cast<size_t>(at - kButtonKeys);
        if (i < buttons.size() && ArCamera::ReportsAllowed(world))
            buttons[i]->Report(down);
        // The letter counts as handled even when no such button is found.
        return true;
    }
    if (!down)
        return false;
    if (key >= '1' && key <= '9') {
        auto targets = ImageTargets(world);
        size_t i = static_cast<size_t>(key - '1');
        // The same digit finds a lost target and loses a found one.
        if (i < targets.size())
            Track(i, !targets[i]->IsTracked());
        return true;
    }
    if (key == '0') {
        auto targets = ImageTargets(world);
        for (size_t i = 0; i < targets.size(); ++i)
            Track(i, false);
        return true;
    }
    if (key == KeyF(2)) {
        auto r = world.App().Reachability();
        world.App().SetReachability(r == NetworkReachability::NotReachable
                                        ? NetworkReachability::ReachableViaCarrierDataNetwork
                                    : r == NetworkReachability::ReachableViaCarrierDataNetwork
                                        ? NetworkReachability::ReachableViaLocalAreaNetwork
                                        : NetworkReachability::NotReachable);
        return true;
    }
    if (key == 'n') {
        FindNext();
        return true;
    }
    return false;
}

// Does nothing for an index past the end, so callers may pass a position from their own list.
void KeyInputs::Track(size_t index, bool found) {
    auto targets = ImageTargets(world);
    if (index < targets.size() && ArCamera::ReportsAllowed(world))
        targets[index]->SetTracked(found);
}

void KeyInputs::FindNext() {
    auto targets = ImageTargets(world);
    if (targets.empty())
        return;
    // The position wraps: with three targets a `nextTarget` of 3 picks index 0. The modulo also
    // copes with a list that has shrunk since the last call.
    size_t pick = nextTarget % targets.size();
    // The others are lost before the pick is found, so two pages are not found at once on the way.
    for (size_t i = 0; i < targets.size(); ++i)
        if (i != pick)
            Track(i, false);
    Track(pick, true);
    nextTarget = pick + 1;
}

std::string KeyInputs::State() const {
    std::string s;
    auto targets = ImageTargets(world);
    // Numbers start at 1 to match the digit keys.
    for (size_t i = 0; i < targets.size(); ++i) {
        const ImageTarget* t = targets[i];
        s += std::to_string(i + 1) + " " + t->Object().Name() + " (" + t->targetName +
             "): " + (t->IsTracked() ? "found" : "lost") + "\n";
    }
    if (targets.empty())
        s += "no image targets\n";
    s += std::string("internet: ") + ReachName(world.App().Reachability()) + "\n";
    return s;
}

} // namespace folio::window
