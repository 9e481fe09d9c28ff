/*
 * Covers building objects from a template and replacing scenes through the scene loader. The
 * fixture describes a page whose Linker component refers by path to its Label child; the tests
 * instantiate it under a spawned parent and look at references, placement and callbacks. The
 * SceneManager tests register a build function by name and count frames until the load operation
 * is done.
 */
#include "platform/engine/controls.h"
#include "platform/engine/platform_types.h"
#include "probe.h"

#include <gtest/gtest.h>

namespace folio::test {
namespace {

class Linker : public Component {
public:
    Ref<GameObject> target;
    Ref<Text> label;
    static void Register(TypeBuilder<Linker>& t) {
        t.Field("target", &Linker::target);
        t.Field("label", &Linker::label);
    }
};

struct TemplateFixture : ::testing::Test {
    // Runs once before the first test of the suite. The types must be registered before SetUp
    // looks them up by name.
    static void SetUpTestSuite() {
        RegisterPlatformTypes();
        RegisterComponent<Linker>("Linker");
    }
    World world;
    Template page;

    void SetUp() override {
        const TypeInfo* linker = TypeRegistry::Instance().Find("Linker");
        const TypeInfo* text = TypeRegistry::Instance().Find("Text");
        page.root.name = "Page";
        page.root.position = {1, 2, 3};
        page.root.scale = {2, 2, 2};
        TemplateNode label;
        label.name = "Label";
        label.components.emplace_back(text);
        ComponentEntry link(linker);
        // The path is written in terms of the template, starting at its own root. The same path
        // fills both fields: the first takes the object, the second the Text component on it.
        link.fields.push_back({linker->FindField("target"), PathRef{"/Page/Label"}});
        link.fields.push_back({linker->FindField("label"), PathRef{"/Page/Label"}});
        page.root.components.push_back(link);
        page.root.children.push_back(label);
    }
};

TEST_F(TemplateFixture, InstanceKeepsNameAndLocalPlacementAndResolvesItsOwnReferences) {
    GameObject& parent = world.CreateObject("Parent");
    parent.SetLocalPosition({10, 0, 0});
    world.Spawn(parent);
    GameObject* a = world.Instantiate(page, &parent);
    GameObject* b = world.Instantiate(page, &parent);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Name(), "Page");
    // The parent's offset of 10 leaves the local position alone; it is not folded into the
    // instance.
    EXPECT_EQ(a->LocalPosition(), (Vector3{1, 2, 3}));
    EXPECT_EQ(a->LocalScale(), (Vector3{2, 2, 2}));
    auto* la = a->GetComponent<Linker>();
    auto* lb = b->GetComponent<Linker>();
    EXPECT_EQ(la->target.Get(), a->Child(0));
    EXPECT_EQ(lb->target.Get(), b->Child(0)) << "each instance links to its own copy";
    EXPECT_EQ(lb->label.Get(), b->Child(0)->GetComponent<Text>());
}

TEST_F(TemplateFixture, StepsOfTheInstanceRunInsideTheInstantiateCall) {
    Journal j;
    ComponentEntry probe(&RegisterComponent<Probe>("Probe"));
    // Probe registers only its tag as a field, so the journal pointer has to be set by this hook.
    // It must run before the create step, or the line p.create would be missing.
    probe.configure = [&j](Component& c) {
        static_cast<Probe&>(c).journal = &j;
        static_cast<Probe&>(c).tag = "p";
    };
    page.root.children[0].components.push_back(probe);
    GameObject& parent = world.CreateObject("Parent");
    world.Spawn(parent);
    world.Instantiate(page, &parent);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"p.create", "p.enable"}));
    // The fixture's world outlives the local journal. Destroying the probe here, with a Step to
    // carry it out, keeps its last lines from being written to a journal that no longer exists.
    parent.Destroy();
    world.Step();
}

TEST(SceneManager, LoadRequestedInFrameNCompletesAtTheEndOfFrameNPlusOneAndReplacesOpenScenes) {
    World world;
    int built = 0;
    // The build function runs at activation, not at the request, which is what the counter shows.
    world.SceneLoader().Register("Next", [&](World& w, Scene& s, std::string&) {
        ++built;
        w.Spawn(w.CreateObject("NextRoot", nullptr, &s));
        return true;
    });
    world.Spawn(world.CreateObject("Old"));
    EXPECT_EQ(world.SceneLoader().LoadSceneAsync("Missing"), nullptr);
    world.Step();
    // Requested in frame 1. Frame 2 passes without permission, so the scene is built in frame 3,
    // in the Step after the flag is set.
    auto op = world.SceneLoader().LoadSceneAsync("Next");
    ASSERT_TRUE(op);
    world.Step(); // activation not allowed yet
    EXPECT_EQ(built, 0);
    op->allowSceneActivation = true;
    world.Step();
    EXPECT_EQ(built, 1);
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(world.Find("/Old"), nullptr);
    EXPECT_NE(world.Find("/NextRoot"), nullptr);
    // The scene that held Old is gone as well, not just emptied.
    ASSERT_EQ(world.Scenes().size(), 1u);
    EXPECT_EQ(world.Scenes()[0]->Name(), "Next");
}

TEST(SceneManager, AllowedLoadStillWaitsForTheNextFrame) {
    World world;
    world.SceneLoader().Register("Next", [](World&, Scene&, std::string&) { return true; });
    auto op = world.SceneLoader().LoadSceneAsync("Next");
    op->allowSceneActivation = true;
    EXPECT_FALSE(op->isDone);
    world.Step(); // requested in frame 0 (before the first frame): done at the end of frame 1
    EXPECT_TRUE(op->isDone);
    auto op2 = world.SceneLoader().LoadSceneAsync("Next");
    op2->allowSceneActivation = true;
    world.Step(); // requested in frame 1: not before the end of frame 2
    EXPECT_TRUE(op2->isDone);
}

} // namespace
} // namespace folio::test
