// The limits both transfer hosts (libcurl, the browser's fetch) hold a running transfer to: no
// data for too long, or too little over a window. A paused transfer waits on us: not asked.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace folio::remote {

// Why `transfer` (with stallSeconds, lowSpeed, lowSpeedWindow, lastActivity, windowStart and
// windowBytes) must end now, or empty; a window that is over starts the next one.
template <class Transfer>
std::string PaceVerdict(Transfer& transfer, std::chrono::steady_clock::time_point now) {
    char text[160];
    std::chrono::duration<double> quiet = now - transfer.lastActivity;
    if (quiet.count() > transfer.stallSeconds) {
        std::snprintf(text, sizeof text, "no data for %.1f s: the transfer stalled",
                      transfer.stallSeconds);
        return text;
    }
    std::chrono::duration<double> window = now - transfer.windowStart;
    if (transfer.lowSpeed <= 0 || window.count() < transfer.lowSpeedWindow) {
        return {};
    }
    double rate = static_cast<double>(transfer.windowBytes) / window.count();
    transfer.windowStart = now;
    transfer.windowBytes = 0;
    if (rate >= transfer.lowSpeed) {
        return {};
    }
    std::snprintf(text, sizeof text,
                  "too slow: %.0f bytes/s over %.1f s, below the low-speed limit of %.0f", rate,
                  window.count(), transfer.lowSpeed);
    return text;
}

} // namespace folio::remote
