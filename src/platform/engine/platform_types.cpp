#include "platform/engine/platform_types.h"

#include "platform/ar/ar_virtual_button.h"
#include "platform/ar/image_target.h"
#include "platform/engine/application.h"
#include "platform/engine/controls.h"
#include "platform/engine/game_object.h"
#include "platform/engine/media.h"
#include "platform/engine/renderers.h"
#include "platform/engine/scene_manager.h"

namespace folio {

static void RegisterTransform() {
    TypeInfo& info = TypeRegistry::Instance().Add("Transform", TypeCategory::Pseudo);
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
    t.Property("lossyScale", [](const GameObject& o) { return o.LossyScale(); });
    t.Property("name", [](const GameObject& o) { return o.Name(); });
    t.Property("activeSelf", [](const GameObject& o) { return o.ActiveSelf(); });
    t.Property("childCount", [](const GameObject& o) { return static_cast<int>(o.ChildCount()); });
    t.Method<&GameObject::SetActive>("SetActive");
}

// Live-tracked types are the ones the drawing and playback backends read every frame.
void RegisterPlatformTypes() {
    RegisterEnum<LoadSceneMode>("LoadSceneMode", {{"Single", 0}, {"Additive", 1}});
    RegisterEnum<ScreenOrientation>("ScreenOrientation", {{"Portrait", 1},
                                                          {"PortraitUpsideDown", 2},
                                                          {"LandscapeLeft", 3},
                                                          {"LandscapeRight", 4},
                                                          {"AutoRotation", 5}});
    RegisterEnum<TextAnchor>("TextAnchor", {{"UpperLeft", 0},
                                            {"UpperCenter", 1},
                                            {"UpperRight", 2},
                                            {"MiddleLeft", 3},
                                            {"MiddleCenter", 4},
                                            {"MiddleRight", 5},
                                            {"LowerLeft", 6},
                                            {"LowerCenter", 7},
                                            {"LowerRight", 8}});
    RegisterEnum<ScrollbarDirection>(
        "ScrollbarDirection",
        {{"LeftToRight", 0}, {"RightToLeft", 1}, {"BottomToTop", 2}, {"TopToBottom", 3}});
    RegisterTransform();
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
}

} // namespace folio
