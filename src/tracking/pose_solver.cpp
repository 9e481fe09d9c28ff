#include "tracking/pose_solver.h"

#include <cmath>
#include <opencv2/calib3d.hpp>

namespace folio::tracking {
namespace {

std::array<float, 4> Quaternion(const cv::Matx33d& m) {
    double x, y, z, w;
    const double trace = m(0, 0) + m(1, 1) + m(2, 2);
    if (trace > 0) {
        const double s = 2 * std::sqrt(trace + 1);
        w = 0.25 * s;
        x = (m(2, 1) - m(1, 2)) / s;
        y = (m(0, 2) - m(2, 0)) / s;
        z = (m(1, 0) - m(0, 1)) / s;
    } else if (m(0, 0) > m(1, 1) && m(0, 0) > m(2, 2)) {
        const double s = 2 * std::sqrt(1 + m(0, 0) - m(1, 1) - m(2, 2));
        w = (m(2, 1) - m(1, 2)) / s;
        x = 0.25 * s;
        y = (m(0, 1) + m(1, 0)) / s;
        z = (m(0, 2) + m(2, 0)) / s;
    } else if (m(1, 1) > m(2, 2)) {
        const double s = 2 * std::sqrt(1 + m(1, 1) - m(0, 0) - m(2, 2));
        w = (m(0, 2) - m(2, 0)) / s;
        x = (m(0, 1) + m(1, 0)) / s;
        y = 0.25 * s;
        z = (m(1, 2) + m(2, 1)) / s;
    } else {
        const double s = 2 * std::sqrt(1 + m(2, 2) - m(0, 0) - m(1, 1));
        w = (m(1, 0) - m(0, 1)) / s;
        x = (m(0, 2) + m(2, 0)) / s;
        y = (m(1, 2) + m(2, 1)) / s;
        z = 0.25 * s;
    }
    if (w < 0) {
        x = -x, y = -y, z = -z, w = -w;
    }
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
            static_cast<float>(w)};
}

} // namespace

cv::Matx33d CameraMatrix(const CameraModel& camera) {
    return {camera.fx, 0, camera.cx - 0.5, 0, camera.fy, camera.cy - 0.5, 0, 0, 1};
}

bool SolvePose(const std::array<cv::Point2f, 4>& corners, double width, double height,
               const CameraModel& camera, Pose& pose) {
    // OpenCV's frames: the target x right, y down the page, z into it; the camera x right,
    // y down, z forward.
    const double hw = width / 2;
    const double hh = height / 2;
    const std::vector<cv::Point3d> object{{-hw, -hh, 0}, {hw, -hh, 0}, {hw, hh, 0}, {-hw, hh, 0}};
    const std::vector<cv::Point2d> image(corners.begin(), corners.end());
    const cv::Matx33d k = CameraMatrix(camera);
    cv::Vec3d rvec;
    cv::Vec3d tvec;
    try {
        if (!cv::solvePnP(object, image, k, cv::noArray(), rvec, tvec, false, cv::SOLVEPNP_IPPE)) {
            return false;
        }
        // IPPE is exact only for a true homography; smoothed corners need the least-squares pose.
        cv::solvePnPRefineLM(object, image, k, cv::noArray(), rvec, tvec);
    } catch (const cv::Exception&) {
        return false;
    }
    cv::Matx33d r;
    cv::Rodrigues(rvec, r);
    // Folio's camera is OpenCV's with y flipped; the target's Folio axes are (x, -z, -y) of its
    // OpenCV axes, i.e. +Y out of the printed face and +Z toward the top edge.
    const cv::Matx33d flip(1, 0, 0, 0, -1, 0, 0, 0, 1);
    const cv::Matx33d targetAxes(1, 0, 0, 0, 0, -1, 0, -1, 0);
    const cv::Matx33d rotation = flip * r * targetAxes;
    pose.position = {static_cast<float>(tvec[0]), static_cast<float>(-tvec[1]),
                     static_cast<float>(tvec[2])};
    pose.rotation = Quaternion(rotation);
    return true;
}

} // namespace folio::tracking
