/*
 * Starts a built-in scene load on a button click. The listener lives from OnCreate to OnDestroy,
 * and the click handler keeps the operation it gets in asyncOperation, which is registered for
 * reading through the traits in handle_fields.h.
 */
#include "selection/load_scene_button.h"

#include "selection/built_in_load.h"
#include "selection/handle_fields.h"

namespace folio {

void LoadSceneButton::OnCreate() {
    if (Button* button = clickButton.Get())
        button->onClick.AddListener(Listener<>::Of<&LoadSceneButton::OnClick>(this));
}

void LoadSceneButton::OnDestroy() {
    if (Button* button = clickButton.Get())
        button->onClick.RemoveListener(Listener<>::Of<&LoadSceneButton::OnClick>(this));
}

void LoadSceneButton::OnClick() {
    // A further click starts another load and replaces the handle held here.
    asyncOperation = StartBuiltInLoad(GetWorld(), NameLoadScene);
}

void LoadSceneButton::Register(TypeBuilder<LoadSceneButton>& t) {
    t.Field("clickButton", &LoadSceneButton::clickButton);
    t.Field("NameLoadScene", &LoadSceneButton::NameLoadScene);
    t.Field("asyncOperation", &LoadSceneButton::asyncOperation, false);
}

} // namespace folio
