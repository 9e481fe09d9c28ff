/*
 * Checks that the keyboard can stand in for the camera and the reader's hand. Digits and n change
 * which image targets are tracked, letters press printed buttons on the tracked pages, and F2
 * steps the network state. Each test sends keys to KeyInputs and reads the effect from the world's
 * own objects, so the order of the keys within a test matters.
 */
#include "platform/ar/ar_virtual_button.h"
#include "platform/ar/image_target.h"
#include "platform/engine/platform_types.h"
#include "platform/engine/world.h"
#include "window/key_inputs.h"
#include "window/window.h"

#include <gtest/gtest.h>

namespace folio::window {
namespace {

// The world owns the targets and buttons, so the raw pointers last as long as this object. Both
// buttons have the same name and are told apart by their place in the list, which matches the page
// order.
struct Pages {
    Pages() {
        RegisterPlatformTypes();
        scene = &world.CreateScene("S");
        for (const char* name : {"PageA", "PageB"}) {
            GameObject& page = world.CreateObject(name, nullptr, scene);
            targets.push_back(page.AddComponent<ImageTarget>());
            GameObject& button = world.CreateObject("Button", &page);
            buttons.push_back(button.AddComponent<ArVirtualButton>());
            world.Spawn(page);
        }
    }
    World world;
    Scene* scene;
    std::vector<ImageTarget*> targets;
    std::vector<ArVirtualButton*> buttons;
};

TEST(KeyInputs, DigitsToggleTargetsAndNFindsThemInTurn) {
    Pages p;
    KeyInputs keys(p.world);
    // Digits count from one, so '2' means targets[1]; pressing it again loses the page.
    EXPECT_TRUE(keys.Key('2', true));
    EXPECT_FALSE(p.targets[0]->IsTracked());
    EXPECT_TRUE(p.targets[1]->IsTracked());
    keys.Key('2', true);
    EXPECT_FALSE(p.targets[1]->IsTracked());
    keys.Key('n', true);
    EXPECT_TRUE(p.targets[0]->IsTracked());
    keys.Key('n', true);
    EXPECT_FALSE(p.targets[0]->IsTracked()) << "the next target replaces the last";
    EXPECT_TRUE(p.targets[1]->IsTracked());
    keys.Key('0', true);
    EXPECT_FALSE(p.targets[1]->IsTracked());
    EXPECT_NE(keys.State().find("PageB"), std::string::npos);
}

TEST(KeyInputs, LettersCoverPrintedButtonsOfFoundPagesWhileHeld) {
    Pages p;
    KeyInputs keys(p.world);
    // Letters count over the found pages only: with just PageB found, q reaches buttons[1],
    // although PageA comes first in the world.
    keys.Key('q', true);
    EXPECT_FALSE(p.buttons[0]->IsPressed()) << "no page found: no printed button to cover";
    keys.Key('2', true);
    keys.Key('q', true);
    EXPECT_TRUE(p.buttons[1]->IsPressed()) << "q is the first button of the found pages";
    keys.Key('q', false);
    EXPECT_FALSE(p.buttons[1]->IsPressed());
}

TEST(KeyInputs, F2CyclesTheReachability) {
    Pages p;
    KeyInputs keys(p.world);
    // Starts from a known state, so that three presses go through all three values and return to
    // it.
    p.world.App().SetReachability(NetworkReachability::NotReachable);
    keys.Key(KeyF(2), true);
    EXPECT_EQ(p.world.App().Reachability(), NetworkReachability::ReachableViaCarrierDataNetwork);
    keys.Key(KeyF(2), true);
    EXPECT_EQ(p.world.App().Reachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
    keys.Key(KeyF(2), true);
    EXPECT_EQ(p.world.App().Reachability(), NetworkReachability::NotReachable);
}

} // namespace
} // namespace folio::window
