// Recognition of targets that are not being tracked: ORB features of the frame vote in one index
// over every target's descriptors; the targets with most votes, then the rest in round-robin
// order, are verified one at a time until the search's budget (targets, and milliseconds for a
// camera) is spent; a window of the frame where the votes gather may be searched again enlarged,
// for small pages. A target counts as found only with a RANSAC homography, a plausible outline
// and a successful alignment of its own points, so frames without targets give no reports.
#pragma once

#include "tracking/descriptor_index.h"
#include "tracking/feature_extractor.h"
#include "tracking/hamming_matcher.h"
#include "tracking/target_model.h"
#include "tracking/target_track.h"

#include <filesystem>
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

// Verifies a sighting from matches of frame features to the target's: a homography, a plausible
// outline and the alignment of the target's own points.
bool VerifyMatches(const TargetModel& model, const FeatureSet& frame,
                   const std::vector<FeatureMatch>& matches, const cv::Mat& gray,
                   Refinement& found);

class TargetDetector {
public:
    struct Request {
        // Searched first, in order (targets whose track just failed).
        std::vector<int> urgent;
        // Searched round-robin after the urgent ones.
        std::vector<bool> eligible;
        // Wall-clock limit (0: none); only a live camera should set it.
        double budgetMs = 0;
        // Most targets verified (0: no limit); keeps file runs independent of machine speed.
        int mostTried = 0;
        int mostFound = 1;
        // When nothing is found at the frame's scale, search again the window where the votes
        // gather, enlarged, for a page too small for the frame's own features.
        bool magnify = false;
    };

    // Indexes the targets' descriptors; call again whenever the targets change. With a cache
    // folder, the index's tables are read from it when it has them for these models, and
    // written to it when not (or when they are damaged).
    void SetModels(const std::vector<TargetModel>& models,
                   const std::filesystem::path& cacheDir = {});

    // Decodes the images of the models it verifies (see DecodeModelImage).
    void Search(std::vector<TargetModel>& models, const cv::Mat& gray, const cv::Mat& mask,
                const Request& request, std::vector<Detection>& found, int& searched);

private:
    // The frame window, half its width and height, where the index matches of the most voted
    // eligible targets gather, sharing at most half of itself with `window` as given; false
    // when no eligible target has a match there.
    bool ClusterWindow(const std::vector<TargetModel>& models, const std::vector<bool>& eligible,
                       cv::Size size, cv::Rect& window);

    FrameFeatureExtractor extractor_;
    FeatureSet frame_;
    FeatureSet magnified_;
    std::vector<int> sample_;
    std::size_t cursor_ = 0;
    DescriptorIndex index_;
    std::vector<int> votes_;
    std::vector<int> ranked_;
    std::vector<bool> tried_;
    std::vector<bool> triedMagnified_;
    std::vector<FeatureMatch> matches_;
};

} // namespace folio::tracking
