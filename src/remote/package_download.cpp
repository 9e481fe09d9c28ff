#include "remote/package_download.h"

#include "remote/archive_unpacker.h"
#include "remote/sha256_stream.h"
#include "remote/stream_unpacker.h"
#include "remote/url.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace folio::remote {
namespace {

namespace fs = std::filesystem;

constexpr size_t kQueueHigh = 32u << 20; // pause the network above this much unwritten data
constexpr size_t kQueueLow = 8u << 20;
constexpr size_t kLocalChunk = 1u << 20;
constexpr size_t kNetworkChunk = 128u << 10; // libcurl's receive buffer, set in http_transfer

void RemoveQuietly(const fs::path& path) {
    std::error_code error;
    fs::remove_all(path, error);
}

std::string StrongValidator(const HttpResponseStart& response) {
    if (!response.etag.empty() && response.etag.rfind("W/", 0) != 0) {
        return response.etag;
    }
    return response.lastModified;
}

} // namespace

// Reused buffers: fresh large allocations per chunk cost page faults on the polling thread.
struct PackageDownload::ChunkPool {
    std::mutex mutex;
    std::vector<std::vector<char>> free;

    std::vector<char> Acquire() {
        std::lock_guard lock(mutex);
        if (free.empty()) {
            return {};
        }
        auto chunk = std::move(free.back());
        free.pop_back();
        return chunk;
    }
    // Faults the pages in on the worker rather than in the first polls.
    void Prewarm(size_t count, size_t size) {
        std::vector<std::vector<char>> made(count);
        for (auto& chunk : made) {
            chunk.resize(size, 1);
            chunk.clear();
        }
        std::lock_guard lock(mutex);
        for (auto& chunk : made) {
            free.push_back(std::move(chunk));
        }
    }
    void Release(std::vector<char> chunk) {
        std::lock_guard lock(mutex);
        if (chunk.capacity() > 0 && free.size() < 256) {
            chunk.clear();
            free.push_back(std::move(chunk));
        }
    }
};

// The partial file and its running hash; touched only on the worker thread.
struct PackageDownload::Sink {
    int fd = -1;
    Sha256Stream hash;
    uint64_t written = 0;
    std::string error;
    std::atomic<bool> failed{false};
    std::function<void(std::vector<char>)> recycle;
    std::unique_ptr<StreamUnpacker> unpacker; // set when the archive is unpacked as it arrives
    fs::path unpackDir;

    ~Sink() {
        Close();
        if (unpacker) {
            unpacker.reset();
            RemoveQuietly(unpackDir);
        }
    }

    void Take(std::vector<char> chunk) {
        Write(chunk.data(), chunk.size());
        if (unpacker && !failed) {
            unpacker->Push(std::move(chunk));
        } else {
            recycle(std::move(chunk));
        }
    }
    void DropUnpacker() {
        if (unpacker) {
            unpacker.reset();
            RemoveQuietly(unpackDir);
        }
    }

    bool Open(const fs::path& path, bool append) {
        std::error_code ignored;
        fs::create_directories(path.parent_path(), ignored);
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC),
                  0644);
        return fd >= 0 ||
               Fail(std::string("cannot open ") + path.string() + ": " + std::strerror(errno));
    }
    bool Fail(std::string text) {
        if (error.empty()) {
            error = std::move(text);
        }
        failed = true;
        return false;
    }
    void Write(const char* data, size_t size) {
        if (failed) {
            return;
        }
        hash.Update(data, size);
        for (size_t done = 0; done < size;) {
            ssize_t wrote = write(fd, data + done, size - done);
            if (wrote < 0) {
                Fail(std::string("writing the package failed: ") + std::strerror(errno));
                return;
            }
            done += static_cast<size_t>(wrote);
        }
        written += size;
    }
    void Restart() {
        DropUnpacker();
        if (ftruncate(fd, 0) != 0) {
            Fail(std::string("cannot truncate the partial file: ") + std::strerror(errno));
        }
        hash.Reset();
        written = 0;
    }
    void Close() {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
};

PackageDownload::PackageDownload(DownloadContext context, std::string key, CatalogEntry entry)
    : context(std::move(context)), key(std::move(key)), entry(std::move(entry)),
      received(std::make_shared<std::atomic<uint64_t>>(0)), sink(std::make_shared<Sink>()),
      chunks(std::make_shared<ChunkPool>()) {
    sink->recycle = [chunks = chunks](std::vector<char> chunk) {
        chunks->Release(std::move(chunk));
    };
}

void PackageDownload::StartStreamingUnpack() {
    sink->unpackDir = context.layout.TemporaryFolder(entry.sha256);
    std::error_code error;
    fs::create_directories(sink->unpackDir, error);
    if (error) {
        return; // unpacked after the download instead
    }
    UnpackLimits limits;
    limits.maxBytes = context.settings.maxUnpackedBytes;
    sink->unpacker = std::make_unique<StreamUnpacker>(sink->unpackDir, limits,
                                                      context.stopping.get(), sink->recycle);
}

PackageDownload::~PackageDownload() {
    if (transferId != 0) {
        context.pool->Cancel(transferId);
    }
}

void PackageDownload::Trace(const std::string& line) const {
    if (context.settings.trace) {
        context.settings.trace(line);
    }
}

void PackageDownload::Start(std::function<void(const DownloadOutcome&)> callback) {
    onFinished = std::move(callback);
    context.work->Post([self = shared_from_this()] { self->Prepare(); });
}

// Worker: cache hit, unpack of a cached archive, or where to resume from.
void PackageDownload::Prepare() {
    const auto& layout = context.layout;
    std::error_code error;
    if (fs::is_directory(layout.Unpacked(entry.sha256), error)) {
        auto read = ReadPackageManifest(layout.Unpacked(entry.sha256), key);
        if (read.manifest) {
            received->store(entry.size);
            Complete({true, {}, layout.Unpacked(entry.sha256), std::move(*read.manifest)});
            return;
        }
        RemoveQuietly(layout.Unpacked(entry.sha256));
    }
    if (fs::is_regular_file(layout.Package(entry.sha256), error)) {
        received->store(entry.size);
        Unpack();
        return;
    }
    if (auto local = PathFromFileUrl(entry.url)) {
        CopyLocalFile(*local);
        return;
    }
    uint64_t resumeFrom = 0;
    std::string validator;
    std::string info;
    auto partialSize = fs::file_size(layout.Partial(entry.sha256), error);
    if (!error && partialSize > 0 && partialSize < entry.size &&
        ReadWholeFile(layout.PartialInfo(entry.sha256), info, 1 << 16)) {
        auto json = nlohmann::json::parse(info, nullptr, false);
        if (json.is_object() && json.value("url", "") == entry.url) {
            validator = json.value("validator", "");
        }
    }
    bool resume = !validator.empty();
    if (resume) {
        // The hash must cover what is already on disk.
        std::ifstream in(layout.Partial(entry.sha256), std::ios::binary);
        std::vector<char> buffer(kLocalChunk);
        while (in) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            sink->hash.Update(buffer.data(), static_cast<size_t>(in.gcount()));
            sink->written += static_cast<uint64_t>(in.gcount());
        }
        resume = !in.bad() && sink->written == partialSize;
        if (!resume) {
            sink->hash.Reset();
            sink->written = 0;
        }
    }
    if (!sink->Open(layout.Partial(entry.sha256), resume)) {
        FailOnWorker(sink->error, false);
        return;
    }
    resumeFrom = resume ? sink->written : 0;
    if (resumeFrom == 0) {
        StartStreamingUnpack();
    }
    chunks->Prewarm(48, kNetworkChunk);
    received->store(resumeFrom);
    context.work->PostResult([self = shared_from_this(), resumeFrom, validator] {
        self->StartTransfer(resumeFrom, validator);
    });
}

void PackageDownload::StartTransfer(uint64_t from, const std::string& validator) {
    if (context.stopping->load()) {
        return;
    }
    offset = from;
    if (offset > 0) {
        Trace("resuming " + key + " at byte " + std::to_string(offset));
    }
    HttpRequest request;
    request.url = entry.url;
    request.rangeStart = offset;
    request.ifRange = validator;
    request.throttleBytesPerSecond = context.settings.throttleBytesPerSecond;
    request.connectTimeoutSeconds = context.settings.connectTimeoutSeconds;
    request.stallTimeoutSeconds = context.settings.stallTimeoutSeconds;
    HttpEvents events;
    events.onStart = [this](const HttpResponseStart& response) { return OnResponse(response); };
    events.onData = [this](const char* data, size_t size) { return OnData(data, size); };
    events.canResume = [this] { return queuedBytes.load() < kQueueLow; };
    events.onEnd = [this](const HttpEnd& end) { OnEnd(end); };
    transferId = context.pool->Start(request, std::move(events));
}

bool PackageDownload::OnResponse(const HttpResponseStart& response) {
    if (response.status == 206) {
        if (offset == 0 || !response.hasContentRange || response.contentRangeStart != offset) {
            failure = "the server answered with a different byte range";
            return false;
        }
    } else if (response.status == 200) {
        if (offset > 0) {
            Trace("the server sent " + key + " whole; starting over");
            offset = 0;
            received->store(0);
            context.work->Post([sink = sink] { sink->Restart(); });
        }
    } else {
        failure = "unexpected HTTP status " + std::to_string(response.status);
        return false;
    }
    std::string validator = StrongValidator(response);
    nlohmann::json info = {{"url", entry.url}, {"validator", validator}};
    context.work->Post([path = context.layout.PartialInfo(entry.sha256), text = info.dump()] {
        WriteFileAtomically(path, text);
    });
    return true;
}

DataVerdict PackageDownload::OnData(const char* data, size_t size) {
    if (sink->failed) {
        failure = "writing the package failed";
        return DataVerdict::Abort;
    }
    if (received->load() + size > entry.size) {
        failure =
            "the server sent more than the catalogue's " + std::to_string(entry.size) + " bytes";
        return DataVerdict::Abort;
    }
    if (queuedBytes.load() > kQueueHigh) {
        return DataVerdict::Pause;
    }
    queuedBytes += size;
    received->fetch_add(size);
    auto chunk = chunks->Acquire();
    chunk.assign(data, data + size);
    context.work->Post([self = shared_from_this(), chunk = std::move(chunk)]() mutable {
        size_t size = chunk.size();
        self->sink->Take(std::move(chunk));
        self->queuedBytes -= size;
    });
    return DataVerdict::Take;
}

void PackageDownload::OnEnd(const HttpEnd& end) {
    transferId = 0;
    std::string error = failure.empty() ? end.error : failure;
    bool keepPartial = failure.empty() && end.resumable;
    if (error.empty() && received->load() != entry.size) {
        error = "truncated: received " + std::to_string(received->load()) + " of " +
                std::to_string(entry.size) + " bytes";
    }
    auto self = shared_from_this();
    if (!error.empty()) {
        context.work->Post([self, error, keepPartial] { self->FailOnWorker(error, keepPartial); });
        return;
    }
    context.work->Post([self] { self->Verify(); });
}

// Worker.
void PackageDownload::CopyLocalFile(const fs::path& source) {
    int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        FailOnWorker("cannot open " + source.string() + ": " + std::strerror(errno), false);
        return;
    }
    if (!sink->Open(context.layout.Partial(entry.sha256), false)) {
        close(in);
        FailOnWorker(sink->error, false);
        return;
    }
    long throttle = context.settings.throttleBytesPerSecond;
    size_t chunk = throttle > 0
                       ? std::clamp<size_t>(static_cast<size_t>(throttle) / 20, 1, kLocalChunk)
                       : kLocalChunk;
    StartStreamingUnpack();
    auto started = std::chrono::steady_clock::now();
    std::string error;
    for (;;) {
        if (context.stopping->load()) {
            error = "stopped";
            break;
        }
        auto buffer = chunks->Acquire();
        buffer.resize(chunk);
        ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0) {
            error = "reading " + source.string() + " failed: " + std::strerror(errno);
            break;
        }
        if (got == 0) {
            break;
        }
        if (sink->written + static_cast<uint64_t>(got) > entry.size) {
            error =
                "the file is larger than the catalogue's " + std::to_string(entry.size) + " bytes";
            break;
        }
        buffer.resize(static_cast<size_t>(got));
        sink->Take(std::move(buffer));
        received->store(sink->written);
        if (throttle > 0) {
            std::this_thread::sleep_until(
                started +
                std::chrono::duration<double>(static_cast<double>(sink->written) / throttle));
        }
    }
    close(in);
    if (error.empty() && sink->failed) {
        error = sink->error;
    }
    if (error.empty() && sink->written != entry.size) {
        error = "truncated: the file has " + std::to_string(sink->written) + " of " +
                std::to_string(entry.size) + " bytes";
    }
    if (!error.empty()) {
        FailOnWorker(error, false);
        return;
    }
    Verify();
}

// Worker: the archive enters the cache only under its verified hash.
void PackageDownload::Verify() {
    const auto& layout = context.layout;
    if (sink->failed) {
        FailOnWorker(sink->error, false);
        return;
    }
    sink->Close();
    std::string digest = sink->hash.HexDigest();
    if (digest != entry.sha256) {
        FailOnWorker("sha256 mismatch: expected " + entry.sha256 + ", got " + digest, false);
        return;
    }
    std::optional<UnpackResult> streamed;
    if (sink->unpacker) {
        streamed = sink->unpacker->Finish();
        sink->unpacker.reset();
    }
    std::error_code error;
    fs::create_directories(layout.Package(entry.sha256).parent_path(), error);
    fs::rename(layout.Partial(entry.sha256), layout.Package(entry.sha256), error);
    if (error) {
        FailOnWorker("cannot move the package into the cache: " + error.message(), false);
        return;
    }
    fs::remove(layout.PartialInfo(entry.sha256), error);
    if (!streamed) {
        Unpack();
    } else if (!streamed->ok) {
        RemoveQuietly(sink->unpackDir);
        Complete({false, streamed->error, {}, {}});
    } else {
        Install(sink->unpackDir);
    }
}

// Worker: unpacks beside the final folder, then renames it into place.
void PackageDownload::Unpack() {
    const auto& layout = context.layout;
    fs::path temporary = layout.TemporaryFolder(entry.sha256);
    std::error_code error;
    fs::create_directories(temporary, error);
    if (error) {
        Complete({false, "cannot create " + temporary.string() + ": " + error.message(), {}, {}});
        return;
    }
    UnpackLimits limits;
    limits.maxBytes = context.settings.maxUnpackedBytes;
    auto unpacked =
        UnpackArchive(layout.Package(entry.sha256), temporary, limits, context.stopping.get());
    if (!unpacked.ok) {
        RemoveQuietly(temporary);
        Complete({false, unpacked.error, {}, {}});
        return;
    }
    Install(temporary);
}

// Worker: checks the manifest of an unpacked folder and renames it into the cache.
void PackageDownload::Install(const fs::path& temporary) {
    const auto& layout = context.layout;
    std::error_code error;
    auto read = ReadPackageManifest(temporary, key);
    if (!read.manifest) {
        RemoveQuietly(temporary);
        Complete({false, read.error, {}, {}});
        return;
    }
    fs::path final = layout.Unpacked(entry.sha256);
    fs::rename(temporary, final, error);
    if (error) {
        RemoveQuietly(temporary); // another process may have put it in place first
        if (!fs::is_directory(final)) {
            Complete({false, "cannot move the unpacked package into the cache", {}, {}});
            return;
        }
    }
    Complete({true, {}, final, std::move(*read.manifest)});
}

void PackageDownload::FailOnWorker(const std::string& error, bool keepPartial) {
    sink->Close();
    sink->DropUnpacker();
    if (!keepPartial) {
        std::error_code ignored;
        fs::remove(context.layout.Partial(entry.sha256), ignored);
        fs::remove(context.layout.PartialInfo(entry.sha256), ignored);
    }
    Complete({false, error, {}, {}});
}

void PackageDownload::Complete(DownloadOutcome outcome) {
    context.work->PostResult([self = shared_from_this(), outcome = std::move(outcome)] {
        if (self->onFinished) {
            auto callback = std::move(self->onFinished);
            self->onFinished = nullptr;
            callback(outcome);
        }
    });
}

} // namespace folio::remote
