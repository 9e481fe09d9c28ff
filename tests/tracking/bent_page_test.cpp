// Pages bent across their width: the cylinder's geometry, the footage of bent pages, the fit of
// a bent page to matched points, and the tracker's corners on a bent page.
#include "footage/procedural_image.h"
#include "footage_fixtures.h"
#include "tracking/bent_page_fit.h"
#include "tracking/cv_image.h"
#include "tracking/page_bend.h"

#include <cmath>
#include <gtest/gtest.h>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

namespace folio::tracking::testing {
namespace {

TEST(PageBendTest, KeepsTheWidthAlongTheCurve) {
    struct Case {
        double sagitta;
        double width;
    };
    for (const Case c : {Case{0.015, 0.2}, Case{-0.008, 0.2}, Case{0.05, 0.2}, Case{1e-9, 0.2}}) {
        const double k = CurvatureOfSagitta(c.sagitta, c.width);
        EXPECT_NEAR(SagittaOfCurvature(k, c.width), c.sagitta, 1e-12) << c.sagitta;
        EXPECT_NEAR(BentProfile(c.width / 2, k, c.width)[1], 0, 1e-12) << c.sagitta;
        // The length of the curve from edge to edge, summed in small steps.
        double length = 0;
        cv::Vec2d last = BentProfile(-c.width / 2, k, c.width);
        for (int i = 1; i <= 2000; ++i) {
            const cv::Vec2d p = BentProfile(-c.width / 2 + c.width * i / 2000, k, c.width);
            length += cv::norm(p - last);
            last = p;
        }
        EXPECT_NEAR(length, c.width, 1e-6) << c.sagitta;
    }
    EXPECT_EQ(CurvatureOfSagitta(0, 0.2), 0);
    // 15 mm off a 20 cm page: a radius of 0.3308 brings its side edges 3.03 mm closer.
    EXPECT_NEAR(0.2 - ChordWidth(CurvatureOfSagitta(0.015, 0.2), 0.2), 0.0030322, 1e-7);
}

FootagePath BentFootage(double bend, Vec3 camera, double duration) {
    FootagePath p = BasePath(5);
    FootageTarget page = Cover("page", 31, 0, 0, 0.2);
    page.kind = "page";
    page.bend = bend;
    p.targets = {page};
    p.keyframes = {CameraKey(0, camera, {0, 0, 0})};
    p.duration = duration;
    p.supersample = 1;
    return p;
}

cv::Matx33d FootageCamera() {
    const double f = 320 / std::tan(CV_PI / 6);
    return {f, 0, 319.5, 0, f, 239.5, 0, 0, 1};
}

// The chord plane's pose from the truth's corners: the bent page's side edges lie on it.
BentPage TruePage(const TargetTruth& truth, cv::Size size, double sagitta) {
    BentPage page;
    page.curvature = CurvatureOfSagitta(sagitta, 0.2);
    const double chord = ChordWidth(page.curvature, 0.2);
    const double h = 0.2 * size.height / size.width;
    std::vector<cv::Point3d> object;
    std::vector<cv::Point2d> seen;
    for (int c = 0; c < 4; ++c) {
        object.emplace_back((c == 1 || c == 2 ? 0.5 : -0.5) * chord, (c >= 2 ? 0.5 : -0.5) * h, 0);
        seen.emplace_back(truth.corners[c].x - 0.5, truth.corners[c].y - 0.5);
    }
    cv::solvePnP(object, seen, FootageCamera(), cv::noArray(), page.rvec, page.tvec, false,
                 cv::SOLVEPNP_IPPE);
    return page;
}

TEST(BentPageTest, FootageDrawsThePageOnItsCylinder) {
    // Seen from the side across the bend, where a flat page would be drawn elsewhere.
    const FootagePath path = BentFootage(0.015, {0.2, -0.05, 0.25}, 0.05);
    std::string error;
    auto renderer = FootageRenderer::Create(path, error);
    ASSERT_TRUE(renderer) << error;
    Frame frame;
    FrameTruth truth;
    renderer->Render(0, frame, truth);
    cv::Mat shown;
    cv::Mat image;
    cv::cvtColor(AsMat(frame.View()), shown, cv::COLOR_BGR2GRAY);
    cv::cvtColor(AsMat(renderer->Targets()[0].pixels.View()), image, cv::COLOR_BGR2GRAY);
    const BentPage page = TruePage(truth.targets[0], image.size(), 0.015);
    BentPage flat = page;
    flat.curvature = 0;
    // Both blurred, so that a pixel's worth of error stays a small difference.
    cv::GaussianBlur(shown, shown, {0, 0}, 2);
    cv::GaussianBlur(image, image, {0, 0}, 4);
    std::vector<cv::Point2f> points;
    for (int y = 20; y < image.rows - 20; y += 13) {
        for (int x = 20; x < image.cols - 20; x += 11) {
            points.emplace_back(static_cast<float>(x), static_cast<float>(y));
        }
    }
    const PageShape shape{image.size(), 0.2, FootageCamera()};
    auto meanDifference = [&](const BentPage& model) {
        std::vector<cv::Point2f> at;
        ProjectBentPage(shape, model, points, at);
        double sum = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            cv::Mat pixel;
            cv::getRectSubPix(shown, {1, 1}, at[i], pixel);
            sum += std::abs(pixel.at<std::uint8_t>(0, 0) -
                            image.at<std::uint8_t>(cvRound(points[i].y), cvRound(points[i].x)));
        }
        return sum / points.size();
    };
    const double onCurve = meanDifference(page);
    EXPECT_LT(onCurve, 4);
    EXPECT_GT(meanDifference(flat), 2 * onCurve);
}

TEST(BentPageTest, FitFindsTheBendAndTheCornersAmongStrayPoints) {
    const cv::Size size(480, 640);
    const PageShape shape{size, 0.2, FootageCamera()};
    for (const double sagitta : {0.015, -0.01, 0.0}) {
        BentPage truth;
        truth.curvature = CurvatureOfSagitta(sagitta, 0.2);
        truth.rvec = {0.5, -0.3, 0.1};
        truth.tvec = {0.02, -0.01, 0.33};
        std::vector<cv::Point2f> model;
        cv::RNG rng(7);
        for (int i = 0; i < 80; ++i) {
            model.emplace_back(rng.uniform(0.f, 480.f), rng.uniform(0.f, 640.f));
        }
        std::vector<cv::Point2f> frame;
        ProjectBentPage(shape, truth, model, frame);
        for (std::size_t i = 0; i < frame.size(); ++i) {
            // Alignment noise, and one point in eight matched somewhere else entirely.
            frame[i] += i % 8 == 0 ? cv::Point2f(rng.uniform(-60.f, 60.f), rng.uniform(-60.f, 60.f))
                                   : cv::Point2f(rng.gaussian(0.2), rng.gaussian(0.2));
        }
        const cv::Matx33d h(cv::findHomography(model, frame, cv::RANSAC, 3));
        BentPage fit;
        ASSERT_TRUE(FitBentPage(shape, model, frame, h, 0, 1.5, fit)) << sagitta;
        EXPECT_NEAR(SagittaOfCurvature(fit.curvature, 0.2), sagitta, 0.001) << sagitta;
        EXPECT_GE(fit.inliers, 65) << sagitta;
        const auto want = BentCorners(shape, truth);
        const auto got = BentCorners(shape, fit);
        for (int c = 0; c < 4; ++c) {
            EXPECT_LT(cv::norm(got[c] - want[c]), 0.5) << sagitta << " corner " << c;
        }
    }
}

// Worst distance of the reported corners from the truth's over the frames from `from` on, or a
// large number when the page is not tracked in one of them.
double WorstCornerError(const TrackedRun& run, int from) {
    double worst = 0;
    for (std::size_t f = from; f < run.records.size(); ++f) {
        const TargetReport& r = ReportOf(run.records[f], "page");
        if (!r.tracked) {
            return 1e9;
        }
        const TargetTruth& t = TruthOf(run.records[f], "page");
        for (int c = 0; c < 4; ++c) {
            worst =
                std::max(worst, std::hypot(static_cast<double>(r.corners[c].x - t.corners[c].x),
                                           static_cast<double>(r.corners[c].y - t.corners[c].y)));
        }
    }
    return worst;
}

TEST(BentPageTest, TrackerPutsTheCornersAndPoseOfABentPageWhereTheyAre) {
    FootagePath path = BentFootage(0.015, {0.12, -0.1, 0.3}, 0.6);
    path.keyframes.push_back(CameraKey(0.6, {0.08, -0.05, 0.28}, {0, 0, 0}));
    TrackerSettings bent;
    const TrackedRun run = TrackFootage(path, bent);
    EXPECT_LT(WorstCornerError(run, 6), 2);
    // The pose is the plane through the side edges, whose centre is the page's centre.
    const Pose& pose = ReportOf(run.records.back(), "page").pose;
    const double distance = std::sqrt(0.08 * 0.08 + 0.05 * 0.05 + 0.28 * 0.28);
    EXPECT_NEAR(std::hypot(pose.position[0], pose.position[1], pose.position[2]), distance, 0.002);

    TrackerSettings flat;
    flat.bentPages = false;
    EXPECT_GT(WorstCornerError(TrackFootage(path, flat), 6), 4);
}

TEST(BentPageTest, FlatPageStaysFlat) {
    const TrackedRun run = TrackFootage(BentFootage(0, {0.12, -0.1, 0.3}, 0.6));
    EXPECT_LT(WorstCornerError(run, 6), 0.5);
}

} // namespace
} // namespace folio::tracking::testing
