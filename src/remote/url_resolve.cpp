// Resolving and taking apart URLs with libcurl's parser (the browser's URL in url_resolve_web.cpp).
#include "remote/url.h"

#include <curl/curl.h>
#include <memory>

namespace folio::remote {
namespace {

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

} // namespace

std::optional<std::string> ResolveUrl(const std::string& base, const std::string& reference) {
    UrlHandle handle(curl_url(), &curl_url_cleanup);
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    // Setting a URL on a handle that already holds one resolves it against the first, so the base
    // must go in before the reference: c.zip against a base path of /a/b.json gives /a/c.zip.
    if (curl_url_set(handle.get(), CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    char* text = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) {
        return std::nullopt;
    }
    // libcurl allocated the text, so it is copied and then released with curl_free.
    std::string resolved = text;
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
    // Failure to get a host is not an error here, since a file URL may have none. A host other
    // than localhost names another machine and is refused.
    if (curl_url_get(handle.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        std::string hostText = host;
        curl_free(host);
        if (!hostText.empty() && hostText != "localhost") {
            return std::nullopt;
        }
    }
    char* path = nullptr;
    // Decoding undoes the percent-encoding, so %20 becomes a space again in the file name.
    if (curl_url_get(handle.get(), CURLUPART_PATH, &path, CURLU_URLDECODE) != CURLUE_OK) {
        return std::nullopt;
    }
    std::filesystem::path result = path;
    curl_free(path);
    return result;
}

} // namespace folio::remote
