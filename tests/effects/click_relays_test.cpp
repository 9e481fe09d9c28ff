/*
 * Checks two click components inside a small simulated world: a relay that swaps two faces on each
 * button tap, and a clickable object that depends on its collider. Each fixture builds its object,
 * spawns it and steps the world once, so the test bodies start from a running scene. The relay
 * tests read the order of events from a shared list of lines, while the collider tests count
 * raises.
 */
#include "effects/button_3d_click.h"
#include "effects/double_button.h"
#include "effects_test_util.h"

#include <gtest/gtest.h>

namespace folio::test {
namespace {

// Each call makes a new sprite, and the tests compare pointers, so two faces differ even if their
// names were equal.
std::shared_ptr<Sprite> Face(const char* name) {
    auto s = std::make_shared<Sprite>();
    s->name = name;
    return s;
}

class DoubleButtonTest : public ::testing::Test {
protected:
    // The references are filled in before Spawn, so the relay already has its image, button and
    // faces when it starts running.
    DoubleButtonTest() {
        image = root.AddComponent<Image>();
        button = root.AddComponent<Button>();
        relay = root.AddComponent<DoubleButton>();
        relay->spriteStateA = faceA;
        relay->spriteStateB = faceB;
        relay->image = image;
        relay->button = button;
        // Each listener notes the event and the state it reads during the raise.
        for (auto [event, name] : {std::pair{&relay->OnClick, "OnClick"},
                                   std::pair{&relay->OnClickStateA, "OnClickStateA"},
                                   std::pair{&relay->OnClickStateB, "OnClickStateB"}}) {
            // The listener owns a copy of the name, because it runs long after the loop variable
            // is gone.
            event->AddDataListener([this, name = std::string(name)] {
                lines.push_back(name + (relay->IsState() ? " B" : " A"));
            });
        }
        world.Spawn(root);
        world.Step();
    }

    // Declared before world and so destroyed after it: the listeners write here through this.
    std::vector<std::string> lines;
    std::shared_ptr<Sprite> faceA = Face("images/a.png"), faceB = Face("images/b.png");
    World world;
    GameObject& root = world.CreateObject("Root");
    Image* image;
    Button* button;
    DoubleButton* relay;
};

// No tap has happened, so the sprite can only have come from the relay's own start.
TEST_F(DoubleButtonTest, FaceAIsShownBeforeTheFirstClick) {
    EXPECT_EQ(image->sprite, faceA);
    EXPECT_FALSE(relay->IsState());
}

// The event name tells the state being entered and the suffix the state still held: the first tap
// logs "OnClickStateB A", although IsState() is true once Tap returns.
TEST_F(DoubleButtonTest, ClicksAlternateFacesAndListenersSeeTheStateBeforeTheClick) {
    button->Tap();
    EXPECT_EQ(image->sprite, faceB);
    EXPECT_EQ(lines, (std::vector<std::string>{"OnClick A", "OnClickStateB A"}));
    EXPECT_TRUE(relay->IsState());

    lines.clear();
    button->Tap();
    EXPECT_EQ(image->sprite, faceA);
    EXPECT_EQ(lines, (std::vector<std::string>{"OnClick B", "OnClickStateA B"}));
    EXPECT_FALSE(relay->IsState());
}

// Two lines mean both OnClick and one state event came through while disabled. After Destroy the
// world is stepped before the listener count is read.
TEST_F(DoubleButtonTest, ADisabledRelayStillRelaysAndADestroyedOneLetsGo) {
    relay->SetEnabled(false);
    button->Tap();
    EXPECT_EQ(lines.size(), 2u);

    relay->Destroy();
    world.Step();
    EXPECT_EQ(button->onClick.ListenerCount(), 0u);
}

// The collider and the clickable share one object, which ClickObject takes as its target.
class Button3DClickTest : public ::testing::Test {
protected:
    Button3DClickTest() {
        collider = object.AddComponent<Collider>();
        clickable = object.AddComponent<Button3DClick>();
        world.Spawn(object);
        world.Step();
    }

    World world;
    GameObject& object = world.CreateObject("Model");
    Collider* collider;
    Button3DClick* clickable;
};

TEST_F(Button3DClickTest, AClickOnTheColliderRaisesOnClickOnce) {
    EXPECT_TRUE(ClickObject(object));
    EXPECT_EQ(clickable->OnClick.RaiseCount(), 1u);
}

// The handlers are called directly, past the collider, to show that neither of them raises the
// event itself.
TEST_F(Button3DClickTest, APressOrReleaseAloneRaisesNothing) {
    // A press that ends off the collider, or a release that began off it, is no click.
    clickable->OnPointerDown();
    clickable->OnPointerUp();
    EXPECT_EQ(clickable->OnClick.RaiseCount(), 0u);
}

// Each condition is restored before the next is broken, so every refused click has a single cause.
// The final count covers all three attempts.
TEST_F(Button3DClickTest, NoClickReachesItWithoutAnActiveColliderOrWhileDisabled) {
    collider->SetEnabled(false);
    EXPECT_FALSE(ClickObject(object));
    collider->SetEnabled(true);
    clickable->SetEnabled(false);
    EXPECT_FALSE(ClickObject(object));
    clickable->SetEnabled(true);
    object.SetActive(false);
    EXPECT_FALSE(ClickObject(object));
    EXPECT_EQ(clickable->OnClick.RaiseCount(), 0u);
}

} // namespace
} // namespace folio::test
