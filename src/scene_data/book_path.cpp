/*
 * Splits a path at slashes, drops empty and "." parts and joins the rest, so "a//./b.png" becomes
 * "a/b.png" and equal files share one spelling.
 */
#include "scene_data/book_path.h"

#include <vector>

namespace folio::scene_data {

std::optional<std::string> NormaliseBookPath(const std::string& path, std::string& why) {
    if (path.empty()) {
        why = "empty file path";
        return std::nullopt;
    }
    if (path[0] == '/' || path.find('\\') != std::string::npos ||
        path.find('\0') != std::string::npos) {
        why = "file path must be relative to the book: " + path;
        return std::nullopt;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    // A trailing slash gives one last empty part at start == size, dropped below.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        std::string part = path.substr(start, slash - start);
        // Refused even where the path would come back inside, as in "a/../b".
        if (part == "..") {
            why = "file path leaves the book: " + path;
            return std::nullopt;
        }
        if (!part.empty() && part != ".")
            parts.push_back(std::move(part));
        start = slash + 1;
    }
    // Reached by "." or "./".
    if (parts.empty()) {
        why = "empty file path";
        return std::nullopt;
    }
    std::string r;
    for (auto& p : parts)
        r += (r.empty() ? "" : "/") + p;
    return r;
}

} // namespace folio::scene_data
