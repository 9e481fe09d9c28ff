// Apart from the run's services: `folio cache` needs the book's content settings without the
// tracker and the content system they bring.
#include "app/run_services.h"

namespace folio::app {

// Overwrites the URL, the keys and, when the book names one, the CA file. A limit the book does
// not set keeps the value `settings` came in with, so callers can pass defaults.
void ApplyBookContent(const scene_data::Book& book, remote::ContentSettings& settings) {
    settings.catalogUrl = book.contentCatalog;
    // Without "://" the catalogue is a path under the book's root: root "/b" and "x/../out/c.json"
    // give "/b/out/c.json".
    if (!book.contentCatalog.empty() && book.contentCatalog.find("://") == std::string::npos)
        settings.catalogUrl =
            std::filesystem::absolute(book.root / book.contentCatalog).lexically_normal().string();
    settings.publicKey = book.contentPublicKey;
    settings.publicKeys = book.contentPublicKeys;
    if (!book.contentCa.empty())
        settings.caFile = std::filesystem::absolute(book.root / book.contentCa).string();
    // Each value is cast to its field's own type, so an integer field drops any fraction.
    auto limit = [&](const char* name, auto& to) {
        if (auto it = book.contentLimits.find(name); it != book.contentLimits.end())
            to = static_cast<std::remove_reference_t<decltype(to)>>(it->second);
    };
    limit("minCatalogVersion", settings.minCatalogVersion);
    limit("connectTimeout", settings.connectTimeoutSeconds);
    limit("stallTimeout", settings.stallTimeoutSeconds);
    limit("lowSpeedLimit", settings.lowSpeedBytesPerSecond);
    limit("lowSpeedWindow", settings.lowSpeedWindowSeconds);
    limit("deadline", settings.deadlineSeconds);
    limit("retries", settings.retryRounds);
    limit("cacheMaxBytes", settings.cacheMaxBytes);
}

} // namespace folio::app
