// The browser's one-pass gray (wasm SIMD) against OpenCV's cvtColor, the desktop tracker's
// conversion: every pixel equal, for sizes around the 16-pixel step and at the channel extremes.
// Exits 1 naming the first pixel that differs.
#include "tracking/rgba_to_gray.h"

#include <cstdio>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace {

bool Matches(const cv::Mat& rgba, const char* what) {
    std::vector<std::uint8_t> gray(rgba.total());
    folio::tracking::RgbaToGray(rgba.data, gray.size(), gray.data());
    cv::Mat desktop;
    cv::cvtColor(rgba, desktop, cv::COLOR_RGBA2GRAY);
    for (std::size_t i = 0; i < gray.size(); ++i) {
        if (gray[i] != desktop.data[i]) {
            const std::uint8_t* p = rgba.data + i * 4;
            std::printf("%s: pixel %zu (%d %d %d): %d, cvtColor %d\n", what, i, p[0], p[1], p[2],
                        gray[i], desktop.data[i]);
            return false;
        }
    }
    return true;
}

} // namespace

int main() {
    cv::RNG rng(7);
    bool ok = true;
    for (int width : {1, 15, 16, 17, 33, 640}) {
        cv::Mat rgba(width == 640 ? 480 : 3, width, CV_8UC4);
        rng.fill(rgba, cv::RNG::UNIFORM, 0, 256);
        ok = Matches(rgba, ("random, " + std::to_string(width) + " wide").c_str()) && ok;
    }
    // Each channel alone at its extremes, where a lane's sum is largest or the rounding is closest.
    for (const cv::Scalar& colour :
         {cv::Scalar(255, 255, 255, 255), cv::Scalar(0, 0, 0, 0), cv::Scalar(255, 0, 0, 0),
          cv::Scalar(0, 255, 0, 255), cv::Scalar(0, 0, 255, 0), cv::Scalar(1, 1, 1, 1)}) {
        ok = Matches(cv::Mat(2, 20, CV_8UC4, colour), "flat") && ok;
    }
    // Every value of one channel at a time, the others zero.
    cv::Mat ramp(3, 256, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    for (int v = 0; v < 256; ++v) {
        for (int c = 0; c < 3; ++c) {
            ramp.at<cv::Vec4b>(c, v)[c] = static_cast<std::uint8_t>(v);
        }
    }
    ok = Matches(ramp, "ramps") && ok;
    std::printf(ok ? "ok\n" : "FAIL\n");
    return ok ? 0 : 1;
}
