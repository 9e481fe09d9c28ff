#include "tracking/cv_image.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace folio::tracking {

cv::Mat AsMat(const FrameView& view) {
    if (view.Empty()) {
        return {};
    }
    const std::size_t stride =
        view.stride != 0 ? view.stride : static_cast<std::size_t>(view.width) * view.channels;
    return cv::Mat(view.height, view.width, CV_8UC(view.channels),
                   const_cast<std::uint8_t*>(view.data), stride);
}

FrameView ViewOf(const cv::Mat& image) {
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
        return image;
    }
}

bool ReadImage(const std::filesystem::path& file, cv::Mat& image, std::string& error) {
    image = cv::imread(file.string(), cv::IMREAD_COLOR);
    if (image.empty()) {
        error = file.string() + ": cannot read image";
        return false;
    }
    return true;
}

} // namespace folio::tracking
