// Resolving and taking apart URLs with the browser's own URL parser.
#include "remote/url.h"

#include <cstdlib>

// In remote_web.js: a malloc'ed string, or null when the parser refuses the input; for a file:
// URL, its decoded path when it names this machine.
extern "C" {
char* folio_url_resolve(const char* base, const char* reference);
char* folio_url_file_path(const char* url);
}

namespace folio::remote {
namespace {

std::optional<std::string> Take(char* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    std::string taken = text;
    std::free(text);
    return taken;
}

} // namespace

std::optional<std::string> ResolveUrl(const std::string& base, const std::string& reference) {
    return Take(folio_url_resolve(base.c_str(), reference.c_str()));
}

std::optional<std::filesystem::path> PathFromFileUrl(const std::string& url) {
    if (!IsFileUrl(url)) {
        return std::nullopt;
    }
    auto path = Take(folio_url_file_path(url.c_str()));
    if (!path) {
        return std::nullopt;
    }
    return std::filesystem::path(*path);
}

} // namespace folio::remote
