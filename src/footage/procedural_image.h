// Generated pictures for tests, benchmarks and demo footage: book covers and pages rich in
// texture, a cluttered desk to lay them on, and a nearly blank card that tracks poorly.
// The same seed always gives the same picture.
#pragma once

#include <opencv2/core.hpp>

namespace folio::tracking {

cv::Mat MakeCoverImage(unsigned seed, cv::Size size = {480, 640});
cv::Mat MakePageImage(unsigned seed, cv::Size size = {480, 640});
cv::Mat MakeDeskImage(unsigned seed, cv::Size size = {1024, 1024});
cv::Mat MakePlainImage(unsigned seed, cv::Size size = {480, 640});

} // namespace folio::tracking
