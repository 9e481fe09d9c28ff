/*
 * Checks how loading progress reaches the screen. A controller subscribes to the loader's progress
 * callbacks and passes the values to a percent label and a scrollbar. Some tests call the two
 * displays directly, others push values through the loader, and the last follows a whole remote
 * load. The fixture spawns the components on one UI object but takes no step, so a test that needs
 * the controller subscribed must step first.
 */
#include "platform/engine/controls.h"
#include "selection/progress_controller.h"
#include "selection_fixture.h"

#include <cmath>

namespace folio::test {
namespace {

using StowixSceneLoader::StartSceneAddressLoader;

struct ProgressTest : SelectionWorld {
    GameObject* labelObject = nullptr;
    Text* label = nullptr;
    Scrollbar* bar = nullptr;
    Text* caption = nullptr;
    PercentComplete* percent = nullptr;
    ProgressBar* progressBar = nullptr;
    StartSceneAddressLoader* loader = nullptr;
    ProgressController* controller = nullptr;

    void SetUp() override {
        GameObject& ui = world.CreateObject("UI");
        labelObject = &world.CreateObject("Percent", &ui);
        label = labelObject->AddComponent<Text>();
        // This text and the bar size 0.7 below differ from what enabling leaves behind, so a
        // reset, or the lack of one, can be seen.
        label->text = "before";
        GameObject& barObject = world.CreateObject("Bar", &ui);
        bar = barObject.AddComponent<Scrollbar>();
        bar->size = 0.7f;
        caption = world.CreateObject("Caption", &ui).AddComponent<Text>();
        percent = ui.AddComponent<PercentComplete>();
        percent->progressText = label;
        progressBar = ui.AddComponent<ProgressBar>();
        progressBar->scrollbar = bar;
        progressBar->text = caption;
        loader = ui.AddComponent<StartSceneAddressLoader>();
        // Keeps the loader idle, so the progress values come from the tests alone.
        loader->isAutoStartLoadScene = false;
        controller = ui.AddComponent<ProgressController>();
        controller->startSceneAddressLoader = loader;
        controller->percentComplete = percent;
        controller->progressBar = progressBar;
        world.Spawn(ui);
    }
};

struct FormatCase {
    float progress;
    const char* text;
};

class PercentText : public ProgressTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(PercentText, RoundsInSinglePrecisionHalvesToEven) {
    percent->SetValue(GetParam().progress);
    EXPECT_TRUE(labelObject->ActiveSelf());
    EXPECT_EQ(label->text, GetParam().text);
}

// The value is multiplied by 100 and rounded, with halves going to the even number: 0.125 gives
// 12.5 and "12%", 0.375 gives 37.5 and "38%". The case 0.355 needs float arithmetic: the product
// rounds to exactly 35.5 and so to 36, while in double it stays just below 35.5 and would give 35.
// Values above 1 are not clamped.
INSTANTIATE_TEST_SUITE_P(Values, PercentText,
                         ::testing::Values(FormatCase{0.125f, "12%"}, FormatCase{0.375f, "38%"},
                                           FormatCase{0.625f, "62%"}, FormatCase{1.0f, "100%"},
                                           FormatCase{0.004f, "0%"}, FormatCase{1.5f, "150%"},
                                           FormatCase{0.333f, "33%"}, FormatCase{0.999f, "100%"},
                                           FormatCase{0.355f, "36%"}));

TEST_F(ProgressTest, ZeroNegativeAndNotANumberHideTheLabelAndKeepItsText) {
    for (float v : {0.0f, -0.5f, std::nanf("")}) {
        // Shows the label again in each pass, so the hiding and the kept "50%" belong to the value
        // under test and not to the pass before.
        percent->SetValue(0.5f);
        ASSERT_TRUE(labelObject->ActiveSelf());
        percent->SetValue(v);
        EXPECT_FALSE(labelObject->ActiveSelf()) << v;
        EXPECT_EQ(label->text, "50%");
    }
}

TEST_F(ProgressTest, EnablingHidesTheLabelAndResetsTheBar) {
    // No step has run yet: spawning alone hid the label, cleared the bar and set the caption,
    // while the label kept its text.
    EXPECT_FALSE(labelObject->ActiveSelf());
    EXPECT_EQ(label->text, "before");
    EXPECT_EQ(bar->size, 0.0f);
    EXPECT_EQ(caption->text, "Loading...");

    percent->SetValue(0.5f);
    progressBar->SetValue(0.5f);
    caption->text = "changed";
    // Changed after the first enable, so the new caption proves that the field is read at each
    // enable.
    progressBar->LOADING = "Загрузка";
    percent->SetEnabled(false);
    percent->SetEnabled(true);
    progressBar->SetEnabled(false);
    progressBar->SetEnabled(true);
    EXPECT_FALSE(labelObject->ActiveSelf());
    EXPECT_EQ(bar->size, 0.0f);
    EXPECT_EQ(caption->text, "Загрузка");
}

TEST_F(ProgressTest, TheBarTakesValuesAsTheyComeAndLeavesTheCaption) {
    progressBar->SetValue(1.5f);
    EXPECT_EQ(bar->size, 1.5f);
    EXPECT_EQ(caption->text, "Loading...");
}

TEST_F(ProgressTest, ControllerSubscribesBeforeItsFirstFrameAndPassesValuesOn) {
    // Spawning does not subscribe the controller; its first frame does. Progress set before that
    // step would not reach the displays.
    EXPECT_EQ(loader->onProgressEvent.Count(), 0u);
    world.Step();
    EXPECT_EQ(loader->onProgressEvent.Count(), 1u);
    loader->SetProgress(0.375f);
    EXPECT_EQ(label->text, "38%");
    EXPECT_TRUE(labelObject->ActiveSelf());
    EXPECT_EQ(bar->size, 0.375f);
    loader->SetProgress(0.0f);
    EXPECT_FALSE(labelObject->ActiveSelf());
    EXPECT_EQ(bar->size, 0.0f);
}

TEST_F(ProgressTest, ControllerUnsubscribesAtDestruction) {
    world.Step();
    controller->Destroy();
    world.Step();
    EXPECT_EQ(loader->onProgressEvent.Count(), 0u);
    loader->SetProgress(0.5f);
    // Still the 0 set at enabling, since the 0.5 no longer has a subscriber to carry it.
    EXPECT_EQ(bar->size, 0.0f);
}

TEST_F(ProgressTest, FollowsARemoteLoadAndMissesNoValue) {
    // The repeated 0.125 adds no new text. 12.5 rounds to 12 and 62.5 to 62, and the final 100%
    // comes from completion, as the list holds no 1.
    remote.Add("MainScene", {"memory://MainScene", MarkerScene("Main"), {0.125f, 0.125f, 0.625f}});
    loader->isAutoStartLoadScene = true; // read at the first frame, as scene data would set it
    // Additive mode keeps the scene that holds the label and bar, which are still read after the
    // new scene opens.
    loader->loadSceneMode = LoadSceneMode::Additive;
    std::vector<std::string> shown;
    for (int i = 0; i < 9; ++i) {
        world.Step();
        // Samples after each step and skips a text equal to the last one, so the list holds the
        // changes rather than the frames.
        if (labelObject->ActiveSelf() && (shown.empty() || shown.back() != label->text))
            shown.push_back(label->text);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"12%", "62%", "100%"}));
    EXPECT_EQ(bar->size, 1.0f);
}

} // namespace
} // namespace folio::test
