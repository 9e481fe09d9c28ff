/*
 * Rebuilds a relative path from its slash-separated parts, so "a//./b/" becomes "a/b", and refuses
 * it whole at the first "..", even in "a/../b", which would stay inside.
 */
#include "remote/safe_path.h"

#include <vector>

namespace folio::remote {

std::optional<std::string> SafeRelativePath(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos ||
        path.find('\0') != std::string::npos || path.find(':') != std::string::npos) {
        return std::nullopt;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    // A trailing slash leaves start equal to the size, giving one last empty part that is dropped.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            return std::nullopt;
        }
        if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    // Paths such as "." or "./" end up here.
    if (parts.empty()) {
        return std::nullopt;
    }
    std::string joined;
    for (const auto& part : parts) {
        joined += (joined.empty() ? "" : "/") + part;
    }
    return joined;
}

} // namespace folio::remote
