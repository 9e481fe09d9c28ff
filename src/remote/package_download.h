#pragma once

#include "remote/cache_layout.h"
#include "remote/catalog.h"
#include "remote/content_settings.h"
#include "remote/http_transfer.h"
#include "remote/package_manifest.h"
#include "remote/work_queue.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace folio::remote {

struct DownloadContext {
    TransferPool* pool = nullptr;
    WorkQueue* work = nullptr;
    ContentSettings settings;
    CacheLayout layout;
    std::shared_ptr<std::atomic<bool>> stopping;
};

struct DownloadOutcome {
    bool ok = false;
    std::string error;
    std::filesystem::path packageDir;
    PackageManifest manifest;
};

// One package from cache or network to an unpacked folder: resume, stream-hash, verify, rename,
// unpack. Network callbacks run in Poll(); file and CPU work on the WorkQueue.
class PackageDownload : public std::enable_shared_from_this<PackageDownload> {
public:
    PackageDownload(DownloadContext context, std::string key, CatalogEntry entry);
    ~PackageDownload();
    PackageDownload(const PackageDownload&) = delete;
    PackageDownload& operator=(const PackageDownload&) = delete;

    // onFinished runs once, from WorkQueue::RunResults().
    void Start(std::function<void(const DownloadOutcome&)> onFinished);
    std::shared_ptr<const std::atomic<uint64_t>> Received() const { return received; }

    struct Sink;
    struct ChunkPool;

private:
    void Prepare();
    void StartTransfer(uint64_t offset, const std::string& validator);
    bool OnResponse(const HttpResponseStart& response);
    DataVerdict OnData(const char* data, size_t size);
    void OnEnd(const HttpEnd& end);
    void CopyLocalFile(const std::filesystem::path& source);
    void Verify();
    void Unpack();
    void Install(const std::filesystem::path& temporary);
    void StartStreamingUnpack();
    void FailOnWorker(const std::string& error, bool keepPartial);
    void Complete(DownloadOutcome outcome); // from the worker, delivered through RunResults
    void Trace(const std::string& line) const;

    DownloadContext context;
    std::string key;
    CatalogEntry entry;
    std::function<void(const DownloadOutcome&)> onFinished;
    std::shared_ptr<std::atomic<uint64_t>> received;
    std::shared_ptr<Sink> sink;
    std::shared_ptr<ChunkPool> chunks;
    std::atomic<size_t> queuedBytes{0};
    int transferId = 0;
    uint64_t offset = 0;
    std::string failure;
};

} // namespace folio::remote
