#pragma once

#include "remote/content_jobs.h"
#include "remote/content_settings.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace folio::remote {

// Catalogue, download, verified cache and unpacking of scene packages. Transfers, hashing and
// unpacking run on threads of their own; from the caller's view it is single-threaded: call
// Poll() once per frame; every completion and trace line is delivered from inside it, and Poll()
// only takes what is ready under a brief lock. Destroying the client cancels what is in flight.
class ContentClient {
public:
    explicit ContentClient(ContentSettings settings);
    ~ContentClient();
    ContentClient(const ContentClient&) = delete;
    ContentClient& operator=(const ContentClient&) = delete;

    // The first call of a run fetches the catalogue; a cached one stands in when that fails.
    std::shared_ptr<LookupJob> Locate(const std::string& key);
    // From the cache when the verified package is there, else downloaded, verified and unpacked.
    std::shared_ptr<PackageJob> Load(const std::string& key);
    void Poll();
    // A host without threads calls this between frames too: transfers and work move on, and
    // completions still wait for Poll(). Elsewhere it does nothing.
    void Advance();

    bool Busy() const; // anything still in flight
    std::optional<uint64_t> CatalogVersion() const;
    const ContentSettings& Settings() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace folio::remote
