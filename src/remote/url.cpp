/*
 * Classifies locations by their prefix and turns local paths into file URLs. AbsoluteLocation
 * keeps text that HasScheme accepts unchanged and sends the rest through FileUrlFromPath, which
 * percent-encodes the path. Nothing here checks that a file exists.
 */
#include "remote/url.h"

namespace folio::remote {
namespace {

// Only text is lowered, so prefix must be given in lower case.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

bool HasScheme(const std::string& text) {
    auto colon = text.find(':');
    if (colon == std::string::npos || colon < 2) { // "C:" is a drive, not a scheme
        return false;
    }
    // A character such as a slash before the colon rules out a scheme, so dir/a:b is treated as a
    // path.
    for (size_t i = 0; i < colon; ++i) {
        char c = text[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

std::string PercentEncodePath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            // Each other byte becomes two hex digits, high half first: a space, 0x20, gives %20.
            // The unsigned loop variable keeps both indexes within 0 to 15.
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

} // namespace

bool IsFileUrl(const std::string& url) {
    return StartsWithNoCase(url, "file:");
}

bool IsHttpUrl(const std::string& url) {
    return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

bool IsHttpsUrl(const std::string& url) {
    return StartsWithNoCase(url, "https://");
}

std::string FileUrlFromPath(const std::filesystem::path& path) {
    // A relative path is taken from the current directory, and dot segments are folded by text
    // alone, without following symbolic links.
    auto absolute = std::filesystem::absolute(path).lexically_normal();
    return "file://" + PercentEncodePath(absolute.generic_string());
}

std::string AbsoluteLocation(const std::string& urlOrPath) {
    if (HasScheme(urlOrPath)) {
        return urlOrPath;
    }
    return FileUrlFromPath(urlOrPath);
}

} // namespace folio::remote
