// Printed virtual buttons: each button's area is rectified out of the frame and compared with the
// same area of the target image, after dividing out the page's overall brightness. Covered for a
// few frames is a press; uncovered for a few frames is a release.
#pragma once

#include "tracking/target_model.h"

#include <opencv2/core.hpp>
#include <vector>

namespace folio::tracking {

enum class CoverEvidence { Unknown, Covered, Clear };

struct CoverMeasure {
    // Mean absolute difference over the reference's mean brightness, lighting divided out.
    double difference = 0;
    // Correlation with the reference; 1 when the reference has too little texture to tell.
    double correlation = 1;
};

// `gain` is the page's brightness in the frame over its brightness in the target image.
CoverEvidence ExamineButton(const ButtonModel& button, const cv::Mat& frame,
                            const cv::Matx33d& frameFromModel, double gain,
                            CoverMeasure* measure = nullptr);

class ButtonWatch {
public:
    void Reset(std::size_t count);
    void Update(const std::vector<ButtonModel>& buttons, const cv::Mat& frame,
                const cv::Matx33d& frameFromModel, double gain, int frames);
    void ReleaseAll();
    const std::vector<bool>& Pressed() const { return pressed_; }

private:
    std::vector<bool> pressed_;
    std::vector<int> coveredRun_;
    std::vector<int> clearRun_;
};

} // namespace folio::tracking
