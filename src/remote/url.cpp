/*
 * Converts between local paths and file URLs, tests URL schemes and resolves references against a
 * base. Parsing and resolving go through libcurl's URL handles, which UrlHandle frees on every
 * return path. Malformed input comes back as nullopt instead of an exception or a partial URL.
 */
#include "remote/url.h"

#include <curl/curl.h>
#include <memory>

namespace folio::remote {
namespace {

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// Only the text is lowered, so the prefix must already be lower case.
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

// True when at least two letters, digits, '+', '-' or '.' stand before the first colon. "file:/x"
// passes, while "C:/x" has its colon at index 1 and counts as a path.
bool HasScheme(const std::string& text) {
    auto colon = text.find(':');
    if (colon == std::string::npos || colon < 2) { // "C:" is a drive, not a scheme
        return false;
    }
    for (size_t i = 0; i < colon; ++i) {
        char c = text[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

// Works byte by byte, so a space becomes %20 and a two-byte UTF-8 character becomes two escapes.
// Slashes stay, as they separate the path's parts.
std::string PercentEncodePath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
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
    // Normalising removes "." and ".." by text alone, without following symbolic links.
    auto absolute = std::filesystem::absolute(path).lexically_normal();
    return "file://" + PercentEncodePath(absolute.generic_string());
}

std::string AbsoluteLocation(const std::string& urlOrPath) {
    if (HasScheme(urlOrPath)) {
        return urlOrPath;
    }
    return FileUrlFromPath(urlOrPath);
}

std::optional<std::string> ResolveUrl(const std::string& base, const std::string& reference) {
    UrlHandle handle(curl_url(), &curl_url_cleanup);
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    if (curl_url_set(handle.get(), CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    char* text = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) {
        return std::nullopt;
    }
    std::string resolved = text;
    // libcurl allocated this string, so it is copied before curl_free releases it.
    curl_free(text);
    return resolved;
}

std::optional<std::filesystem::path> PathFromFileUrl(const std::string& url) {
    if (!IsFileUrl(url)) {
        return std::nullopt;
    }
    UrlHandle handle(curl_url(), &curl_url_cleanup);
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    char* host = nullptr;
    // A failure here means that the URL names no host, which counts as local.
    if (curl_url_get(handle.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        std::string hostText = host;
        curl_free(host);
        if (!hostText.empty() && hostText != "localhost") {
            return std::nullopt;
        }
    }
    char* path = nullptr;
    // Decoding undoes the escapes of PercentEncodePath, so %20 is a space again.
    if (curl_url_get(handle.get(), CURLUPART_PATH, &path, CURLU_URLDECODE) != CURLUE_OK) {
        return std::nullopt;
    }
    std::filesystem::path result = path;
    curl_free(path);
    return result;
}

} // namespace folio::remote
