// On-screen controls. A tap reaches a control only while its object is active, its nearest Canvas
// (if any) enabled, and the control interactable.
#pragma once

#include "platform/engine/assets.h"
#include "platform/engine/component.h"
#include "platform/engine/events.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/engine/type_registry.h"

#include <memory>
#include <string>
#include <vector>

namespace folio {

// Drawn on top of the 3D picture; its reference resolution scales to the screen, matching the
// narrower sides.
class Canvas : public Component {
public:
    std::vector<float> referenceResolution{1080, 1920};
    static void Register(TypeBuilder<Canvas>& t);
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

enum class ScrollbarDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// Whether a tap on a control of `object` would reach it, apart from its own interactable flag.
bool TapReaches(const GameObject& object);

class Button : public Component {
public:
    bool interactable = true;
    BoundEvent<> onClick;

    // A tap: raises onClick when it reaches the button. Returns whether it did.
    bool Tap();
    static void Register(TypeBuilder<Button>& t);
};

class Toggle : public Component {
public:
    bool interactable = true;
    BoundEvent<bool> onValueChanged;
    Ref<GameObject> graphic; // drawn only while on

    bool IsOn() const { return isOn; }
    // Reports every change, whoever made it; nothing when set to the current value.
    void SetIsOn(bool value);
    // Scene data's starting state: no report.
    void SetIsOnWithoutNotify(bool value) { isOn = value; }
    bool Tap();
    static void Register(TypeBuilder<Toggle>& t);

private:
    bool isOn = false;
};

class Text : public Component {
public:
    std::string text;
    int fontSize = 36; // canvas reference pixels
    Color color{0.196f, 0.196f, 0.196f, 1};
    TextAnchor alignment = TextAnchor::UpperLeft;
    static void Register(TypeBuilder<Text>& t);
};

class Image : public Component {
public:
    std::shared_ptr<Sprite> sprite;
    Color color = Color::White();
    bool preserveAspect = false;
    static void Register(TypeBuilder<Image>& t);
};

// The handle's rect spans `size` of the bar (0..1), placed by `value` along `direction`.
class Scrollbar : public Component {
public:
    float size = 0;
    float value = 0;
    ScrollbarDirection direction = ScrollbarDirection::LeftToRight;
    Ref<GameObject> handle;
    static void Register(TypeBuilder<Scrollbar>& t);
};

} // namespace folio
