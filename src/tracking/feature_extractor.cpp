/*
 * Detects ORB features and keeps a strong but evenly spread share of them. Targets go through a
 * ladder of smaller copies and a set of simulated tilts, and every keypoint is mapped back to the
 * coordinates of the original image. Frames are searched once at their own size, or within an
 * enlarged region. The order is the same throughout: detect, thin with RetainSpread, then compute,
 * so that descriptors are made only for kept points and stay row by row in step with them.
 */
#include "tracking/feature_extractor.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace folio::tracking {
namespace {

// The square of ORB's own 1.2 level step: its two levels cover sizes 1 and 1/1.2, and the next
// copy carries on at 1/1.44.
constexpr double kScaleStep = 1.44;
constexpr int kMinScaledSide = 80;
// The smallest copy is thus 1.44^5, about 6.2 times, smaller than the target.
constexpr int kMaxScales = 6;
constexpr int kFrameGrid = 12;

// Two-point comparisons (the 2) give one independent bit each, which is what plain Hamming
// distance expects.
cv::Ptr<cv::ORB> MakeOrb(int features, int levels, int fastThreshold) {
    return cv::ORB::create(features, 1.2f, levels, 31, 0, 2, cv::ORB::HARRIS_SCORE, 31,
                           fastThreshold);
}

void AppendScaled(const FeatureSet& part, double scale, FeatureSet& out) {
    for (cv::KeyPoint kp : part.keypoints) {
        // Pixel centres lie at half positions, hence the shift by 0.5 around the division. At
        // scale 0.5, x = 10 maps to 10.5 / 0.5 - 0.5 = 20.5.
        kp.pt.x = static_cast<float>((kp.pt.x + 0.5) / scale - 0.5);
        kp.pt.y = static_cast<float>((kp.pt.y + 0.5) / scale - 0.5);
        kp.size = static_cast<float>(kp.size / scale);
        out.keypoints.push_back(kp);
    }
    out.descriptors.push_back(part.descriptors);
}

// Views of the page tilted away from the camera: 45 degrees (a compression of 1.41) and 60 degrees
// (2), each along several directions, so that a page seen at a slant still matches.
struct TiltView {
    // The factor by which the width shrinks after turning. Directions need only span half a turn,
    // since opposite ones compress the image alike.
    double tilt;
    double degrees;
};
constexpr TiltView kTiltViews[] = {{1.41, 0}, {1.41, 60}, {1.41, 120}, {2.0, 0},
                                   {2.0, 36}, {2.0, 72},  {2.0, 108},  {2.0, 144}};

// Appends the features of `gray` rotated by `degrees` then compressed along x by `tilt`, at full
// and half size, with positions mapped back into `gray`.
void AppendTiltView(const cv::Ptr<cv::ORB>& orb, const cv::Mat& gray, const TiltView& view,
                    int perView, FeatureSet& out) {
    const cv::Point2f centre(gray.cols * 0.5f - 0.5f, gray.rows * 0.5f - 0.5f);
    cv::Mat rotate = cv::getRotationMatrix2D(centre, view.degrees, 1.0);
    const cv::Rect2f box =
        cv::RotatedRect(centre, gray.size(), static_cast<float>(view.degrees)).boundingRect2f();
    // Moves the turned centre to the middle of the enclosing box, so that no corner is cut off.
    // For 400 x 300 turned a quarter, x shifts by 150 - 199.5 - 0.5 = -50, from 199.5 to 149.5.
    rotate.at<double>(0, 2) += box.width / 2 - centre.x - 0.5;
    rotate.at<double>(1, 2) += box.height / 2 - centre.y - 0.5;
    const cv::Size rotatedSize(cvCeil(box.width), cvCeil(box.height));
    cv::Mat rotated;
    cv::Mat valid;
    // Repeating the edge pixels avoids a hard artificial border around the page; `valid` records
    // which pixels are real.
    cv::warpAffine(gray, rotated, rotate, rotatedSize, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    cv::warpAffine(cv::Mat(gray.size(), CV_8U, cv::Scalar(255)), valid, rotate, rotatedSize,
                   cv::INTER_NEAREST, cv::BORDER_CONSTANT, cv::Scalar(0));
    // Anti-aliasing before the compression, as a camera's optics would blur it.
    cv::GaussianBlur(rotated, rotated, cv::Size(0, 0), 0.8 * std::sqrt(view.tilt * view.tilt - 1),
                     0.01);
    cv::Matx23d back;
    cv::invertAffineTransform(rotate, back);
    for (double scale : {1.0, 0.5}) {
        // Only the width takes the tilt: 600 x 400 at tilt 2 becomes 300 x 400, then 150 x 200 at
        // half size.
        const cv::Size size(std::max(1, cvRound(rotated.cols * scale / view.tilt)),
                            std::max(1, cvRound(rotated.rows * scale)));
        if (std::min(size.width, size.height) < kMinScaledSide) {
            break;
        }
        cv::Mat image;
        cv::Mat mask;
        cv::resize(rotated, image, size, 0, 0, cv::INTER_AREA);
        cv::resize(valid, mask, size, 0, 0, cv::INTER_NEAREST);
        // Draws the valid area in by four pixels, away from the seam between real and repeated
        // pixels.
        cv::erode(mask, mask, cv::Mat(), cv::Point(-1, -1), 4);
        FeatureSet part;
        orb->detect(image, part.keypoints, mask);
        RetainSpread(part.keypoints, image.size(), perView, 6);
        orb->compute(image, part.keypoints, part.descriptors);
        // Uses the rounded sizes rather than the nominal tilt: 600 / 1.41 rounds to 426, so the
        // true factor is 1.4085.
        const double sx = static_cast<double>(rotated.cols) / size.width;
        const double sy = static_cast<double>(rotated.rows) / size.height;
        for (cv::KeyPoint kp : part.keypoints) {
            // Undoes the steps in reverse: the resize first, then the rotation through `back`.
            const cv::Point2d r((kp.pt.x + 0.5) * sx - 0.5, (kp.pt.y + 0.5) * sy - 0.5);
            kp.pt =
                cv::Point2f(static_cast<float>(back(0, 0) * r.x + back(0, 1) * r.y + back(0, 2)),
                            static_cast<float>(back(1, 0) * r.x + back(1, 1) * r.y + back(1, 2)));
            // The height was not compressed, so its factor alone gives the size.
            kp.size = static_cast<float>(kp.size * sy);
            out.keypoints.push_back(kp);
        }
        out.descriptors.push_back(part.descriptors);
    }
}

} // namespace

// Gives each keypoint the number of its 5-pixel cell, in keypoint order, so that matching can tell
// repeated views of one point from real rivals. At width 100 there are 22 columns, and (50, 10)
// gets 3 * 22 + 11 = 77.
void MarkSpots(FeatureSet& features, cv::Size size) {
    // A few pixels: the same point seen through different views lands within this.
    constexpr float kCell = 5;
    const int columns = static_cast<int>(size.width / kCell) + 2;
    features.spots.clear();
    for (const cv::KeyPoint& kp : features.keypoints) {
        // The added cell leaves room for points that the mapping back put slightly outside the
        // image.
        const int x = std::clamp(static_cast<int>((kp.pt.x + kCell) / kCell), 0, columns - 1);
        const int y = std::max(0, static_cast<int>((kp.pt.y + kCell) / kCell));
        features.spots.push_back(y * columns + x);
    }
}

// Thins to `count` points by taking the strongest of each cell, then the second strongest, and so
// on. With four cells holding 5, 1, 1 and 0 points and a count of 4, the busy cell keeps two. A
// list that is already short enough is returned in its old order.
void RetainSpread(std::vector<cv::KeyPoint>& keypoints, cv::Size size, int count, int grid) {
    if (static_cast<int>(keypoints.size()) <= count) {
        return;
    }
    std::sort(keypoints.begin(), keypoints.end(),
              [](const cv::KeyPoint& a, const cv::KeyPoint& b) { return a.response > b.response; });
    // Filled from the sorted list, so each cell is itself ordered from strong to weak.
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

// Yields at most 22 * perScale features: six sizes plus eight tilts at two sizes each. The spots
// are not set here; MarkSpots does that.
FeatureSet ExtractTargetFeatures(const cv::Mat& gray, int perScale) {
    FeatureSet out;
    cv::Ptr<cv::ORB> orb = MakeOrb(perScale * 4, 2, 15);
    double scale = 1;
    for (int i = 0; i < kMaxScales; ++i, scale /= kScaleStep) {
        const cv::Size scaled(cvRound(gray.cols * scale), cvRound(gray.rows * scale));
        // The full size is searched however small the target is; the limit applies only to reduced
        // copies.
        if (i > 0 && std::min(scaled.width, scaled.height) < kMinScaledSide) {
            break;
        }
        // Shares pixels with `gray`, which stays unchanged: the resize below asks for another size
        // and so gives `image` its own buffer.
        cv::Mat image = gray;
        if (i > 0) {
            cv::resize(gray, image, scaled, 0, 0, cv::INTER_AREA);
        }
        FeatureSet part;
        orb->detect(image, part.keypoints);
        RetainSpread(part.keypoints, image.size(), perScale, 6);
        orb->compute(image, part.keypoints, part.descriptors);
        if (!part.keypoints.empty()) {
            // The scale after rounding, not the nominal one, so positions do not drift on small
            // copies.
            AppendScaled(part, static_cast<double>(image.cols) / gray.cols, out);
        }
    }
    for (const TiltView& view : kTiltViews) {
        AppendTiltView(orb, gray, view, perScale, out);
    }
    return out;
}

// Two levels: the target features already span a wide range of scales, and features the
// coarser frame levels would take are better spent at full resolution, where a small page has
// any. Three times the features are detected, then thinned evenly over a fine grid of the
// frame, so that a busy background cannot take them all.
FrameFeatureExtractor::FrameFeatureExtractor(int features)
    : orb_(MakeOrb(features * 3, 2, 12)), features_(features) {}

void FrameFeatureExtractor::Extract(const cv::Mat& gray, const cv::Mat& mask, FeatureSet& out) {
    out.keypoints.clear();
    // An empty mask means the whole frame.
    orb_->detect(gray, out.keypoints, mask);
    RetainSpread(out.keypoints, gray.size(), features_, kFrameGrid);
    orb_->compute(gray, out.keypoints, out.descriptors);
}

void FrameFeatureExtractor::ExtractMagnified(const cv::Mat& gray, const cv::Mat& mask,
                                             cv::Rect region, double zoom, FeatureSet& out) {
    // Clipping has to come first, because taking a region that reaches outside the matrix throws.
    region &= cv::Rect(0, 0, gray.cols, gray.rows);
    out.keypoints.clear();
    // Without this an empty region would return the descriptors of an earlier call beside no
    // keypoints.
    out.descriptors.release();
    if (region.empty()) {
        return;
    }
    cv::resize(gray(region), zoomed_, cv::Size(), zoom, zoom, cv::INTER_LINEAR);
    // A mask left from an earlier call would otherwise restrict a search that was given none.
    zoomedMask_.release();
    if (!mask.empty()) {
        // Sized from the enlarged image so that both agree exactly; nearest-neighbour sampling
        // adds no in-between mask values.
        cv::resize(mask(region), zoomedMask_, zoomed_.size(), 0, 0, cv::INTER_NEAREST);
    }
    orb_->detect(zoomed_, out.keypoints, zoomedMask_);
    RetainSpread(out.keypoints, zoomed_.size(), features_, kFrameGrid);
    orb_->compute(zoomed_, out.keypoints, out.descriptors);
    for (cv::KeyPoint& kp : out.keypoints) {
        // With zoom 2 and a region starting at x = 100, a point at 41 maps to 41.5 / 2 - 0.5 + 100
        // = 120.25 in the frame.
        kp.pt.x = static_cast<float>((kp.pt.x + 0.5) / zoom - 0.5 + region.x);
        kp.pt.y = static_cast<float>((kp.pt.y + 0.5) / zoom - 0.5 + region.y);
        kp.size = static_cast<float>(kp.size / zoom);
    }
}

} // namespace folio::tracking
