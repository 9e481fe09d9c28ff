/*
 * Prints a plain-text picture of the cache for one catalogue, first emptying that catalogue's
 * share when asked. The package list is read before clearing, which needs it to find what belongs
 * to the catalogue, and again afterwards so that the report shows what is left. The kept catalogue
 * is then judged under the present settings, and the hashes it names mark the packages it does not
 * list. Packages of other catalogues are only counted and summed.
 */
#include "remote/cache_report.h"

#include "remote/cache_care.h"
#include "remote/catalog.h"
#include "remote/catalog_decision.h"
#include "remote/url.h"

#include <set>

namespace folio::remote {
namespace {

namespace fs = std::filesystem;

std::string Size(uint64_t bytes) {
    char text[32];
    // Units are binary: 1572864 bytes print as 1.5 MB, while 1048575 bytes stay below the limit
    // and print as 1024.0 kB.
    if (bytes >= (1u << 20)) {
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1 << 20));
    } else {
        std::snprintf(text, sizeof text, "%.1f kB", static_cast<double>(bytes) / 1024);
    }
    return text;
}

// Ownership is decided by exact string comparison, so `url` must be in the absolute form that the
// package records hold.
void Clear(const CacheLayout& layout, const std::string& url,
           const std::vector<CachedPackage>& packages, std::ostream& out) {
    int removed = 0;
    for (const auto& package : packages) {
        if (package.catalogUrl == url) {
            RemoveCachedPackage(layout, package.sha256);
            ++removed;
        }
    }
    std::error_code ignored;
    fs::remove(layout.Catalog(url), ignored);
    // The validator goes with the catalogue: an ETag left alone could bring a 304 with no cached
    // text to use.
    fs::remove(layout.CatalogValidator(url), ignored);
    out << "cleared " << removed << (removed == 1 ? " package" : " packages")
        << " and the catalogue\n";
}

} // namespace

void ReportCache(const ContentSettings& given, bool clear, std::ostream& out) {
    ContentSettings settings = given;
    if (settings.cacheDir.empty()) {
        settings.cacheDir = DefaultCacheDir();
    }
    CacheLayout layout{settings.cacheDir};
    std::string url = AbsoluteLocation(settings.catalogUrl);
    auto packages = ListCachedPackages(layout);
    out << "cache " << layout.root.string() << "\ncatalogue " << url << "\n";
    if (clear) {
        Clear(layout, url, packages, out);
        packages = ListCachedPackages(layout);
    }
    std::string text;
    std::string error;
    std::set<std::string> current;
    if (ReadWholeFile(layout.Catalog(url), text, kMaxCatalogBytes)) {
        // A copy accepted earlier can fail here after the keys or the lowest version change.
        // Expiry is not tested; it is only printed.
        auto catalog = TrustedCatalog(text, url, settings, error);
        if (catalog) {
            out << "  kept: version " << catalog->version
                << (catalog->expires.empty() ? "" : ", expires " + catalog->expires) << ", "
                << catalog->packages.size() << " packages\n";
            for (const auto& [key, entry] : catalog->packages) {
                current.insert(entry.sha256);
            }
        } else {
            out << "  kept, but refused now: " << error << "\n";
        }
    } else {
        out << "  not kept\n";
    }
    uint64_t others = 0;
    uint64_t othersBytes = 0;
    for (const auto& package : packages) {
        if (package.catalogUrl != url) {
            ++others;
            othersBytes += package.bytes;
            continue;
        }
        // `current` stays empty when the catalogue is absent or refused, so each of its packages
        // then gets the "not in the catalogue" mark.
        out << "package " << package.key << " " << package.sha256.substr(0, 16) << " "
            << Size(package.bytes) << ", last used "
            << (package.lastUsed > 0 ? FormatUtcTime(package.lastUsed) : "never")
            << (current.count(package.sha256) ? "" : ", not in the catalogue") << "\n";
    }
    out << others << " packages of other catalogues, " << Size(othersBytes) << "\n";
}

} // namespace folio::remote
