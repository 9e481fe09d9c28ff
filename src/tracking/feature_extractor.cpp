#include "tracking/feature_extractor.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>

namespace folio::tracking {
namespace {

constexpr double kScaleStep = 1.44;
constexpr int kMinScaledSide = 80;
constexpr int kMaxScales = 6;

cv::Ptr<cv::ORB> MakeOrb(int features, int levels, int fastThreshold) {
    return cv::ORB::create(features, 1.2f, levels, 31, 0, 2, cv::ORB::HARRIS_SCORE, 31,
                           fastThreshold);
}

void AppendScaled(const FeatureSet& part, double scale, FeatureSet& out) {
    for (cv::KeyPoint kp : part.keypoints) {
        kp.pt.x = static_cast<float>((kp.pt.x + 0.5) / scale - 0.5);
        kp.pt.y = static_cast<float>((kp.pt.y + 0.5) / scale - 0.5);
        kp.size = static_cast<float>(kp.size / scale);
        out.keypoints.push_back(kp);
    }
    out.descriptors.push_back(part.descriptors);
}

} // namespace

void RetainSpread(std::vector<cv::KeyPoint>& keypoints, cv::Size size, int count, int grid) {
    if (static_cast<int>(keypoints.size()) <= count) {
        return;
    }
    std::sort(keypoints.begin(), keypoints.end(),
              [](const cv::KeyPoint& a, const cv::KeyPoint& b) { return a.response > b.response; });
    std::vector<std::vector<cv::KeyPoint>> cells(grid * grid);
    for (const cv::KeyPoint& kp : keypoints) {
        const int cx = std::clamp(static_cast<int>(kp.pt.x * grid / size.width), 0, grid - 1);
        const int cy = std::clamp(static_cast<int>(kp.pt.y * grid / size.height), 0, grid - 1);
        cells[cy * grid + cx].push_back(kp);
    }
    std::vector<cv::KeyPoint> kept;
    kept.reserve(count);
    for (std::size_t rank = 0; static_cast<int>(kept.size()) < count; ++rank) {
        bool any = false;
        for (const auto& cell : cells) {
            if (rank < cell.size() && static_cast<int>(kept.size()) < count) {
                kept.push_back(cell[rank]);
                any = true;
            }
        }
        if (!any) {
            break;
        }
    }
    keypoints = std::move(kept);
}

FeatureSet ExtractTargetFeatures(const cv::Mat& gray, int perScale) {
    FeatureSet out;
    cv::Ptr<cv::ORB> orb = MakeOrb(perScale * 4, 2, 15);
    double scale = 1;
    for (int i = 0; i < kMaxScales; ++i, scale /= kScaleStep) {
        const cv::Size scaled(cvRound(gray.cols * scale), cvRound(gray.rows * scale));
        if (i > 0 && std::min(scaled.width, scaled.height) < kMinScaledSide) {
            break;
        }
        cv::Mat image = gray;
        if (i > 0) {
            cv::resize(gray, image, scaled, 0, 0, cv::INTER_AREA);
        }
        FeatureSet part;
        orb->detect(image, part.keypoints);
        RetainSpread(part.keypoints, image.size(), perScale, 6);
        orb->compute(image, part.keypoints, part.descriptors);
        if (!part.keypoints.empty()) {
            AppendScaled(part, static_cast<double>(image.cols) / gray.cols, out);
        }
    }
    return out;
}

// Three levels: the target features already span a wide range of scales.
FrameFeatureExtractor::FrameFeatureExtractor(int features) : orb_(MakeOrb(features, 3, 12)) {}

void FrameFeatureExtractor::Extract(const cv::Mat& gray, const cv::Mat& mask, FeatureSet& out) {
    out.keypoints.clear();
    // An empty mask means the whole frame.
    orb_->detectAndCompute(gray, mask, out.keypoints, out.descriptors);
}

} // namespace folio::tracking
