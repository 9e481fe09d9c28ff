/*
 * Converts between the plain frame types and cv::Mat, and decodes image files. AsMat and ViewOf
 * share pixels in opposite directions, so the owner of the pixels must outlive the result.
 * ReadImage loads the bytes and hands them to DecodeImage, which checks the header before OpenCV
 * sees them.
 */
#include "tracking/cv_image.h"

#include "tracking/image_header.h"

#include <fstream>
#include <iterator>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace folio::tracking {

cv::Mat AsMat(const FrameView& view) {
    if (view.Empty()) {
        return {};
    }
    // A stride of 0 means tightly packed rows: 640 pixels of 3 channels give 1920 bytes.
    const std::size_t stride =
        view.stride != 0 ? view.stride : static_cast<std::size_t>(view.width) * view.channels;
    // cv::Mat has no read-only form, hence the const_cast. Callers must not write through the
    // result.
    return cv::Mat(view.height, view.width, CV_8UC(view.channels),
                   const_cast<std::uint8_t*>(view.data), stride);
}

FrameView ViewOf(const cv::Mat& image) {
    // Other depths give an empty view, since a view describes 8-bit channels.
    if (image.empty() || image.depth() != CV_8U) {
        return {};
    }
    return {image.data, image.cols, image.rows, image.channels(), image.step[0]};
}

Frame ToFrame(const cv::Mat& image) {
    Frame frame;
    frame.Assign(ViewOf(image));
    return frame;
}

cv::Mat ToGray(const cv::Mat& image) {
    cv::Mat gray;
    switch (image.channels()) {
    case 3:
        cv::cvtColor(image, gray, cv::COLOR_BGR2GRAY);
        return gray;
    case 4:
        cv::cvtColor(image, gray, cv::COLOR_BGRA2GRAY);
        return gray;
    default:
        // Shares its pixels with the input, so writing to the result changes both.
        return image;
    }
}

bool ReadImage(const std::filesystem::path& file, cv::Mat& image, std::string& error) {
    image.release();
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    // A file that cannot be opened also yields no bytes, so both cases end here.
    if (bytes.empty()) {
        error = file.string() + ": cannot read image";
        return false;
    }
    return DecodeImage(bytes, file.string(), image, error);
}

bool DecodeImage(const std::vector<uint8_t>& bytes, const std::string& name, cv::Mat& image,
                 std::string& error) {
    image.release();
    if (!CheckImageHeader(bytes.data(), bytes.size(), name, error)) {
        return false;
    }
    // Damaged data may throw or give an empty image. Both lead to the same error below.
    try {
        image = cv::imdecode(bytes, cv::IMREAD_COLOR);
    } catch (const cv::Exception&) {
        image.release();
    }
    if (image.empty()) {
        error = name + ": damaged image";
        return false;
    }
    return true;
}

} // namespace folio::tracking
