/*
 * Checks a selector that shows a model on the cover last found and, when that model's template
 * names a scene, starts loading it and stops listening. The fixture prepares three covers,
 * built-in and remote scenes and an idle loader; a helper pairs covers with templates by index and
 * spawns the selector. Tests raise found and lost reports, then compare the surviving models,
 * oldIndex, the start counters and the listener counts. Destruction takes effect at a frame step,
 * so where the tests step the world is part of what they check.
 */
#include "selection/start_selection_book.h"
#include "selection_fixture.h"

namespace folio::test {
namespace {

using StowixSceneLoader::StartSceneAddressLoader;

// Another component's code-added listener on a relay: the selector's detach clears it too.
class Bystander : public Component {
public:
    int heard = 0;
    void Hear() { ++heard; }
    static void Register(TypeBuilder<Bystander>&) {}
};

struct SelectorTest : SelectionWorld {
    std::vector<Cover> covers;
    StartSceneAddressLoader* loader = nullptr;
    StartSelectionBook* selector = nullptr;
    GameObject* selectorObject = nullptr;
    int startScene = 0, startAddressScene = 0;

    // GoogleTest calls this for each suite built on the fixture, LoadKind and Transitions
    // included, so a full run in one process registers the type more than once.
    static void SetUpTestSuite() { RegisterComponent<Bystander>("Bystander"); }

    void SetUp() override {
        world.SceneLoader().Register("BookA", MarkerScene("BookARoot"));
        world.SceneLoader().Register("BookB", MarkerScene("BookBRoot"));
        // BookA exists both as a built-in and as a remote scene, so both load kinds can open it;
        // BookB is built-in only.
        remote.Add("BookA", {"memory://BookA", MarkerScene("BookARoot"), {}});
        for (const char* name : {"CoverA", "CoverB", "CoverC"})
            covers.push_back(MakeCover(name));
        GameObject& l = world.CreateObject("Loader");
        loader = l.AddComponent<StartSceneAddressLoader>();
        loader->isAutoStartLoadScene = false;
        world.Spawn(l);
        world.Step(); // the relays' first frame: lost, once
    }

    // One template per cover, in order; an empty entry is a missing template.
    StartSelectionBook* MakeSelector(std::vector<std::shared_ptr<Template>> models,
                                     bool linkLoader = true, bool isSceneAddress = false,
                                     bool enabled = true) {
        selectorObject = &world.CreateObject("Selector");
        selector = selectorObject->AddComponent<StartSelectionBook>();
        // Runs before models is moved from, because it needs the size. Up to three templates give
        // arrays of equal length; a fourth would leave the relays one short, which is the mismatch
        // case.
        for (size_t i = 0; i < models.size() && i < covers.size(); ++i)
            selector->targetEventRelays.push_back(covers[i].relay);
        selector->modelPrefabs = std::move(models);
        if (linkLoader)
            selector->startSceneAddressLoader = loader;
        selector->isSceneAddress = isSceneAddress;
        selector->OnStartLoadScene.AddDataListener([this] { ++startScene; });
        selector->OnStartLoadAddressScene.AddDataListener([this] { ++startAddressScene; });
        // Set before Spawn, so that a selector asked to be disabled does not go through an enable
        // step first.
        selector->SetEnabled(enabled);
        world.Spawn(*selectorObject);
        return selector;
    }

    // The cover models not destroyed, as "Cover/Model". No frame is stepped: a built-in load
    // would replace the scene that holds the covers.
    std::vector<std::string> Models() const {
        // A destroyed model remains among its cover's children until a frame is stepped, so queued
        // ones are filtered out here. The result follows cover order, not the order of the
        // reports.
        std::vector<std::string> out;
        for (auto& c : covers)
            for (auto& child : c.object->Children())
                if (!child->IsDestroyQueued())
                    out.push_back(c.object->Name() + "/" + child->Name());
        return out;
    }
};

TEST_F(SelectorTest, BothArraysEmptyDoNothing) {
    MakeSelector({});
    covers[0].Found();
    EXPECT_TRUE(Models().empty());
    EXPECT_TRUE(world.Log().Lines().empty());
    EXPECT_EQ(covers[0].relay->OnTargetFound.ListenerCount(), 0u);
}

// No report is raised here: the listeners are attached by spawning alone, before a frame is
// stepped.
TEST_F(SelectorTest, AddsOneFoundAndOneLostListenerPerRelay) {
    MakeSelector({ModelTemplate("A"), ModelTemplate("B"), ModelTemplate("C")});
    for (auto& c : covers) {
        EXPECT_EQ(c.relay->OnTargetFound.ListenerCount(), 1u);
        EXPECT_EQ(c.relay->OnTargetLost.ListenerCount(), 1u);
    }
}

class LoadKind : public SelectorTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LoadKind, FirstCoverThatNamesASceneLoadsItAndDetaches) {
    const bool remoteLoad = GetParam();
    MakeSelector({ModelTemplate("ModelA", "BookA"), ModelTemplate("ModelB", "BookB")}, true,
                 remoteLoad);
    // Added to cover 1 after the selector attached, while cover 0 makes the report. This shows
    // that the detach reaches the other relays and clears whole listener lists, not just the
    // selector's own entries.
    auto* bystander = covers[1].object->AddComponent<Bystander>();
    covers[1].relay->OnTargetFound.AddListener(Listener<>::Of<&Bystander::Hear>(bystander));
    int dataHeard = 0;
    covers[1].relay->OnTargetFound.AddDataListener([&] { ++dataHeard; });

    covers[0].Found();
    EXPECT_EQ(startScene, remoteLoad ? 0 : 1);
    EXPECT_EQ(startAddressScene, remoteLoad ? 1 : 0);
    // ListenerCount leaves out listeners wired in data: cover 1 still has one, heard further down,
    // yet its count is 0.
    for (auto& c : covers) {
        EXPECT_EQ(c.relay->OnTargetFound.ListenerCount(), 0u);
        EXPECT_EQ(c.relay->OnTargetLost.ListenerCount(), 0u);
    }
    if (remoteLoad) {
        EXPECT_EQ(loader->SceneName, "BookA");
        EXPECT_TRUE(loader->loadRoutine);
        EXPECT_FALSE(selector->asyncOperation);
    } else {
        // The two load kinds exclude each other: a built-in load fills asyncOperation and leaves
        // the loader idle, a remote one does the reverse.
        ASSERT_TRUE(selector->asyncOperation);
        EXPECT_TRUE(selector->asyncOperation->allowSceneActivation);
        EXPECT_FALSE(loader->loadRoutine);
    }
    EXPECT_EQ(selector->oldIndex, 0);
    EXPECT_EQ(Models(), (std::vector<std::string>{"CoverA/ModelA"}));

    covers[1].Found();
    covers[0].Lost();
    EXPECT_EQ(Models(), (std::vector<std::string>{"CoverA/ModelA"})) << "deaf once detached";
    EXPECT_EQ(startScene + startAddressScene, 1);
    EXPECT_EQ(bystander->heard, 0) << "others' code listeners are cleared too";
    EXPECT_EQ(dataHeard, 1) << "listeners wired in data stay";

    // Enough frames for either load kind to finish. The models had to be checked earlier, since
    // the new scene replaces the one holding the covers.
    Steps(6);
    EXPECT_TRUE(SceneOpen("BookA"));
    EXPECT_FALSE(SceneOpen("BookB"));
}

INSTANTIATE_TEST_SUITE_P(BuiltInAndRemote, LoadKind, ::testing::Values(false, true));

// The loader link is required for both load kinds, although a built-in load does not use the
// loader. The model is still shown, and nothing is logged.
TEST_F(SelectorTest, WithoutTheLoaderLinkNothingLoadsEvenABuiltInScene) {
    MakeSelector({ModelTemplate("ModelA", "BookA"), ModelTemplate("ModelB")}, false);
    covers[0].Found();
    EXPECT_EQ(startScene, 0);
    EXPECT_FALSE(selector->asyncOperation);
    EXPECT_EQ(covers[1].relay->OnTargetFound.ListenerCount(), 1u) << "still listening";
    EXPECT_EQ(Models(), (std::vector<std::string>{"CoverA/ModelA"}));
    EXPECT_TRUE(world.Log().Lines().empty());
}

// A template without a scene name leaves the selector listening, so the second cover can replace
// the model and start the load.
TEST_F(SelectorTest, APlainModelThenANamingCoverLoadsTheSecondBook) {
    MakeSelector({ModelTemplate("ModelA"), ModelTemplate("ModelB", "BookB")});
    covers[0].Found();
    EXPECT_EQ(Models(), (std::vector<std::string>{"CoverA/ModelA"}));
    covers[1].Found();
    EXPECT_EQ(Models(), (std::vector<std::string>{"CoverB/ModelB"}));
    EXPECT_EQ(startScene, 1);
    Steps(2);
    EXPECT_TRUE(SceneOpen("BookB"));
}

// The name must come through unchanged, without a suffix for the copy. The position is local, so
// the model sits at the same offset from whichever cover it is placed under.
TEST_F(SelectorTest, TheInstanceKeepsTheTemplatesNameAndPlacement) {
    auto model = ModelTemplate("Cover Model (1)", "BookA");
    MakeSelector({model});
    covers[0].Found();
    GameObject* instance = selector->obj.Get();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->Name(), "Cover Model (1)");
    EXPECT_EQ(instance->Parent(), covers[0].object);
    EXPECT_EQ(instance->LocalPosition(), (Vector3{0, 0.5f, 0}));
}

// The scene name is looked for on the model's root object only. Here it sits one level down, so
// the cover counts as a plain model and the selector keeps listening.
TEST_F(SelectorTest, ASceneNameOnAChildOfTheModelStartsNoLoad) {
    auto model = ModelTemplate("ModelA");
    TemplateNode child;
    child.name = "Inner";
    ComponentEntry entry(TypeRegistry::Instance().Find("NameSceneAddress"));
    entry.configure = [](Component& c) { static_cast<NameSceneAddress&>(c).nameScene = "BookA"; };
    child.components.push_back(entry);
    model->root.children.push_back(child);
    MakeSelector({model});
    covers[0].Found();
    EXPECT_EQ(startScene, 0);
    EXPECT_EQ(covers[0].relay->OnTargetFound.ListenerCount(), 1u);
}

// Reports on listening selectors whose templates name no scene: which model is left.
struct ReportCase {
    const char* name;
    std::vector<std::string> reports; // "+0": cover 0 found, "-1": cover 1 lost
    std::vector<std::string> models;
    int oldIndex;
};

class Transitions : public SelectorTest, public ::testing::WithParamInterface<ReportCase> {};

// A found report for the cover in oldIndex keeps a living model; for another cover it replaces the
// model and updates oldIndex. A lost report destroys the model only when it comes from a cover
// other than oldIndex, and leaves oldIndex as it was.
TEST_P(Transitions, FollowTheOneModelRule) {
    const ReportCase& c = GetParam();
    MakeSelector({ModelTemplate("ModelA"), ModelTemplate("ModelB"), ModelTemplate("ModelC")});
    for (const std::string& r : c.reports) {
        // The second character is a single digit turned into an index, so "-1" gives cover 1 and a
        // table row can address covers 0 to 2 here.
        const Cover& cover = covers[size_t(r[1] - '0')];
        if (r[0] == '+')
            cover.Found();
        else
            cover.Lost();
        // Completes a queued destruction before the next report; without it, a doomed model would
        // still count as present.
        world.Step();
    }
    EXPECT_EQ(Models(), c.models);
    EXPECT_EQ(selector->oldIndex, c.oldIndex);
}

// Traced for "+2", "+1", "-2", "-1": ModelC appears, ModelB replaces it and oldIndex becomes 1,
// the loss of cover 2 destroys ModelB, and the loss of cover 1 finds nothing to do. No model is
// left, and oldIndex is still 1.
INSTANTIATE_TEST_SUITE_P(
    Table, Transitions,
    ::testing::Values(
        ReportCase{"FoundShowsTheModel", {"+0"}, {"CoverA/ModelA"}, 0},
        ReportCase{"FoundLostFoundKeepsOneModel", {"+0", "-0", "+0"}, {"CoverA/ModelA"}, 0},
        ReportCase{"FoundOtherReplaces", {"+0", "+1"}, {"CoverB/ModelB"}, 1},
        ReportCase{"LostOfAnotherCoverDestroys", {"+0", "+1", "-0"}, {}, 1},
        ReportCase{"LostOwnCoverKeeps", {"+1", "-1"}, {"CoverB/ModelB"}, 1},
        ReportCase{"LostWithoutModelDoesNothing", {"+2", "+1", "-2", "-1"}, {}, 1},
        ReportCase{"FoundAfterForeignLostMakesAnew", {"+0", "-1", "+0"}, {"CoverA/ModelA"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Comparing the pointer tells a kept instance from an equal new one, which the names in the table
// above cannot do.
TEST_F(SelectorTest, FoundAgainKeepsTheSameInstance) {
    MakeSelector({ModelTemplate("ModelA")});
    covers[0].Found();
    GameObject* first = selector->obj.Get();
    world.Step();
    covers[0].Lost();
    covers[0].Found();
    world.Step();
    EXPECT_EQ(selector->obj.Get(), first);
    EXPECT_EQ(covers[0].object->ChildCount(), 1u);
}

// A null template still counts towards the array length, so this is no mismatch. Finding cover 1
// removes ModelA and sets oldIndex to 1 before the missing template is logged; with no model to
// keep, the next found report tries again and logs a second time.
TEST_F(SelectorTest, AnEmptyTemplateLogsAtEachFoundAndClearsThePreviousModel) {
    MakeSelector({ModelTemplate("ModelA"), nullptr});
    covers[0].Found();
    world.Step();
    covers[1].Found();
    EXPECT_EQ(LogCount("Not link Prefab!"), 1u);
    EXPECT_EQ(selector->oldIndex, 1);
    EXPECT_TRUE(Models().empty());
    world.Step(); // until then the doomed model still counts, and it is cover 1's
    covers[1].Lost();
    covers[1].Found();
    EXPECT_EQ(LogCount("Not link Prefab!"), 2u);
}

// Enabling resets oldIndex to -1 and destroys the model, but does not attach the listeners again.
// Cover 1 is therefore not heard, and startScene stays at the 1 from the first load.
TEST_F(SelectorTest, EnablingAgainAfterALoadDestroysTheModelAndStaysDeaf) {
    MakeSelector({ModelTemplate("ModelA", "BookA"), ModelTemplate("ModelB", "BookB")});
    covers[0].Found();
    selector->SetEnabled(false);
    selector->SetEnabled(true);
    EXPECT_EQ(selector->oldIndex, -1);
    EXPECT_TRUE(Models().empty());
    covers[1].Found();
    EXPECT_TRUE(Models().empty());
    EXPECT_EQ(startScene, 1);
}

// Built by hand because MakeSelector pairs the arrays itself. Two relays against one template log
// the error and attach nothing, and the later found report does not repeat the message.
TEST_F(SelectorTest, LengthMismatchLogsOnceAndStaysInert) {
    GameObject& o = world.CreateObject("Mismatch");
    auto* s = o.AddComponent<StartSelectionBook>();
    s->targetEventRelays = {covers[0].relay, covers[1].relay};
    s->modelPrefabs = {ModelTemplate("ModelA", "BookA")};
    s->startSceneAddressLoader = loader;
    world.Spawn(o);
    EXPECT_EQ(LogCount("Not the same number of markers and models!"), 1u);
    EXPECT_FALSE(s->isError) << "cleared by the enable step that follows creation";
    EXPECT_EQ(covers[0].relay->OnTargetFound.ListenerCount(), 0u);
    covers[0].Found();
    EXPECT_TRUE(Models().empty());
    EXPECT_EQ(LogCount("Not the same number of markers and models!"), 1u);
}

// One relay against no templates. Since enabling cleared isError, destruction runs the detach,
// which removes even a listener the selector did not add.
TEST_F(SelectorTest, AnEnabledSelectorWithMismatchClearsTheRelaysAtDestruction) {
    GameObject& o = world.CreateObject("Mismatch");
    auto* s = o.AddComponent<StartSelectionBook>();
    s->targetEventRelays = {covers[0].relay};
    world.Spawn(o);
    auto* bystander = covers[0].object->AddComponent<Bystander>();
    covers[0].relay->OnTargetFound.AddListener(Listener<>::Of<&Bystander::Hear>(bystander));
    o.Destroy();
    world.Step();
    EXPECT_EQ(covers[0].relay->OnTargetFound.ListenerCount(), 0u);
}

// Counterpart of the test above: without an enable step isError stays set, destruction skips the
// detach, and the bystander's listener survives.
TEST_F(SelectorTest, ASelectorNeverEnabledWithMismatchLeavesTheRelaysAlone) {
    GameObject& o = world.CreateObject("Mismatch");
    auto* s = o.AddComponent<StartSelectionBook>();
    s->targetEventRelays = {covers[0].relay};
    s->SetEnabled(false);
    world.Spawn(o);
    EXPECT_TRUE(s->isError);
    auto* bystander = covers[0].object->AddComponent<Bystander>();
    covers[0].relay->OnTargetFound.AddListener(Listener<>::Of<&Bystander::Hear>(bystander));
    o.Destroy();
    world.Step();
    EXPECT_EQ(covers[0].relay->OnTargetFound.ListenerCount(), 1u);
}

// Cover 1 goes first, leaving the selector with a reference to a relay that no longer exists. The
// cleanup has to pass over it and still clear cover 0.
TEST_F(SelectorTest, DestructionClearsTheRelaysThatStillExist) {
    MakeSelector({ModelTemplate("ModelA"), ModelTemplate("ModelB")});
    covers[1].object->Destroy();
    world.Step();
    selectorObject->Destroy();
    world.Step();
    EXPECT_EQ(covers[0].relay->OnTargetFound.ListenerCount(), 0u);
    EXPECT_EQ(covers[0].relay->OnTargetLost.ListenerCount(), 0u);
}

// Here the null entry comes first, so a cleanup or attach loop that stopped at it would miss cover
// 1. The indices do not shift: cover 1 gets ModelB.
TEST_F(SelectorTest, AnEmptyRelayEntryIsSkipped) {
    selectorObject = &world.CreateObject("Selector");
    selector = selectorObject->AddComponent<StartSelectionBook>();
    selector->targetEventRelays = {nullptr, covers[1].relay};
    selector->modelPrefabs = {ModelTemplate("ModelA"), ModelTemplate("ModelB")};
    world.Spawn(*selectorObject);
    EXPECT_EQ(covers[1].relay->OnTargetFound.ListenerCount(), 1u);
    covers[1].Found();
    EXPECT_EQ(Models(), (std::vector<std::string>{"CoverB/ModelB"}));
    EXPECT_EQ(selector->oldIndex, 1);
}

// The scene name is not registered, so the load yields no operation. The relays are detached all
// the same, and the second cover cannot start BookB instead.
TEST_F(SelectorTest, ARefusedBuiltInLoadLeavesTheSelectorDetached) {
    MakeSelector({ModelTemplate("ModelA", "NoSuchScene"), ModelTemplate("ModelB", "BookB")});
    covers[0].Found();
    EXPECT_EQ(startScene, 1);
    EXPECT_FALSE(selector->asyncOperation);
    covers[1].Found();
    Steps(3);
    EXPECT_FALSE(SceneOpen("BookB"));
}

// Only the component is destroyed; its object and the cover remain, so the relay can still raise a
// report.
TEST_F(SelectorTest, TheSelectorsListenersDieWithIt) {
    MakeSelector({ModelTemplate("ModelA")});
    selector->Destroy();
    world.Step();
    // Listeners on relays were cleared; a stray raise must not reach the destroyed selector.
    covers[0].Found();
    EXPECT_TRUE(Models().empty());
}

} // namespace
} // namespace folio::test
