#pragma once

#include "remote/package_manifest.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace folio::remote {

// A request in flight. The network thread fills in its outcome; it turns done only inside
// ContentClient::Poll(), which then calls its completion once; a completion set after that is
// called at the next Poll(). Read the outcome only once it is done.
class ContentJob {
public:
    explicit ContentJob(std::string key) : key(std::move(key)) {}
    virtual ~ContentJob() = default;

    const std::string& Key() const { return key; }
    bool IsDone() const { return done; }
    bool Succeeded() const { return succeeded; }
    const std::string& Error() const { return error; } // why it failed; empty otherwise
    void SetOnDone(std::function<void()> callback) { onDone = std::move(callback); }

private:
    friend class ContentClient;
    void Finish(bool ok, std::string reason); // network thread
    bool Notify();                            // true once the completion has been called

    std::string key;
    bool done = false;
    bool succeeded = false;
    bool notified = false;
    std::string error;
    std::function<void()> onDone;
};

class LookupJob : public ContentJob {
public:
    using ContentJob::ContentJob;

    // On success one entry: the package's absolute URL.
    const std::vector<std::string>& Locations() const { return locations; }

private:
    friend class ContentClient;
    std::vector<std::string> locations;
};

class PackageJob : public ContentJob {
public:
    using ContentJob::ContentJob;

    // Bytes received over the catalogue's size: never backwards, never past 1.
    float PercentComplete() const;
    const std::filesystem::path& PackageDir() const { return packageDir; } // unpacked folder
    const PackageManifest& Manifest() const { return manifest; }
    std::filesystem::path ScenePath() const; // the key's scene file; empty before success

private:
    friend class ContentClient;
    std::atomic<uint64_t> received{0}; // written by the network thread
    std::atomic<uint64_t> size{0};
    mutable float percent = 0;
    std::filesystem::path packageDir;
    PackageManifest manifest;
};

} // namespace folio::remote
