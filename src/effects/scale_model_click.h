// ScaleModelClick: alternate clicks of one button grow a model to its finish scale and shrink it
// back to its start scale; a disable settles the model exactly on the goal of its state.
#pragma once

#include "platform/engine/controls.h"
#include "platform/engine/world.h"

namespace folio {

class ScaleModelClick : public Component {
public:
    static constexpr float SENS = 0.1f;

    Ref<GameObject> transformTarget;
    float factorScale = 2.5f;
    float speed = 2;
    Ref<Button> button;
    float scaleMagnitude = 0;
    RoutineHandle coroutine;
    bool isState = false;
    Vector3 startScale = Vector3::Zero();
    Vector3 finishScale = Vector3::Zero();

    static void Register(TypeBuilder<ScaleModelClick>& t);

protected:
    void OnFirstFrame() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnClickButton();
    TimedRoutine SubScalePlus();
    TimedRoutine SubScaleMinus();

    void StopScaling();
    float TargetLength() const;
    void StepToward(Vector3 goal);

    // The goals are read at the first frame; before it a disable has no goal to settle on.
    bool goalsRead = false;
};

} // namespace folio
