// One target as the tracker knows it: a gray image pyramid, ORB features for recognition, corner
// points for frame-to-frame tracking, and reference patches of its printed buttons.
#pragma once

#include "tracking/feature_extractor.h"
#include "tracking/target_entry.h"

#include <array>
#include <filesystem>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace folio::tracking {

// Larger images are scaled down: a 640x480 camera never sees more detail than this.
constexpr int kModelMaxSide = 640;
// Buttons are compared on a coarse grid, where blur and noise matter little.
constexpr int kButtonGrid = 8;

struct ButtonModel {
    std::string name;
    // In model pixels, pixel-centre coordinates.
    std::array<cv::Point2f, 4> corners;
    // Mean brightness per grid cell, CV_32F; empty when the area is too small to watch.
    cv::Mat reference;
};

struct TargetModel {
    std::string name;
    float width = 1;
    bool valid = false;
    std::string hash;
    cv::Size size;
    // Where the image comes from, until it is decoded: a model read from the cache decodes its
    // image only when it is first verified in a frame, so a large book opens fast.
    TargetEntry source;
    // pyramid[l] pixel (x, y) lies at (x, y) * 2^l in pyramid[0] (cv::pyrDown sampling). Empty
    // until the image is decoded.
    std::vector<cv::Mat> pyramid;
    FeatureSet features;
    // Per pyramid level: points that track well at that scale, in level-0 coordinates.
    std::vector<std::vector<cv::Point2f>> trackPoints;
    std::vector<ButtonModel> buttons;

    // The image's corners (top-left, top-right, bottom-right, bottom-left), pixel-centre
    // coordinates.
    std::array<cv::Point2f, 4> Corners() const;
};

// Takes features and track points from the cache, leaving the image to DecodeModelImage, or
// reads the image and computes (and caches) them.
bool BuildTargetModel(TargetEntry entry, const std::filesystem::path& cacheDir, TargetModel& model,
                      std::string& error);

// Decodes a cached model's image into its pyramid and button references; true when it is there
// already. A source that no longer holds the hashed image makes the model invalid.
bool DecodeModelImage(TargetModel& model);

// How many pyramid levels an image of `size` gets.
int PyramidLevels(cv::Size size);

// The hash a model is keyed by: of the entry's pixels, or of its file's bytes.
bool SourceHash(const TargetEntry& entry, std::string& hash, std::string& error);

// The gray model image of a entry (scaled to kModelMaxSide) and the hash of its source.
bool LoadModelImage(const TargetEntry& entry, cv::Mat& gray, std::string& hash, std::string& error);

// The expensive part of a model: features and track points from its level images.
void ComputeModelFeatures(TargetModel& model);

} // namespace folio::tracking
