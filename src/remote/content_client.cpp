#include "remote/content_client.h"

#include "remote/cache_layout.h"
#include "remote/catalog.h"
#include "remote/catalog_signature.h"
#include "remote/http_transfer.h"
#include "remote/package_download.h"
#include "remote/url.h"
#include "remote/work_queue.h"

#include <map>
#include <vector>

namespace folio::remote {
namespace {

constexpr size_t kMaxCatalogBytes = 16u << 20;

enum class CatalogState { Unfetched, Fetching, Ready, Failed };

struct CatalogDecision {
    std::optional<Catalog> catalog;
    std::string error;
    std::string note;
};

std::optional<Catalog> TrustedCatalog(const std::string& text, const std::string& baseUrl,
                                      const std::string& publicKey, std::string& error) {
    auto parsed = ParseCatalog(text, baseUrl);
    if (!parsed.catalog) {
        error = parsed.error;
        return std::nullopt;
    }
    if (!publicKey.empty() &&
        !VerifyText(parsed.catalog->canonicalText, parsed.catalog->signature, publicKey, error)) {
        return std::nullopt;
    }
    return parsed.catalog;
}

// Worker: picks the catalogue to use from what was fetched and what the cache holds.
CatalogDecision DecideCatalog(const std::string& fetched, const std::string& fetchError,
                              const std::string& url, const CacheLayout& layout,
                              const std::string& publicKey) {
    std::string cachedText;
    std::string cachedError;
    std::optional<Catalog> cached;
    if (ReadWholeFile(layout.Catalog(url), cachedText, kMaxCatalogBytes)) {
        cached = TrustedCatalog(cachedText, url, publicKey, cachedError);
    }
    std::string problem = fetchError;
    if (problem.empty()) {
        std::string error;
        auto parse = ParseCatalog(fetched, url);
        if (!parse.catalog) {
            problem = parse.error;
        } else if (!publicKey.empty() && !VerifyText(parse.catalog->canonicalText,
                                                     parse.catalog->signature, publicKey, error)) {
            return {std::nullopt, error, {}};
        } else if (cached && parse.catalog->version < cached->version) {
            return {std::nullopt,
                    "catalogue version " + std::to_string(parse.catalog->version) +
                        " is older than the cached version " + std::to_string(cached->version),
                    {}};
        } else {
            std::string note = WriteFileAtomically(layout.Catalog(url), fetched);
            return {std::move(parse.catalog), {}, note};
        }
    }
    if (cached) {
        return {std::move(cached), {}, "using the cached catalogue: " + problem};
    }
    return {std::nullopt, "cannot get the catalogue " + url + ": " + problem, {}};
}

} // namespace

struct ContentClient::Impl {
    ContentSettings settings;
    CacheLayout layout;
    std::string catalogUrl;
    std::shared_ptr<std::atomic<bool>> stopping = std::make_shared<std::atomic<bool>>(false);
    TransferPool pool;
    std::unique_ptr<WorkQueue> work = std::make_unique<WorkQueue>();
    WorkQueue* queue = work.get(); // for worker tasks: stays valid while `work` is torn down

    CatalogState state = CatalogState::Unfetched;
    std::optional<Catalog> catalog;
    std::string catalogError;
    std::string fetched;
    int catalogTransfer = 0;

    std::vector<std::shared_ptr<LookupJob>> waitingLookups;
    std::vector<std::shared_ptr<PackageJob>> waitingLoads;
    std::map<std::string, std::shared_ptr<PackageDownload>> downloads; // by sha256
    std::map<std::string, std::vector<std::shared_ptr<PackageJob>>> downloadJobs;
    std::vector<std::shared_ptr<ContentJob>> finished;
    std::vector<std::weak_ptr<ContentJob>> unnotified;

    ~Impl() {
        stopping->store(true);
        work.reset();
        downloads.clear();
        if (catalogTransfer != 0) {
            pool.Cancel(catalogTransfer);
        }
    }

    void Trace(const std::string& line) const {
        if (settings.trace) {
            settings.trace(line);
        }
    }

    void EnsureCatalog();
    void FetchCatalogOverHttp();
    void DecideOnWorker(std::string text, std::string error);
    void ServeWaiting();
    void StartLoad(const std::shared_ptr<PackageJob>& job);
    void FinishDownload(const std::string& sha, const DownloadOutcome& outcome);
    void Finish(const std::shared_ptr<ContentJob>& job, bool ok, std::string error);
    void NotifyJobs();
};

void ContentClient::Impl::EnsureCatalog() {
    if (state != CatalogState::Unfetched && state != CatalogState::Failed) {
        return;
    }
    state = CatalogState::Fetching;
    Trace("fetching the catalogue " + catalogUrl);
    if (auto path = PathFromFileUrl(catalogUrl)) {
        work->Post([this, path = *path] {
            std::string text;
            bool read = ReadWholeFile(path, text, kMaxCatalogBytes);
            DecideOnWorker(read ? text : std::string(),
                           read ? std::string() : "cannot read " + path.string());
        });
        return;
    }
    if (!IsHttpUrl(catalogUrl)) {
        work->Post([this] { DecideOnWorker({}, "unsupported URL scheme"); });
        return;
    }
    FetchCatalogOverHttp();
}

void ContentClient::Impl::FetchCatalogOverHttp() {
    fetched.clear();
    HttpRequest request;
    request.url = catalogUrl;
    request.connectTimeoutSeconds = settings.connectTimeoutSeconds;
    request.stallTimeoutSeconds = settings.stallTimeoutSeconds;
    HttpEvents events;
    events.onStart = [](const HttpResponseStart& response) { return response.status == 200; };
    events.onData = [this](const char* data, size_t size) {
        if (fetched.size() + size > kMaxCatalogBytes) {
            return DataVerdict::Abort;
        }
        fetched.append(data, size);
        return DataVerdict::Take;
    };
    events.onEnd = [this](const HttpEnd& end) {
        catalogTransfer = 0;
        std::string text = end.ok ? std::move(fetched) : std::string();
        std::string error = end.ok ? std::string() : end.error;
        work->Post([this, text = std::move(text), error = std::move(error)] {
            DecideOnWorker(text, error);
        });
    };
    catalogTransfer = pool.Start(request, std::move(events));
}

// Runs on the worker; the verdict is applied on the polling thread.
void ContentClient::Impl::DecideOnWorker(std::string text, std::string error) {
    auto decision = DecideCatalog(text, error, catalogUrl, layout, settings.publicKey);
    queue->PostResult([this, decision = std::move(decision)]() mutable {
        if (!decision.note.empty()) {
            Trace(decision.note);
        }
        if (decision.catalog) {
            Trace("catalogue version " + std::to_string(decision.catalog->version) + " with " +
                  std::to_string(decision.catalog->packages.size()) + " packages");
            catalog = std::move(decision.catalog);
            state = CatalogState::Ready;
        } else {
            Trace(decision.error);
            catalogError = decision.error;
            state = CatalogState::Failed;
        }
        ServeWaiting();
    });
}

void ContentClient::Impl::ServeWaiting() {
    if (state != CatalogState::Ready && state != CatalogState::Failed) {
        return;
    }
    auto lookups = std::move(waitingLookups);
    auto loads = std::move(waitingLoads);
    waitingLookups.clear();
    waitingLoads.clear();
    for (auto& job : lookups) {
        if (state == CatalogState::Failed) {
            Finish(job, false, catalogError);
        } else if (auto it = catalog->packages.find(job->Key()); it != catalog->packages.end()) {
            job->locations = {it->second.url};
            Finish(job, true, {});
        } else {
            Finish(job, false, "no package for " + job->Key() + " in the catalogue");
        }
    }
    for (auto& job : loads) {
        if (state == CatalogState::Failed) {
            Finish(job, false, catalogError);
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
    job->size = entry.size;
    std::string sha = entry.sha256;
    auto& download = downloads[sha];
    if (!download) {
        DownloadContext context{&pool, work.get(), settings, layout, stopping};
        download = std::make_shared<PackageDownload>(context, job->Key(), entry);
        Trace("loading " + job->Key() + " from " + entry.url);
        download->Start(
            [this, sha](const DownloadOutcome& outcome) { FinishDownload(sha, outcome); });
    }
    job->received = download->Received();
    downloadJobs[sha].push_back(job);
}

void ContentClient::Impl::FinishDownload(const std::string& sha, const DownloadOutcome& outcome) {
    auto jobs = std::move(downloadJobs[sha]);
    downloadJobs.erase(sha);
    downloads.erase(sha);
    for (auto& job : jobs) {
        std::string error = outcome.error;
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
}

void ContentClient::Impl::Finish(const std::shared_ptr<ContentJob>& job, bool ok,
                                 std::string error) {
    job->Finish(ok, std::move(error));
    finished.push_back(job);
}

void ContentClient::Impl::NotifyJobs() {
    for (auto it = unnotified.begin(); it != unnotified.end();) {
        auto job = it->lock();
        it = (!job || job->Notify()) ? unnotified.erase(it) : it + 1;
    }
    auto ready = std::move(finished);
    finished.clear();
    for (auto& job : ready) {
        if (!job->Notify()) {
            unnotified.push_back(job);
        }
    }
}

ContentClient::ContentClient(ContentSettings settings) : impl(std::make_unique<Impl>()) {
    impl->settings = std::move(settings);
    if (impl->settings.cacheDir.empty()) {
        impl->settings.cacheDir = DefaultCacheDir();
    }
    impl->layout.root = impl->settings.cacheDir;
    impl->catalogUrl = AbsoluteLocation(impl->settings.catalogUrl);
    impl->work->Post([layout = impl->layout] { SweepAbandonedFolders(layout); });
}

ContentClient::~ContentClient() = default;

std::shared_ptr<LookupJob> ContentClient::Locate(const std::string& key) {
    auto job = std::make_shared<LookupJob>(key);
    impl->waitingLookups.push_back(job);
    impl->EnsureCatalog();
    return job;
}

std::shared_ptr<PackageJob> ContentClient::Load(const std::string& key) {
    auto job = std::make_shared<PackageJob>(key);
    impl->waitingLoads.push_back(job);
    impl->EnsureCatalog();
    return job;
}

void ContentClient::Poll() {
    impl->pool.Poll();
    impl->work->RunResults();
    impl->ServeWaiting();
    impl->NotifyJobs();
}

bool ContentClient::Busy() const {
    return impl->pool.Active() > 0 || !impl->work->Idle() || !impl->waitingLookups.empty() ||
           !impl->waitingLoads.empty() || !impl->downloads.empty() || !impl->finished.empty();
}

std::optional<uint64_t> ContentClient::CatalogVersion() const {
    if (impl->catalog) {
        return impl->catalog->version;
    }
    return std::nullopt;
}

const ContentSettings& ContentClient::Settings() const {
    return impl->settings;
}

} // namespace folio::remote
