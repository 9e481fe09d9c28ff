/*
 * Brings one package into the local cache, passing control between a worker, which does the disk
 * work, hashing and unpacking, and the network thread, which runs requests and retries. Start()
 * posts Prepare(); under the package's lock, a usable cached copy ends the work early, otherwise a
 * local file is copied or StartAttempt() asks a mirror. Chunks are queued to the Sink, then
 * Verify() checks the hash before Admit() renames anything into the cache. Jobs must run in the
 * order they were posted, as restarts, writes and the final check depend on it. Complete()
 * delivers the outcome.
 */
#include "remote/package_download.h"

#include "remote/archive_unpacker.h"
#include "remote/cache_care.h"
#include "remote/cache_lock.h"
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
// The gap between the two marks keeps a transfer from flipping between paused and running: stopped
// above 32 MiB, it waits until the worker has brought the backlog under 8 MiB.
constexpr size_t kQueueLow = 8u << 20;
constexpr size_t kLocalChunk = 1u << 20;
constexpr size_t kNetworkChunk = 128u << 10; // libcurl's receive buffer, set in http_transfer
constexpr double kLockPollSeconds = 0.1;     // how often a waiting process looks at the lock

// Errors are dropped, and a missing path is not one, so this can be called on leftovers that may
// not exist.
void RemoveQuietly(const fs::path& path) {
    std::error_code error;
    fs::remove_all(path, error);
}

// A weak ETag, marked W/, does not promise identical bytes and cannot be used with If-Range.
// Last-Modified stands in for it, and the result is empty when the server sent neither.
std::string StrongValidator(const HttpResponseStart& response) {
    if (!response.etag.empty() && response.etag.rfind("W/", 0) != 0) {
        return response.etag;
    }
    return response.lastModified;
}

} // namespace

// Reused buffers: fresh large allocations per chunk cost page faults on the polling thread.
struct PackageDownload::ChunkPool {
    // Needed because the network thread acquires buffers while the worker gives them back.
    std::mutex mutex;
    std::vector<std::vector<char>> free;

    std::vector<char> Acquire() {
        std::lock_guard lock(mutex);
        // An empty pool yields a vector without capacity, which the caller's assign or resize then
        // allocates, so nobody waits for a buffer.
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
            // Writing a value into each byte is what touches the pages; clear() then sets the size
            // to 0 but keeps the capacity. The filling is done before the lock is taken, so
            // Acquire() is not held up.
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
        // A vector without capacity is not worth keeping. At the network chunk size 256 buffers
        // make 32 MiB, the same as kQueueHigh; further ones are simply freed.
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
    // Atomic because OnData() and OnEnd() read it on the network thread while the worker writes.
    std::atomic<bool> failed{false};
    bool noSpace = false;
    uint64_t packageSize = 0; // for the message when the device fills up
    std::string path;
    std::function<void(std::vector<char>)> recycle;
    std::unique_ptr<StreamUnpacker> unpacker; // set when the archive is unpacked as it arrives
    fs::path unpackDir;

    // The unpacker goes before its folder, so that nothing is still writing there when the folder
    // is deleted.
    ~Sink() {
        Close();
        if (unpacker) {
            unpacker.reset();
            RemoveQuietly(unpackDir);
        }
    }

    void Take(std::vector<char> chunk) {
        // Writing comes first because Push() takes the buffer away. Whichever branch follows
        // passes the chunk on, either to the unpacker, which was given the same recycle function,
        // or straight back to the pool.
        Write(chunk.data(), chunk.size());
        if (unpacker && !failed) {
            unpacker->Push(std::move(chunk));
        } else {
            recycle(std::move(chunk));
        }
    }
    // Nothing recreates the unpacker later in the download, so after this UnpackAndAdmit() works
    // from the finished partial file instead.
    void DropUnpacker() {
        if (unpacker) {
            unpacker.reset();
            RemoveQuietly(unpackDir);
        }
    }

    bool Open(const fs::path& path, bool append) {
        std::error_code ignored;
        fs::create_directories(path.parent_path(), ignored);
        this->path = path.string();
        // Appending continues a partial file whose bytes are already in the hash; otherwise old
        // content is cut off, to match an empty hash.
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC),
                  0644);
        return fd >= 0 ||
               Fail(std::string("cannot open ") + path.string() + ": " + std::strerror(errno));
    }
    bool Fail(std::string text) {
        // The first error is kept, as later ones tend to be its consequences. It is stored before
        // failed is set, so a thread that sees failed can read the text.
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
        // write() may accept fewer bytes than asked, so the rest is offered again from where it
        // stopped; a call interrupted by a signal is simply repeated.
        for (size_t done = 0; done < size;) {
            ssize_t wrote = write(fd, data + done, size - done);
            if (wrote < 0 && errno == EINTR) {
                continue;
            }
            if (wrote < 0) {
                noSpace = errno == ENOSPC;
                Fail(noSpace ? NoSpaceText(packageSize, fs::path(path).parent_path())
                             : "writing the package failed: " + std::string(std::strerror(errno)));
                return;
            }
            done += static_cast<size_t>(wrote);
        }
        written += size;
    }
    void Restart() {
        DropUnpacker();
        // Truncating does not move the file position. Without the seek, the next write would land
        // at the old offset and leave a gap of zeros before it.
        if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) {
            Fail(std::string("cannot truncate the partial file: ") + std::strerror(errno));
        }
        // File, hash and count go back to zero together, since the hash must describe exactly the
        // bytes in the file.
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

// A name that contains the hash is taken to stand for the same bytes on each mirror, so such a
// download can resume without a validator. Only the part after the last slash counts; a hash in a
// folder name does not.
bool IsContentAddressed(const std::string& url, const std::string& sha256) {
    auto slash = url.rfind('/');
    std::string name = slash == std::string::npos ? url : url.substr(slash + 1);
    return name.find(sha256) != std::string::npos;
}

PackageDownload::PackageDownload(DownloadContext context, std::string key, CatalogEntry entry)
    : context(std::move(context)), key(std::move(key)), entry(std::move(entry)),
      sink(std::make_shared<Sink>()), chunks(std::make_shared<ChunkPool>()),
      jitter(std::random_device{}()) {
    // The parameter entry has been moved from by now, so the member has to be named through this.
    sink->packageSize = this->entry.size;
    // Captures the pool's shared pointer and not this, so buffers can still come back after the
    // download object is gone.
    sink->recycle = [chunks = chunks](std::vector<char> chunk) {
        chunks->Release(std::move(chunk));
    };
    // From here on urls has at least one element, which front() and urls[mirror] rely on.
    if (this->entry.urls.empty()) {
        this->entry.urls = {this->entry.url};
    }
}

PackageDownload::~PackageDownload() {
    // The transfer's callbacks hold a plain this, so the transfer has to be cancelled before the
    // object goes.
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
    // A setting of zero or less leaves the deadline at its initial value.
    if (context.settings.deadlineSeconds > 0) {
        deadline =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(context.settings.deadlineSeconds));
    }
    // Each posted job carries a shared pointer that keeps the object alive until it has run. The
    // object must therefore be owned by a shared_ptr before Start() is called.
    context.work->Post([self = shared_from_this()] { self->Prepare(); });
}

// Worker: one process at a time fetches a package; the others wait for its lock and then find
// the package in the cache, or take over the partial file of a writer that is gone.
void PackageDownload::Prepare() {
    // On shutdown the job just ends: Complete() is not called, so the callback does not run.
    if (context.stopping->load()) {
        return;
    }
    if (!lock.Held()) {
        auto taken = lock.TryAcquire(context.layout.PackageLock(entry.sha256));
        if (taken == CacheLock::Result::Unavailable) {
            Complete(
                {false,
                 "cannot create the lock file " + context.layout.PackageLock(entry.sha256).string(),
                 {},
                 {}});
            return;
        }
        if (taken == CacheLock::Result::Busy) {
            WaitForLock();
            return;
        }
    }
    PrepareLocked();
}

void PackageDownload::WaitForLock() {
    if (!waitTraced) {
        waitTraced = true;
        Trace("waiting for another process loading " + key);
    }
    if (Clock::now() >= deadline) {
        Complete({false,
                  "another process held " + key + " past the deadline of " +
                      std::to_string(static_cast<int>(context.settings.deadlineSeconds)) + " s",
                  {},
                  {}});
        return;
    }
    // Waits by timer rather than by sleeping, so the worker is free for other jobs meanwhile. The
    // path goes to the network thread for the timer and back to the worker for another Prepare().
    context.work->PostResult([self = shared_from_this()] {
        self->context.after(kLockPollSeconds,
                            [self] { self->context.work->Post([self] { self->Prepare(); }); });
    });
}

// Worker, holding the package's lock: cache hit, verified unpack of a cached archive, or where
// to resume from.
void PackageDownload::PrepareLocked() {
    const auto& layout = context.layout;
    std::error_code error;
    if (fs::is_directory(layout.Unpacked(entry.sha256), error)) {
        auto read = ReadPackageManifest(layout.Unpacked(entry.sha256), key);
        if (read.manifest) {
            received.store(entry.size);
            RecordUse(layout, entry.sha256, key, context.catalogUrl);
            Complete({true, {}, layout.Unpacked(entry.sha256), std::move(*read.manifest)});
            return;
        }
        // A folder whose manifest cannot be read is no cache hit; it is removed so the new one can
        // be renamed into its place.
        RemoveQuietly(layout.Unpacked(entry.sha256));
    }
    if (fs::is_regular_file(layout.Package(entry.sha256), error) && UnpackCached()) {
        return;
    }
    if (auto problem = RoomProblem(); !problem.empty()) {
        // The partial file is kept, so a later run with more room or a higher limit can continue
        // from it.
        FailOnWorker(problem, true);
        return;
    }
    if (auto local = PathFromFileUrl(entry.urls.front())) {
        CopyLocalFile(*local);
        return;
    }
    std::string info;
    std::string storedUrl;
    std::string storedValidator;
    auto partialSize = fs::file_size(layout.Partial(entry.sha256), error);
    // A partial file that is empty, or as large as the package or larger, is not resumed but
    // fetched from byte 0.
    if (!error && partialSize > 0 && partialSize < entry.size &&
        ReadWholeFile(layout.PartialInfo(entry.sha256), info, 1 << 16)) {
        // Parsing without exceptions turns a damaged note into a value that is not an object. Both
        // strings then stay empty and the download starts over.
        auto json = nlohmann::json::parse(info, nullptr, false);
        if (json.is_object()) {
            storedUrl = json.value("url", "");
            storedValidator = json.value("validator", "");
        }
    }
    // The partial file counts only if its source is still among the catalogue's mirrors and there
    // is a way to tell that the bytes are the same: a validator, or a name that contains the hash.
    bool known = std::find(entry.urls.begin(), entry.urls.end(), storedUrl) != entry.urls.end();
    bool resume =
        known && (!storedValidator.empty() || IsContentAddressed(storedUrl, entry.sha256));
    if (resume) {
        // The hash must cover what is already on disk.
        std::ifstream in(layout.Partial(entry.sha256), std::ios::binary);
        std::vector<char> buffer(kLocalChunk);
        while (in) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            sink->hash.Update(buffer.data(), static_cast<size_t>(in.gcount()));
            sink->written += static_cast<uint64_t>(in.gcount());
        }
        // The loop also ends on a read error, so the count is compared with the file's size. On a
        // mismatch the half-fed hash is cleared and the file will be truncated by Open().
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
    uint64_t resumeFrom = resume ? sink->written : 0;
    // The unpacker needs the archive from its first byte, so a resumed download is unpacked only
    // after it is complete.
    if (resumeFrom == 0) {
        StartStreamingUnpack();
    }
    // 48 buffers of 128 KiB make 6 MiB ready before the first request.
    chunks->Prewarm(48, kNetworkChunk);
    received.store(resumeFrom);
    if (!resume) {
        storedUrl.clear();
        storedValidator.clear();
    }
    // offset, mirror and the validator are set in a posted result because the network thread is
    // the one that works with them from here on.
    context.work->PostResult([self = shared_from_this(), resumeFrom, storedUrl, storedValidator] {
        self->offset = resumeFrom;
        self->validatorUrl = storedUrl;
        self->validator = storedValidator;
        // Prefer the mirror whose validator guards the partial file.
        auto& urls = self->entry.urls;
        if (auto it = std::find(urls.begin(), urls.end(), storedUrl);
            resumeFrom > 0 && it != urls.end() &&
            !IsContentAddressed(storedUrl, self->entry.sha256)) {
            self->mirror = static_cast<size_t>(it - urls.begin());
        }
        self->StartAttempt();
    });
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
    // The unpacker gets the recycle function too, as it owns each chunk pushed to it.
    sink->unpacker = std::make_unique<StreamUnpacker>(sink->unpackDir, limits,
                                                      context.stopping.get(), sink->recycle);
}

// Network thread: one request to the current mirror, from the bytes already on disk.
void PackageDownload::StartAttempt() {
    if (context.stopping->load()) {
        return;
    }
    const std::string& url = entry.urls[mirror];
    std::string ifRange;
    // Resuming has three cases. The mirror that supplied the validator gets it as If-Range, so a
    // changed file comes back whole; a name with the hash resumes without one; the rest start from
    // byte 0.
    if (offset > 0 && url == validatorUrl && !validator.empty()) {
        ifRange = validator;
    } else if (offset > 0 && !IsContentAddressed(url, entry.sha256)) {
        // Another mirror's copy of a mutable name may differ: start over.
        offset = 0;
        received.store(0);
        // Posted ahead of the new attempt's chunks, so the worker empties the file after the old
        // chunks and before the new ones.
        context.work->Post([sink = sink] { sink->Restart(); });
    }
    if (offset > 0) {
        Trace("resuming " + key + " at byte " + std::to_string(offset) + " from " + url);
    }
    // Both describe a single attempt and must not carry over into the next one's error handling.
    failure.clear();
    dataBad = false;
    HttpRequest request;
    request.url = url;
    request.rangeStart = offset;
    request.ifRange = ifRange;
    request.throttleBytesPerSecond = context.settings.throttleBytesPerSecond;
    request.connectTimeoutSeconds = context.settings.connectTimeoutSeconds;
    request.stallTimeoutSeconds = context.settings.stallTimeoutSeconds;
    request.lowSpeedBytesPerSecond = context.settings.lowSpeedBytesPerSecond;
    request.lowSpeedWindowSeconds = context.settings.lowSpeedWindowSeconds;
    request.deadline = deadline;
    request.caFile = context.settings.caFile;
    HttpEvents events;
    events.onStart = [this](const HttpResponseStart& response) { return OnResponse(response); };
    events.onData = [this](const char* data, size_t size) { return OnData(data, size); };
    events.canResume = [this] { return queuedBytes.load() < kQueueLow; };
    events.onEnd = [this](const HttpEnd& end) { OnEnd(end); };
    transferId = context.pool->Start(request, std::move(events));
}

bool PackageDownload::OnResponse(const HttpResponseStart& response) {
    const std::string& url = entry.urls[mirror];
    if (response.status == 206) {
        // A 206 is accepted only if it starts exactly at the byte asked for; appending any other
        // range would put bytes in the wrong place. One that arrives without a range request is
        // refused as well.
        if (offset == 0 || !response.hasContentRange || response.contentRangeStart != offset) {
            failure = "the server answered with a different byte range";
            return false;
        }
        if (response.contentRangeTotal != 0 && response.contentRangeTotal != entry.size) {
            failure = "the server's file has " + std::to_string(response.contentRangeTotal) +
                      " bytes, not the catalogue's " + std::to_string(entry.size);
            return false;
        }
    } else if (response.status == 200) {
        // A 200 to a range request carries the file from byte 0, either because If-Range did not
        // match or because the server ignores ranges. What is on disk must go first.
        if (offset > 0) {
            Trace("the server sent " + key + " whole; starting over");
            offset = 0;
            received.store(0);
            context.work->Post([sink = sink] { sink->Restart(); });
        }
    } else {
        failure = "unexpected HTTP status " + std::to_string(response.status);
        return false;
    }
    validatorUrl = url;
    validator = StrongValidator(response);
    nlohmann::json info = {{"url", url}, {"validator", validator}};
    // Queued before the first data chunk of this response, so the note on disk names the source
    // before that source's bytes are added.
    context.work->Post([path = context.layout.PartialInfo(entry.sha256), text = info.dump()] {
        WriteFileAtomically(path, text);
    });
    return true;
}

DataVerdict PackageDownload::OnData(const char* data, size_t size) {
    if (sink->failed) {
        failure = "writing the package failed"; // the sink's reason is reported at the end
        return DataVerdict::Abort;
    }
    // Checked before anything is queued, so the file never grows past the catalogue's size. With
    // 1000 bytes expected and 900 received, a block of 200 is refused and dataBad sends the next
    // attempt back to byte 0.
    if (received.load() + size > entry.size) {
        failure =
            "the server sent more than the catalogue's " + std::to_string(entry.size) + " bytes";
        dataBad = true;
        return DataVerdict::Abort;
    }
    // Nothing has been counted yet at this point, which matters because the pool will offer the
    // same bytes again after the pause.
    if (queuedBytes.load() > kQueueHigh) {
        return DataVerdict::Pause;
    }
    queuedBytes += size;
    received.fetch_add(size);
    auto chunk = chunks->Acquire();
    chunk.assign(data, data + size);
    context.work->Post([self = shared_from_this(), chunk = std::move(chunk)]() mutable {
        size_t size = chunk.size();
        self->sink->Take(std::move(chunk));
        // Subtracted only after the sink has taken the chunk, so queuedBytes covers the one being
        // written too.
        self->queuedBytes -= size;
    });
    return DataVerdict::Take;
}

void PackageDownload::OnEnd(const HttpEnd& end) {
    transferId = 0;
    // The reason noted by OnResponse() or OnData() wins, because the pool knows only that the
    // response was refused or the transfer aborted.
    std::string error = failure.empty() ? end.error : failure;
    if (error.empty() && received.load() != entry.size) {
        error = "truncated: received " + std::to_string(received.load()) + " of " +
                std::to_string(entry.size) + " bytes";
    }
    // A sink that cannot write would fail with any mirror, so there is no retry.
    if (sink->failed) {
        GiveUp(sink->error, false); // the worker's own words replace these
        return;
    }
    if (!error.empty()) {
        if (dataBad) {
            offset = 0;
            received.store(0);
            context.work->Post([sink = sink] { sink->Restart(); });
        } else {
            // Some of these bytes may still be queued. They are written before the next attempt's
            // chunks, so the next range can start right behind them.
            offset = received.load();
        }
        Retry(error);
        return;
    }
    // Runs behind the last queued chunk, so the hash is complete when it is read.
    context.work->Post([self = shared_from_this()] { self->Verify(); });
}

// The last error of each mirror tried; one attempt reads as its own error.
std::string PackageDownload::AttemptsText(bool deadlinePassed) const {
    // Retry() records an error before it asks for this text, so lastErrors is not empty here.
    if (attemptCount == 1 && !deadlinePassed) {
        return lastErrors.begin()->second;
    }
    char deadlineText[64] = "";
    if (deadlinePassed) {
        std::snprintf(deadlineText, sizeof deadlineText, "; the deadline of %.1f s passed",
                      context.settings.deadlineSeconds);
    }
    std::string text = "no mirror delivered " + key + " in " + std::to_string(attemptCount) +
                       (attemptCount == 1 ? " attempt" : " attempts") + deadlineText + ":";
    for (const auto& [index, error] : lastErrors) {
        text += " " + entry.urls[index] + ": " + error + ";";
    }
    // Drops the semicolon after the last mirror.
    text.pop_back();
    return text;
}

// Network thread: the next mirror at once; after a whole pass, the first again after a backoff.
void PackageDownload::Retry(const std::string& error) {
    ++attemptCount;
    // Keyed by mirror, so a later pass replaces that mirror's earlier error.
    lastErrors[mirror] = error;
    Trace("loading " + key + " from " + entry.urls[mirror] + " failed: " + error);
    bool passDone = ++mirror == entry.urls.size();
    if (passDone) {
        mirror = 0;
        ++round;
    }
    auto now = Clock::now();
    // Partial data is worth keeping only if it was not found bad and there is some of it.
    bool keep = !dataBad && offset > 0;
    if (now >= deadline) {
        GiveUp(AttemptsText(true), keep);
        return;
    }
    if (round > context.settings.retryRounds) {
        GiveUp(AttemptsText(false), keep);
        return;
    }
    double wait = 0;
    if (passDone) {
        std::uniform_real_distribution<double> spread(0.5, 1.5);
        // The wait doubles with each round and is spread at random, so that many clients do not
        // return together. With a backoff of 1 s, round 2 gives 2 s times 0.5 to 1.5, so 1 to 3 s;
        // the next line cuts it to the time left before the deadline.
        wait = context.settings.backoffSeconds * std::ldexp(1.0, round - 1) * spread(jitter);
        wait = std::min(wait, std::chrono::duration<double>(deadline - now).count());
        Trace("retrying " + key + " in " + std::to_string(wait) + " s");
    }
    // Retry() can run inside the pool's onEnd, so the next request is handed to the timer even
    // when the wait is 0.
    context.after(wait, [self = shared_from_this()] { self->StartAttempt(); });
}

void PackageDownload::GiveUp(const std::string& error, bool keepPartial) {
    // Cleaning up belongs to the worker, which owns the sink; posted here, it comes after the
    // writes already queued.
    context.work->Post([self = shared_from_this(), error, keepPartial] {
        self->FailOnWorker(error, keepPartial);
    });
}

// Worker.
void PackageDownload::CopyLocalFile(const fs::path& source) {
    std::string openError;
    int in = OpenRegularFile(source, &openError);
    if (in < 0) {
        FailOnWorker(openError, false);
        return;
    }
    if (!sink->Open(context.layout.Partial(entry.sha256), false)) {
        close(in);
        FailOnWorker(sink->error, false);
        return;
    }
    long throttle = context.settings.throttleBytesPerSecond;
    // A throttled copy moves about a twentieth of a second's worth at a time: 1,000,000 bytes per
    // second gives chunks of 50,000. The lower bound of 1 keeps a tiny throttle from asking for 0
    // bytes, which would look like the end of the file.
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
        // Tested before the chunk is written, since the source file may be larger than the
        // catalogue says or still growing.
        if (sink->written + static_cast<uint64_t>(got) > entry.size) {
            error =
                "the file is larger than the catalogue's " + std::to_string(entry.size) + " bytes";
            break;
        }
        buffer.resize(static_cast<size_t>(got));
        sink->Take(std::move(buffer));
        received.store(sink->written);
        if (throttle > 0) {
            // Sleeps until the moment the total should have been reached, not for a fixed time, so
            // slow reads and writes do not add up. At 1,000,000 bytes per second, 50,000 bytes are
            // due 0.05 s after the start.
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

// Worker: a bad hash tries the next mirror from byte 0; a good one is unpacked.
void PackageDownload::Verify() {
    if (sink->failed) {
        FailOnWorker(sink->error, false);
        return;
    }
    std::string digest = sink->hash.HexDigest();
    if (digest != entry.sha256) {
        std::string error = "sha256 mismatch: expected " + entry.sha256 + ", got " + digest;
        // A local file has no other mirror to try, so the mismatch is final.
        if (PathFromFileUrl(entry.urls.front())) {
            FailOnWorker(error, false);
            return;
        }
        // Also deletes what was unpacked so far, as it came from bytes that failed the check.
        sink->Restart();
        context.work->PostResult([self = shared_from_this(), error] {
            self->offset = 0;
            self->received.store(0);
            // Keeps Retry() from treating the rejected bytes as a partial file worth saving.
            self->dataBad = true;
            self->Retry(error);
        });
        return;
    }
    sink->Close();
    UnpackAndAdmit(context.layout.Partial(entry.sha256));
}

// Worker: the package's size against the named ceiling and the space left on the device, before
// any byte of it is fetched.
std::string PackageDownload::RoomProblem() const {
    uint64_t ceiling = context.settings.maxPackageBytes;
    if (entry.size > ceiling) {
        return key + " is " + std::to_string(entry.size) + " bytes, over the limit of " +
               std::to_string(ceiling) + " bytes for one package";
    }
    std::error_code error;
    auto partialSize = fs::file_size(context.layout.Partial(entry.sha256), error);
    // Bytes already on disk need no further room: a package of 100 with a partial file of 40 needs
    // 60. A partial file of 100 or more earns nothing, as it will not be resumed.
    uint64_t needed = entry.size - (!error && partialSize < entry.size ? partialSize : 0);
    auto free = FreeBytes(context.layout.root);
    // When the free space cannot be determined, the check is skipped and a full device shows up as
    // a write error instead.
    if (free && needed > *free) {
        return NoSpaceText(entry.size, context.layout.root);
    }
    return {};
}

// Worker: a cached archive whose folder is gone, hashed as it is unpacked. False when it does
// not match its name: it is deleted and fetched again.
bool PackageDownload::UnpackCached() {
    const auto& layout = context.layout;
    fs::path archive = layout.Package(entry.sha256);
    std::string openError;
    int fd = OpenRegularFile(archive, &openError);
    fs::path temporary = layout.TemporaryFolder(entry.sha256);
    std::error_code error;
    fs::create_directories(temporary, error);
    if (fd < 0 || error) {
        if (fd >= 0) {
            close(fd);
        }
        RemoveQuietly(temporary);
        RemoveCachedPackage(layout, entry.sha256);
        return false;
    }
    Sha256Stream hash;
    std::vector<char> buffer(kLocalChunk);
    bool readFailed = false;
    // Feeds the unpacker and the hash from the same read, so the file is read once. A size of 0
    // with a true result means the end; false means the read failed.
    auto next = [&](const void** data, size_t* size) {
        ssize_t got = 0;
        do {
            got = read(fd, buffer.data(), buffer.size());
        } while (got < 0 && errno == EINTR);
        readFailed = readFailed || got < 0;
        *size = got > 0 ? static_cast<size_t>(got) : 0;
        *data = buffer.data();
        hash.Update(buffer.data(), *size);
        return got >= 0;
    };
    UnpackLimits limits;
    limits.maxBytes = context.settings.maxUnpackedBytes;
    UnpackResult unpacked = UnpackStream(next, temporary, limits, context.stopping.get());
    // The archive may end before the file does: the hash covers every byte.
    const void* ignored = nullptr;
    for (size_t size = 1; next(&ignored, &size) && size > 0;) {
    }
    close(fd);
    // True tells PrepareLocked() not to fetch; no outcome is delivered in this case.
    if (context.stopping->load()) {
        RemoveQuietly(temporary); // shutting down: the archive is not judged by a cut-off unpack
        return true;
    }
    std::string digest = hash.HexDigest();
    if (readFailed || digest != entry.sha256) {
        Trace("the cached package " + archive.string() + " does not match its name (" +
              (readFailed ? std::string("unreadable") : "sha256 " + digest) +
              "); fetching it again");
        RemoveQuietly(temporary);
        RemoveCachedPackage(layout, entry.sha256);
        return false;
    }
    received.store(entry.size);
    // The hash matched, so whatever Admit() decides is final, and true is returned even if the
    // archive is refused.
    Admit(archive, false, std::move(unpacked), temporary);
    return true;
}

// Worker: unpacks the verified partial file beside the final folder (or takes what was unpacked
// as it arrived), then admits it.
void PackageDownload::UnpackAndAdmit(const fs::path& archive) {
    const auto& layout = context.layout;
    // Still present only if the data came in from byte 0 without a restart.
    if (sink->unpacker) {
        UnpackResult unpacked = sink->unpacker->Finish();
        sink->unpacker.reset();
        Admit(archive, true, std::move(unpacked), sink->unpackDir);
        return;
    }
    fs::path temporary = layout.TemporaryFolder(entry.sha256);
    std::error_code error;
    fs::create_directories(temporary, error);
    if (error) {
        Complete({false, "cannot create " + temporary.string() + ": " + error.message(), {}, {}});
        return;
    }
    UnpackLimits limits;
    limits.maxBytes = context.settings.maxUnpackedBytes;
    Admit(archive, true, UnpackArchive(archive, temporary, limits, context.stopping.get()),
          temporary);
}

// Worker: checks the manifest of an archive whose hash this process computed, and only then
// renames the folder and the archive into the cache. Anything refused is deleted.
void PackageDownload::Admit(const fs::path& archive, bool archiveIsPartial,
                            std::optional<UnpackResult> unpacked, const fs::path& temporary) {
    const auto& layout = context.layout;
    std::string refusal;
    std::optional<PackageManifest> manifest;
    // A full device says nothing against the archive, so this is handled apart from a refusal: a
    // cached archive stays where it is, while a partial one is deleted.
    if (unpacked->noSpace) {
        RemoveQuietly(temporary);
        outOfSpace = true;
        FailOnWorker(unpacked->error, false);
        return;
    }
    if (!unpacked->ok) {
        refusal = unpacked->error;
    } else {
        auto read = ReadPackageManifest(temporary, key);
        refusal = read.error;
        manifest = std::move(read.manifest);
    }
    if (!manifest) {
        RemoveQuietly(temporary);
        // The hash was right, so fetching the same bytes again would be refused again; the archive
        // goes and no mirror is retried.
        RemoveQuietly(archive);
        if (archiveIsPartial) {
            RemoveQuietly(layout.PartialInfo(entry.sha256));
        }
        Complete({false, refusal, {}, {}});
        return;
    }
    std::error_code error;
    fs::path final = layout.Unpacked(entry.sha256);
    // The folder appears under its final name in one step and only when complete, so other
    // processes do not find a half-unpacked package there.
    fs::rename(temporary, final, error);
    if (error) {
        RemoveQuietly(temporary); // another process may have put it in place first
        if (!fs::is_directory(final)) {
            Complete({false, "cannot move the unpacked package into the cache", {}, {}});
            return;
        }
    }
    if (archiveIsPartial) {
        fs::create_directories(layout.Package(entry.sha256).parent_path(), error);
        fs::rename(archive, layout.Package(entry.sha256), error);
        // Failing to keep the archive does not fail the package, as the unpacked folder is what
        // the caller uses.
        if (error) {
            RemoveQuietly(archive);
        }
        RemoveQuietly(layout.PartialInfo(entry.sha256));
    }
    RecordUse(layout, entry.sha256, key, context.catalogUrl);
    Complete({true, {}, final, std::move(*manifest)});
}

void PackageDownload::FailOnWorker(const std::string& error, bool keepPartial) {
    // An earlier write error is the real cause, so it replaces the text passed in.
    if (sink->failed && !sink->error.empty()) {
        Complete(FailureOutcome(sink->error, keepPartial));
        return;
    }
    Complete(FailureOutcome(error, keepPartial));
}

DownloadOutcome PackageDownload::FailureOutcome(const std::string& error, bool keepPartial) {
    // The file is closed and the unpacker stopped before anything is deleted, so the space is
    // really given back.
    sink->Close();
    sink->DropUnpacker();
    // The partial file and its note go together, as one is of no use for resuming without the
    // other.
    if (!keepPartial) {
        std::error_code ignored;
        fs::remove(context.layout.Partial(entry.sha256), ignored);
        fs::remove(context.layout.PartialInfo(entry.sha256), ignored);
    }
    if (sink->noSpace || outOfSpace) {
        // Counted once this package's own leftovers are gone.
        return {false, NoSpaceText(entry.size, context.layout.root), {}, {}};
    }
    return {false, error, {}, {}};
}

void PackageDownload::Complete(DownloadOutcome outcome) {
    // Released before the outcome is posted, so a waiting process can go on without depending on
    // this one's network thread.
    lock.Release();
    context.work->PostResult([self = shared_from_this(), outcome = std::move(outcome)] {
        if (self->onFinished) {
            // The callback is moved out and cleared before the call, so it runs at most once and
            // may safely replace onFinished.
            auto callback = std::move(self->onFinished);
            self->onFinished = nullptr;
            callback(outcome);
        }
    });
}

} // namespace folio::remote
