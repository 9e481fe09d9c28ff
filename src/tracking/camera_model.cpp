#include "tracking/camera_model.h"

#include "tracking/yaml_layout.h"

#include <cmath>
#include <fstream>
#include <numbers>
#include <opencv2/core.hpp>
#include <system_error>

namespace folio::tracking {

CameraModel PinholeCamera(int width, int height, double horizontalFov, double focal) {
    CameraModel c;
    c.width = width;
    c.height = height;
    if (focal <= 0) {
        focal = 0.5 * width / std::tan(0.5 * horizontalFov * std::numbers::pi / 180.0);
    }
    c.fx = c.fy = static_cast<float>(focal);
    c.cx = static_cast<float>(width * 0.5);
    c.cy = static_cast<float>(height * 0.5);
    return c;
}

CameraModel ScaledTo(const CameraModel& camera, int width, int height) {
    if (camera.width <= 0 || camera.height <= 0 ||
        (camera.width == width && camera.height == height)) {
        return camera;
    }
    const double sx = static_cast<double>(width) / camera.width;
    const double sy = static_cast<double>(height) / camera.height;
    CameraModel c;
    c.fx = static_cast<float>(camera.fx * sx);
    c.fy = static_cast<float>(camera.fy * sy);
    c.cx = static_cast<float>(camera.cx * sx);
    c.cy = static_cast<float>(camera.cy * sy);
    c.width = width;
    c.height = height;
    return c;
}

namespace {

bool ReadSize(const cv::FileStorage& fs, const char* key, int& out, std::string& problem) {
    const cv::FileNode n = fs[key];
    if (n.empty() || !n.isInt() || static_cast<int>(n) <= 0 || static_cast<int>(n) > 100000) {
        problem = std::string(key) + ": missing or not a positive whole number";
        return false;
    }
    out = static_cast<int>(n);
    return true;
}

// The matrix is read number by number: OpenCV's own matrix read reserves whatever rows x cols the
// file declares before looking at its data.
bool ReadMatrix(const cv::FileStorage& fs, CameraModel& c, std::string& problem) {
    const cv::FileNode m = fs["camera_matrix"];
    const cv::FileNode data = m.isMap() ? m["data"] : cv::FileNode();
    const bool square = m.isMap() && m["rows"].isInt() && static_cast<int>(m["rows"]) == 3 &&
                        m["cols"].isInt() && static_cast<int>(m["cols"]) == 3 && data.isSeq() &&
                        data.size() == 9;
    if (!square) {
        problem = "camera_matrix: missing or not a 3x3 matrix";
        return false;
    }
    double k[9] = {};
    for (int i = 0; i < 9; ++i) {
        const cv::FileNode v = data[i];
        if (!v.isInt() && !v.isReal()) {
            problem = "camera_matrix: data: not a number";
            return false;
        }
        k[i] = static_cast<double>(v);
    }
    // Beyond a million pixels nothing is a camera, and the numbers must fit a float.
    const auto sane = [](double v) { return std::abs(v) < 1e6; };
    if (!sane(k[2]) || !sane(k[5])) {
        problem = "camera_matrix: principal point out of range";
        return false;
    }
    if (!(k[0] > 0 && sane(k[0])) || !(k[4] > 0 && sane(k[4]))) {
        problem = "camera_matrix: focal lengths must be positive numbers";
        return false;
    }
    c.fx = static_cast<float>(k[0]);
    c.fy = static_cast<float>(k[4]);
    c.cx = static_cast<float>(k[2] + 0.5);
    c.cy = static_cast<float>(k[5] + 0.5);
    return true;
}

// At most one byte past the bound, so a huge file costs no more than that.
bool ReadText(const std::filesystem::path& file, std::string& text) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    text.resize(kMaxCalibrationBytes + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    return !in.bad();
}

} // namespace

bool ReadCalibration(const std::filesystem::path& file, CameraModel& camera, std::string& error) {
    std::error_code ec;
    std::string text;
    if (!std::filesystem::is_regular_file(file, ec) || !ReadText(file, text)) {
        error = file.string() + ": cannot read calibration file";
        return false;
    }
    if (text.size() > kMaxCalibrationBytes) {
        error = file.string() + ": larger than " + std::to_string(kMaxCalibrationBytes) + " bytes";
        return false;
    }
    // OpenCV's XML parser follows a null pointer on some files holding NUL bytes; text has none.
    if (text.find('\0') != std::string::npos) {
        error = file.string() + ": not an OpenCV YAML or XML file";
        return false;
    }
    // OpenCV's YAML reader can loop forever on text after its document.
    std::string problem = YamlLayoutProblem(text);
    if (!problem.empty()) {
        error = file.string() + ": " + problem;
        return false;
    }
    CameraModel c;
    try {
        cv::FileStorage fs(text, cv::FileStorage::READ | cv::FileStorage::MEMORY);
        if (!fs.isOpened()) {
            problem = "not an OpenCV YAML or XML file";
        } else if (ReadMatrix(fs, c, problem) && ReadSize(fs, "image_width", c.width, problem) &&
                   ReadSize(fs, "image_height", c.height, problem)) {
            camera = c;
            return true;
        }
    } catch (const std::exception&) {
        // OpenCV's parser throws cv::Exception for most faults, standard exceptions for others.
        problem = "not an OpenCV YAML or XML file";
    }
    error = file.string() + ": " + problem;
    return false;
}

} // namespace folio::tracking
