#include "tracking/target_model.h"

#include "tracking/area_sampler.h"
#include "tracking/cv_image.h"
#include "tracking/model_cache.h"
#include "tracking/sha256.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace folio::tracking {
namespace {

constexpr int kMinLevelSide = 40;
constexpr int kMaxLevels = 6;
constexpr int kTrackPointsPerLevel = 120;
// Track points keep away from the image edge, where the frame shows the background.
constexpr int kTrackBorder = 8;
constexpr int kMinFeatures = 20;
constexpr int kMinTrackPoints = 8;

bool ReadFileBytes(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !bytes.empty();
}

cv::Mat FitModelSize(const cv::Mat& gray) {
    const int side = std::max(gray.cols, gray.rows);
    if (side <= kModelMaxSide) {
        return gray.clone();
    }
    const double scale = static_cast<double>(kModelMaxSide) / side;
    cv::Mat out;
    cv::resize(
        gray, out,
        cv::Size(std::max(1, cvRound(gray.cols * scale)), std::max(1, cvRound(gray.rows * scale))),
        0, 0, cv::INTER_AREA);
    return out;
}

std::vector<cv::Mat> BuildPyramid(const cv::Mat& level0) {
    std::vector<cv::Mat> pyramid{level0};
    while (static_cast<int>(pyramid.size()) < kMaxLevels) {
        const cv::Mat& last = pyramid.back();
        if (std::min(last.cols, last.rows) / 2 < kMinLevelSide) {
            break;
        }
        cv::Mat next;
        cv::pyrDown(last, next);
        pyramid.push_back(next);
    }
    return pyramid;
}

std::vector<cv::Point2f> LevelTrackPoints(const cv::Mat& level, int index) {
    std::vector<cv::Point2f> points;
    if (level.cols <= 2 * kTrackBorder || level.rows <= 2 * kTrackBorder) {
        return points;
    }
    cv::Mat mask = cv::Mat::zeros(level.size(), CV_8U);
    mask(cv::Rect(kTrackBorder, kTrackBorder, level.cols - 2 * kTrackBorder,
                  level.rows - 2 * kTrackBorder))
        .setTo(255);
    const double spacing = std::max(3.0, std::min(level.cols, level.rows) / 20.0);
    cv::goodFeaturesToTrack(level, points, kTrackPointsPerLevel, 0.01, spacing, mask, 5);
    const float factor = static_cast<float>(1 << index);
    for (cv::Point2f& p : points) {
        p *= factor;
    }
    return points;
}

ButtonModel MakeButtonModel(const ButtonEntry& entry, const cv::Mat& level0) {
    ButtonModel button;
    button.name = entry.name;
    const float x0 = std::clamp(std::min(entry.x0, entry.x1), 0.f, 1.f) * level0.cols;
    const float x1 = std::clamp(std::max(entry.x0, entry.x1), 0.f, 1.f) * level0.cols;
    const float y0 = std::clamp(std::min(entry.y0, entry.y1), 0.f, 1.f) * level0.rows;
    const float y1 = std::clamp(std::max(entry.y0, entry.y1), 0.f, 1.f) * level0.rows;
    button.corners = {cv::Point2f(x0 - 0.5f, y0 - 0.5f), cv::Point2f(x1 - 0.5f, y0 - 0.5f),
                      cv::Point2f(x1 - 0.5f, y1 - 0.5f), cv::Point2f(x0 - 0.5f, y1 - 0.5f)};
    if (x1 - x0 < 2 || y1 - y0 < 2) {
        return button;
    }
    button.reference = SampleArea(level0, cv::Matx33d::eye(), button.corners, kButtonGrid);
    return button;
}

} // namespace

std::array<cv::Point2f, 4> TargetModel::Corners() const {
    const float w = static_cast<float>(size.width) - 0.5f;
    const float h = static_cast<float>(size.height) - 0.5f;
    return {cv::Point2f(-0.5f, -0.5f), cv::Point2f(w, -0.5f), cv::Point2f(w, h),
            cv::Point2f(-0.5f, h)};
}

bool LoadModelImage(const TargetEntry& entry, cv::Mat& gray, std::string& hash,
                    std::string& error) {
    cv::Mat image;
    if (!entry.pixels.Empty()) {
        image = AsMat(entry.pixels.View());
        const std::string shape = std::to_string(image.cols) + "x" + std::to_string(image.rows) +
                                  "x" + std::to_string(image.channels());
        hash = Sha256Hex(entry.pixels.pixels.data(), entry.pixels.pixels.size()) + shape;
        hash = Sha256Hex(hash.data(), hash.size());
    } else {
        std::vector<std::uint8_t> bytes;
        if (!ReadFileBytes(entry.image, bytes)) {
            error = entry.image.string() + ": cannot read image";
            return false;
        }
        hash = Sha256Hex(bytes.data(), bytes.size());
        if (!DecodeImage(bytes, entry.image.string(), image, error)) {
            return false;
        }
    }
    gray = FitModelSize(ToGray(image));
    return true;
}

void ComputeModelFeatures(TargetModel& model) {
    model.features = ExtractTargetFeatures(model.pyramid[0]);
    model.trackPoints.clear();
    for (std::size_t l = 0; l < model.pyramid.size(); ++l) {
        model.trackPoints.push_back(LevelTrackPoints(model.pyramid[l], static_cast<int>(l)));
    }
}

bool BuildTargetModel(const TargetEntry& entry, const std::filesystem::path& cacheDir,
                      TargetModel& model, std::string& error) {
    model = TargetModel{};
    model.name = entry.name;
    model.width = entry.width;
    cv::Mat gray;
    if (!LoadModelImage(entry, gray, model.hash, error)) {
        return false;
    }
    model.size = gray.size();
    model.pyramid = BuildPyramid(gray);
    if (!LoadCachedFeatures(cacheDir, model)) {
        ComputeModelFeatures(model);
        SaveCachedFeatures(cacheDir, model);
    }
    MarkSpots(model.features, model.size);
    for (const ButtonEntry& button : entry.buttons) {
        model.buttons.push_back(MakeButtonModel(button, gray));
    }
    model.valid = static_cast<int>(model.features.keypoints.size()) >= kMinFeatures &&
                  static_cast<int>(model.trackPoints[0].size()) >= kMinTrackPoints;
    if (!model.valid) {
        error = (entry.name.empty() ? entry.image.string() : entry.name) +
                ": too little texture to track";
        return false;
    }
    return true;
}

} // namespace folio::tracking
