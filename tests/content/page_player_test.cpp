/*
 * Checks how a page player turns spreads: the index it keeps, the number it stores in the
 * preferences, the event it raises, the two page labels and the copy of the spread it shows. Start
 * links a player to its buttons and labels, records raised indexes and runs the first frame. Press
 * taps a button and steps the world, because old copies and stripped components leave at the end
 * of a frame. The expected labels are twice the index plus 6 and plus 7, so index 3 reads 12 and
 * 13.
 */
#include "content/page_player.h"
#include "content_test_util.h"
#include "platform/ar/ar_virtual_button.h"
#include "platform/ar/image_target.h"
#include "platform/engine/renderers.h"

#include <gtest/gtest.h>
#include <optional>

namespace folio::test {
namespace {

// Receives clicks beside the player, to show that a foreign listener survives it.
struct Counter {
    int n = 0;
    void Hit() { ++n; }
};

struct PagePlayerFixture : ::testing::Test {
    World world;
    GameObject* root = nullptr;
    PagePlayer* player = nullptr;
    Button* back = nullptr;
    Button* next = nullptr;
    Text* left = nullptr;
    Text* right = nullptr;
    // The indexes announced since the start, in order, including the one raised at start.
    std::vector<int> raised;

    static std::vector<std::shared_ptr<Template>> Spreads(int n) {
        std::vector<std::shared_ptr<Template>> pages;
        for (int i = 0; i < n; ++i) {
            auto t = MakeTemplate(Node("Spread" + std::to_string(i), {}, {Node("Picture")}));
            // Position, rotation and scale all differ from the defaults, so a test can tell which
            // of them the copy takes over.
            t->root.position = {3, 4, 5};
            t->root.rotation = Quaternion::Euler({0, 90, 0});
            t->root.scale = {2, 3, 4};
            pages.push_back(t);
        }
        return pages;
    }

    // The player with its controls, spawned and through its first frame.
    void Start(std::vector<std::shared_ptr<Template>> pages, std::optional<int> stored = {}) {
        // Stored before the player is spawned, as it restores its index at start.
        if (stored)
            world.Prefs().SetInt("INDEX_PAGE_PLAYER", *stored);
        root = &world.CreateObject("Canvas");
        back = world.CreateObject("Back", root).AddComponent<Button>();
        next = world.CreateObject("Next", root).AddComponent<Button>();
        left = world.CreateObject("Left", root).AddComponent<Text>();
        right = world.CreateObject("Right", root).AddComponent<Text>();
        player = world.CreateObject("Player", root).AddComponent<PagePlayer>();
        player->BackPageButton = back;
        player->NextPageButton = next;
        player->LeftNumberPageText = left;
        player->RightNumberPageText = right;
        player->pages = std::move(pages);
        // Added before Spawn, or the announcement made at start would be missed.
        player->OnIndexPageEvent.AddDataListener([this](int i) { raised.push_back(i); });
        world.Spawn(*root);
        world.Step();
    }
    void Press(Button* b) {
        b->Tap();
        world.Step();
    }
    GameObject& PlayerObject() const { return player->Object(); }
    // Gives an empty string when no copy is shown, so a missing copy fails the comparison instead
    // of crashing the test.
    std::string Shown() const {
        GameObject* copy = player->objPage.Get();
        return copy ? copy->Name() : "";
    }
};

// With nothing stored the player writes 0 itself, so the key exists after the first run.
TEST_F(PagePlayerFixture, FirstRunWritesIndexZeroAnnouncesItAndShowsSpreadZero) {
    Start(Spreads(5));
    EXPECT_TRUE(world.Prefs().HasKey("INDEX_PAGE_PLAYER"));
    EXPECT_EQ(world.Prefs().GetInt("INDEX_PAGE_PLAYER"), 0);
    EXPECT_EQ(raised, (std::vector<int>{0}));
    EXPECT_EQ(left->text, "6");
    EXPECT_EQ(right->text, "7");
    EXPECT_EQ(Shown(), "Spread0");
    EXPECT_EQ(PlayerObject().ChildCount(), 1u);
}

// One press with five spreads: the index before, the direction, and the index and labels expected
// after it.
struct Turn {
    int from;
    bool forward;
    int to;
    const char* leftText;
    const char* rightText;
};

class PagePlayerTurns : public PagePlayerFixture, public ::testing::WithParamInterface<Turn> {};

TEST_P(PagePlayerTurns, ButtonsWrapAtBothEnds) {
    const Turn& c = GetParam();
    Start(Spreads(5), c.from);
    // Drops the announcement from the start, so that the press has to account for exactly one.
    raised.clear();
    Press(c.forward ? next : back);
    EXPECT_EQ(player->indexPage, c.to);
    EXPECT_EQ(world.Prefs().GetInt("INDEX_PAGE_PLAYER"), c.to);
    EXPECT_EQ(raised, (std::vector<int>{c.to}));
    EXPECT_EQ(left->text, c.leftText);
    EXPECT_EQ(right->text, c.rightText);
    EXPECT_EQ(Shown(), "Spread" + std::to_string(c.to));
    EXPECT_EQ(PlayerObject().ChildCount(), 1u) << "the previous copy is gone";
}

// Two plain steps and two wraps: forward from 4 goes to 0, and back from 0 goes to 4.
INSTANTIATE_TEST_SUITE_P(Table, PagePlayerTurns,
                         ::testing::Values(Turn{3, true, 4, "14", "15"}, Turn{4, true, 0, "6", "7"},
                                           Turn{0, false, 4, "14", "15"},
                                           Turn{4, false, 3, "12", "13"}));

struct Restore {
    int stored;
    int restored;
};

class PagePlayerRestores : public PagePlayerFixture,
                           public ::testing::WithParamInterface<Restore> {};

// The restored index has to be written back to the store too, so an out-of-range value does not
// stay there.
TEST_P(PagePlayerRestores, StoredIndexPassesTheWrapRuleAtStart) {
    Start(Spreads(5), GetParam().stored);
    EXPECT_EQ(player->indexPage, GetParam().restored);
    EXPECT_EQ(world.Prefs().GetInt("INDEX_PAGE_PLAYER"), GetParam().restored);
    EXPECT_EQ(raised, (std::vector<int>{GetParam().restored}));
    EXPECT_EQ(Shown(), "Spread" + std::to_string(GetParam().restored));
}

// The rule is no remainder: with five spreads, 7 goes to the first and -3 to the last, where a
// modulo would give 2 for both.
INSTANTIATE_TEST_SUITE_P(Table, PagePlayerRestores,
                         ::testing::Values(Restore{4, 4}, Restore{7, 0}, Restore{-3, 4},
                                           Restore{2, 2}));

// Both directions wrap to 0 again, and even so the index is announced and the copy is made anew.
// The ids are compared because the name stays the same.
TEST_F(PagePlayerFixture, SingleSpreadMakesAFreshCopyOfSpreadZeroAtEachPress) {
    Start(Spreads(1));
    HandleId first = player->objPage.Id();
    Press(next);
    HandleId second = player->objPage.Id();
    Press(back);
    EXPECT_EQ(raised, (std::vector<int>{0, 0, 0}));
    EXPECT_NE(second, first);
    EXPECT_NE(player->objPage.Id(), second);
    EXPECT_EQ(CountChildrenNamed(PlayerObject(), "Spread0"), 1u);
}

// With an empty list there is nothing to wrap to, so going back from 0 leaves -1 in the index and
// in the store. The labels still follow it: -1 gives 4 and 5.
TEST_F(PagePlayerFixture, NoSpreadsLogsAtEachPageStepWhileTheLabelsFollowTheIndex) {
    Start({});
    EXPECT_EQ(player->indexPage, 0);
    EXPECT_EQ(left->text, "6");
    EXPECT_EQ(world.Log().Count("Index out of range of page prefabs array"), 1u);
    Press(back);
    EXPECT_EQ(player->indexPage, -1);
    EXPECT_EQ(world.Prefs().GetInt("INDEX_PAGE_PLAYER"), -1);
    EXPECT_EQ(left->text, "4");
    EXPECT_EQ(right->text, "5");
    EXPECT_EQ(world.Log().Count("Index out of range of page prefabs array"), 2u);
    EXPECT_EQ(raised, (std::vector<int>{0, -1}));
    EXPECT_EQ(PlayerObject().ChildCount(), 0u);
}

// A null entry keeps its place in the numbering: index 1 shows labels but no copy, and the next
// press reaches Spread2.
TEST_F(PagePlayerFixture, EmptySpreadEntryLogsAndShowsNothingForThatIndexOnly) {
    auto pages = Spreads(3);
    pages[1] = nullptr;
    Start(pages);
    Press(next);
    EXPECT_EQ(world.Log().Count("Index out of range of page prefabs array"), 1u);
    EXPECT_EQ(PlayerObject().ChildCount(), 0u) << "the previous copy was already destroyed";
    EXPECT_EQ(left->text, "8");
    Press(next);
    EXPECT_EQ(Shown(), "Spread2");
}

// The listener notes the state at the moment of the event: the index is already 1, while the left
// label still reads 6 and Spread0 is neither replaced nor queued for removal.
TEST_F(PagePlayerFixture, TheIndexIsAnnouncedBeforeTheLabelsAndTheCopyChange) {
    Start(Spreads(5));
    std::vector<std::string> seen;
    player->OnIndexPageEvent.AddDataListener([&](int i) {
        GameObject* copy = player->objPage.Get();
        seen.push_back(std::to_string(i) + ":" + left->text + ":" + (copy ? copy->Name() : "-") +
                       (copy && copy->IsDestroyQueued() ? "(going)" : ""));
    });
    Press(next);
    EXPECT_EQ(seen, (std::vector<std::string>{"1:6:Spread0"}));
}

// The template's offset of (3, 4, 5) and its quarter turn are dropped, while its scale of (2, 3,
// 4) is kept.
TEST_F(PagePlayerFixture, CopyIsAtTheOriginUnturnedWithTheTemplatesScaleAndName) {
    Start(Spreads(2));
    GameObject* copy = player->objPage.Get();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Parent(), &PlayerObject());
    EXPECT_EQ(copy->Name(), "Spread0");
    EXPECT_EQ(copy->LocalPosition(), (Vector3{0, 0, 0}));
    EXPECT_EQ(copy->LocalRotation(), Quaternion::Identity());
    EXPECT_EQ(copy->LocalScale(), (Vector3{2, 3, 4}));
    EXPECT_EQ(copy->ChildCount(), 1u);
}

// A spread built as a tracked page: image target, relay and two printed buttons with their
// hide-in-play markers and meshes, plus content of its own.
static std::shared_ptr<Template> TrackedSpread() {
    // One printed button: its marker and its mesh have to go from the copy together with the
    // button component.
    auto button = [](const char* name) {
        return Node(name, {Entry("ArVirtualButton"), Entry("HideInPlay"), Entry("MeshRenderer")});
    };
    return MakeTemplate(Node(
        "TrackedSpread", {Entry("ImageTarget"), Entry("TargetEventRelay"), Entry("MeshRenderer")},
        {button("ButtonA"), button("ButtonB"),
         Node("Picture", {Entry("SpriteRenderer"), Entry("Collider")})}));
}

// States what has to be left of a tracked spread's copy: the objects, the page's own mesh and the
// picture stay, while the target, the relay and the button parts are gone. An ASSERT that fails
// here leaves this helper alone, and the calling test goes on.
static void ExpectStripped(const GameObject& copy) {
    EXPECT_EQ(copy.GetComponent<ImageTarget>(), nullptr);
    EXPECT_EQ(copy.GetComponent<TargetEventRelay>(), nullptr);
    std::vector<ArVirtualButton*> buttons;
    copy.GetComponentsInChildren(buttons);
    EXPECT_TRUE(buttons.empty());
    ASSERT_EQ(copy.ChildCount(), 3u) << "its own children stay";
    for (const char* name : {"ButtonA", "ButtonB"}) {
        GameObject* b = copy.FindChild(name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetComponent<HideInPlay>(), nullptr);
        EXPECT_EQ(b->GetComponent<MeshRenderer>(), nullptr);
    }
    ASSERT_NE(copy.GetComponent<MeshRenderer>(), nullptr) << "the page's own mesh stays";
    EXPECT_TRUE(copy.GetComponent<MeshRenderer>()->Enabled());
    auto* picture = copy.FindChild("Picture")->GetComponent<SpriteRenderer>();
    ASSERT_NE(picture, nullptr);
    // A relay that had acted on the copy could have switched off the picture and the collider, so
    // both are checked for being enabled.
    EXPECT_TRUE(picture->Enabled()) << "no relay hid the copy";
    EXPECT_TRUE(copy.FindChild("Picture")->GetComponent<Collider>()->Enabled());
}

// Start has already run one frame, so the first copy is stripped by then; one more step shows that
// the result holds.
TEST_F(PagePlayerFixture, CopyOfATrackedSpreadEndsTheFrameWithoutItsArComponents) {
    Start({TrackedSpread(), TrackedSpread()});
    GameObject* copy = player->objPage.Get();
    ASSERT_NE(copy, nullptr);
    ExpectStripped(*copy);
    world.Step();
    ExpectStripped(*copy);

    // Tapped without a step, to see the new copy before the frame ends, when its AR components are
    // still present.
    next->Tap();
    copy = player->objPage.Get();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->GetComponent<ImageTarget>(), nullptr) << "removal lands at the frame's end";
    world.Step();
    ExpectStripped(*copy);
}

// Does without Start, which would link the buttons and labels. Index 1 still has to be restored
// and its spread shown.
TEST_F(PagePlayerFixture, MissingLinksAreSkipped) {
    world.Prefs().SetInt("INDEX_PAGE_PLAYER", 1);
    GameObject& o = world.CreateObject("Player");
    player = o.AddComponent<PagePlayer>();
    player->pages = Spreads(2);
    world.Spawn(o);
    world.Step();
    EXPECT_EQ(player->objPage.Get()->Name(), "Spread1");
}

// The back button has no listeners left and the next button keeps the foreign one. The later tap
// raises no index, so the record holds just the 0 from the start.
TEST_F(PagePlayerFixture, DestructionRemovesExactlyItsButtonListeners) {
    Start(Spreads(3));
    Counter other;
    next->onClick.AddListener(Listener<>::Of<&Counter::Hit>(&other, nullptr));
    player->Destroy();
    world.Step();
    EXPECT_EQ(back->onClick.ListenerCount(), 0u);
    EXPECT_EQ(next->onClick.ListenerCount(), 1u);
    next->Tap();
    EXPECT_EQ(other.n, 1);
    EXPECT_EQ(raised, (std::vector<int>{0}));
}

TEST_F(PagePlayerFixture, IndexPropertyReadsTheStoreAndWritesThroughTheWrapRule) {
    Start(Spreads(5));
    const FieldInfo* f = player->Type()->FindField("IndexPage");
    ASSERT_NE(f, nullptr);
    // Changed behind the player's back, so reading 3 shows that the value comes from the store and
    // not from the player's own field.
    world.Prefs().SetInt("INDEX_PAGE_PLAYER", 3);
    Value read = f->get(static_cast<Component*>(player));
    ASSERT_TRUE(read.Is<int64_t>());
    EXPECT_EQ(*read.As<int64_t>(), 3);
    std::string error;
    // With five spreads 9 lies beyond the end, so the write goes to index 0 and is announced like
    // a press.
    ASSERT_TRUE(f->set(static_cast<Component*>(player), Value(9), error));
    EXPECT_EQ(player->indexPage, 0);
    EXPECT_EQ(raised.back(), 0);
}

} // namespace
} // namespace folio::test
