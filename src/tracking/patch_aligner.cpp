/*
 * Refines predicted point positions to sub-pixel accuracy by matching small patches of a reference
 * image against a frame. For each point the aligner warps a square template out of the level
 * image, normalises it, and inverts the 2x2 matrix of its gradients. It then repeats small
 * translation steps against the frame until the shift settles or a check fails. The homography
 * supplies the patch's look, and the search itself is over x and y alone. One aligner object
 * serves the whole list, its buffers being overwritten for each point, so a template must be
 * rendered and prepared before any step uses it.
 */
#include "tracking/patch_aligner.h"

#include <cmath>

namespace folio::tracking {
namespace {

constexpr int kMaxRadius = 10;
// The widest patch, 2 * 10 + 1 = 21 samples, plus one rim sample on either side for the gradients:
// 23.
constexpr int kMaxSide = 2 * kMaxRadius + 3;
// Below these the patch has no texture to align on.
constexpr float kMinTemplateStd = 2.0f;
constexpr float kMinFrameStd = 1.0f;
// Gradients are measured in template standard deviations per pixel, so this limit does not depend
// on contrast. With radius 5 the patch has 121 samples and the smaller eigenvalue must reach 2.42.
constexpr double kMinEigenPerPixel = 0.02;

// Reads the pixel at the floor of (x, y) and its right and lower neighbours, so callers check
// Inside first.
inline float Bilinear(const cv::Mat& image, float x, float y) {
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const float fx = x - x0;
    const float fy = y - y0;
    const std::uint8_t* r0 = image.ptr<std::uint8_t>(y0) + x0;
    const std::uint8_t* r1 = r0 + image.step[0];
    const float top = r0[0] + fx * (r0[1] - r0[0]);
    const float bottom = r1[0] + fx * (r1[1] - r1[0]);
    return top + fy * (bottom - top);
}

// The last column and row are excluded because interpolation also reads the pixel one further on.
inline bool Inside(const cv::Mat& image, float x, float y) {
    return x >= 0 && y >= 0 && x < image.cols - 1 && y < image.rows - 1;
}

// Holds references to both images and the parameters, so it must not outlive them.
class PatchAligner {
public:
    PatchAligner(const cv::Mat& level, const cv::Matx33d& frameFromLevel, const cv::Mat& frame,
                 const AlignParams& params)
        : level_(level), levelFromFrame_(frameFromLevel.inv()), frame_(frame), params_(params),
          radius_(std::min(params.radius, kMaxRadius)), side_(2 * radius_ + 1),
          count_(side_ * side_) {}

    // On failure the position stays at the prediction and ok stays false, though the means and
    // correlation may already be filled in.
    AlignResult Align(cv::Point2f q) {
        AlignResult result;
        result.position = q;
        if (!RenderTemplate(q) || !PrepareTemplate()) {
            return result;
        }
        result.templateMean = templateMean_;
        cv::Point2f d(0, 0);
        for (int it = 0; it < params_.maxIterations; ++it) {
            const cv::Point2f at = q + d;
            float correlation = 0;
            cv::Point2f delta;
            if (!Step(at, correlation, delta, result.frameMean)) {
                return result;
            }
            // Measured before this round's delta is applied, so the value returned belongs to the
            // position one small step earlier.
            result.correlation = correlation;
            // The step is solved as a motion of the template, so its inverse is applied to the
            // frame position, hence the minus sign.
            d -= delta;
            if (std::hypot(d.x, d.y) > params_.maxShift) {
                return result;
            }
            // A squared length of 1e-4 is a step of 0.01 pixel. Running out of iterations is no
            // failure by itself: the correlation still decides.
            if (delta.dot(delta) < 1e-4f) {
                break;
            }
        }
        result.position = q + d;
        result.ok = result.correlation >= params_.minCorrelation;
        return result;
    }

private:
    // Template with a one-pixel rim for the gradients, sampled from the level image.
    bool RenderTemplate(cv::Point2f q) {
        const int rim = radius_ + 1;
        for (int v = -rim; v <= rim; ++v) {
            for (int u = -rim; u <= rim; ++u) {
                const cv::Vec3d p = levelFromFrame_ * cv::Vec3d(q.x + u, q.y + v, 1);
                // The projective division has no valid image point here, as at or beyond the
                // horizon of the page's plane. The homography's overall sign must therefore give
                // visible points a positive third coordinate.
                if (p[2] <= 0) {
                    return false;
                }
                const float x = static_cast<float>(p[0] / p[2]);
                const float y = static_cast<float>(p[1] / p[2]);
                if (!Inside(level_, x, y)) {
                    return false;
                }
                raw_[(v + rim) * kMaxSide + (u + rim)] = Bilinear(level_, x, y);
            }
        }
        return true;
    }

    // Normalises the template and inverts its gradient matrix once per point. Step can reuse both
    // in each iteration because the gradients come from the template, not from the moving frame
    // patch.
    bool PrepareTemplate() {
        double sum = 0;
        double sum2 = 0;
        for (int v = 0; v < side_; ++v) {
            for (int u = 0; u < side_; ++u) {
                const float t = raw_[(v + 1) * kMaxSide + (u + 1)];
                sum += t;
                sum2 += static_cast<double>(t) * t;
            }
        }
        templateMean_ = static_cast<float>(sum / count_);
        const double var = sum2 / count_ - static_cast<double>(templateMean_) * templateMean_;
        const float sd = static_cast<float>(std::sqrt(std::max(var, 0.0)));
        if (sd < kMinTemplateStd) {
            return false;
        }
        double a = 0;
        double b = 0;
        double c = 0;
        for (int v = 0; v < side_; ++v) {
            for (int u = 0; u < side_; ++u) {
                const float* r = &raw_[(v + 1) * kMaxSide + (u + 1)];
                const int i = v * side_ + u;
                tn_[i] = (r[0] - templateMean_) / sd;
                gx_[i] = (r[1] - r[-1]) * 0.5f / sd;
                gy_[i] = (r[kMaxSide] - r[-kMaxSide]) * 0.5f / sd;
                a += gx_[i] * gx_[i];
                b += gx_[i] * gy_[i];
                c += gy_[i] * gy_[i];
            }
        }
        const double half = 0.5 * (a + c);
        // Smaller eigenvalue of the matrix [a b; b c]. It is near zero for a plain edge, along
        // which the patch could slide unnoticed, and a passing value also keeps det above zero.
        const double minEigen = half - std::sqrt(0.25 * (a - c) * (a - c) + b * b);
        if (minEigen < kMinEigenPerPixel * count_) {
            return false;
        }
        const double det = a * c - b * b;
        inv_ = {c / det, -b / det, a / det};
        return true;
    }

    // One inverse-compositional update at frame position `at`.
    bool Step(cv::Point2f at, float& correlation, cv::Point2f& delta, float& frameMean) {
        const float x0 = at.x - radius_;
        const float y0 = at.y - radius_;
        // Checking two opposite corners covers the whole axis-aligned patch, including the extra
        // column and row that interpolation reads.
        if (!Inside(frame_, x0, y0) || !Inside(frame_, x0 + side_ - 1, y0 + side_ - 1)) {
            return false;
        }
        // Samples are whole pixels apart, so they share one fractional offset and the four weights
        // are computed once.
        const int ix = static_cast<int>(std::floor(x0));
        const int iy = static_cast<int>(std::floor(y0));
        const float fx = x0 - ix;
        const float fy = y0 - iy;
        const float w00 = (1 - fx) * (1 - fy);
        const float w01 = fx * (1 - fy);
        const float w10 = (1 - fx) * fy;
        const float w11 = fx * fy;
        double sum = 0;
        double sum2 = 0;
        for (int v = 0; v < side_; ++v) {
            const std::uint8_t* r0 = frame_.ptr<std::uint8_t>(iy + v) + ix;
            const std::uint8_t* r1 = r0 + frame_.step[0];
            for (int u = 0; u < side_; ++u) {
                const float s = w00 * r0[u] + w01 * r0[u + 1] + w10 * r1[u] + w11 * r1[u + 1];
                patch_[v * side_ + u] = s;
                sum += s;
                sum2 += static_cast<double>(s) * s;
            }
        }
        frameMean = static_cast<float>(sum / count_);
        const double var = sum2 / count_ - static_cast<double>(frameMean) * frameMean;
        const float sd = static_cast<float>(std::sqrt(std::max(var, 0.0)));
        if (sd < kMinFrameStd) {
            return false;
        }
        double bx = 0;
        double by = 0;
        double dot = 0;
        for (int i = 0; i < count_; ++i) {
            const float in = (patch_[i] - frameMean) / sd;
            const float e = in - tn_[i];
            bx += gx_[i] * e;
            by += gy_[i] * e;
            dot += in * tn_[i];
        }
        // Both patches have zero mean and unit variance, so the mean product is their normalised
        // correlation, 1 for a perfect match.
        correlation = static_cast<float>(dot / count_);
        delta = {static_cast<float>(inv_[0] * bx + inv_[1] * by),
                 static_cast<float>(inv_[1] * bx + inv_[2] * by)};
        return true;
    }

    const cv::Mat& level_;
    const cv::Matx33d levelFromFrame_;
    const cv::Mat& frame_;
    const AlignParams& params_;
    // Members are initialised in declaration order; side_ needs radius_, and count_ needs side_.
    const int radius_;
    const int side_;
    const int count_;
    float templateMean_ = 0;
    cv::Vec3d inv_;
    // Rows here are kMaxSide apart whatever the radius, while the four arrays below are packed
    // side_ apart.
    float raw_[kMaxSide * kMaxSide] = {};
    float tn_[kMaxSide * kMaxSide] = {};
    float gx_[kMaxSide * kMaxSide] = {};
    float gy_[kMaxSide * kMaxSide] = {};
    float patch_[kMaxSide * kMaxSide] = {};
};

} // namespace

void AlignPatches(const cv::Mat& level, const cv::Matx33d& frameFromLevel, const cv::Mat& frame,
                  const std::vector<cv::Point2f>& predicted, const AlignParams& params,
                  std::vector<AlignResult>& results) {
    CV_Assert(level.type() == CV_8U && frame.type() == CV_8U);
    PatchAligner aligner(level, frameFromLevel, frame, params);
    results.clear();
    results.reserve(predicted.size());
    for (const cv::Point2f& q : predicted) {
        // Failed points are kept too, so results[i] belongs to predicted[i].
        results.push_back(aligner.Align(q));
    }
}

} // namespace folio::tracking
