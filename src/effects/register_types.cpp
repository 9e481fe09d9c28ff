/*
 * Fills the type registry for the effect components in two passes. RegisterEffectsTypes first
 * registers ten component classes under their names, then calls DescribeEffectsTypes, which gives
 * each of those names a summary and texts for its members. The name string alone links the two
 * passes, so its spelling has to agree in both. The texts are written by hand from the component
 * classes, so a change to a default, a rate or the order of events there has to be carried over
 * here.
 */
#include "effects/register_types.h"

#include "effects/alpha_appearance.h"
#include "effects/auto_rotate.h"
#include "effects/bucket_wheel_rotation.h"
#include "effects/button_3d_click.h"
#include "effects/double_button.h"
#include "effects/image_clicker.h"
#include "effects/model_3d_set_active.h"
#include "effects/model_rotation_to_camera.h"
#include "effects/rotate_3d_model.h"
#include "effects/scale_model_click.h"
#include "platform/engine/type_registry.h"

namespace folio {

// One line each: what a type is for and what each field, event and method does.
static void DescribeEffectsTypes() {
    // Bound by reference, so that every Describe call below adds to the one shared registry. The
    // texts contain characters such as ×, √ and −, so this source has to stay in UTF-8.
    TypeRegistry& r = TypeRegistry::Instance();
    // Sizes are compared as vector lengths, not per axis: unit scale times a growth value sc has
    // the length sc × √3, so the goal of 2.2517 is met at sc = 1.3. The shrink covers a fraction
    // of what remains: at rate 2 a frame of 0.02 s moves 4 % of the way, and the cap at 1 keeps a
    // frame longer than 0.5 s from overshooting unit scale.
    r.Describe(
        "ImageClicker",
        "Makes a picture over a printed page tappable: it grows, plays its narration, then shrinks "
        "back",
        {{"scaleFactor", "multiplies vecScale once, before the first frame"},
         {"scaleSpeedForward", "growth rate: the growth value sc rises by this much per second"},
         {"scaleSpeedBack", "shrink rate: each frame the scale moves the fraction min(1, frame "
                            "time × scaleSpeedBack) of the remaining way to unit scale"},
         {"targetTransform", "the picture that is re-parented and scaled"},
         {"targetAnimation", "the picture's idle animation"},
         {"button", "its clicks start the effect"},
         {"audioSource", "plays the narration clip"},
         {"transformBack",
          "the home parent: the parent that targetTransform had then (none if it had none)"},
         {"transformForward", "the parent that holds the picture while the effect runs"},
         {"coroutine", "the running SubUpdate routine, or none"},
         {"vecScale", "set to (scaleFactor, scaleFactor, scaleFactor) before the first frame; only "
                      "its length is used: 1.3 × √3 ≈ 2.2517 with the defaults"},
         {"vecOne", "unit scale: the per-axis factor of the growth and the goal of the shrink"},
         {"SENS", "the tolerance of the shrink's end test: 0.01"},
         {"imageClicker", "the clicker enlarged now, shared by all; at most one at a time"},
         {"OnClick", "raised when the effect begins"},
         {"OnFinishAudio", "raised when a running effect is reset"},
         {"ResetState",
          "puts the picture back at once: home parent, unit scale, narration stopped"}});
    // With the default factor of 2.5 a model that starts at (1, 1, 1) has the finish scale (2.5,
    // 2.5, 2.5), whose length is about 4.33. The start scale is read once, so repeated clicks go
    // back and forth between two fixed goals and the factor does not accumulate.
    r.Describe(
        "ScaleModelClick",
        "Enlarges a model with one click of an on-screen button and shrinks it back with the next",
        {{"transformTarget", "the model whose local scale changes"},
         {"factorScale", "the enlarged scale is the start scale times this factor, per axis"},
         {"speed", "approach rate: each frame the scale moves the fraction min(1, frame time × "
                   "speed) of the remaining way to the goal"},
         {"button", "its clicks toggle the model"},
         {"scaleMagnitude", "the length of the goal of the running routine"},
         {"coroutine", "the running routine (SubScalePlus or SubScaleMinus), or none"},
         {"isState", "false: the goal is the start scale; true: the goal is the finish scale. "
                     "Flipped by every click"},
         {"startScale", "the model's local scale before its first frame"},
         {"finishScale", "startScale × factorScale, per axis"},
         {"SENS", "the tolerance of the scale's end tests: 0.01"}});
    // Face A is up before any click, so clicks 1, 3 and 5 show face B and clicks 2, 4 and 6 show
    // face A. Each click therefore raises two events: the common one, then the one of the face now
    // shown.
    r.Describe(
        "DoubleButton",
        "A two-state on-screen button: each click swaps its picture and raises the matching event",
        {{"spriteStateA", "face A: shown before the first frame and after every second click"},
         {"spriteStateB", "face B: shown after the first click and every second click after it"},
         {"image", "the image that shows the face"},
         {"button", "the button whose clicks are relayed"},
         {"isState", "Model"},
         {"IsState", "which of its two states the button is in"},
         {"OnClick", "raised at every click, first"},
         {"OnClickStateA", "raised at a click that shows face A"},
         {"OnClickStateB", "raised at a click that shows face B"}});
    r.Describe("Button3DClick",
               "Raises OnClick when the pointer is pressed and released over its object's collider",
               {{"OnClick", "raised when the pointer is pressed and released over the collider"}});
    // Here speed is a duration and not a rate: 2.5 means a fade of 2.5 seconds, and a larger value
    // makes the fade slower.
    r.Describe(
        "AlphaAppearance",
        "Fades a renderer's material in from transparent when its object becomes active",
        {{"speed", "the length of the fade-in, in seconds"},
         {"rendererMat", "the renderer whose material colour fades"},
         {"coroutine", "the running SubAppearance routine, or none"},
         {"color", "the material's colour as read at creation; its alpha is rewritten by the fade"},
         {"COLOR_KEY", "the material colour that is faded: _Color"},
         {"ZERO", "the alpha the fade starts from: 0"}});
    // The turn per second is dir times speedRotate: dir (0, 90, 0) with speedRotate 0.5 gives 45
    // degrees per second about Y.
    r.Describe(
        "AutoRotate",
        "Turns a transform every frame by a direction times a speed (degrees per second)",
        {{"targetTransform", "the transform that turns"},
         {"speedRotate", "degrees per second per unit of dir"},
         {"dir",
          "the Euler rates: the angles about X, Y and Z turned per second at speedRotate 1"}});
    r.Describe("Rotate3DModel",
               "Turns its object about its own vertical axis at a speed in degrees per second",
               {{"speedRotate", "degrees per second about the object's own vertical axis"}});
    // The minus sign sets the sense of the turn: speed 2 gives −50 degrees per second, so the
    // angle stands at −150 after three seconds. The angle is not wrapped at 360.
    r.Describe(
        "BucketWheelRotation", "Turns a wheel about its own axis while its page is tracked",
        {{"speed", "rate factor: the angle changes by −25 degrees per second per unit of speed"},
         {"angle",
          "the accumulated angle about local X, in degrees; set to 0 before the first frame"}});
    // The turn is made at intervals and not at each frame: 0.25 means four turns per second. The
    // half turn is added to the yaw, so a yaw of 30 degrees toward the camera is written as 210.
    r.Describe("ModelRotationToCamera", "Turns a model to face the camera about its vertical axis",
               {{"modelTransform", "the model that turns"},
                {"timeUpdate", "seconds between two turns"},
                {"coroutine", "the running SubUpdate routine, or none"},
                {"rotMod", "working local Euler angles (degrees) of one turn"},
                {"DIR_180", "the half turn added so the model faces the camera: 180 degrees"}});
    r.Describe("Model3DSetActive",
               "Shows one of four models at a time and turns between them with their sound",
               {{"audioSource", "the playback that is watched"},
                {"GO_Off", "hidden whenever the audio source is not playing"},
                {"GO_1_On", "shown whenever the audio source is not playing"},
                {"GO_2_On", "as GO_1_On"},
                {"GO_3_On", "as GO_1_On"},
                {"GO_4_On", "as GO_1_On"}});
}

// A new effect component needs a line here and a Describe call above, both with the same name. The
// names given here are spelled exactly like the classes.
void RegisterEffectsTypes() {
    RegisterComponent<ImageClicker>("ImageClicker");
    RegisterComponent<ScaleModelClick>("ScaleModelClick");
    RegisterComponent<DoubleButton>("DoubleButton");
    RegisterComponent<Button3DClick>("Button3DClick");
    RegisterComponent<AlphaAppearance>("AlphaAppearance");
    RegisterComponent<AutoRotate>("AutoRotate");
    RegisterComponent<Rotate3DModel>("Rotate3DModel");
    RegisterComponent<BucketWheelRotation>("BucketWheelRotation");
    RegisterComponent<ModelRotationToCamera>("ModelRotationToCamera");
    RegisterComponent<Model3DSetActive>("Model3DSetActive");
    // Runs last, so each name is already registered when its texts are added.
    DescribeEffectsTypes();
}

} // namespace folio
