/*
 * Stores each line before handing it to the sink; Count scans the log for exact matches.
 */
#include "platform/engine/debug_log.h"

#include <algorithm>

namespace folio {

void DebugLog::Write(std::string line) {
    lines.push_back(std::move(line));
    if (sink)
        sink(lines.back());
}

size_t DebugLog::Count(const std::string& line) const {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

} // namespace folio
