/*
 * Writes the label's text once and then shows or hides its canvas as ToggleHelper reports changes.
 * Reports raised before the first frame are missed, so the starting state is read from
 * ToggleHelper::Instance.
 */
#include "virtual_buttons/text_virtual_button.h"

#include "virtual_buttons/toggle_helper.h"

namespace folio {

void TextVirtualButton::OnFirstFrame() {
    ToggleHelper::OnValueChangedEvent.Add(
        Listener<bool>::Of<&TextVirtualButton::OnValueChangedToggleHelper>(this));
    if (Text* label = text.Get())
        label->text = nameText;
    // With no helper in the scene the canvas keeps the state it was given there.
    ToggleHelper* helper = ToggleHelper::Instance.Get();
    if (!helper)
        return;
    Toggle* toggle = helper->toggle.Get();
    // Both conditions count: a toggle that is on but locked still starts with the label hidden.
    bool shown = helper->Interactable() && toggle && toggle->IsOn();
    if (GameObject* canvas = objCanvas.Get())
        canvas->SetActive(shown);
}

void TextVirtualButton::OnDestroy() {
    ToggleHelper::OnValueChangedEvent.Remove(
        Listener<bool>::Of<&TextVirtualButton::OnValueChangedToggleHelper>(this));
}

void TextVirtualButton::OnValueChangedToggleHelper(bool isActive) {
    if (GameObject* canvas = objCanvas.Get())
        canvas->SetActive(isActive);
}

void TextVirtualButton::Register(TypeBuilder<TextVirtualButton>& t) {
    t.Field("nameText", &TextVirtualButton::nameText);
    t.Field("text", &TextVirtualButton::text);
    t.Field("objCanvas", &TextVirtualButton::objCanvas);
}

} // namespace folio
