// How well a target image will track: enough features, spread over the whole image, and unlike
// each other (repeated patterns confuse recognition).
#pragma once

#include "tracking/target_entry.h"

#include <filesystem>
#include <string>

namespace folio::tracking {

struct TargetRating {
    std::string image;
    bool readable = false;
    int features = 0;
    // Share of the cells of an 8x8 grid over the image that hold features.
    double coverage = 0;
    // Share of features with no look-alike elsewhere in the image.
    double distinctiveness = 0;
    // 0..100.
    int score = 0;
    bool poor = true;
    // Why it is poor; empty when it is not.
    std::string reason;
};

TargetRating RateTarget(const std::filesystem::path& image);
TargetRating RateTarget(const TargetEntry& entry);

} // namespace folio::tracking
