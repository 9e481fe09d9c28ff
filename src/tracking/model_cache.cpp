#include "tracking/model_cache.h"

#include <opencv2/core/persistence.hpp>
#include <system_error>

namespace folio::tracking {
namespace {

// Bump when features or track points are computed differently.
constexpr int kCacheVersion = 2;

} // namespace

std::filesystem::path CachedFeaturesPath(const std::filesystem::path& cacheDir,
                                         const TargetModel& model) {
    if (cacheDir.empty()) {
        return {};
    }
    return cacheDir / (model.hash + ".yml.gz");
}

bool LoadCachedFeatures(const std::filesystem::path& cacheDir, TargetModel& model) {
    const std::filesystem::path file = CachedFeaturesPath(cacheDir, model);
    std::error_code ec;
    if (file.empty() || !std::filesystem::exists(file, ec)) {
        return false;
    }
    try {
        cv::FileStorage fs(file.string(), cv::FileStorage::READ);
        if (!fs.isOpened() || static_cast<int>(fs["version"]) != kCacheVersion ||
            static_cast<int>(fs["width"]) != model.size.width ||
            static_cast<int>(fs["height"]) != model.size.height ||
            static_cast<int>(fs["levels"]) != static_cast<int>(model.pyramid.size())) {
            return false;
        }
        FeatureSet features;
        cv::read(fs["keypoints"], features.keypoints);
        fs["descriptors"] >> features.descriptors;
        if (features.descriptors.rows != static_cast<int>(features.keypoints.size())) {
            return false;
        }
        std::vector<std::vector<cv::Point2f>> track(model.pyramid.size());
        for (std::size_t l = 0; l < track.size(); ++l) {
            fs["track" + std::to_string(l)] >> track[l];
        }
        model.features = std::move(features);
        model.trackPoints = std::move(track);
        return true;
    } catch (const cv::Exception&) {
        return false;
    }
}

void SaveCachedFeatures(const std::filesystem::path& cacheDir, const TargetModel& model) {
    const std::filesystem::path file = CachedFeaturesPath(cacheDir, model);
    if (file.empty()) {
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(cacheDir, ec);
    const std::filesystem::path partial = file.string() + ".part.yml.gz";
    try {
        cv::FileStorage fs(partial.string(), cv::FileStorage::WRITE);
        if (!fs.isOpened()) {
            return;
        }
        fs << "version" << kCacheVersion << "width" << model.size.width << "height"
           << model.size.height << "levels" << static_cast<int>(model.pyramid.size());
        cv::write(fs, "keypoints", model.features.keypoints);
        fs << "descriptors" << model.features.descriptors;
        for (std::size_t l = 0; l < model.trackPoints.size(); ++l) {
            fs << ("track" + std::to_string(l)) << model.trackPoints[l];
        }
        fs.release();
        // Readers never see a half-written file.
        std::filesystem::rename(partial, file, ec);
    } catch (const cv::Exception&) {
        std::filesystem::remove(partial, ec);
    }
}

} // namespace folio::tracking
