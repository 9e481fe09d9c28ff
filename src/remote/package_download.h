#pragma once

#include "remote/archive_unpacker.h"
#include "remote/cache_layout.h"
#include "remote/cache_lock.h"
#include "remote/catalog.h"
#include "remote/content_settings.h"
#include "remote/http_transfer.h"
#include "remote/package_manifest.h"
#include "remote/work_queue.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace folio::remote {

struct DownloadContext {
    TransferPool* pool = nullptr;
    WorkQueue* work = nullptr;
    ContentSettings settings;
    CacheLayout layout;
    std::string catalogUrl; // recorded with each package the cache keeps
    std::shared_ptr<std::atomic<bool>> stopping;
    // Runs `task` on the network thread after `seconds`.
    std::function<void(double seconds, std::function<void()> task)> after;
};

struct DownloadOutcome {
    bool ok = false;
    std::string error;
    std::filesystem::path packageDir;
    PackageManifest manifest;
};

// One package from cache or network to an unpacked folder: mirrors in turn with backoff between
// passes, resume, stream-hash, verify, unpack, and only then admission to the cache. Network
// callbacks run on the network thread; file and CPU work on the WorkQueue.
class PackageDownload : public std::enable_shared_from_this<PackageDownload> {
public:
    PackageDownload(DownloadContext context, std::string key, CatalogEntry entry);
    ~PackageDownload();
    PackageDownload(const PackageDownload&) = delete;
    PackageDownload& operator=(const PackageDownload&) = delete;

    // onFinished runs once, from WorkQueue::RunResults().
    void Start(std::function<void(const DownloadOutcome&)> onFinished);
    uint64_t Received() const { return received.load(); }

    struct Sink;
    struct ChunkPool;

private:
    using Clock = std::chrono::steady_clock;

    void Prepare();
    void StartStreamingUnpack();
    void StartAttempt();
    bool OnResponse(const HttpResponseStart& response);
    DataVerdict OnData(const char* data, size_t size);
    void OnEnd(const HttpEnd& end);
    void Retry(const std::string& error);
    void GiveUp(const std::string& error, bool keepPartial);
    std::string AttemptsText(bool deadlinePassed) const;
    void CopyLocalFile(const std::filesystem::path& source);
    void Verify();
    void WaitForLock();
    void PrepareLocked();
    std::string RoomProblem() const;
    bool UnpackCached();
    void UnpackAndAdmit(const std::filesystem::path& archive);
    void Admit(const std::filesystem::path& archive, bool archiveIsPartial,
               std::optional<UnpackResult> unpacked, const std::filesystem::path& temporary);
    void FailOnWorker(const std::string& error, bool keepPartial);
    DownloadOutcome FailureOutcome(const std::string& error, bool keepPartial);
    void Complete(DownloadOutcome outcome); // from the worker, delivered through RunResults
    void Trace(const std::string& line) const;

    DownloadContext context;
    std::string key;
    CatalogEntry entry;
    std::function<void(const DownloadOutcome&)> onFinished;
    std::atomic<uint64_t> received{0};
    std::shared_ptr<Sink> sink;
    std::shared_ptr<ChunkPool> chunks;
    std::atomic<size_t> queuedBytes{0};
    CacheLock lock; // worker only: held from the first look at the cache to completion
    bool waitTraced = false;
    bool outOfSpace = false; // worker only: the unpacked copy did not fit
    Clock::time_point deadline = Clock::time_point::max();
    std::mt19937 jitter;
    // Network thread only.
    int transferId = 0;
    size_t mirror = 0;
    int round = 0;
    uint64_t offset = 0;
    std::string validatorUrl; // the URL the stored validator belongs to
    std::string validator;
    std::string failure;
    bool dataBad = false; // what arrived cannot be the catalogue's file
    int attemptCount = 0;
    std::map<size_t, std::string> lastErrors; // by mirror
};

// Whether `url` names its file by `sha256`, so every mirror serves exactly those bytes.
bool IsContentAddressed(const std::string& url, const std::string& sha256);

} // namespace folio::remote
