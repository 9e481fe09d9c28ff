/*
 * Raises the enable event before the readiness wait starts; disabling cancels that wait.
 */
#include "content/video_load_events.h"

namespace folio {

void VideoLoadEvents::OnEnable() {
    OnEnableEvent.Raise();
    StartSubUpdate();
}

void VideoLoadEvents::OnDisable() {
    StopSubUpdate();
}

} // namespace folio
