// Target features kept on disk between runs, one file per image content hash, so a book opens
// fast the second time.
#pragma once

#include "tracking/target_model.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <vector>

namespace folio::tracking {

// The cache file of a model (by its hash); empty when there is no cache folder.
std::filesystem::path CachedFeaturesPath(const std::filesystem::path& cacheDir,
                                         const TargetModel& model);
// Fills features, track points and, when not yet known, the image size from the cache; false when
// absent, stale or unreadable.
bool LoadCachedFeatures(const std::filesystem::path& cacheDir, TargetModel& model);
// Best effort: a cache that cannot be written only costs time next run.
void SaveCachedFeatures(const std::filesystem::path& cacheDir, const TargetModel& model);

// The cache file of the recognition index over these models, in this order (by their hashes);
// empty when there is no cache folder.
std::filesystem::path CachedIndexPath(const std::filesystem::path& cacheDir,
                                      const std::vector<TargetModel>& models);
// Marks an index file as just used: pruning keeps the most recently used ones.
void TouchIndexFile(const std::filesystem::path& file);
// Removes the index files of other target sets beyond the `kept` most recently used (a set
// changes as a book is edited, each change leaving a file), and index files half written by a
// run that stopped more than an hour ago. Touches no other file; another process still reading
// one it removes keeps reading it, and one about to open it builds the index instead.
void PruneIndexFiles(const std::filesystem::path& cacheDir, int kept);

// Writes `file` whole or not at all, so readers never see a half-written one.
void WriteCacheFile(const std::filesystem::path& file,
                    const std::function<void(std::ostream&)>& write);

} // namespace folio::tracking
