/*
 * Checks that a background shows the sprite belonging to the page player's current index. Start
 * builds a small world with a player, its next button and a background linked to that player, then
 * runs the first frame. Next taps the button and steps the world, so the new index travels from
 * the player through its event to the background. The tests then compare the renderer's sprite
 * with the kept list and count the lines in the world's log.
 */
#include "content/book_background.h"
#include "content_test_util.h"

#include <gtest/gtest.h>

namespace folio::test {
namespace {

struct BackgroundFixture : ::testing::Test {
    World world;
    PagePlayer* player = nullptr;
    Button* next = nullptr;
    SpriteRenderer* renderer = nullptr;
    BookBackground* background = nullptr;
    std::vector<std::shared_ptr<Sprite>> sprites;

    static std::shared_ptr<Sprite> MakeSprite(std::string name) {
        auto s = std::make_shared<Sprite>();
        s->name = std::move(name);
        return s;
    }

    // Player and background created with one scene, so the background hears the first raise.
    void Start(int spreads, std::vector<std::shared_ptr<Sprite>> list, bool withRenderer = true) {
        // A copy is kept because the list itself is moved into the background below; the tests
        // compare sprites by pointer.
        sprites = list;
        GameObject& root = world.CreateObject("Root");
        next = world.CreateObject("Next", &root).AddComponent<Button>();
        player = world.CreateObject("Player", &root).AddComponent<PagePlayer>();
        player->NextPageButton = next;
        // The spreads are empty objects, as their number alone decides where the index wraps.
        for (int i = 0; i < spreads; ++i)
            player->pages.push_back(MakeTemplate(Node("Spread" + std::to_string(i))));
        GameObject& bg = world.CreateObject("Background", &root);
        // Without it `renderer` stays null, and the background gets that null as its link.
        if (withRenderer)
            renderer = bg.AddComponent<SpriteRenderer>();
        background = bg.AddComponent<BookBackground>();
        background->pagePlayer = player;
        background->contentSpriteRenderer = renderer;
        background->spritePages = std::move(list);
        world.Spawn(root);
        world.Step();
    }
    void Next() {
        next->Tap();
        world.Step();
    }
};

// With five spreads and three sprites, indexes 3 and 4 have no sprite: each writes one line and
// leaves bg2 showing. The fifth press wraps to index 0 and brings bg0 back.
TEST_F(BackgroundFixture, FollowsTheSpreadsAndKeepsTheLastSpriteBeyondTheList) {
    Start(5, {MakeSprite("bg0"), MakeSprite("bg1"), MakeSprite("bg2")});
    EXPECT_EQ(renderer->sprite, sprites[0]) << "the restored index arrives at start";
    Next();
    EXPECT_EQ(renderer->sprite, sprites[1]);
    Next();
    EXPECT_EQ(renderer->sprite, sprites[2]);
    EXPECT_TRUE(world.Log().Lines().empty());
    Next();
    Next();
    EXPECT_EQ(renderer->sprite, sprites[2]);
    EXPECT_EQ(world.Log().Count("Index out of range of sprite array"), 2u);
    Next();
    EXPECT_EQ(renderer->sprite, sprites[0]);
}

// A null entry inside the list is a valid choice that clears the picture, unlike an index beyond
// the list.
TEST_F(BackgroundFixture, EmptyEntryClearsTheSpriteWithoutALine) {
    Start(2, {MakeSprite("bg0"), nullptr});
    Next();
    EXPECT_EQ(renderer->sprite, nullptr);
    EXPECT_TRUE(world.Log().Lines().empty());
}

TEST_F(BackgroundFixture, WithoutRendererEachEventWritesTheLine) {
    // Both indexes are within the list, so the two lines come from the missing renderer: one at
    // start and one after the press.
    Start(2, {MakeSprite("bg0"), MakeSprite("bg1")}, false);
    Next();
    EXPECT_EQ(world.Log().Count("Index out of range of sprite array"), 2u);
}

TEST_F(BackgroundFixture, NegativeIndexWritesTheLine) {
    // With no spreads the player passes -1 on instead of wrapping it, so the background really
    // receives a negative index.
    Start(0, {MakeSprite("bg0")});
    EXPECT_EQ(renderer->sprite, sprites[0]);
    std::string error;
    player->Type()->FindField("IndexPage")->set(static_cast<Component*>(player), Value(-1), error);
    EXPECT_EQ(world.Log().Count("Index out of range of sprite array"), 1u);
    EXPECT_EQ(renderer->sprite, sprites[0]);
}

// The second listener is added after the start, so it counts just the later press.
TEST_F(BackgroundFixture, DestructionRemovesOnlyItsListener) {
    Start(3, {MakeSprite("bg0"), MakeSprite("bg1"), MakeSprite("bg2")});
    int other = 0;
    player->OnIndexPageEvent.AddDataListener([&](int) { ++other; });
    background->Destroy();
    world.Step();
    // ListenerCount leaves out listeners added with AddDataListener; that the other one is still
    // there shows in its count of 1.
    EXPECT_EQ(player->OnIndexPageEvent.ListenerCount(), 0u);
    Next();
    EXPECT_EQ(other, 1);
    EXPECT_EQ(renderer->sprite, sprites[0]);
}

} // namespace
} // namespace folio::test
