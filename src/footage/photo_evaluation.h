// Recognition on real photographs: photos printed as pages and seen at random poses over other
// photos or a plain table, with a hand, blur, noise, light changes and JPEG. Every frame is
// composed from a seed with a known homography, so any detector can be scored on the same frames.
#pragma once

#include "tracking/tracker_settings.h"

#include <array>
#include <filesystem>
#include <functional>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace folio::tracking {

struct PhotoFrame {
    cv::Mat image; // BGR, 640x480
    // Index into PhotoSet::targets, or -1 for a frame without any known page.
    int target = -1;
    // The page's corners in continuous frame pixels (top-left, top-right, bottom-right,
    // bottom-left).
    std::array<cv::Point2f, 4> corners{};
    double tilt = 0;       // degrees between the page's normal and the view axis
    double widthShare = 0; // the page's width over the frame's width
    bool clutter = false;  // a photo behind the page instead of a plain table
    bool pattern = false;  // a repeated motif behind the page (tiles, dots, stripes)
    bool board = false;    // the circuit-board photo behind the page
    bool hand = false;     // a hand over about a quarter of the page
};

struct PhotoSet {
    std::vector<std::string> names;
    std::vector<cv::Mat> targets; // BGR
    std::vector<PhotoFrame> frames;
};

// Composes `count` frames from the photos in `dataDir` (OpenCV's sample data); about one frame
// in eight has no known page (a background alone or a stranger's photo). With `patternDir`
// (gnome-backgrounds' folder) a quarter as many frames more show the pages over repeated
// motifs; without it, or when its images are missing, the set is the same. False when the photos
// are missing.
bool MakePhotoSet(const std::filesystem::path& dataDir, int count, unsigned seed, PhotoSet& set,
                  std::string& error, const std::filesystem::path& patternDir = {});

struct PhotoAnswer {
    int target = -1;
    std::array<cv::Point2f, 4> corners{};
};
// Sees one still frame with no history.
using PhotoDetector = std::function<PhotoAnswer(const cv::Mat& frame)>;

PhotoDetector TrackerPhotoDetector(const PhotoSet& set, TrackerSettings settings = {});
// Plain OpenCV pipelines for comparison: "ORB" or "AKAZE" features, ratio test, RANSAC.
PhotoDetector BaselinePhotoDetector(const PhotoSet& set, const std::string& kind);

struct PhotoGroup {
    std::string name;
    int frames = 0;
    int detected = 0;
    double Rate() const { return frames > 0 ? static_cast<double>(detected) / frames : 0; }
};

struct PhotoScore {
    // "all", tilt bins, "small" (under 0.3 of the frame's width), "scale 0.3-0.5", "steep small"
    // (under 0.5 and tilted 45 degrees or more), "clutter", "pattern", "busy" (a repeated motif
    // or the circuit board), "plain", "hand".
    std::vector<PhotoGroup> groups;
    int falseReports = 0;
    double medianCornerError = 0;
    const PhotoGroup& Group(const std::string& name) const;
};

// A detection counts when it names the right page with a mean corner error under 10 px; any
// other report is a false one.
PhotoScore ScorePhotos(const PhotoSet& set, const PhotoDetector& detector);

// One column per score, one row per group.
std::string PhotoTable(const std::vector<std::string>& columns,
                       const std::vector<PhotoScore>& scores);

} // namespace folio::tracking
