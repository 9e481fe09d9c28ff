/*
 * Chooses between a fetched catalogue and the cached one, and stores a fetch that is accepted.
 * Both texts pass through the same gate, which parses, checks the signature and applies the lowest
 * version; the decision then compares versions and expiry. Problems that allow a fallback are
 * collected in one text that ends up in the note or the error, while a refusal returns at once.
 * The caller supplies the current time, so all expiry tests in a decision use the same instant.
 */
#include "remote/catalog_decision.h"

#include "remote/catalog_signature.h"

namespace folio::remote {
namespace {

// The expiry second itself already counts as expired; a catalogue without an expiry never does.
bool Expired(const Catalog& catalog, int64_t now) {
    return catalog.expiresAt && *catalog.expiresAt <= now;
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
    // Without configured keys the signature is not examined. With several, one match is enough; if
    // all fail, the error is the last key's reason plus the number of keys tried.
    if (!keys.empty()) {
        std::string why;
        bool trusted = false;
        for (const auto& key : keys) {
            std::string keyError;
            // The canonical text is verified, so spacing and key order in the file do not affect
            // the result.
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

CatalogDecision DecideCatalog(const CatalogFetch& fetched, const std::string& url,
                              const CacheLayout& layout, const ContentSettings& settings,
                              int64_t now) {
    std::string cachedText;
    std::string cachedError;
    std::optional<Catalog> cached;
    if (ReadWholeFile(layout.Catalog(url), cachedText, kMaxCatalogBytes)) {
        // The cached copy is checked afresh, so a changed key or a raised minimum version can rule
        // it out.
        cached = TrustedCatalog(cachedText, url, settings, cachedError);
    }
    std::string problem = fetched.error;
    if (problem.empty() && fetched.notModified) {
        problem = cached ? std::string() : "304 without a usable cached catalogue";
        if (cached && !Expired(*cached, now)) {
            return {std::move(cached), false, {}, "the catalogue is unchanged"};
        }
        if (cached) {
            problem = "the catalogue expired at " + cached->expires;
        }
    } else if (problem.empty()) {
        // Parsed separately to tell two failures apart: unreadable text may fall back to the
        // cache, but readable text that fails the trust checks is refused below.
        auto parse = ParseCatalog(fetched.text, url);
        if (!parse.catalog) {
            problem = parse.error;
        } else {
            std::string error;
            auto trusted = TrustedCatalog(fetched.text, url, settings, error);
            if (!trusted) {
                return {std::nullopt, false, error, {}};
            }
            // With version 7 cached, 6 is refused even if it has expired too, while another 7 is
            // accepted.
            if (cached && trusted->version < cached->version) {
                return {std::nullopt,
                        false,
                        "catalogue version " + std::to_string(trusted->version) +
                            " is older than the cached version " + std::to_string(cached->version),
                        {}};
            }
            if (!Expired(*trusted, now)) {
                std::string note = WriteFileAtomically(layout.Catalog(url), fetched.text);
                if (!fetched.etag.empty()) {
                    WriteFileAtomically(layout.CatalogValidator(url), fetched.etag);
                } else {
                    // An ETag from an earlier text must not outlive it, or a later 304 could vouch
                    // for the wrong copy.
                    std::error_code ignored;
                    std::filesystem::remove(layout.CatalogValidator(url), ignored);
                }
                // A failed catalogue write does not spoil the decision; its error text becomes the
                // note.
                return {std::move(trusted), false, {}, note};
            }
            problem = "the catalogue expired at " + trusted->expires;
            // An unexpired cached 5 is preferred to an expired 6, but if both have expired, 6
            // takes its place.
            if (!cached || (Expired(*cached, now) && trusted->version > cached->version)) {
                cached = std::move(trusted);
            }
        }
    }
    if (cached) {
        // Worked out before `cached` is moved into the result, as is the note.
        bool expired = Expired(*cached, now);
        std::string note = "using the cached catalogue: " + problem;
        if (expired) {
            note +=
                "; it expired at " + cached->expires + ", so only packages loaded before will open";
        }
        return {std::move(cached), expired, {}, note};
    }
    return {std::nullopt, false, "cannot get the catalogue " + url + ": " + problem, {}};
}

} // namespace folio::remote
