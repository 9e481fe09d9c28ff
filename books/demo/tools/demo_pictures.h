// The demo's pictures, drawn from shapes, procedural patterns and text: two book covers, the page
// spreads with their printed buttons, backgrounds, tap-to-enlarge pictures and small UI faces.
#pragma once

#include <array>
#include <opencv2/core.hpp>
#include <string>

namespace folio::demo {

// Printed button rectangles as fractions of a spread, [x0, y0, x1, y1], y down. Scenes and the
// camera path use the same numbers.
inline constexpr std::array<float, 4> kLeftButtonArea = {0.06f, 0.70f, 0.26f, 0.92f};
inline constexpr std::array<float, 4> kRightButtonArea = {0.74f, 0.70f, 0.94f, 0.92f};

enum class Icon { Bell, Gull, Horn, Wave, Chime, Drum };

struct PrintedButton {
    std::string label;
    Icon icon;
    cv::Scalar colour;
};

struct SpreadSpec {
    std::string title;
    int leftPageNumber = 6;
    cv::Scalar accent;
    unsigned seed = 1;
    PrintedButton left;
    PrintedButton right;
};

cv::Mat LighthouseCover();
cv::Mat GardenCover();
cv::Mat Spread(const SpreadSpec& spec);
cv::Mat GardenPage();
cv::Mat Background(int index);
cv::Mat KeeperPortrait();
cv::Mat ShipPicture();
cv::Mat EyeFace(bool open);
cv::Mat SwitchFace(bool on);

} // namespace folio::demo
