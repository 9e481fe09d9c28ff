/*
 * Keeps a two-state flag in step with the sprite on display. The button's click runs
 * OnClickButton, which raises the common event, swaps the sprite, raises the event of the new face
 * and then flips the flag. The listener is attached on the first frame and stays until OnDestroy.
 */
#include "effects/double_button.h"

namespace folio {

void DoubleButton::OnFirstFrame() {
    if (Button* b = button.Get())
        b->onClick.AddListener(Listener<>::Of<&DoubleButton::OnClickButton>(this));
    // Face A matches the initial isState of false.
    Show(spriteStateA);
}

// Listeners read IsState as it was before the click: the flip comes last.
void DoubleButton::OnClickButton() {
    OnClick.Raise();
    // The first click finds false, so it shows face B, raises OnClickStateB and leaves isState
    // true; the second goes back to A.
    if (isState) {
        Show(spriteStateA);
        OnClickStateA.Raise();
    } else {
        Show(spriteStateB);
        OnClickStateB.Raise();
    }
    isState = !isState;
}

void DoubleButton::OnDestroy() {
    if (Button* b = button.Get())
        b->onClick.RemoveListener(Listener<>::Of<&DoubleButton::OnClickButton>(this));
}

void DoubleButton::Show(const std::shared_ptr<Sprite>& sprite) {
    if (Image* i = image.Get())
        i->sprite = sprite;
}

void DoubleButton::Register(TypeBuilder<DoubleButton>& t) {
    t.Field("spriteStateA", &DoubleButton::spriteStateA);
    t.Field("spriteStateB", &DoubleButton::spriteStateB);
    t.Field("image", &DoubleButton::image);
    t.Field("button", &DoubleButton::button);
    t.Field("OnClick", &DoubleButton::OnClick);
    t.Field("OnClickStateA", &DoubleButton::OnClickStateA);
    t.Field("OnClickStateB", &DoubleButton::OnClickStateB);
    t.Field("isState", &DoubleButton::isState, false);
    t.Property("IsState", [](const DoubleButton& d) { return d.IsState(); });
}

} // namespace folio
