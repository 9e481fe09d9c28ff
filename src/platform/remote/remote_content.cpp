/*
 * Keeps the outcome of look-ups and scene loads, which an implementation sets and the handle's
 * holder reads. A scene load finishes once: later calls to Complete change nothing, and a listener
 * added after that runs immediately instead of being stored.
 */
#include "platform/remote/remote_content.h"

#include <algorithm>

namespace folio {

const char* StatusName(AsyncStatus status) {
    switch (status) {
    case AsyncStatus::Succeeded:
        return "Succeeded";
    case AsyncStatus::Failed:
        return "Failed";
    case AsyncStatus::None:
        break;
    }
    return "None";
}

void LocationsOperation::Succeed(std::vector<ResourceLocation> found) {
    locations = std::move(found);
    status = AsyncStatus::Succeeded;
    done = true;
}

void LocationsOperation::Fail(std::string why) {
    error = std::move(why);
    status = AsyncStatus::Failed;
    done = true;
}

void SceneLoadHandle::OnCompleted(const Completion& c) {
    if (done) {
        c(this);
        return;
    }
    completions.Add(c);
}

void SceneLoadHandle::SetPercent(float p) {
    // Never backwards, never past 1.
    percent = std::clamp(std::max(percent, p), 0.0f, 1.0f);
}

void SceneLoadHandle::Complete(AsyncStatus s, std::string why, LoadedScene result) {
    if (done)
        return;
    // The outcome and `done` are set before the listeners run, so they read a finished handle, and
    // one added from inside a callback is called directly.
    status = s;
    error = std::move(why);
    scene = std::move(result);
    if (s == AsyncStatus::Succeeded)
        percent = 1;
    done = true;
    completions.Raise(this);
    completions.Clear();
}

} // namespace folio
