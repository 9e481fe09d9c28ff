// Recognition of targets that are not being tracked: ORB features of the frame are matched
// against one target at a time, in round-robin order, until the frame's time budget is spent.
// A target counts as found only with a RANSAC homography, a plausible outline and a successful
// alignment of its own points, so frames without targets give no reports.
#pragma once

#include "tracking/feature_extractor.h"
#include "tracking/target_model.h"
#include "tracking/target_track.h"

#include <opencv2/core.hpp>
#include <vector>

namespace folio::tracking {

struct Detection {
    int target = -1;
    Refinement refinement;
};

// Tries one target against features of `gray`; `sample` lists the frame rows for the quick vote.
bool DetectTarget(const TargetModel& model, const FeatureSet& frame, const std::vector<int>& sample,
                  const cv::Mat& gray, Refinement& found);

class TargetDetector {
public:
    struct Request {
        // Searched first, in order (targets whose track just failed).
        std::vector<int> urgent;
        // Searched round-robin after the urgent ones.
        std::vector<bool> eligible;
        double budgetMs = 0;
        int mostFound = 1;
    };

    void Search(const std::vector<TargetModel>& models, const cv::Mat& gray, const cv::Mat& mask,
                const Request& request, std::vector<Detection>& found, int& searched);

private:
    FrameFeatureExtractor extractor_;
    FeatureSet frame_;
    std::vector<int> sample_;
    std::size_t cursor_ = 0;
};

} // namespace folio::tracking
