/*
 * Turns a target entry into the model the tracker matches against. The source is hashed first, and
 * that hash decides whether features and track points come from the cache or are computed from the
 * decoded gray image. On a cache hit the pyramid and button references stay empty until
 * DecodeModelImage reads the source again and checks that it still gives the same hash and size.
 * Both routes share HashSource, DecodeGray and AttachImage, so a late decode goes through the same
 * scaling as the first one.
 */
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

// An empty file counts as a failure just like one that cannot be opened, so the caller reports
// both as unreadable.
bool ReadFileBytes(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !bytes.empty();
}

// Clones even when no scaling is needed: the gray image may still share memory with the entry's
// own pixels, which AttachImage drops while the pyramid lives on.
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

// Accepts edges in either order and cuts off what lies outside the image. The half pixel converts
// from edge to pixel-centre coordinates: on a 640 wide image, 0.25 becomes 160 and then 159.5, and
// the full range becomes -0.5 to 639.5.
ButtonModel MakeButtonModel(const ButtonEntry& entry, cv::Size size) {
    ButtonModel button;
    button.name = entry.name;
    const float x0 = std::clamp(std::min(entry.x0, entry.x1), 0.f, 1.f) * size.width;
    const float x1 = std::clamp(std::max(entry.x0, entry.x1), 0.f, 1.f) * size.width;
    const float y0 = std::clamp(std::min(entry.y0, entry.y1), 0.f, 1.f) * size.height;
    const float y1 = std::clamp(std::max(entry.y0, entry.y1), 0.f, 1.f) * size.height;
    button.corners = {cv::Point2f(x0 - 0.5f, y0 - 0.5f), cv::Point2f(x1 - 0.5f, y0 - 0.5f),
                      cv::Point2f(x1 - 0.5f, y1 - 0.5f), cv::Point2f(x0 - 0.5f, y1 - 0.5f)};
    return button;
}

// Empty when the area is too small to watch.
cv::Mat ButtonReference(const ButtonModel& button, const cv::Mat& level0) {
    const cv::Point2f& a = button.corners[0];
    const cv::Point2f& b = button.corners[2];
    if (b.x - a.x < 2 || b.y - a.y < 2) {
        return {};
    }
    return SampleArea(level0, cv::Matx33d::eye(), button.corners, kButtonGrid);
}

std::vector<cv::Mat> BuildPyramid(const cv::Mat& level0) {
    std::vector<cv::Mat> pyramid{level0};
    // Level 0 is the given image itself, sharing its pixels, so the caller must not write to it
    // afterwards.
    const int levels = PyramidLevels(level0.size());
    while (static_cast<int>(pyramid.size()) < levels) {
        cv::Mat next;
        cv::pyrDown(pyramid.back(), next);
        pyramid.push_back(next);
    }
    return pyramid;
}

// The source's bytes (files only) and the hash the cache is keyed by.
bool HashSource(const TargetEntry& entry, std::vector<std::uint8_t>& bytes, std::string& hash,
                std::string& error) {
    if (!entry.pixels.Empty()) {
        const cv::Mat image = AsMat(entry.pixels.View());
        const std::string shape = std::to_string(image.cols) + "x" + std::to_string(image.rows) +
                                  "x" + std::to_string(image.channels());
        // The shape is hashed in as well, because the same bytes can be a 4x3 or a 6x2 image. The
        // second pass brings the result back to the length of a plain hash.
        hash = Sha256Hex(entry.pixels.pixels.data(), entry.pixels.pixels.size()) + shape;
        hash = Sha256Hex(hash.data(), hash.size());
        return true;
    }
    if (!ReadFileBytes(entry.image, bytes)) {
        error = entry.image.string() + ": cannot read image";
        return false;
    }
    hash = Sha256Hex(bytes.data(), bytes.size());
    return true;
}

// `bytes` must come from HashSource for the same entry; it is ignored when the entry carries
// pixels.
bool DecodeGray(const TargetEntry& entry, const std::vector<std::uint8_t>& bytes, cv::Mat& gray,
                std::string& error) {
    cv::Mat image;
    if (!entry.pixels.Empty()) {
        image = AsMat(entry.pixels.View());
    } else if (!DecodeImage(bytes, entry.image.string(), image, error)) {
        return false;
    }
    gray = FitModelSize(ToGray(image));
    return true;
}

// Needs the buttons to be in the model already, since each reference is sampled at its button's
// corners. Clearing the pixels also means that hashing `source` from here on would go to the file.
void AttachImage(TargetModel& model, const cv::Mat& gray) {
    model.pyramid = BuildPyramid(gray);
    for (ButtonModel& button : model.buttons) {
        button.reference = ButtonReference(button, gray);
    }
    // The pixels are in the pyramid now; a file source keeps only its path.
    model.source.pixels = Frame{};
}

std::vector<cv::Point2f> LevelTrackPoints(const cv::Mat& level, int index) {
    std::vector<cv::Point2f> points;
    // Without this the mask rectangle below would have no area or a negative size. The level still
    // gets its entry, an empty one.
    if (level.cols <= 2 * kTrackBorder || level.rows <= 2 * kTrackBorder) {
        return points;
    }
    cv::Mat mask = cv::Mat::zeros(level.size(), CV_8U);
    mask(cv::Rect(kTrackBorder, kTrackBorder, level.cols - 2 * kTrackBorder,
                  level.rows - 2 * kTrackBorder))
        .setTo(255);
    // Points spread in proportion to the level: 24 pixels apart at 640x480, but never closer than
    // 3 on the smallest levels.
    const double spacing = std::max(3.0, std::min(level.cols, level.rows) / 20.0);
    cv::goodFeaturesToTrack(level, points, kTrackPointsPerLevel, 0.01, spacing, mask, 5);
    // Back to level-0 coordinates: a point at (10, 5) on level 3 becomes (80, 40).
    const float factor = static_cast<float>(1 << index);
    for (cv::Point2f& p : points) {
        p *= factor;
    }
    return points;
}

} // namespace

std::array<cv::Point2f, 4> TargetModel::Corners() const {
    const float w = static_cast<float>(size.width) - 0.5f;
    const float h = static_cast<float>(size.height) - 0.5f;
    return {cv::Point2f(-0.5f, -0.5f), cv::Point2f(w, -0.5f), cv::Point2f(w, h),
            cv::Point2f(-0.5f, h)};
}

int PyramidLevels(cv::Size size) {
    int levels = 1;
    // For 640x480 the short side goes 480, 240, 120, 60 and stops, as 30 would be below the
    // minimum: 4 levels. An image already too small to halve still gets one.
    for (int side = std::min(size.width, size.height); levels < kMaxLevels; ++levels) {
        // cv::pyrDown rounds sizes up.
        if (side / 2 < kMinLevelSide) {
            break;
        }
        side = (side + 1) / 2;
    }
    return levels;
}

bool SourceHash(const TargetEntry& entry, std::string& hash, std::string& error) {
    std::vector<std::uint8_t> bytes;
    return HashSource(entry, bytes, hash, error);
}

bool LoadModelImage(const TargetEntry& entry, cv::Mat& gray, std::string& hash,
                    std::string& error) {
    std::vector<std::uint8_t> bytes;
    return HashSource(entry, bytes, hash, error) && DecodeGray(entry, bytes, gray, error);
}

// Needs a pyramid with at least level 0. `trackPoints` ends up with one list per level, so both
// can be indexed by the same level number.
void ComputeModelFeatures(TargetModel& model) {
    model.features = ExtractTargetFeatures(model.pyramid[0]);
    model.trackPoints.clear();
    for (std::size_t l = 0; l < model.pyramid.size(); ++l) {
        model.trackPoints.push_back(LevelTrackPoints(model.pyramid[l], static_cast<int>(l)));
    }
}

bool DecodeModelImage(TargetModel& model) {
    if (!model.pyramid.empty()) {
        return true;
    }
    if (!model.valid) {
        return false;
    }
    std::vector<std::uint8_t> bytes;
    std::string hash;
    std::string error;
    cv::Mat gray;
    // The features and button corners belong to the hashed image at the recorded size, so a
    // changed file must not be paired with them. Failure clears `valid`, and later calls then
    // return at once without reading the file again.
    if (!HashSource(model.source, bytes, hash, error) || hash != model.hash ||
        !DecodeGray(model.source, bytes, gray, error) || gray.size() != model.size) {
        model.valid = false;
        return false;
    }
    AttachImage(model, gray);
    return true;
}

bool BuildTargetModel(TargetEntry entry, const std::filesystem::path& cacheDir, TargetModel& model,
                      std::string& error) {
    model = TargetModel{};
    model.name = entry.name;
    model.width = entry.width;
    // Taken before `entry` is moved into the model, as the error at the end still needs it.
    const std::string label = entry.name.empty() ? entry.image.string() : entry.name;
    std::vector<std::uint8_t> bytes;
    if (!HashSource(entry, bytes, model.hash, error)) {
        return false;
    }
    model.source = std::move(entry);
    // A hit skips the branch that sets the size, features and track points, so the steps after it
    // rely on the cache having filled all three.
    const bool cached = LoadCachedFeatures(cacheDir, model);
    cv::Mat gray;
    if (!cached) {
        if (!DecodeGray(model.source, bytes, gray, error)) {
            return false;
        }
        model.size = gray.size();
        model.pyramid = BuildPyramid(gray);
        ComputeModelFeatures(model);
        SaveCachedFeatures(cacheDir, model);
    }
    // Runs after the save and on both paths, so marks are made afresh from the features whether
    // these were loaded or computed.
    MarkSpots(model.features, model.size);
    for (const ButtonEntry& button : model.source.buttons) {
        model.buttons.push_back(MakeButtonModel(button, model.size));
    }
    if (!cached) {
        // Only now do the buttons have their corners, which in turn needed the model's size.
        AttachImage(model, gray);
    }
    // Only level 0 is checked for track points; coarser levels may have fewer or none. A rejected
    // model keeps its data but stays invalid.
    model.valid = static_cast<int>(model.features.keypoints.size()) >= kMinFeatures &&
                  !model.trackPoints.empty() &&
                  static_cast<int>(model.trackPoints[0].size()) >= kMinTrackPoints;
    if (!model.valid) {
        error = label + ": too little texture to track";
        return false;
    }
    return true;
}

} // namespace folio::tracking
