// Levenberg-Marquardt over the pose and the curvature (seven numbers) with a numeric Jacobian,
// on the few dozen points a track aligns.
#include "tracking/bent_page_fit.h"

#include "tracking/page_bend.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <opencv2/calib3d.hpp>

namespace folio::tracking {
namespace {

// The order is fixed throughout: p[0] to p[2] are the rotation vector, p[3] to p[5] the
// translation, p[6] the curvature.
constexpr int kParams = 7;
// Eight points give sixteen residuals for the seven unknowns. The same number is asked of the
// input and, after the fit, of the inliers.
constexpr int kMinPoints = 8;
constexpr int kIterations = 15;
// Pixels: the scale of Cauchy's cost.
constexpr double kSpread = 1.0;

using Params = cv::Vec<double, kParams>;

cv::Point3d Surface(const PageShape& shape, double curvature, cv::Point2f p) {
    const double scale = shape.width / shape.size.width;
    const double height = scale * shape.size.height;
    const cv::Vec2d across =
        BentProfile((p.x + 0.5) * scale - shape.width / 2, curvature, shape.width);
    // The bulge stands toward the camera for a positive curvature (the target's -z).
    return {across[0], (p.y + 0.5) * scale - height / 2, -across[1]};
}

cv::Point2d Project(const cv::Matx33d& k, const cv::Matx33d& r, const cv::Vec3d& t,
                    const cv::Point3d& x) {
    const cv::Vec3d c = r * cv::Vec3d(x.x, x.y, x.z) + t;
    // A trial step may put points behind the camera; the floor keeps the division finite and its
    // sign positive, so such a step yields a huge residual instead of a plausible mirrored point.
    const double z = std::max(c[2], 1e-9);
    return {k(0, 0) * c[0] / z + k(0, 2), k(1, 1) * c[1] / z + k(1, 2)};
}

// Holds references only, so the shape and both point lists must outlive it, and the lists must be
// equally long.
struct Problem {
    const PageShape& shape;
    const std::vector<cv::Point2f>& model;
    const std::vector<cv::Point2f>& frame;

    // Residuals of the points, x and y interleaved.
    void Residuals(const Params& p, std::vector<double>& out) const {
        cv::Matx33d r;
        cv::Rodrigues(cv::Vec3d(p[0], p[1], p[2]), r);
        const cv::Vec3d t(p[3], p[4], p[5]);
        out.resize(2 * model.size());
        for (std::size_t i = 0; i < model.size(); ++i) {
            const cv::Point2d q = Project(shape.camera, r, t, Surface(shape, p[6], model[i]));
            out[2 * i] = q.x - frame[i].x;
            out[2 * i + 1] = q.y - frame[i].y;
        }
    }

    // Cauchy's robust cost: a point matched elsewhere pulls the fit hardly at all.
    static double Cost(const std::vector<double>& e) {
        // The logarithm flattens large errors: a point 1 pixel off adds 0.69, one 100 pixels off
        // only 9.2.
        double sum = 0;
        for (std::size_t i = 0; i + 1 < e.size(); i += 2) {
            sum += std::log1p((e[i] * e[i] + e[i + 1] * e[i + 1]) / (kSpread * kSpread));
        }
        return sum;
    }

    static double Weight(const std::vector<double>& e, std::size_t i) {
        // Clearing the lowest bit finds the point's x residual, so x and y share one weight: i = 7
        // reads e[6] and e[7]. A point 3 pixels off weighs 1 / (1 + 9) = 0.1.
        const std::size_t p = i & ~std::size_t(1);
        return 1 / (1 + (e[p] * e[p] + e[p + 1] * e[p + 1]) / (kSpread * kSpread));
    }

    // Each round linearises around p, then tries ever more damped steps until one lowers the cost.
    // p changes only on such a step, so the result is never worse than the start.
    void Solve(Params& p) const {
        std::vector<double> e;
        std::vector<double> moved;
        Residuals(p, e);
        double cost = Cost(e);
        double lambda = 1e-3;
        const std::array<double, kParams> steps{1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-4};
        std::vector<std::array<double, kParams>> jacobian(e.size());
        for (int iteration = 0; iteration < kIterations; ++iteration) {
            // One column per parameter by forward difference; e must hold the residuals at the
            // current p, which the swap below maintains.
            for (int a = 0; a < kParams; ++a) {
                Params q = p;
                q[a] += steps[a];
                Residuals(q, moved);
                for (std::size_t i = 0; i < e.size(); ++i) {
                    jacobian[i][a] = (moved[i] - e[i]) / steps[a];
                }
            }
            // OpenCV zeroes both on construction, and the sums rely on that in every round.
            cv::Matx<double, kParams, kParams> jtj;
            cv::Vec<double, kParams> jte;
            for (std::size_t i = 0; i < e.size(); ++i) {
                const double w = Weight(e, i);
                for (int a = 0; a < kParams; ++a) {
                    jte[a] += w * jacobian[i][a] * e[i];
                    for (int b = 0; b < kParams; ++b) {
                        jtj(a, b) += w * jacobian[i][a] * jacobian[i][b];
                    }
                }
            }
            bool better = false;
            // p stays put while steps are refused, so the same normal equations serve each retry
            // with a larger lambda.
            while (!better && lambda < 1e6) {
                cv::Matx<double, kParams, kParams> damped = jtj;
                for (int a = 0; a < kParams; ++a) {
                    // Scaling the diagonal, rather than adding a constant, damps each parameter in
                    // its own units, as rotation, translation and curvature differ in size.
                    damped(a, a) *= 1 + lambda;
                }
                Params step;
                cv::solve(damped, -jte, step, cv::DECOMP_CHOLESKY);
                const Params q = p + step;
                Residuals(q, moved);
                const double c = Cost(moved);
                // A NaN cost fails this comparison too and just raises the damping.
                if (c < cost) {
                    p = q;
                    e.swap(moved);
                    // Compared before cost is overwritten. A gain of at most a hundred-thousandth
                    // of the cost counts as converged: the step is kept, but the search ends.
                    better = cost - c > 1e-5 * cost;
                    cost = c;
                    lambda = std::max(lambda / 10, 1e-7);
                    if (!better) {
                        return;
                    }
                } else {
                    lambda *= 10;
                }
            }
            if (!better) {
                // Even the most damped step did not help, so p is taken as the minimum.
                return;
            }
        }
    }
};

// Starting pose as if the page were flat: its four outer corners go through the homography and the
// pose is solved from them.
bool FlatPose(const PageShape& shape, const cv::Matx33d& homography, cv::Vec3d& rvec,
              cv::Vec3d& tvec) {
    const double w = shape.width;
    const double h = w * shape.size.height / shape.size.width;
    // Same order as the pixel corners below, and the same centred axes as Surface, so the pose can
    // seed the bent fit directly.
    const std::vector<cv::Point3d> object{
        {-w / 2, -h / 2, 0}, {w / 2, -h / 2, 0}, {w / 2, h / 2, 0}, {-w / 2, h / 2, 0}};
    const float right = static_cast<float>(shape.size.width) - 0.5f;
    const float bottom = static_cast<float>(shape.size.height) - 0.5f;
    const std::vector<cv::Point2f> corners{
        {-0.5f, -0.5f}, {right, -0.5f}, {right, bottom}, {-0.5f, bottom}};
    std::vector<cv::Point2f> image;
    cv::perspectiveTransform(corners, image, cv::Mat(homography));
    try {
        // This method needs coplanar points, which z = 0 gives; an OpenCV exception on degenerate
        // corners becomes a plain false.
        return cv::solvePnP(object, image, shape.camera, cv::noArray(), rvec, tvec, false,
                            cv::SOLVEPNP_IPPE);
    } catch (const cv::Exception&) {
        return false;
    }
}

} // namespace

// `page` is untouched when the input, the starting pose or the fitted shape is refused, but is
// already filled in when only the inlier count falls short, so read it only after true.
bool FitBentPage(const PageShape& shape, const std::vector<cv::Point2f>& model,
                 const std::vector<cv::Point2f>& frame, const cv::Matx33d& homography,
                 double startCurvature, double threshold, BentPage& page) {
    if (model.size() < static_cast<std::size_t>(kMinPoints) || model.size() != frame.size()) {
        return false;
    }
    cv::Vec3d rvec;
    cv::Vec3d tvec;
    if (!FlatPose(shape, homography, rvec, tvec)) {
        return false;
    }
    const Problem problem{shape, model, frame};
    Params p(rvec[0], rvec[1], rvec[2], tvec[0], tvec[1], tvec[2], startCurvature);
    problem.Solve(p);
    // Beyond a half circle the page would fold over itself.
    if (!(std::abs(p[6]) * shape.width < std::numbers::pi) || !(p[5] > 0)) {
        // Both conditions are negated comparisons, so a NaN parameter is refused here as well.
        return false;
    }
    std::vector<double> e;
    problem.Residuals(p, e);
    page.rvec = {p[0], p[1], p[2]};
    page.tvec = {p[3], p[4], p[5]};
    page.curvature = p[6];
    page.inliers = 0;
    page.cost = 0;
    double sum = 0;
    for (std::size_t i = 0; i < model.size(); ++i) {
        const double d2 = e[2 * i] * e[2 * i] + e[2 * i + 1] * e[2 * i + 1];
        // Capped squares, not the logarithm used while fitting, so the sum compares with
        // HomographyCost: at a threshold of 3, a point 10 pixels off adds 9.
        page.cost += std::min(d2, threshold * threshold);
        if (d2 < threshold * threshold) {
            ++page.inliers;
            sum += d2;
        }
    }
    // Over the inliers alone, with zero standing for none.
    page.rms = page.inliers > 0 ? std::sqrt(sum / page.inliers) : 0;
    return page.inliers >= kMinPoints;
}

double HomographyCost(const std::vector<cv::Point2f>& model, const std::vector<cv::Point2f>& frame,
                      const cv::Matx33d& homography, double threshold) {
    double cost = 0;
    // Stops at the shorter list, so surplus points in either add nothing.
    for (std::size_t i = 0; i < model.size() && i < frame.size(); ++i) {
        const cv::Vec3d v = homography * cv::Vec3d(model[i].x, model[i].y, 1);
        const double dx = v[0] / v[2] - frame[i].x;
        const double dy = v[1] / v[2] - frame[i].y;
        cost += std::min(dx * dx + dy * dy, threshold * threshold);
    }
    return cost;
}

// Takes the rotation ready-made so that a caller with many points converts `rvec` once.
cv::Point2f ProjectBentPoint(const PageShape& shape, const BentPage& page,
                             const cv::Matx33d& rotation, cv::Point2f model) {
    const cv::Point2d q =
        Project(shape.camera, rotation, page.tvec, Surface(shape, page.curvature, model));
    return {static_cast<float>(q.x), static_cast<float>(q.y)};
}

void ProjectBentPage(const PageShape& shape, const BentPage& page,
                     const std::vector<cv::Point2f>& model, std::vector<cv::Point2f>& frame) {
    cv::Matx33d r;
    cv::Rodrigues(page.rvec, r);
    frame.resize(model.size());
    for (std::size_t i = 0; i < model.size(); ++i) {
        frame[i] = ProjectBentPoint(shape, page, r, model[i]);
    }
}

cv::Matx33d NearestHomography(const PageShape& shape, const BentPage& page) {
    constexpr int kGrid = 5;
    std::vector<cv::Point2f> model;
    for (int y = 0; y < kGrid; ++y) {
        for (int x = 0; x < kGrid; ++x) {
            // Five steps run from outer edge to outer edge: for 640 pixels, x is -0.5, 159.5,
            // 319.5, 479.5 and 639.5.
            model.emplace_back(static_cast<float>(shape.size.width * x / (kGrid - 1.0) - 0.5),
                               static_cast<float>(shape.size.height * y / (kGrid - 1.0) - 0.5));
        }
    }
    std::vector<cv::Point2f> frame;
    ProjectBentPage(shape, page, model, frame);
    // Method 0 is least squares over all 25 points; the grid is computed, so there are no outliers
    // to reject.
    return cv::Matx33d(cv::findHomography(model, frame, 0));
}

std::array<cv::Point2f, 4> BentCorners(const PageShape& shape, const BentPage& page) {
    const float right = static_cast<float>(shape.size.width) - 0.5f;
    const float bottom = static_cast<float>(shape.size.height) - 0.5f;
    const std::vector<cv::Point2f> corners{
        {-0.5f, -0.5f}, {right, -0.5f}, {right, bottom}, {-0.5f, bottom}};
    std::vector<cv::Point2f> projected;
    ProjectBentPage(shape, page, corners, projected);
    return {projected[0], projected[1], projected[2], projected[3]};
}

} // namespace folio::tracking
