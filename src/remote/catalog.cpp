#include "remote/catalog.h"

#include "remote/url.h"

#include <nlohmann/json.hpp>

namespace folio::remote {
namespace {

using nlohmann::json;

// Whether brackets outside strings nest deeper than `limit`.
bool NestsDeeperThan(const std::string& text, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if ((c == '[' || c == '{') && ++depth > limit) {
            return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

bool IsHexSha256(const std::string& text) {
    if (text.size() != 64) {
        return false;
    }
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)) ||
            std::isupper(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

std::string ParseEntry(const std::string& key, const json& value, const std::string& baseUrl,
                       CatalogEntry& entry) {
    std::string where = "packages." + key;
    if (!value.is_object()) {
        return where + ": not an object";
    }
    auto url = value.find("url");
    auto sha = value.find("sha256");
    auto size = value.find("size");
    if (url == value.end() || !url->is_string() || url->get<std::string>().empty()) {
        return where + ".url: missing or not a string";
    }
    if (sha == value.end() || !sha->is_string() || !IsHexSha256(sha->get<std::string>())) {
        return where + ".sha256: missing or not 64 lower-case hex digits";
    }
    if (size == value.end() || !size->is_number_unsigned()) {
        return where + ".size: missing or not a non-negative integer";
    }
    auto resolved = ResolveUrl(baseUrl, url->get<std::string>());
    if (!resolved) {
        return where + ".url: cannot be resolved against " + baseUrl;
    }
    entry.url = *resolved;
    entry.sha256 = sha->get<std::string>();
    entry.size = size->get<uint64_t>();
    return {};
}

} // namespace

std::optional<std::string> CanonicalCatalogText(const std::string& text) {
    if (NestsDeeperThan(text, kMaxCatalogDepth)) {
        return std::nullopt;
    }
    json document = json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        return std::nullopt;
    }
    document.erase("signature");
    return document.dump(-1, ' ', false, json::error_handler_t::strict);
}

CatalogParse ParseCatalog(const std::string& text, const std::string& baseUrl) {
    if (NestsDeeperThan(text, kMaxCatalogDepth)) {
        return {std::nullopt,
                "catalogue nests deeper than " + std::to_string(kMaxCatalogDepth) + " levels"};
    }
    json document = json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        return {std::nullopt, "catalogue is not valid JSON"};
    }
    if (!document.is_object()) {
        return {std::nullopt, "catalogue is not a JSON object"};
    }
    auto format = document.find("format");
    if (format == document.end() || *format != kCatalogFormat) {
        return {std::nullopt, std::string("catalogue format is not ") + kCatalogFormat};
    }
    Catalog catalog;
    if (auto version = document.find("version"); version != document.end()) {
        if (!version->is_number_unsigned()) {
            return {std::nullopt, "version: not a non-negative integer"};
        }
        catalog.version = version->get<uint64_t>();
    }
    if (auto signature = document.find("signature"); signature != document.end()) {
        if (!signature->is_string()) {
            return {std::nullopt, "signature: not a string"};
        }
        catalog.signature = signature->get<std::string>();
    }
    auto packages = document.find("packages");
    if (packages == document.end() || !packages->is_object()) {
        return {std::nullopt, "packages: missing or not an object"};
    }
    for (const auto& [key, value] : packages->items()) {
        CatalogEntry entry;
        if (auto error = ParseEntry(key, value, baseUrl, entry); !error.empty()) {
            return {std::nullopt, error};
        }
        catalog.packages.emplace(key, std::move(entry));
    }
    document.erase("signature");
    catalog.canonicalText = document.dump(-1, ' ', false, json::error_handler_t::strict);
    return {std::move(catalog), {}};
}

std::string CatalogToJson(const Catalog& catalog) {
    json document = {{"format", kCatalogFormat}, {"version", catalog.version}};
    json packages = json::object();
    for (const auto& [key, entry] : catalog.packages) {
        packages[key] = {{"url", entry.url}, {"sha256", entry.sha256}, {"size", entry.size}};
    }
    document["packages"] = std::move(packages);
    if (!catalog.signature.empty()) {
        document["signature"] = catalog.signature;
    }
    return document.dump(2) + "\n";
}

} // namespace folio::remote
