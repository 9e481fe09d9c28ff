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
// Writes `file` whole or not at all, so readers never see a half-written one.
void WriteCacheFile(const std::filesystem::path& file,
                    const std::function<void(std::ostream&)>& write);

} // namespace folio::tracking
