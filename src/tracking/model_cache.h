// Target features kept on disk between runs, one file per image content hash, so a book opens
// fast the second time.
#pragma once

#include "tracking/target_model.h"

#include <filesystem>

namespace folio::tracking {

// The cache file of a model (by its hash); empty when there is no cache folder.
std::filesystem::path CachedFeaturesPath(const std::filesystem::path& cacheDir,
                                         const TargetModel& model);
// Fills features, track points and, when not yet known, the image size from the cache; false when
// absent, stale or unreadable.
bool LoadCachedFeatures(const std::filesystem::path& cacheDir, TargetModel& model);
// Best effort: a cache that cannot be written only costs time next run.
void SaveCachedFeatures(const std::filesystem::path& cacheDir, const TargetModel& model);

} // namespace folio::tracking
