/*
 * Stores a job's outcome, calls its completion once, and derives load progress and the scene path.
 */
#include "remote/content_jobs.h"

#include <algorithm>

namespace folio::remote {

void ContentJob::Finish(bool ok, std::string reason) {
    succeeded = ok;
    error = ok ? std::string() : std::move(reason);
}

bool ContentJob::Notify() {
    if (notified) {
        return true;
    }
    if (!onDone) {
        return false;
    }
    // Set before the call, so a nested Notify does not call it again; the copy survives a
    // completion that replaces `onDone`.
    notified = true;
    auto callback = onDone;
    callback();
    return true;
}

float PackageJob::PercentComplete() const {
    float now = 0;
    if (IsDone() && Succeeded()) {
        now = 1;
    } else if (uint64_t total = size.load(); total > 0) {
        now = static_cast<float>(static_cast<double>(received.load()) / static_cast<double>(total));
    }
    // Keeps the highest value seen: 0.6 followed by 0.2 stays 0.6.
    percent = std::clamp(std::max(percent, now), 0.0f, 1.0f);
    return percent;
}

std::filesystem::path PackageJob::ScenePath() const {
    if (manifest.scenes.empty()) {
        return {};
    }
    return packageDir / manifest.scenes.front().path;
}

} // namespace folio::remote
