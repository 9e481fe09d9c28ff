/*
 * Fills TypeRegistry with the engine's built-in types: enums as name and number pairs, object
 * placement as the Transform pseudo-type, the component classes, and the texts that describe
 * Transform and the components. RegisterPlatformTypes runs these steps in that order, with the
 * descriptions last. The steps pass nothing to each other but what they leave in the registry, and
 * they meet there by name string, so a type's registration and its description have to spell the
 * name alike.
 */
#include "platform/engine/platform_types.h"

#include "platform/ar/ar_virtual_button.h"
#include "platform/ar/image_target.h"
#include "platform/engine/application.h"
#include "platform/engine/controls.h"
#include "platform/engine/game_object.h"
#include "platform/engine/media.h"
#include "platform/engine/renderers.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/type_registry.h"

namespace folio {

// Binds Transform to GameObject itself: the getters and setters take the object, not a component
// on it. Properties given two functions can be read and written; those given one have no setter.
static void RegisterTransform() {
    TypeInfo& info = TypeRegistry::Instance().Add("Transform", TypeCategory::Pseudo);
    // Fields already present mean the entry was filled by an earlier call; going on would add each
    // property again.
    if (!info.fields.empty())
        return;
    TypeBuilder<GameObject> t(info);
    t.Property(
        "localPosition", [](const GameObject& o) { return o.LocalPosition(); },
        [](GameObject& o, Vector3 v) { o.SetLocalPosition(v); });
    t.Property(
        "localEulerAngles", [](const GameObject& o) { return o.LocalEulerAngles(); },
        [](GameObject& o, Vector3 v) { o.SetLocalEulerAngles(v); });
    t.Property(
        "localScale", [](const GameObject& o) { return o.LocalScale(); },
        [](GameObject& o, Vector3 v) { o.SetLocalScale(v); });
    t.Property(
        "position", [](const GameObject& o) { return o.Position(); },
        [](GameObject& o, Vector3 v) { o.SetPosition(v); });
    // No setter is given: scale is changed through localScale.
    t.Property("lossyScale", [](const GameObject& o) { return o.LossyScale(); });
    t.Property("name", [](const GameObject& o) { return o.Name(); });
    // The flag has no setter either; it is changed through the SetActive method registered below.
    t.Property("activeSelf", [](const GameObject& o) { return o.ActiveSelf(); });
    // The cast makes the property an int whatever integer type ChildCount returns.
    t.Property("childCount", [](const GameObject& o) { return static_cast<int>(o.ChildCount()); });
    t.Method<&GameObject::SetActive>("SetActive");
}

// Live-tracked types are the ones the drawing and playback backends read every frame.
// One line each: what a type is for and what each field, event and method does.
static void DescribePlatformTypes() {
    // The strings are not tied to the C++ declarations, so the compiler does not notice when they
    // drift apart: a renamed or added member needs its text changed here by hand. The names can
    // differ from the C++ ones, as Camera's isMain field is described as main.
    TypeRegistry& r = TypeRegistry::Instance();
    // With the default reference, a screen of 720 by 1280 has a scale of 720 / 1080, two thirds,
    // so a rect 300 reference pixels wide covers 200 screen pixels.
    r.Describe("Canvas",
               "A screen-space UI root: its children are laid out by their rects, scaled from "
               "referenceResolution",
               {{"referenceResolution",
                 "[width, height] in pixels the UI was made at; the canvas scales by the screen's "
                 "narrower side over the reference's; default [1080, 1920]"}});
    r.Describe(
        "Button",
        "An on-screen button on a canvas: a tap or click raises onClick while it is interactable",
        {{"interactable", "whether taps and clicks reach onClick; default true"},
         {"onClick", "raised on each tap or click"},
         {"Tap", "presses the button as a tap would"}});
    // Tap flips the state each time, while SetIsOn raises the event only on a change:
    // SetIsOn(true) on a switch that is already on raises nothing.
    r.Describe("Toggle", "An on-screen on/off switch: a tap flips isOn and raises onValueChanged",
               {{"interactable", "whether taps reach it; default true"},
                {"graphic", "the object shown while isOn"},
                {"isOn", "the switch's state"},
                {"onValueChanged", "raised with the new state at each change"},
                {"Tap", "flips the switch as a tap would"},
                {"SetIsOn", "sets the state, raising onValueChanged if it changes"}});
    // fontSize goes through the canvas scale like any other length: 36 at a scale of two thirds is
    // drawn 24 screen pixels high.
    r.Describe("Text",
               "Draws a line or paragraph of text in its rect on a canvas, shaped for every script",
               {{"text", "the text shown, in any script"},
                {"fontSize", "height of the type in reference pixels"},
                {"color", "[r, g, b, a], 0..1; default black"},
                {"alignment", "where the text sits in its rect"}});
    // With preserveAspect, a 200 by 100 sprite in a 300 by 300 rect is drawn 300 by 150; without
    // it, the sprite is stretched to the full rect.
    r.Describe(
        "Image", "Draws a sprite or a plain colour in its rect on a canvas",
        {{"sprite", "the picture drawn; none draws the colour alone"},
         {"color", "tint [r, g, b, a], 0..1; default white"},
         {"preserveAspect", "keep the sprite's proportions inside the rect; default false"}});
    // A size of 0.25 on a track 400 pixels long gives a handle 100 pixels long.
    r.Describe("Scrollbar",
               "A UI bar whose handle fills size of its track; value places the handle",
               {{"size", "the share of the track the handle fills, 0..1"},
                {"value", "the handle's place along the track, 0..1"},
                {"direction", "which way the bar fills"},
                {"handle", "the object whose rect is the handle"}});
    // The picture lies in the XZ plane, so neither its width nor its height runs along the
    // object's Y axis.
    r.Describe("SpriteRenderer",
               "Draws a sprite as a flat picture in the world, in its object's XZ plane",
               {{"sprite", "the picture drawn"},
                {"size", "[width, height] of the picture in metres"},
                {"color", "tint [r, g, b, a], 0..1; default white"}});
    r.Describe(
        "MeshRenderer", "Draws a mesh (a primitive or a glTF file) with a material",
        {{"mesh", "a primitive (cube, sphere, quad, cylinder) or a .gltf/.glb file"},
         {"mainTexture", "a picture laid over the mesh"},
         {"material", "the material's values by name, e.g. _Color, _TintColor"},
         {"castShadows", "draws a soft contact shadow on the page under the mesh; default true"}});
    // The box extends half its size to each side of center: center [0, 0.5, 0] with the default
    // size spans 0 to 1 in y.
    r.Describe("Collider",
               "A box the pointer can hit: clicks on it reach the object's click components",
               {{"center", "the box's centre in the object's space, metres"},
                {"size", "the box's sides in the object's space, metres; default [1, 1, 1]"}});
    // Stop followed by Play does not resume: Stop leaves the pose where it was, and Play begins at
    // the clip's start again.
    r.Describe("Animation",
               "Plays an animation clip (a book animation file or a glTF clip) on its object",
               {{"clip", "the clip played: a book animation file (.json) or a glTF clip"},
                {"playAutomatically", "play the clip when the object becomes active; default true"},
                {"isPlaying", "whether the clip is playing now"},
                {"Play", "plays the clip from its start"},
                {"Stop", "stops the clip where it is"}});
    // Stop and disabling the component both just clear the playing flag, so playCount keeps its
    // number afterwards.
    r.Describe("AudioSource",
               "Plays an audio clip: on demand, on activation, or looped; volume 0..1",
               {{"clip", "the sound file played (wav, ogg, mp3, flac) or a clip descriptor"},
                {"playOnAwake", "play when the object becomes active; default true"},
                {"loop", "start again at the end; default false"},
                {"volume", "loudness, 0..1; default 1"},
                {"isPlaying", "whether the clip is playing now"},
                {"playCount", "how many times Play has started the clip"},
                {"Play", "plays the clip from its start"},
                {"Stop", "stops the clip"}});
    // Disabling the component calls Stop, not Pause, so a film does not keep its place while its
    // object is off. Both targets are Refs, which read as none once the image or renderer they
    // name is destroyed.
    r.Describe("VideoPlayer",
               "Plays a video clip onto a canvas image or a renderer, with its sound",
               {{"playOnAwake", "play when the object becomes active; default true"},
                {"isLooping", "start again at the end; default false"},
                {"targetImage", "the canvas image the film is drawn into"},
                {"targetRenderer", "the renderer the film is drawn onto"},
                {"clip", "the film (mp4 or another container FFmpeg reads) or a clip descriptor"},
                {"isPrepared", "whether the first picture is ready"},
                {"isPlaying", "whether the film is playing now"},
                {"time", "seconds into the film"},
                {"Play", "plays the film, preparing it first"},
                {"Stop", "stops the film and goes back to its start"},
                {"Pause", "pauses the film where it is"}});
    // The main flag is not exclusive: when several enabled cameras on active objects carry it,
    // Camera::Main takes the first, and when none does, the first enabled camera.
    r.Describe(
        "Camera",
        "The scene's camera; without a calibrated real camera its fieldOfView sets the projection",
        {{"main", "the scene's main camera"},
         {"fieldOfView", "vertical field of view in degrees; default 60"}});
    // Only the width is given: 0.2 metres for a picture of 1000 by 1500 pixels makes the target
    // 0.3 metres high.
    r.Describe(
        "ImageTarget",
        "A printed image the tracker finds and follows; its children are drawn on the page",
        {{"targetName", "the target's name in reports and scripts; default the image's file name"},
         {"image", "the printed picture (PNG or JPEG) the tracker looks for"},
         {"width", "the printed width in metres; the picture's proportions give its height"},
         {"tracked", "whether the tracker sees the target now"},
         {"pose", "the target's place in camera space, metres and degrees"}});
    r.Describe("TargetEventRelay",
               "Raises OnTargetFound and OnTargetLost when the image target on its object is found "
               "or lost",
               {{"OnTargetFound", "raised when the target on this object is found"},
                {"OnTargetLost", "raised when the target on this object is lost"}});
    // The area is in fractions, so it does not depend on the picture's resolution: [0.5, 0, 1,
    // 0.25] on a picture of 1000 by 800 pixels covers x 500 to 1000 and y 0 to 200, at the top
    // right.
    r.Describe(
        "ArVirtualButton",
        "A button area printed on a tracked page; covering it with a finger presses it",
        {{"buttonName", "the name of the printed button this area stands for"},
         {"area",
          "the button's rectangle [x0, y0, x1, y1] in fractions of the target image, from its "
          "top-left corner, y down"},
         {"pressed", "whether a finger covers the button now"}});
    // The empty list means that there are no members to describe; the component works by being
    // present on the object.
    r.Describe("HideInPlay",
               "Hides its object when the book runs (an authoring aid drawn only in editors)", {});
    r.Describe("ArCamera",
               "The AR camera: while it is off, no target is tracked and tracked targets are "
               "reported lost",
               {});
    r.Describe("ArInitErrorHandler",
               "Receives the AR system's start-up errors and writes them to the debug log",
               {{"ReportError", "writes an AR start-up error to the debug log"}});
    // Because position is in the target's space for objects under a target, the positions of
    // objects under two different targets cannot be compared directly.
    r.Describe(
        "Transform",
        "Every object's place: position, rotation and scale relative to its parent, and its active "
        "flag",
        {{"localPosition", "position relative to the parent, metres"},
         {"localEulerAngles", "rotation relative to the parent, Euler degrees [x, y, z]"},
         {"localScale", "scale relative to the parent; default [1, 1, 1]"},
         {"position", "position in the world (under its target: in the target's space), metres"},
         {"lossyScale", "the scale in the world"},
         {"name", "the object's name"},
         {"activeSelf", "the object's own active flag"},
         {"childCount", "how many children it has"},
         {"SetActive", "sets the object's own active flag"}});
}

// Registers enums, then Transform, then components, and describes them last, when each name used
// in the descriptions is in the registry. A new component needs a line here and an entry in
// DescribePlatformTypes under the same name.
void RegisterPlatformTypes() {
    // The numbers in these tables are written out, not taken from the enumerators, so a change to
    // an enum's values has to be repeated here.
    RegisterEnum<LoadSceneMode>("LoadSceneMode", {{"Single", 0}, {"Additive", 1}});
    // Numbering starts at 1, so 0 has no name in this enum.
    RegisterEnum<ScreenOrientation>("ScreenOrientation", {{"Portrait", 1},
                                                          {"PortraitUpsideDown", 2},
                                                          {"LandscapeLeft", 3},
                                                          {"LandscapeRight", 4},
                                                          {"AutoRotation", 5}});
    // The number is row * 3 + column, with rows from the top and columns from the left:
    // MiddleRight is 1 * 3 + 2 = 5.
    RegisterEnum<TextAnchor>("TextAnchor", {{"UpperLeft", 0},
                                            {"UpperCenter", 1},
                                            {"UpperRight", 2},
                                            {"MiddleLeft", 3},
                                            {"MiddleCenter", 4},
                                            {"MiddleRight", 5},
                                            {"LowerLeft", 6},
                                            {"LowerCenter", 7},
                                            {"LowerRight", 8}});
    // The horizontal directions are 0 and 1, the vertical ones 2 and 3.
    RegisterEnum<ScrollbarDirection>(
        "ScrollbarDirection",
        {{"LeftToRight", 0}, {"RightToLeft", 1}, {"BottomToTop", 2}, {"TopToBottom", 3}});
    RegisterTransform();
    // Types whose fields are read every frame pass LiveTracking::On; a line without it takes
    // RegisterComponent's default.
    RegisterComponent<Canvas>("Canvas", LiveTracking::On);
    RegisterComponent<Button>("Button");
    RegisterComponent<Toggle>("Toggle", LiveTracking::On);
    RegisterComponent<Text>("Text");
    RegisterComponent<Image>("Image");
    RegisterComponent<Scrollbar>("Scrollbar", LiveTracking::On);
    RegisterComponent<SpriteRenderer>("SpriteRenderer", LiveTracking::On);
    RegisterComponent<MeshRenderer>("MeshRenderer", LiveTracking::On);
    RegisterComponent<Collider>("Collider", LiveTracking::On);
    RegisterComponent<Animation>("Animation", LiveTracking::On);
    RegisterComponent<AudioSource>("AudioSource", LiveTracking::On);
    RegisterComponent<VideoPlayer>("VideoPlayer", LiveTracking::On);
    RegisterComponent<Camera>("Camera", LiveTracking::On);
    RegisterComponent<ImageTarget>("ImageTarget", LiveTracking::On);
    RegisterComponent<TargetEventRelay>("TargetEventRelay");
    RegisterComponent<ArVirtualButton>("ArVirtualButton");
    RegisterComponent<HideInPlay>("HideInPlay");
    RegisterComponent<ArCamera>("ArCamera");
    RegisterComponent<ArInitErrorHandler>("ArInitErrorHandler");
    DescribePlatformTypes();
}

} // namespace folio
