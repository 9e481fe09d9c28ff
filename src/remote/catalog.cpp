/*
 * Turns catalogue JSON into a Catalog and back, checking each field it uses before accepting it.
 * ParseCatalog bounds the nesting, parses, reads the header fields, resolves the mirrors into base
 * URLs and then resolves each package against those bases; the first problem ends the parse with a
 * text naming the field. It also produces the canonical text that a signature is checked against,
 * in the same form as CanonicalCatalogText. Helpers report failure as a non-empty string, so an
 * empty one means success.
 */
#include "remote/catalog.h"

#include "remote/url.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

namespace folio::remote {
namespace {

using nlohmann::json;

// Whether brackets outside strings nest deeper than `limit`.
bool NestsDeeperThan(const std::string& text, int limit) {
    // A plain character scan, so hostile depth never reaches the recursive code. With limit 2,
    // "[[[" returns true at the third bracket, while brackets inside a string don't count.
    // Unbalanced text is left for the parser to reject.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote doesn't end the
            // string and an escaped backslash doesn't escape the quote that follows it.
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

// Upper case is refused so that each hash has a single spelling; comparisons and file names built
// from it would otherwise differ for the same content.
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

// What a catalogue fetched from `base` may point at: never from the network to the reader's disk,
// never from https down to http.
std::string SchemeProblem(const std::string& base, const std::string& url) {
    if (IsHttpsUrl(base) && !IsHttpsUrl(url)) {
        return url + " refused: a catalogue fetched over https names only https places";
    }
    if (IsHttpUrl(base) && !IsHttpUrl(url)) {
        return url + " refused: a catalogue fetched over http(s) names only http(s) places";
    }
    // Reached with a problem only when the base is itself not http(s), such as a local catalogue,
    // which may name both local and network places.
    if (!IsHttpUrl(url) && !IsFileUrl(url)) {
        return url + " refused: only http, https and file places are read";
    }
    return {};
}

// Relative resolution replaces whatever follows the last slash. Against /pub the name x.pkg would
// become /x.pkg; against /pub/ it becomes /pub/x.pkg.
std::string MirrorBase(std::string url) {
    if (url.empty() || url.back() != '/') {
        url += '/';
    }
    return url;
}

// Fills two parallel lists: `written` keeps the text as given for CatalogToJson, `bases` holds the
// absolute form used to resolve packages. Without a "mirrors" field the catalogue's own location
// is the one base. On success `bases` is never empty, which ParseEntry depends on.
std::string ParseMirrors(const json& document, const std::string& baseUrl,
                         std::vector<std::string>& written, std::vector<std::string>& bases) {
    auto mirrors = document.find("mirrors");
    if (mirrors == document.end()) {
        bases = {baseUrl};
        return {};
    }
    if (!mirrors->is_array() || mirrors->empty()) {
        return "mirrors: not a non-empty array of URLs";
    }
    for (size_t i = 0; i < mirrors->size(); ++i) {
        std::string where = "mirrors[" + std::to_string(i) + "]";
        const json& item = (*mirrors)[i];
        if (!item.is_string() || item.get<std::string>().empty()) {
            return where + ": not a URL";
        }
        auto resolved = ResolveUrl(baseUrl, MirrorBase(item.get<std::string>()));
        if (!resolved) {
            return where + ": cannot be resolved against " + baseUrl;
        }
        if (auto problem = SchemeProblem(baseUrl, *resolved); !problem.empty()) {
            return where + ": " + problem;
        }
        written.push_back(item.get<std::string>());
        bases.push_back(*resolved);
    }
    return {};
}

std::string ParseEntry(const std::string& key, const json& value,
                       const std::vector<std::string>& bases, const std::string& baseUrl,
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
    // The unsigned check turns away negative and fractional numbers, so the conversion below can't
    // wrap or truncate.
    if (size == value.end() || !size->is_number_unsigned()) {
        return where + ".size: missing or not a non-negative integer";
    }
    if (size->get<uint64_t>() > kMaxCatalogInteger) {
        return where + ".size: " + std::to_string(size->get<uint64_t>()) + " is beyond 2^53";
    }
    // Bases are tried in mirror order, which makes the order of `urls` the order of preference.
    // The scheme rule is checked against the catalogue's location, not the mirror's, so an https
    // catalogue can't reach http by way of a mirror.
    for (const auto& base : bases) {
        auto resolved = ResolveUrl(base, url->get<std::string>());
        if (!resolved) {
            return where + ".url: cannot be resolved against " + base;
        }
        if (auto problem = SchemeProblem(baseUrl, *resolved); !problem.empty()) {
            return where + ".url: " + problem;
        }
        // An absolute package URL resolves to the same place on every base, so two mirrors still
        // give one entry.
        if (std::find(entry.urls.begin(), entry.urls.end(), *resolved) == entry.urls.end()) {
            entry.urls.push_back(*resolved);
        }
    }
    entry.url = entry.urls.front();
    entry.sha256 = sha->get<std::string>();
    entry.size = size->get<uint64_t>();
    return {};
}

} // namespace

std::optional<int64_t> ParseUtcTime(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char zone = 0;
    int used = 0;
    // sscanf doesn't count %n, hence 7 conversions for 8 targets. Requiring `used` to be 20 as
    // well as the length rules out short fields and trailing text. Second 60 is let through for
    // leap seconds, and timegm carries it into the next minute.
    if (text.size() != 20 ||
        std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &year, &month, &day, &hour,
                    &minute, &second, &zone, &used) != 7 ||
        used != 20 || zone != 'Z' || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 ||
        minute > 59 || second > 60) {
        return std::nullopt;
    }
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    // timegm reads the fields as UTC whatever the local time zone: 1970-01-02T00:00:10Z gives
    // 86410.
    return static_cast<int64_t>(timegm(&time));
}

std::string FormatUtcTime(int64_t secondsSince1970) {
    std::time_t seconds = static_cast<std::time_t>(secondsSince1970);
    std::tm time{};
    gmtime_r(&seconds, &time);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &time);
    return text;
}

std::optional<std::string> CanonicalCatalogText(const std::string& text) {
    if (NestsDeeperThan(text, kMaxCatalogDepth)) {
        return std::nullopt;
    }
    json document = json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        return std::nullopt;
    }
    // A signature can't cover itself, so it is taken out first. The JSON object keeps its keys
    // sorted and dump(-1) adds no whitespace, so layout and key order in the source don't affect
    // the result.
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
    // Comparing the JSON value directly also rejects a format that isn't a string, with no
    // separate type check.
    if (format == document.end() || *format != kCatalogFormat) {
        return {std::nullopt, std::string("catalogue format is not ") + kCatalogFormat};
    }
    Catalog catalog;
    // The version is optional and stays 0 when absent, which is the lowest value in any later
    // comparison.
    if (auto version = document.find("version"); version != document.end()) {
        if (!version->is_number_unsigned()) {
            return {std::nullopt, "version: not a non-negative integer"};
        }
        if (version->get<uint64_t>() > kMaxCatalogInteger) {
            return {std::nullopt,
                    "version: " + std::to_string(version->get<uint64_t>()) + " is beyond 2^53"};
        }
        catalog.version = version->get<uint64_t>();
    }
    if (auto signature = document.find("signature"); signature != document.end()) {
        if (!signature->is_string()) {
            return {std::nullopt, "signature: not a string"};
        }
        catalog.signature = signature->get<std::string>();
    }
    if (auto expires = document.find("expires"); expires != document.end()) {
        // A value that isn't a string ends as nullopt, just like a malformed time, so both fail
        // with the same message rather than passing as "never expires".
        catalog.expiresAt =
            expires->is_string() ? ParseUtcTime(expires->get<std::string>()) : std::nullopt;
        if (!catalog.expiresAt) {
            return {std::nullopt, "expires: not a UTC time like 2027-01-31T00:00:00Z"};
        }
        catalog.expires = expires->get<std::string>();
    }
    std::vector<std::string> bases;
    if (auto error = ParseMirrors(document, baseUrl, catalog.mirrors, bases); !error.empty()) {
        return {std::nullopt, error};
    }
    auto packages = document.find("packages");
    if (packages == document.end() || !packages->is_object()) {
        return {std::nullopt, "packages: missing or not an object"};
    }
    // One bad entry rejects the whole catalogue; no partial package list is returned.
    for (const auto& [key, value] : packages->items()) {
        CatalogEntry entry;
        if (auto error = ParseEntry(key, value, bases, baseUrl, entry); !error.empty()) {
            return {std::nullopt, error};
        }
        catalog.packages.emplace(key, std::move(entry));
    }
    // Done last, once the signature has been copied out. The text comes from the whole document,
    // so fields this parser doesn't know are covered by the signature too.
    document.erase("signature");
    catalog.canonicalText = document.dump(-1, ' ', false, json::error_handler_t::strict);
    return {std::move(catalog), {}};
}

// Empty expires and mirrors are left out because ParseCatalog refuses an empty time or an empty
// array. Only `url` is written for an entry; `urls` is derived again on parsing.
std::string CatalogToJson(const Catalog& catalog) {
    json document = {{"format", kCatalogFormat}, {"version", catalog.version}};
    if (!catalog.expires.empty()) {
        document["expires"] = catalog.expires;
    }
    if (!catalog.mirrors.empty()) {
        document["mirrors"] = catalog.mirrors;
    }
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
