/*
 * Serves lookups and loads of scene packages by handing each request through an inbox to a network
 * thread, which fetches the catalogue first and lets jobs wait until it is adopted or has failed.
 * Slow work such as reading files, deciding on a catalogue and trimming the cache is posted to a
 * worker queue. Its results return to the network thread, so the catalogue, downloads and timers
 * need no lock. Finished jobs and trace lines go into buffers that Poll() empties on the caller's
 * thread. With no thread running, Poll() and Advance() run the same steps themselves.
 */
#include "remote/content_client.h"

#include "remote/cache_care.h"
#include "remote/cache_layout.h"
#include "remote/cache_lock.h"
#include "remote/catalog.h"
#include "remote/catalog_decision.h"
#include "remote/http_transfer.h"
#include "remote/network_thread.h"
#include "remote/package_download.h"
#include "remote/url.h"
#include "remote/work_queue.h"

#include <chrono>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace folio::remote {
namespace {

using Clock = std::chrono::steady_clock;

// Fetching lasts until Adopt(), including the time spent on replacement packages, so jobs keep
// waiting through an update. Ready is final for the life of the client, while Failed goes back to
// Fetching on the next request.
enum class CatalogState { Unfetched, Fetching, Ready, Failed };

namespace fs = std::filesystem;

// Shared by the file and HTTP routes so both report the cap alike: 16u << 20 gives "16 MB
// (16777216 bytes)".
std::string CatalogCapText() {
    return "the catalogue is larger than the cap of " + std::to_string(kMaxCatalogBytes >> 20) +
           " MB (" + std::to_string(kMaxCatalogBytes) + " bytes)";
}

// Upper bounds for one sleep of the loop. The paused wait is short because a paused transfer has
// to be looked at again soon; the idle wait can be long because Wake() cuts it short.
constexpr auto kIdleWait = std::chrono::milliseconds(50);
constexpr auto kPausedWait = std::chrono::milliseconds(1);
// Checked between steps, not inside them, so one long step can run past it.
constexpr auto kInlineBudget = std::chrono::milliseconds(4);

} // namespace

// Everything but the public calls runs on one network thread; the caller's thread only hands
// requests in and takes finished jobs and trace lines out, each under a brief lock.
struct ContentClient::Impl {
    ContentSettings settings;
    CacheLayout layout;
    std::string catalogUrl;
    // Held by shared pointer because downloads receive it in their context, so the flag stays
    // valid for a holder that outlives this object.
    std::shared_ptr<std::atomic<bool>> stopping = std::make_shared<std::atomic<bool>>(false);
    TransferPool pool;
    std::unique_ptr<WorkQueue> work = std::make_unique<WorkQueue>();
    WorkQueue* queue = work.get(); // for worker tasks: stays valid while `work` is torn down

    // Network thread.
    CatalogState state = CatalogState::Unfetched;
    std::optional<Catalog> catalog;
    bool catalogExpired = false;
    std::string catalogError;
    std::string fetched;
    std::string fetchedEtag;
    bool notModified = false;
    bool catalogTooLarge = false;
    // Zero means no catalogue transfer is running; the destructor relies on this to know whether
    // to cancel.
    int catalogTransfer = 0;
    std::vector<std::shared_ptr<LookupJob>> waitingLookups;
    std::vector<std::shared_ptr<PackageJob>> waitingLoads;
    std::map<std::string, std::shared_ptr<PackageDownload>> downloads; // by sha256
    // Jobs waiting on each download, under the same sha256 keys as `downloads`, so several jobs
    // can share one transfer.
    std::map<std::string, std::vector<std::shared_ptr<PackageJob>>> downloadJobs;
    // A multimap because two tasks may fall due at the same instant; the earliest is at begin().
    // Unlocked, so only the network thread may add to it.
    std::multimap<Clock::time_point, std::function<void()>> timers;
    // A new catalogue waiting for the new versions of the packages the reader already holds.
    std::optional<CatalogDecision> update;
    // Kept apart from `downloads`: these serve a catalogue that is not current yet and have no
    // jobs attached.
    std::vector<std::shared_ptr<PackageDownload>> updateDownloads;
    size_t updatesLeft = 0;
    std::string updateError;

    // Shared, under `mutex`.
    std::mutex mutex;
    std::vector<std::function<void()>> inbox;
    std::vector<std::shared_ptr<ContentJob>> outbox;
    std::vector<std::string> traceLines;
    // Raised when a job is requested and lowered only when Poll() delivers it, so a job finished
    // on the network thread still counts as in flight until then.
    std::atomic<int> inFlight{0};
    // A copy of the current version for the caller's thread, which must not touch `catalog`
    // itself. -1 means no catalogue has been adopted.
    std::atomic<int64_t> catalogVersion{-1};

    // Caller's thread.
    std::vector<std::weak_ptr<ContentJob>> unnotified;
    std::function<void(const std::string&)> callerTrace;
    std::thread loop;

    // The order matters. The loop is stopped and joined first, so nothing else uses the network
    // thread's fields; then the worker goes, since its tasks capture `this`; only then are
    // downloads and the catalogue transfer dropped. Wake() keeps the join from waiting out an idle
    // sleep.
    ~Impl() {
        stopping->store(true);
        pool.Wake();
        if (loop.joinable()) {
            loop.join();
        }
        // reset() clears the pointer before it destroys the queue, so a task still running would
        // find `work` null; worker code therefore posts through `queue`.
        work.reset();
        downloads.clear();
        updateDownloads.clear();
        if (catalogTransfer != 0) {
            pool.Cancel(catalogTransfer);
        }
    }

    // Callable from the network thread and the worker. `callerTrace` is read without the lock
    // because the constructor sets it before either can run and it never changes afterwards.
    void Trace(const std::string& line) {
        if (callerTrace) {
            std::lock_guard lock(mutex);
            traceLines.push_back(line);
        }
    }
    void Send(std::function<void()> command) {
        {
            std::lock_guard lock(mutex);
            inbox.push_back(std::move(command));
        }
        pool.Wake();
    }

    void Run();
    void Step();
    void StepInline();
    std::chrono::milliseconds NextWait();
    void RunTimers();
    void EnsureCatalog();
    void FetchCatalogOverHttp();
    void DecideOnWorker(CatalogFetch fetch);
    std::vector<std::string> HeldUpdates(const CatalogDecision& decision) const;
    void BeginUpdate(CatalogDecision decision, const std::vector<std::string>& keys);
    void FinishUpdate();
    void StoreOnWorker(CatalogDecision decision);
    void Adopt(CatalogDecision decision);
    std::shared_ptr<PackageDownload> MakeDownload(const std::string& key,
                                                  const CatalogEntry& entry);
    void ServeWaiting();
    bool ExpiredAndNotCached(const std::string& key, std::string& error) const;
    void StartLoad(const std::shared_ptr<PackageJob>& job);
    void FinishDownload(const std::string& sha, const DownloadOutcome& outcome);
    void CareForCache(const std::string& key, const std::string& sha);
    void Finish(const std::shared_ptr<ContentJob>& job, bool ok, std::string error);
    void NotifyJobs(std::vector<std::shared_ptr<ContentJob>> ready);
};

void ContentClient::Impl::Run() {
    while (!stopping->load()) {
        Step();
        pool.Wait(NextWait());
    }
}

// One round of the loop. Commands come first so that new requests can start transfers in the same
// round; ServeWaiting() comes after the results because those may have adopted a catalogue.
void ContentClient::Impl::Step() {
    std::vector<std::function<void()>> commands;
    {
        std::lock_guard lock(mutex);
        // Swapped out so the commands run without the lock; the caller's thread would otherwise
        // wait in Send() while they work.
        commands.swap(inbox);
    }
    for (auto& command : commands) {
        command();
    }
    pool.Poll();
    work->RunResults();
    RunTimers();
    // Needed even when no catalogue has just arrived: once one is Ready, EnsureCatalog() returns
    // at once and this call is what serves new jobs.
    ServeWaiting();
    for (auto& [sha, jobs] : downloadJobs) {
        uint64_t received = downloads.count(sha) ? downloads[sha]->Received() : 0;
        for (auto& job : jobs) {
            job->received.store(received);
        }
    }
}

// Without a thread the loop runs inside Poll(), on until nothing is left that it could do at once
// (as the thread would before the next frame), within a share of the frame.
void ContentClient::Impl::StepInline() {
    // The time is compared after each step, so at least one step runs. If steps take 3 ms and work
    // remains, the second one ends at 6 ms and the loop returns there.
    auto until = Clock::now() + kInlineBudget;
    for (;;) {
        Step();
        bool more = !work->Idle() || pool.HasMoreNow() ||
                    (!timers.empty() && timers.begin()->first <= Clock::now());
        {
            std::lock_guard lock(mutex);
            more = more || !inbox.empty();
        }
        if (!more || Clock::now() >= until) {
            return;
        }
    }
}

// A due timer shortens the sleep but never lengthens it. When idle, a timer 20 ms away gives 20,
// one 200 ms away gives 50, and an overdue one gives 0. Rounding up turns 0.3 ms into 1 ms;
// rounding down would give 0 and spin until the timer is due.
std::chrono::milliseconds ContentClient::Impl::NextWait() {
    if (pool.HasMoreNow()) {
        return std::chrono::milliseconds(0);
    }
    auto wait = pool.AnyPaused() ? kPausedWait : kIdleWait;
    if (!timers.empty()) {
        auto until =
            std::chrono::ceil<std::chrono::milliseconds>(timers.begin()->first - Clock::now());
        wait = std::clamp(until, std::chrono::milliseconds(0), wait);
    }
    return wait;
}

void ContentClient::Impl::RunTimers() {
    // Read once, so a task that schedules itself again with a positive delay waits for a later
    // round instead of holding this loop.
    auto now = Clock::now();
    while (!timers.empty() && timers.begin()->first <= now) {
        // Taken out of the map before it runs, because the task may add timers and begin() could
        // then be a different entry.
        auto task = std::move(timers.begin()->second);
        timers.erase(timers.begin());
        task();
    }
}

void ContentClient::Impl::EnsureCatalog() {
    // Jobs asked for during a fetch just wait for it, and a Ready catalogue is not fetched again.
    // After a failure each new request may start another attempt.
    if (state != CatalogState::Unfetched && state != CatalogState::Failed) {
        return;
    }
    state = CatalogState::Fetching;
    Trace("fetching the catalogue " + catalogUrl);
    if (auto path = PathFromFileUrl(catalogUrl)) {
        // File access goes to the worker so that a slow disk does not hold up transfers.
        work->Post([this, path = *path] {
            CatalogFetch fetch;
            std::error_code error;
            if (!fs::exists(path, error)) {
                fetch.error = path.string() + " does not exist";
            } else if (fs::file_size(path, error) > kMaxCatalogBytes && !error) {
                // file_size() returns the largest possible value when it fails, which would look
                // like a file over the cap; testing `error` afterwards sends that case on to the
                // read and its own message.
                fetch.error = CatalogCapText();
            } else if (!ReadWholeFile(path, fetch.text, kMaxCatalogBytes)) {
                fetch.error = "cannot read " + path.string() + " as a regular file";
            }
            DecideOnWorker(std::move(fetch));
        });
        return;
    }
    if (!IsHttpUrl(catalogUrl)) {
        // Even this failure passes through the decision step, which can fall back to the cached
        // catalogue.
        work->Post([this] { DecideOnWorker({{}, "unsupported URL scheme", false, {}}); });
        return;
    }
    FetchCatalogOverHttp();
}

void ContentClient::Impl::FetchCatalogOverHttp() {
    fetched.clear();
    fetchedEtag.clear();
    notModified = false;
    HttpRequest request;
    request.url = catalogUrl;
    request.connectTimeoutSeconds = settings.connectTimeoutSeconds;
    request.stallTimeoutSeconds = settings.stallTimeoutSeconds;
    request.lowSpeedBytesPerSecond = settings.lowSpeedBytesPerSecond;
    request.lowSpeedWindowSeconds = settings.lowSpeedWindowSeconds;
    // Zero or a negative value sets no overall deadline; the stall and low speed limits are passed
    // on regardless.
    if (settings.deadlineSeconds > 0) {
        request.deadline =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(settings.deadlineSeconds));
    }
    request.caFile = settings.caFile;
    std::string cachedText;
    // The validator is sent only when the cached text can be read. A 304 carries no body, so
    // without that text there would be no catalogue to use.
    if (ReadWholeFile(layout.Catalog(catalogUrl), cachedText, kMaxCatalogBytes)) {
        ReadWholeFile(layout.CatalogValidator(catalogUrl), request.ifNoneMatch, 1024);
    }
    HttpEvents events;
    events.onStart = [this](const HttpResponseStart& response) {
        // Remembered for onEnd, since a 304 ends as a successful transfer with empty text.
        // Statuses other than 200 and 304 are turned down here.
        notModified = response.status == 304;
        fetchedEtag = response.etag;
        return response.status == 200 || notModified;
    };
    catalogTooLarge = false;
    events.onData = [this](const char* data, size_t size) {
        // Tested before appending, so the buffer never exceeds the cap: a body of exactly 16777216
        // bytes is accepted and one more byte aborts.
        if (fetched.size() + size > kMaxCatalogBytes) {
            catalogTooLarge = true;
            return DataVerdict::Abort;
        }
        fetched.append(data, size);
        return DataVerdict::Take;
    };
    events.onEnd = [this](const HttpEnd& end) {
        catalogTransfer = 0;
        CatalogFetch fetch;
        if (catalogTooLarge) { // the cap and its value, not the transfer's "aborted"
            fetch.error = CatalogCapText();
        } else if (end.ok) {
            fetch.text = std::move(fetched);
            fetch.notModified = notModified;
            fetch.etag = fetchedEtag;
        } else {
            fetch.error = end.error;
        }
        // Deciding takes the index lock and reads the cache, which could block, so it must not run
        // on the network thread.
        work->Post(
            [this, fetch = std::move(fetch)]() mutable { DecideOnWorker(std::move(fetch)); });
    };
    catalogTransfer = pool.Start(request, std::move(events));
}

// Runs on the worker; the verdict is applied on the network thread. A new catalogue becomes
// current only once the new versions of the packages the reader holds are stored and verified.
void ContentClient::Impl::DecideOnWorker(CatalogFetch fetch) {
    CatalogDecision decision;
    {
        // Scoped so the lock is released before StoreOnWorker(), which takes the same lock again.
        CacheLock index;
        index.Acquire(layout.IndexLock());
        decision = DecideCatalog(fetch, catalogUrl, layout, settings,
                                 static_cast<int64_t>(std::time(nullptr)));
    }
    auto keys = HeldUpdates(decision);
    // Three ways on: with nothing to store, the decision is adopted as it is; with held packages
    // to replace, their downloads start on the network thread; otherwise the text is stored at
    // once on this worker.
    if (decision.storeText.empty() || !keys.empty()) {
        queue->PostResult([this, decision = std::move(decision), keys]() mutable {
            if (keys.empty()) {
                Adopt(std::move(decision));
            } else {
                BeginUpdate(std::move(decision), keys);
            }
        });
        return;
    }
    StoreOnWorker(std::move(decision));
}

// Worker: the keys whose package the cache holds for the previous catalogue and whose new
// version differs.
std::vector<std::string> ContentClient::Impl::HeldUpdates(const CatalogDecision& decision) const {
    // For example, a key held with hash A and now listed with hash B is returned. A key with an
    // unchanged hash, one dropped from the new catalogue, or one that was never cached is not, so
    // it cannot delay the switch.
    std::vector<std::string> keys;
    if (decision.storeText.empty() || !decision.previous || !decision.catalog) {
        return keys;
    }
    for (const auto& [key, old] : decision.previous->packages) {
        auto next = decision.catalog->packages.find(key);
        std::error_code ignored;
        bool held = std::filesystem::is_directory(layout.Unpacked(old.sha256), ignored) ||
                    std::filesystem::is_regular_file(layout.Package(old.sha256), ignored);
        if (held && next != decision.catalog->packages.end() && next->second.sha256 != old.sha256) {
            keys.push_back(key);
        }
    }
    return keys;
}

void ContentClient::Impl::BeginUpdate(CatalogDecision decision,
                                      const std::vector<std::string>& keys) {
    Trace("catalogue version " + std::to_string(decision.catalog->version) + " replaces " +
          std::to_string(keys.size()) + " held packages; fetching them first");
    // Counts the downloads still running. With three keys it goes 3, 2, 1, 0 whether or not one
    // fails, and only the last to end calls FinishUpdate().
    updatesLeft = keys.size();
    updateError.clear();
    for (const auto& key : keys) {
        // at() cannot throw here, because HeldUpdates() lists only keys it found in this
        // catalogue.
        const CatalogEntry& entry = decision.catalog->packages.at(key);
        auto download = MakeDownload(key, entry);
        updateDownloads.push_back(download);
        download->Start([this, key](const DownloadOutcome& outcome) {
            // Only the first failure is kept for the note; the other downloads still run to their
            // end.
            if (!outcome.ok && updateError.empty()) {
                updateError = "loading " + key + " failed: " + outcome.error;
            }
            if (--updatesLeft == 0) {
                FinishUpdate();
            }
        });
    }
    update = std::move(decision);
}

// All or nothing: one failed package keeps the previous catalogue, so the reader's held packages
// and the catalogue in use still match.
void ContentClient::Impl::FinishUpdate() {
    updateDownloads.clear();
    CatalogDecision decision = std::move(*update);
    update.reset();
    if (!updateError.empty()) {
        CatalogDecision kept;
        // `previous` is set here, since HeldUpdates() returns no keys without it. Only `previous`
        // is moved out, so the rejected version number can still be read for the note.
        kept.catalog = std::move(decision.previous);
        // Worked out afresh because the old catalogue may have run out by now. A catalogue without
        // an expiry time never counts as expired; one whose time equals the current second does.
        kept.expired = kept.catalog->expiresAt && *kept.catalog->expiresAt <= std::time(nullptr);
        kept.note = "keeping catalogue version " + std::to_string(kept.catalog->version) +
                    " and its packages: version " + std::to_string(decision.catalog->version) +
                    " cannot be stored (" + updateError + ")";
        Adopt(std::move(kept));
        return;
    }
    work->Post(
        [this, decision = std::move(decision)]() mutable { StoreOnWorker(std::move(decision)); });
}

// Worker: stores the accepted catalogue; when that fails, the cached one stays current.
void ContentClient::Impl::StoreOnWorker(CatalogDecision decision) {
    std::string error;
    {
        CacheLock index;
        index.Acquire(layout.IndexLock());
        error = StoreCatalog(decision, catalogUrl, layout);
    }
    if (!error.empty() && decision.previous) {
        CatalogDecision kept;
        kept.catalog = std::move(decision.previous);
        kept.expired = kept.catalog->expiresAt && *kept.catalog->expiresAt <= std::time(nullptr);
        kept.note =
            "keeping catalogue version " + std::to_string(kept.catalog->version) + ": " + error;
        decision = std::move(kept);
    } else if (!error.empty()) {
        // With no earlier catalogue to return to, the new one is still adopted and used in memory;
        // the failed store only shows up in the trace.
        decision.note = error;
    }
    queue->PostResult(
        [this, decision = std::move(decision)]() mutable { Adopt(std::move(decision)); });
}

// The single place where a fetch ends, on the network thread. It sets the final state and then
// serves the waiting jobs, so the catalogue or the error has to be in place before ServeWaiting()
// reads it.
void ContentClient::Impl::Adopt(CatalogDecision decision) {
    {
        if (!decision.note.empty()) {
            Trace(decision.note);
        }
        if (decision.catalog) {
            Trace("catalogue version " + std::to_string(decision.catalog->version) + " with " +
                  std::to_string(decision.catalog->packages.size()) + " packages");
            catalogVersion.store(static_cast<int64_t>(decision.catalog->version));
            catalog = std::move(decision.catalog);
            catalogExpired = decision.expired;
            state = CatalogState::Ready;
        } else {
            Trace(decision.error);
            catalogError = decision.error;
            state = CatalogState::Failed;
        }
        ServeWaiting();
    }
}

// An expired catalogue still opens what the cache holds, as a device offline would.
bool ContentClient::Impl::ExpiredAndNotCached(const std::string& key, std::string& error) const {
    // Calls for an adopted catalogue, since `catalog` is dereferenced below; ServeWaiting() tests
    // for Failed first.
    if (!catalogExpired) {
        return false;
    }
    // Only an unpacked folder counts here; a cached archive alone does not. A key missing from the
    // catalogue ends in the same error.
    auto it = catalog->packages.find(key);
    std::error_code ignored;
    if (it != catalog->packages.end() &&
        std::filesystem::is_directory(layout.Unpacked(it->second.sha256), ignored)) {
        return false;
    }
    error =
        "the catalogue expired at " + catalog->expires + " and " + key + " was never loaded before";
    return true;
}

void ContentClient::Impl::ServeWaiting() {
    if (state != CatalogState::Ready && state != CatalogState::Failed) {
        return;
    }
    // Working on local lists leaves the members free: a job added while these are handled waits
    // for the next call and does not disturb the loops.
    auto lookups = std::move(waitingLookups);
    auto loads = std::move(waitingLoads);
    waitingLookups.clear();
    waitingLoads.clear();
    std::string error;
    for (auto& job : lookups) {
        if (state == CatalogState::Failed) {
            Finish(job, false, catalogError);
        } else if (ExpiredAndNotCached(job->Key(), error)) {
            Finish(job, false, error);
        } else if (auto it = catalog->packages.find(job->Key()); it != catalog->packages.end()) {
            // A lookup ends with the addresses alone; nothing is downloaded for it.
            job->locations = it->second.urls;
            Finish(job, true, {});
        } else {
            Finish(job, false, "no package for " + job->Key() + " in the catalogue");
        }
    }
    for (auto& job : loads) {
        if (state == CatalogState::Failed) {
            Finish(job, false, catalogError);
        } else if (ExpiredAndNotCached(job->Key(), error)) {
            Finish(job, false, error);
        } else {
            StartLoad(job);
        }
    }
}

void ContentClient::Impl::StartLoad(const std::shared_ptr<PackageJob>& job) {
    auto it = catalog->packages.find(job->Key());
    if (it == catalog->packages.end()) {
        Finish(job, false, "no package for " + job->Key() + " in the catalogue");
        return;
    }
    const CatalogEntry& entry = it->second;
    job->size.store(entry.size);
    std::string sha = entry.sha256;
    // Loads are joined by content, not by key: a second job with the same sha256 finds the running
    // download and only attaches to it.
    auto& download = downloads[sha];
    if (!download) {
        download = MakeDownload(job->Key(), entry);
        Trace("loading " + job->Key() + " from " + entry.url);
        download->Start(
            [this, sha](const DownloadOutcome& outcome) { FinishDownload(sha, outcome); });
    }
    // A job that joins late shows the bytes already received without waiting for the next round.
    job->received.store(download->Received());
    downloadJobs[sha].push_back(job);
}

std::shared_ptr<PackageDownload> ContentClient::Impl::MakeDownload(const std::string& key,
                                                                   const CatalogEntry& entry) {
    // The context receives copies of the settings and layout. Its trace hook is replaced because
    // the stored settings have none, and `after` writes to `timers` without a lock, so it must be
    // called on the network thread.
    DownloadContext context{&pool, work.get(), settings, layout, catalogUrl, stopping, {}};
    context.settings.trace = [this](const std::string& line) { Trace(line); };
    context.after = [this](double seconds, std::function<void()> task) {
        auto when = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(seconds));
        timers.emplace(when, std::move(task));
    };
    return std::make_shared<PackageDownload>(context, key, entry);
}

void ContentClient::Impl::FinishDownload(const std::string& sha, const DownloadOutcome& outcome) {
    // Both map entries are removed before the jobs finish, so a later load of the same package
    // starts a new download object instead of joining one that has ended.
    auto jobs = std::move(downloadJobs[sha]);
    downloadJobs.erase(sha);
    downloads.erase(sha);
    for (auto& job : jobs) {
        std::string error = outcome.error;
        // Checked for each job because two keys may share one sha256: the job whose key matches
        // the first scene succeeds while the other fails. A successful outcome must bring at least
        // one scene, as front() needs one.
        if (outcome.ok && outcome.manifest.scenes.front().name != job->Key()) {
            error = "manifest.json: the first scene is " + outcome.manifest.scenes.front().name +
                    ", not the package key " + job->Key();
        }
        if (!error.empty()) {
            Trace("loading " + job->Key() + " failed: " + error);
            Finish(job, false, error);
            continue;
        }
        job->packageDir = outcome.packageDir;
        job->manifest = outcome.manifest;
        Trace("loaded " + job->Key() + " into " + outcome.packageDir.string());
        Finish(job, true, {});
    }
    if (outcome.ok && !jobs.empty()) {
        CareForCache(jobs.front()->Key(), sha);
    }
}

void ContentClient::Impl::CareForCache(const std::string& key, const std::string& sha) {
    // Collected here because `catalog` belongs to the network thread; the worker gets its own set
    // of hashes and holds the index lock while trimming.
    std::set<std::string> needed;
    for (const auto& [name, entry] : catalog->packages) {
        needed.insert(entry.sha256);
    }
    work->Post([this, key, sha, needed = std::move(needed)] {
        CacheLock index;
        index.Acquire(layout.IndexLock());
        for (const auto& removed :
             TrimCache(layout, catalogUrl, key, sha, needed, settings.cacheMaxBytes)) {
            Trace("removed the cached package " + removed);
        }
    });
}

void ContentClient::Impl::Finish(const std::shared_ptr<ContentJob>& job, bool ok,
                                 std::string error) {
    // The result is complete before the job enters the outbox. `done` is left for Poll() to set,
    // so the caller's thread sees completion only there.
    job->Finish(ok, std::move(error));
    std::lock_guard lock(mutex);
    outbox.push_back(job);
}

void ContentClient::Impl::NotifyJobs(std::vector<std::shared_ptr<ContentJob>> ready) {
    // Jobs whose Notify() returned false are tried again on each Poll(), ahead of the new ones.
    // The weak pointers do not keep them alive, so a job its owner has dropped simply leaves the
    // list.
    for (auto it = unnotified.begin(); it != unnotified.end();) {
        auto job = it->lock();
        it = (!job || job->Notify()) ? unnotified.erase(it) : it + 1;
    }
    for (auto& job : ready) {
        if (!job->Notify()) {
            unnotified.push_back(job);
        }
    }
}

ContentClient::ContentClient(ContentSettings settings) : impl(std::make_unique<Impl>()) {
    // Taken out before the settings are moved as a whole; the line after next then clears the
    // stored copy.
    impl->callerTrace = std::move(settings.trace);
    impl->settings = std::move(settings);
    impl->settings.trace = nullptr; // lines go through Impl::Trace to the caller's thread
    if (impl->settings.cacheDir.empty()) {
        impl->settings.cacheDir = DefaultCacheDir();
    }
    impl->layout.root = impl->settings.cacheDir;
    impl->catalogUrl = AbsoluteLocation(impl->settings.catalogUrl);
    // Set before the first Post() so that no result goes unannounced; without the wake-up a result
    // could wait up to 50 ms for the loop.
    impl->work->onResult = [pool = &impl->pool] { pool->Wake(); };
    impl->work->Post([layout = impl->layout] { SweepAbandonedFolders(layout); });
    // Last, because the loop reads the fields set above without a lock.
    impl->loop = StartNetworkThread([impl = impl.get()] { impl->Run(); });
}

// Defined here and not in the header because destroying the unique_ptr needs the complete Impl.
ContentClient::~ContentClient() = default;

std::shared_ptr<LookupJob> ContentClient::Locate(const std::string& key) {
    auto job = std::make_shared<LookupJob>(key);
    // Raised before the request is sent, so Busy() cannot miss the job and Poll() cannot lower the
    // count first.
    ++impl->inFlight;
    impl->Send([impl = impl.get(), job] {
        impl->waitingLookups.push_back(job);
        impl->EnsureCatalog();
    });
    return job;
}

std::shared_ptr<PackageJob> ContentClient::Load(const std::string& key) {
    auto job = std::make_shared<PackageJob>(key);
    ++impl->inFlight;
    impl->Send([impl = impl.get(), job] {
        // Queued before EnsureCatalog(), so the job is already waiting whichever way the fetch
        // ends; if a catalogue is Ready, the same round serves it.
        impl->waitingLoads.push_back(job);
        impl->EnsureCatalog();
    });
    return job;
}

void ContentClient::Poll() {
    if (!impl->loop.joinable()) {
        impl->StepInline(); // a host without threads moves the network here
    }
    std::vector<std::shared_ptr<ContentJob>> ready;
    std::vector<std::string> lines;
    {
        // Both lists are swapped out and the lock released before any callback runs. A callback
        // may call Load() or Locate(), which take this mutex again and would deadlock.
        std::lock_guard lock(impl->mutex);
        ready.swap(impl->outbox);
        lines.swap(impl->traceLines);
    }
    for (const auto& line : lines) {
        // No null test is needed: Trace() stores lines only when a callback exists.
        impl->callerTrace(line);
    }
    for (auto& job : ready) {
        // The whole batch is marked done before any job is notified, so a callback that looks at
        // another job of the batch, or at Busy(), sees the final state.
        job->done = true;
        --impl->inFlight;
    }
    impl->NotifyJobs(std::move(ready));
}

void ContentClient::Advance() {
    // Finished jobs stay in the outbox, so calling this between frames does not run callbacks at
    // unexpected moments.
    if (!impl->loop.joinable()) {
        impl->StepInline();
    }
}

bool ContentClient::Busy() const {
    return impl->inFlight.load() > 0;
}

std::optional<uint64_t> ContentClient::CatalogVersion() const {
    int64_t version = impl->catalogVersion.load();
    if (version >= 0) {
        return static_cast<uint64_t>(version);
    }
    return std::nullopt;
}

const ContentSettings& ContentClient::Settings() const {
    // Read without a lock, since the settings do not change after construction. The reference is
    // valid as long as the client, and its trace callback is empty.
    return impl->settings;
}

} // namespace folio::remote
