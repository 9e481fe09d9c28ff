// ORB features for target images (several scales, spread evenly) and for frames.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#include <vector>

namespace folio::tracking {

struct FeatureSet {
    std::vector<cv::KeyPoint> keypoints;
    cv::Mat descriptors;
    // Target features only: per keypoint, the cell of the image it lies in (see MatchRule).
    std::vector<int> spots;
};

// Fills `spots` from the keypoints' positions in an image of `size`.
void MarkSpots(FeatureSet& features, cv::Size size);

// Keeps `count` keypoints, the strongest of each cell of a grid first, so that a partly hidden
// or partly visible target still has features in view.
void RetainSpread(std::vector<cv::KeyPoint>& keypoints, cv::Size size, int count, int grid);

// Features of a target image at scales 1, 1/1.44, 1/2.07, ... down to about 120 pixels, so that
// a frame matched over a short scale range still finds the target far away, and of views tilted
// 45 and 60 degrees in several directions; positions in the full image's pixels.
FeatureSet ExtractTargetFeatures(const cv::Mat& gray, int perScale = 150);

class FrameFeatureExtractor {
public:
    explicit FrameFeatureExtractor(int features = 1000);
    void Extract(const cv::Mat& gray, const cv::Mat& mask, FeatureSet& out);
    // Features of `region` enlarged `zoom` times, with positions in `gray`'s pixels: a small
    // page has too few pixels for ORB's patches at the frame's own scale.
    void ExtractMagnified(const cv::Mat& gray, const cv::Mat& mask, cv::Rect region, double zoom,
                          FeatureSet& out);

private:
    cv::Mat zoomed_;
    cv::Mat zoomedMask_;
    cv::Ptr<cv::ORB> orb_;
    int features_;
};

} // namespace folio::tracking
