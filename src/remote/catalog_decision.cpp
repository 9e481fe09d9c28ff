/*
 * Decides which catalogue to work with, given the result of a fetch and the copy in the cache.
 * DecideCatalog passes both through TrustedCatalog, then prefers a fresh fetched one, falls back
 * to the cached one when the fetch gave nothing usable, and refuses outright when a readable
 * answer fails the checks. It writes nothing itself: an accepted new catalogue carries its text
 * and ETag in the decision, and StoreCatalog puts them on disk.
 */
#include "remote/catalog_decision.h"

#include "remote/catalog_signature.h"

namespace folio::remote {
namespace {

// A catalogue without an expiry never expires. The limit is exclusive: with expiresAt 100 it is
// already expired at now 100.
bool Expired(const Catalog& catalog, int64_t now) {
    return catalog.expiresAt && *catalog.expiresAt <= now;
}

CatalogDecision Refusal(std::string error) {
    CatalogDecision decision;
    decision.error = std::move(error);
    return decision;
}

CatalogDecision Use(std::optional<Catalog> catalog, bool expired, std::string note) {
    CatalogDecision decision;
    decision.catalog = std::move(catalog);
    decision.expired = expired;
    decision.note = std::move(note);
    return decision;
}

} // namespace

std::optional<Catalog> TrustedCatalog(const std::string& text, const std::string& url,
                                      const ContentSettings& settings, std::string& error) {
    auto parsed = ParseCatalog(text, url);
    if (!parsed.catalog) {
        error = parsed.error;
        return std::nullopt;
    }
    auto keys = settings.TrustedKeys();
    if (!keys.empty()) {
        std::string why;
        bool trusted = false;
        // One matching key is enough, which allows several to be valid at once. When none match,
        // `why` holds the message for the last key tried.
        for (const auto& key : keys) {
            std::string keyError;
            if (VerifyText(parsed.catalog->canonicalText, parsed.catalog->signature, key,
                           keyError)) {
                trusted = true;
                break;
            }
            why = keyError;
        }
        if (!trusted) {
            error = keys.size() > 1 ? why + " (checked against " + std::to_string(keys.size()) +
                                          " trusted keys)"
                                    : why;
            return std::nullopt;
        }
    }
    if (parsed.catalog->version < settings.minCatalogVersion) {
        error = "catalogue version " + std::to_string(parsed.catalog->version) +
                " is below the lowest version the book accepts, " +
                std::to_string(settings.minCatalogVersion);
        return std::nullopt;
    }
    return parsed.catalog;
}

std::string StoreCatalog(const CatalogDecision& decision, const std::string& url,
                         const CacheLayout& layout) {
    // The text goes first: if writing it fails, the old text and its old validator stay together.
    if (auto error = WriteFileAtomically(layout.Catalog(url), decision.storeText); !error.empty()) {
        return error;
    }
    if (!decision.storeEtag.empty()) {
        WriteFileAtomically(layout.CatalogValidator(url), decision.storeEtag);
    } else {
        // Without a new ETag the old one must go, or a later "not modified" could vouch for a text
        // it never described.
        std::error_code ignored;
        std::filesystem::remove(layout.CatalogValidator(url), ignored);
    }
    return {};
}

CatalogDecision DecideCatalog(const CatalogFetch& fetched, const std::string& url,
                              const CacheLayout& layout, const ContentSettings& settings,
                              int64_t now) {
    std::string cachedText;
    std::string cachedError;
    std::optional<Catalog> cached;
    // The cached text is checked again under the current settings, so after a change of keys or of
    // the minimum version an old copy may stop counting as cached.
    if (ReadWholeFile(layout.Catalog(url), cachedText, kMaxCatalogBytes)) {
        cached = TrustedCatalog(cachedText, url, settings, cachedError);
    }
    std::string problem = fetched.error;
    if (problem.empty() && fetched.notModified) {
        problem = cached ? std::string() : "304 without a usable cached catalogue";
        if (cached && !Expired(*cached, now)) {
            return Use(std::move(cached), false, "the catalogue is unchanged");
        }
        if (cached) {
            problem = "the catalogue expired at " + cached->expires;
        }
    } else if (problem.empty()) {
        // Parsed separately to tell two failures apart: an unreadable answer may fall back to the
        // cache, while a readable one that TrustedCatalog rejects is refused.
        auto parse = ParseCatalog(fetched.text, url);
        if (!parse.catalog) {
            problem = parse.error;
        } else {
            std::string error;
            auto trusted = TrustedCatalog(fetched.text, url, settings, error);
            if (!trusted) {
                return Refusal(error);
            }
            // Going back is refused even if the cached copy has expired. With version 7 cached, 6
            // is refused and another 7 is accepted.
            if (cached && trusted->version < cached->version) {
                return Refusal("catalogue version " + std::to_string(trusted->version) +
                               " is older than the cached version " +
                               std::to_string(cached->version));
            }
            if (!Expired(*trusted, now)) {
                auto decision = Use(std::move(trusted), false, {});
                // Only this path sets storeText, storeEtag and previous; the other outcomes bring
                // no new text to store.
                decision.storeText = fetched.text;
                decision.storeEtag = fetched.etag;
                decision.previous = std::move(cached);
                return decision;
            }
            problem = "the catalogue expired at " + trusted->expires;
            // An expired answer replaces the cached copy only if that has expired too and is
            // older. A cached 5 still in date beats an expired 6; if both have expired, 6 wins.
            if (!cached || (Expired(*cached, now) && trusted->version > cached->version)) {
                cached = std::move(trusted);
            }
        }
    }
    if (cached) {
        // Expiry and note are worked out before `cached` is moved from.
        bool expired = Expired(*cached, now);
        std::string note = "using the cached catalogue: " + problem;
        if (expired) {
            note +=
                "; it expired at " + cached->expires + ", so only packages loaded before will open";
        }
        return Use(std::move(cached), expired, note);
    }
    return Refusal("cannot get the catalogue " + url + ": " + problem);
}

} // namespace folio::remote
