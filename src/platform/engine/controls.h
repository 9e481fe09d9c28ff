// On-screen controls. A tap reaches a control only while its object is active, its nearest Canvas
// (if any) enabled, and the control interactable.
#pragma once

#include "platform/engine/assets.h"
#include "platform/engine/component.h"
#include "platform/engine/events.h"
#include "platform/engine/type_registry.h"

#include <memory>
#include <string>

namespace folio {

class Canvas : public Component {
public:
    static void Register(TypeBuilder<Canvas>&) {}
};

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
    static void Register(TypeBuilder<Text>& t);
};

class Image : public Component {
public:
    std::shared_ptr<Sprite> sprite;
    static void Register(TypeBuilder<Image>& t);
};

class Scrollbar : public Component {
public:
    float size = 0;
    static void Register(TypeBuilder<Scrollbar>& t);
};

} // namespace folio
