// The camera model: calibration files, resolution changes, and poses that land where the
// outline is when projected the documented way.
#include "tracking/camera_model.h"
#include "tracking/pose_solver.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <opencv2/calib3d.hpp>

namespace folio::tracking {
namespace {

namespace fs = std::filesystem;

// Puts the text in gtest's temporary folder and returns its path. The unnamed stream is destroyed
// at the end of its statement, so the file is flushed and closed before a reader opens it. The
// string is written by its length, which keeps the NUL bytes of the nul.xml case.
fs::path WriteFile(const std::string& name, const std::string& text) {
    const fs::path p = fs::path(::testing::TempDir()) / ("camera_model_" + name);
    std::ofstream(p) << text;
    return p;
}

const char* const kMatrix = R"(camera_matrix: !!opencv-matrix
   rows: 3
   cols: 3
   dt: d
   data: [ 535.9, 0., 342.3, 0., 536.5, 235.6, 0., 0., 1. ]
)";

// The numbers are what the CameraModel must hold, not what the file says: the principal point is
// half a pixel larger on each axis, because the model puts pixel centres at half-integers. A cx of
// 342.3 in the file is thus expected as 342.8, and 639.5 as 640.
struct GoodFile {
    const char* name;
    std::string text;
    double fx, fy, cx, cy;
    int width, height;
};

// Both forms OpenCV's calibration tool writes, and a hand-made YAML file with comments and an end
// marker; the distortion coefficients are not read.
TEST(CameraModelTest, ReadsOpenCvsCameraFile) {
    const GoodFile cases[] = {
        {"good.yml",
         std::string("%YAML:1.0\n---\nimage_width: 640\nimage_height: 480\n") + kMatrix +
             "distortion_coefficients: !!opencv-matrix\n"
             "   rows: 5\n   cols: 1\n   dt: d\n"
             "   data: [ -0.27, -0.04, 0., 0., 0.24 ]\n",
         535.9, 536.5, 342.8, 236.1, 640, 480},
        {"ended.yml",
         std::string("\xEF\xBB\xBF%YAML:1.0\n# by hand\n---\nimage_width: 320\n# the height\n") +
             "image_height: 240\n" + kMatrix + "... # done\n\n# nothing more\n",
         535.9, 536.5, 342.8, 236.1, 320, 240},
        {"good.xml", R"(<?xml version="1.0"?>
<opencv_storage>
<image_width>1280</image_width>
<image_height>720</image_height>
<camera_matrix type_id="opencv-matrix">
  <rows>3</rows>
  <cols>3</cols>
  <dt>f</dt>
  <data>
    1070. 0. 639.5 0. 1071. 359.5 0. 0. 1.</data></camera_matrix>
</opencv_storage>
)",
         1070, 1071, 640, 360, 1280, 720},
    };
    for (const GoodFile& g : cases) {
        // The checks below print only values, so the trace adds which file was being read.
        SCOPED_TRACE(g.name);
        CameraModel c;
        std::string error;
        // A failed read ends the test here, since the fields compared below would mean nothing.
        ASSERT_TRUE(ReadCalibration(WriteFile(g.name, g.text), c, error)) << error;
        // Compares at float precision, so the rounding of a sum such as 342.3 + 0.5 does not
        // matter.
        EXPECT_FLOAT_EQ(c.fx, g.fx);
        EXPECT_FLOAT_EQ(c.fy, g.fy);
        EXPECT_FLOAT_EQ(c.cx, g.cx);
        EXPECT_FLOAT_EQ(c.cy, g.cy);
        EXPECT_EQ(c.width, g.width);
        EXPECT_EQ(c.height, g.height);
    }
}

// The message leaves out the file's path, which the test puts in front together with a colon and a
// space.
struct BadFile {
    const char* name;
    std::string text;
    const char* message;
};

TEST(CameraModelTest, BadFilesNameTheFileAndTheKey) {
    // A valid header for the cases whose fault lies elsewhere, so that a missing or bad image size
    // cannot be the reason they are refused.
    const std::string size = "%YAML:1.0\nimage_width: 640\nimage_height: 480\n";
    const BadFile cases[] = {
        {"nomatrix.yml", size, "camera_matrix: missing or not a 3x3 matrix"},
        {"nowidth.yml", std::string("%YAML:1.0\nimage_height: 480\n") + kMatrix,
         "image_width: missing or not a positive whole number"},
        {"negative.yml",
         size + "camera_matrix: !!opencv-matrix\n   rows: 3\n   cols: 3\n   dt: d\n"
                "   data: [ -5., 0., 3., 0., 5., 2., 0., 0., 1. ]\n",
         "camera_matrix: focal lengths must be positive numbers"},
        {"faraway.yml",
         size + "camera_matrix: !!opencv-matrix\n   rows: 3\n   cols: 3\n   dt: d\n"
                "   data: [ 5., 0., 1e300, 0., 5., 2., 0., 0., 1. ]\n",
         "camera_matrix: principal point out of range"},
        {"small.yml",
         size + "camera_matrix: !!opencv-matrix\n   rows: 2\n   cols: 2\n   dt: d\n"
                "   data: [ 5., 0., 0., 5. ]\n",
         "camera_matrix: missing or not a 3x3 matrix"},
        // A declared size is refused before anything is reserved for it.
        {"huge.yml",
         size + "camera_matrix: !!opencv-matrix\n   rows: 100000\n   cols: 100000\n   dt: d\n"
                "   data: [ 5., 0., 3., 0., 5., 2., 0., 0., 1. ]\n",
         "camera_matrix: missing or not a 3x3 matrix"},
        {"words.yml",
         size + "camera_matrix: !!opencv-matrix\n   rows: 3\n   cols: 3\n   dt: d\n"
                "   data: [ 5., 0., 3., 0., five, 2., 0., 0., 1. ]\n",
         "camera_matrix: data: not a number"},
        {"garbage.yml", "not: [yaml at all\n\x01", "not an OpenCV YAML or XML file"},
        {"nul.xml", std::string("<?xml x=\0\0\"1.0\"?>\n<opencv_storage>\n</opencv_storage>\n", 53),
         "not an OpenCV YAML or XML file"},
        {"big.yml", size + "# " + std::string(kMaxCalibrationBytes, '-') + "\n" + kMatrix,
         "larger than 1048576 bytes"},
        // OpenCV's YAML reader never returns from these: text after the document that starts
        // with '-' but not "---". A flow-style or tagged top level hides where the document ends.
        {"dedent.yml", "%YAML:1.0\n a: i\nd-\n-\n",
         "line 3: text after the end of the YAML document"},
        {"dots.yml", "%YAML:1.0\n---\n" + std::string(kMatrix) + "...\n-\n",
         "line 9: text after the end of the YAML document"},
        {"empty.yml", "%YAML:1.0\n---\n...\n\n-\n",
         "line 5: text after the end of the YAML document"},
        {"sameline.yml", "%YAML:1.0\n--- a: 1\nb-\n-\n",
         "line 3: text after the end of the YAML document"},
        {"tagged.yml", "%YAML:1.0\n---\n!!opencv-map\n  a: 1\nb-\n-\n",
         "line 3: the document must be a block-style map"},
        {"flow.yml", "%YAML:1.0\n---\n{a: 1}\n-\n",
         "line 3: the document must be a block-style map"},
    };
    // The camera and the error are new for each case, so no message can be left over from the case
    // before.
    for (const BadFile& c : cases) {
        const fs::path file = WriteFile(c.name, c.text);
        CameraModel camera;
        std::string error;
        EXPECT_FALSE(ReadCalibration(file, camera, error)) << c.name;
        // Compares the whole text, so the path, the key and any line number are all fixed by this
        // test. Changing the wording of an error means changing the table too.
        EXPECT_EQ(error, file.string() + ": " + c.message) << c.name;
    }
    // A file that cannot be opened has no key to name, so its message is the path and the reason
    // alone.
    CameraModel camera;
    std::string error;
    EXPECT_FALSE(ReadCalibration("/nonexistent/camera.yml", camera, error));
    EXPECT_EQ(error, "/nonexistent/camera.yml: cannot read calibration file");
}

// Scaling a camera must give the same model as building it at the smaller size with the same
// angle. Both sizes are 16:9, so one factor of a half fits both axes.
TEST(CameraModelTest, HalfTheResolutionHalvesTheFocalAndKeepsTheCentre) {
    const CameraModel full = PinholeCamera(1280, 720, 60);
    const CameraModel half = ScaledTo(full, 640, 360);
    const CameraModel direct = PinholeCamera(640, 360, 60);
    EXPECT_NEAR(half.fx, direct.fx, 1e-9);
    EXPECT_NEAR(half.cx, direct.cx, 1e-9);
    EXPECT_NEAR(half.cy, direct.cy, 1e-9);
    EXPECT_EQ(half.width, 640);
}

// Rotates v by a quaternion stored as x, y, z, w, without building a matrix. It must have unit
// length, or the result is also scaled by the squared length. A quarter turn about Z, (0, 0,
// 0.7071, 0.7071), takes (1, 0, 0) to (0, 1, 0): the first two terms vanish and the cross product
// gives the rest.
cv::Vec3d Rotate(const std::array<float, 4>& q, const cv::Vec3d& v) {
    const cv::Vec3d u(q[0], q[1], q[2]);
    const double s = q[3];
    return 2.0 * u.dot(v) * u + (s * s - u.dot(u)) * v + 2.0 * s * u.cross(v);
}

// u = cx + fx X / Z, v = cy - fy Y / Z in Folio's camera space (+Y up).
cv::Point2d ProjectFolio(const CameraModel& c, const Pose& pose, const cv::Vec3d& local) {
    const cv::Vec3d p = Rotate(pose.rotation, local) +
                        cv::Vec3d(pose.position[0], pose.position[1], pose.position[2]);
    // Image rows grow downwards while Y grows upwards, hence the minus. With cy 250 and fy 520, a
    // point 0.1 up at depth 0.5 lands on row 250 - 104 = 146. The depth must not be zero.
    return {c.cx + c.fx * p[0] / p[2], c.cy - c.fy * p[1] / p[2]};
}

TEST(CameraModelTest, PosesReprojectTheOutlineWithinHalfAPixel) {
    // A calibrated camera (unequal focals, principal point off centre) and a page tilted 55
    // degrees, its corners jittered as smoothed corners are: no exact homography any more.
    CameraModel cam;
    cam.fx = 540, cam.fy = 520, cam.cx = 300, cam.cy = 250, cam.width = 640, cam.height = 480;
    const double w = 0.2;
    const double h = 0.28;
    // OpenCV's Y points down, so -h/2 is the top edge and the order is top-left, top-right,
    // bottom-right, bottom-left. The array of local points further down must keep this order, as
    // both are indexed by the same corner number.
    const std::vector<cv::Point3d> object{
        {-w / 2, -h / 2, 0}, {w / 2, -h / 2, 0}, {w / 2, h / 2, 0}, {-w / 2, h / 2, 0}};
    const cv::Matx33d k = CameraMatrix(cam);
    std::vector<cv::Point2d> image;
    const double a = 55 * CV_PI / 180;
    cv::projectPoints(object, cv::Vec3d(-a, 0.2, 0.1), cv::Vec3d(0.03, -0.02, 0.45), k,
                      cv::noArray(), image);
    // Each shift is shorter than 0.4 pixels, the longest being (-0.25, 0.3) at about 0.39. The
    // true pose would therefore still pass the half-pixel limit below.
    const float jitter[4][2] = {{0.3f, -0.2f}, {-0.25f, 0.3f}, {0.2f, 0.25f}, {-0.3f, -0.1f}};
    std::array<cv::Point2f, 4> corners;
    for (int i = 0; i < 4; ++i) {
        corners[i] = cv::Point2f(image[i]) + cv::Point2f(jitter[i][0], jitter[i][1]);
    }
    Pose pose;
    ASSERT_TRUE(SolvePose(corners, w, h, cam, pose));
    // The target's own axes: +X right, +Z toward the top edge (top-left is -X, +Z).
    const cv::Vec3d local[4] = {
        {-w / 2, 0, h / 2}, {w / 2, 0, h / 2}, {w / 2, 0, -h / 2}, {-w / 2, 0, -h / 2}};
    for (int i = 0; i < 4; ++i) {
        const cv::Point2d p = ProjectFolio(cam, pose, local[i]);
        // The outline in the frame's pixels, whose centres are at half-integers.
        const cv::Point2d outline = cv::Point2d(corners[i]) + cv::Point2d(0.5, 0.5);
        EXPECT_LT(cv::norm(p - outline), 0.5) << "corner " << i;
    }
}

} // namespace
} // namespace folio::tracking
