// ORB features for target images (several scales, spread evenly) and for frames.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#include <vector>

namespace folio::tracking {

struct FeatureSet {
    std::vector<cv::KeyPoint> keypoints;
    cv::Mat descriptors;
};

// Keeps `count` keypoints, the strongest of each cell of a grid first, so that a partly hidden
// or partly visible target still has features in view.
void RetainSpread(std::vector<cv::KeyPoint>& keypoints, cv::Size size, int count, int grid);

// Features of a target image at scales 1, 1/1.44, 1/2.07, ... down to about 120 pixels, so that
// a frame matched over a short scale range still finds the target far away; positions in the
// full image's pixels.
FeatureSet ExtractTargetFeatures(const cv::Mat& gray, int perScale = 150);

class FrameFeatureExtractor {
public:
    explicit FrameFeatureExtractor(int features = 600);
    void Extract(const cv::Mat& gray, const cv::Mat& mask, FeatureSet& out);

private:
    cv::Ptr<cv::ORB> orb_;
};

} // namespace folio::tracking
