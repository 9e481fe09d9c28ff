/*
 * Decides whether taps reach buttons and toggles, and registers the controls' fields and methods
 * for access by name. Both Tap methods apply the same gate: the control's own flags first, then
 * TapReaches for its object and canvas. A tap that passes raises the control's event before Tap
 * returns true, so listeners have already run by then.
 */
#include "platform/engine/controls.h"

#include "platform/engine/game_object.h"

namespace folio {

void Canvas::Register(TypeBuilder<Canvas>& t) {
    t.Field("referenceResolution", &Canvas::referenceResolution);
}

bool TapReaches(const GameObject& object) {
    if (!object.ActiveInHierarchy())
        return false;
    Canvas* canvas = object.GetComponentInParent<Canvas>();
    // A control with no canvas above it can still be tapped.
    return !canvas || canvas->IsActiveAndEnabled();
}

bool Button::Tap() {
    if (!interactable || !IsActiveAndEnabled() || !TapReaches(Object()))
        return false;
    onClick.Raise();
    return true;
}

void Button::Register(TypeBuilder<Button>& t) {
    t.Field("interactable", &Button::interactable);
    t.Field("onClick", &Button::onClick);
    t.Method<&Button::Tap>("Tap");
}

void Toggle::SetIsOn(bool value) {
    if (isOn == value)
        return;
    // Stored before the raise, so a listener that reads IsOn sees the new state, and one that sets
    // the same value again returns early instead of recursing.
    isOn = value;
    onValueChanged.Raise(value);
}

bool Toggle::Tap() {
    if (!interactable || !IsActiveAndEnabled() || !TapReaches(Object()))
        return false;
    // Goes through SetIsOn so that a tap reports like any other change.
    SetIsOn(!isOn);
    return true;
}

void Toggle::Register(TypeBuilder<Toggle>& t) {
    // Scene data sets the starting state without a report; later writes report.
    t.Property(
        "isOn", [](const Toggle& x) { return x.IsOn(); },
        [](Toggle& x, bool v) {
            if (x.IsCreated())
                x.SetIsOn(v);
            else
                x.SetIsOnWithoutNotify(v);
        });
    t.Field("interactable", &Toggle::interactable);
    t.Field("onValueChanged", &Toggle::onValueChanged);
    t.Field("graphic", &Toggle::graphic);
    t.Method<&Toggle::Tap>("Tap");
    t.Method<&Toggle::SetIsOn>("SetIsOn");
}

void Text::Register(TypeBuilder<Text>& t) {
    t.Field("text", &Text::text);
    t.Field("fontSize", &Text::fontSize);
    t.Field("color", &Text::color);
    t.Field("alignment", &Text::alignment);
}

void Image::Register(TypeBuilder<Image>& t) {
    t.Field("sprite", &Image::sprite);
    t.Field("color", &Image::color);
    t.Field("preserveAspect", &Image::preserveAspect);
}

void Scrollbar::Register(TypeBuilder<Scrollbar>& t) {
    t.Field("size", &Scrollbar::size);
    t.Field("value", &Scrollbar::value);
    t.Field("direction", &Scrollbar::direction);
    t.Field("handle", &Scrollbar::handle);
}

} // namespace folio
