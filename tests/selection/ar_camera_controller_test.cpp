/*
 * Checks the timed switch between an AR camera object and a plain one: AR at first, plain one
 * second after enabling, AR again one second later. Make builds both cameras and the controller in
 * a world, State reduces their flags to one word, and the tests step the world's clock up to and
 * across the switching times. Disabling and enabling the controller restarts the whole cycle.
 */
#include "selection/ar_camera_controller.h"
#include "selection_fixture.h"

namespace folio::test {
namespace {

struct CameraTest : SelectionWorld {
    GameObject* ar = nullptr;
    GameObject* plain = nullptr;
    ArCamera* arCamera = nullptr;
    ArInitErrorHandler* handler = nullptr;
    ARCameraController* controller = nullptr;

    // Without AR parts, arCamera and handler stay null and State leaves them out of its checks.
    // The plain camera starts inactive, so the world begins in state "AR".
    void Make(bool withArParts = true) {
        ar = &world.CreateObject("ARCamera");
        if (withArParts) {
            arCamera = ar->AddComponent<ArCamera>();
            handler = ar->AddComponent<ArInitErrorHandler>();
        }
        plain = &world.CreateObject("Camera");
        plain->SetActive(false);
        world.Spawn(*ar);
        world.Spawn(*plain);
        GameObject& o = world.CreateObject("Switch");
        controller = o.AddComponent<ARCameraController>();
        // Just the two objects are assigned. The controller finds the AR components itself, as the
        // first test checks through tarvexBehaviour and errorHandler.
        controller->cameraAR = ar;
        controller->cameraCamera = plain;
        world.Spawn(o);
    }
    // "AR" when only the AR camera is on, "plain" when only the plain one is.
    std::string State() const {
        // The object and both components must agree. An inactive AR object whose ArCamera is still
        // enabled is neither on nor off, and gives "mixed".
        bool arOn = ar->ActiveSelf() && (!arCamera || arCamera->Enabled()) &&
                    (!handler || handler->Enabled());
        bool arOff = !ar->ActiveSelf() && (!arCamera || !arCamera->Enabled()) &&
                     (!handler || !handler->Enabled());
        if (arOn && !plain->ActiveSelf())
            return "AR";
        if (arOff && plain->ActiveSelf())
            return "plain";
        return "mixed";
    }
};

TEST_F(CameraTest, OneOffAndOnCycleAfterEnabling) {
    Make();
    EXPECT_EQ(controller->tarvexBehaviour.Get(), arCamera);
    EXPECT_EQ(controller->errorHandler.Get(), handler);
    EXPECT_TRUE(controller->coroutine);
    // Stops one step of 1/60 s early, so the next step pins the switch to the exact frame.
    StepUntil(1.0 - 1.0 / 60);
    EXPECT_EQ(State(), "AR");
    world.Step(); // t = 1
    EXPECT_EQ(State(), "plain");
    StepUntil(2.0 - 1.0 / 60);
    EXPECT_EQ(State(), "plain");
    world.Step(); // t = 2
    EXPECT_EQ(State(), "AR");
    EXPECT_FALSE(controller->coroutine);
    Steps(120);
    EXPECT_EQ(State(), "AR");
}

TEST_F(CameraTest, MissingArPartsAreSkippedAndTheObjectsStillSwitch) {
    Make(false);
    EXPECT_FALSE(controller->tarvexBehaviour);
    EXPECT_FALSE(controller->errorHandler);
    StepUntil(1.0);
    EXPECT_EQ(State(), "plain");
    StepUntil(2.0);
    EXPECT_EQ(State(), "AR");
}

TEST_F(CameraTest, DisabledMidwayKeepsThePlainCameraUntilEnabledAgain) {
    Make();
    StepUntil(1.5);
    // At 1.5 s the plain camera is on and the switch back at 2 s is pending. Disabling drops it,
    // so "plain" still holds at 4 s.
    controller->SetEnabled(false);
    EXPECT_FALSE(controller->coroutine);
    StepUntil(4.0);
    EXPECT_EQ(State(), "plain");
    // The cycle starts afresh: its first switch, at 5 s, changes nothing visible and its second,
    // at 6 s, brings AR back.
    controller->SetEnabled(true); // at t = 4
    StepUntil(6.0 - 1.0 / 60);
    EXPECT_EQ(State(), "plain");
    world.Step();
    EXPECT_EQ(State(), "AR");
}

TEST_F(CameraTest, ReenablingWithinTheFirstSecondRestartsTheTiming) {
    Make();
    StepUntil(0.5);
    controller->SetEnabled(false);
    controller->SetEnabled(true); // at t = 0.5
    // The first run would have switched at 1 s. Still seeing "AR" just before 1.5 s shows that it
    // was cancelled.
    StepUntil(1.5 - 1.0 / 60);
    EXPECT_EQ(State(), "AR");
    world.Step();
    EXPECT_EQ(State(), "plain");
    StepUntil(2.5);
    EXPECT_EQ(State(), "AR");
}

} // namespace
} // namespace folio::test
