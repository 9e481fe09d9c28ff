/*
 * Keeps track of the packages in the on-disk cache and evicts those it no longer needs.
 * ListCachedPackages rebuilds the inventory from the folders on each call, so the files themselves
 * are the truth and the small JSON records only add key, catalogue and last use. RecordUse
 * refreshes such a record, and TrimCache reads them back through the listing to choose what
 * RemoveCachedPackage deletes.
 */
#include "remote/cache_care.h"

#include "remote/cache_lock.h"

#include <algorithm>
#include <ctime>
#include <nlohmann/json.hpp>

namespace folio::remote {
namespace {

namespace fs = std::filesystem;

// A missing folder sets `error` at construction, so the loop never starts and the result is 0.
// ListCachedPackages relies on this for packages that have only an archive.
uint64_t FolderBytes(const fs::path& folder) {
    uint64_t total = 0;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file(error)) {
            total += it->file_size(error);
        }
    }
    return total;
}

bool IsSha(const std::string& name) {
    return name.size() == 64 &&
           std::all_of(name.begin(), name.end(), [](char c) { return std::isxdigit(c) != 0; });
}

} // namespace

std::vector<CachedPackage> ListCachedPackages(const CacheLayout& layout) {
    std::set<std::string> hashes;
    std::error_code error;
    // The error overload turns a missing folder into an empty range. Collecting into a set lists a
    // package once even when both its archive and its folder exist.
    for (const auto& item : fs::directory_iterator(layout.root / "packages", error)) {
        if (item.path().extension() == ".pkg" && IsSha(item.path().stem().string())) {
            hashes.insert(item.path().stem().string());
        }
    }
    for (const auto& item : fs::directory_iterator(layout.root / "unpacked", error)) {
        if (IsSha(item.path().filename().string())) {
            hashes.insert(item.path().filename().string());
        }
    }
    std::vector<CachedPackage> found;
    for (const auto& sha : hashes) {
        CachedPackage package;
        package.sha256 = sha;
        std::string text;
        // A record that is missing, over 64 KiB or not a JSON object leaves key empty and lastUsed
        // 0, so TrimCache treats that package as the oldest. The `false` makes parse return a
        // discarded value instead of throwing.
        if (ReadWholeFile(layout.PackageRecord(sha), text, 1 << 16)) {
            auto json = nlohmann::json::parse(text, nullptr, false);
            if (json.is_object()) {
                package.key = json.value("key", "");
                package.catalogUrl = json.value("catalog", "");
                package.lastUsed = json.value("lastUsed", int64_t{0});
            }
        }
        std::error_code ignored;
        auto archive = fs::file_size(layout.Package(sha), ignored);
        package.bytes = (ignored ? 0 : archive) + FolderBytes(layout.Unpacked(sha));
        found.push_back(std::move(package));
    }
    return found;
}

void RecordUse(const CacheLayout& layout, const std::string& sha256, const std::string& key,
               const std::string& catalogUrl) {
    nlohmann::json record = {{"key", key},
                             {"catalog", catalogUrl},
                             {"lastUsed", static_cast<int64_t>(std::time(nullptr))}};
    CacheLock index;
    index.Acquire(layout.IndexLock());
    WriteFileAtomically(layout.PackageRecord(sha256), record.dump());
}

void RemoveCachedPackage(const CacheLayout& layout, const std::string& sha256) {
    std::error_code error;
    // The folder first: a folder without its archive would still count as a cache hit.
    fs::path doomed = layout.TemporaryFolder(sha256);
    // One rename takes the folder away from its final name before the slow deletion. If the
    // process dies halfway, the .tmp- name lets SweepAbandonedFolders finish the job.
    fs::rename(layout.Unpacked(sha256), doomed, error);
    fs::remove_all(doomed, error);
    fs::remove(layout.Package(sha256), error);
    fs::remove(layout.PackageRecord(sha256), error);
}

std::vector<std::string> TrimCache(const CacheLayout& layout, const std::string& catalogUrl,
                                   const std::string& key, const std::string& activeSha,
                                   const std::set<std::string>& needed, uint64_t maxBytes) {
    auto packages = ListCachedPackages(layout);
    std::vector<std::string> removed;
    uint64_t total = 0;
    std::vector<CachedPackage> spare;
    for (auto& package : packages) {
        CacheLock fetching;
        // The lock lasts for this iteration only. A busy package is neither removed nor counted in
        // `total`.
        if (fetching.TryAcquire(layout.PackageLock(package.sha256)) == CacheLock::Result::Busy) {
            continue; // another process is fetching or unpacking it right now
        }
        bool superseded = package.sha256 != activeSha && package.key == key &&
                          package.catalogUrl == catalogUrl && !needed.count(package.sha256);
        if (superseded) {
            RemoveCachedPackage(layout, package.sha256);
            removed.push_back(package.sha256);
            continue;
        }
        total += package.bytes;
        if (package.sha256 != activeSha && !needed.count(package.sha256)) {
            spare.push_back(package);
        }
    }
    // Oldest first. With a limit of 100, an active package of 60 and spares of 50 (older) and 30,
    // the total of 140 drops to 90 after the first removal and the 30 stays.
    std::sort(spare.begin(), spare.end(),
              [](const auto& a, const auto& b) { return a.lastUsed < b.lastUsed; });
    for (const auto& package : spare) {
        if (total <= maxBytes) {
            break;
        }
        RemoveCachedPackage(layout, package.sha256);
        removed.push_back(package.sha256);
        // The min stops the unsigned total from wrapping below zero.
        total -= std::min(total, package.bytes);
    }
    return removed;
}

} // namespace folio::remote
