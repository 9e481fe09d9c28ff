// Bridges between the plain frame types and OpenCV images.
#pragma once

#include "tracking/frame.h"

#include <filesystem>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace folio::tracking {

// A header over the view's pixels; no copy.
cv::Mat AsMat(const FrameView& view);
FrameView ViewOf(const cv::Mat& image);
Frame ToFrame(const cv::Mat& image);
// Gray version of any supported frame; a header when the frame is already gray.
cv::Mat ToGray(const cv::Mat& image);
// PNG or JPEG; the declared size is checked before decoding.
bool ReadImage(const std::filesystem::path& file, cv::Mat& image, std::string& error);
bool DecodeImage(const std::vector<uint8_t>& bytes, const std::string& name, cv::Mat& image,
                 std::string& error);

} // namespace folio::tracking
