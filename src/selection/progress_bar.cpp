/*
 * Shows progress as the size of a scrollbar. Enabling the component empties the bar and writes the
 * caption again from LOADING, so a changed caption appears at the next enable.
 */
#include "selection/progress_bar.h"

namespace folio {

void ProgressBar::OnEnable() {
    SetValue(0);
    if (Text* caption = text.Get())
        caption->text = LOADING;
}

void ProgressBar::SetValue(float progress) {
    // The value is passed on as it comes, without clamping.
    if (Scrollbar* bar = scrollbar.Get())
        bar->size = progress;
}

void ProgressBar::Register(TypeBuilder<ProgressBar>& t) {
    t.Field("scrollbar", &ProgressBar::scrollbar);
    t.Field("text", &ProgressBar::text);
    t.Field("LOADING", &ProgressBar::LOADING);
    t.Method<&ProgressBar::SetValue>("SetValue");
}

} // namespace folio
