/*
 * Connects a button to quitting the application: the listener is attached on the first frame, a
 * click logs a line and then quits, and the listener is detached on destruction.
 */
#include "selection/exit_app_button.h"

namespace folio {

void ExitAppButton::OnFirstFrame() {
    if (Button* button = exitAppButton.Get())
        button->onClick.AddListener(Listener<>::Of<&ExitAppButton::OnClickExitAppButton>(this));
}

void ExitAppButton::OnDestroy() {
    // Of is given the same method and object as in OnFirstFrame, so this names the listener added
    // there.
    if (Button* button = exitAppButton.Get())
        button->onClick.RemoveListener(Listener<>::Of<&ExitAppButton::OnClickExitAppButton>(this));
}

void ExitAppButton::OnClickExitAppButton() {
    GetWorld().Log().Write("Exit App");
    GetWorld().App().Quit();
}

void ExitAppButton::Register(TypeBuilder<ExitAppButton>& t) {
    t.Field("exitAppButton", &ExitAppButton::exitAppButton);
}

} // namespace folio
