// The demo's pictures, drawn from shapes, procedural patterns and text: two book covers, the page
// spreads with their printed buttons, backgrounds, tap-to-enlarge pictures and small UI faces.
#pragma once

#include <array>
#include <opencv2/core.hpp>
#include <string>

namespace folio::demo {

// A printed button rectangle as fractions of a spread, [x0, y0, x1, y1], y down.
using Area = std::array<float, 4>;

enum class Icon { Bell, Gull, Horn, Wave, Chime, Drum };

// What a spread shows. Each theme has its own layout, button places, button texture, font and
// words: spreads that shared a layout would look alike to a tracker.
enum class Theme { Shore, Mill, Album };

// Where a theme's two printed buttons are; the scenes and the camera path use the same numbers.
Area LeftButtonArea(Theme theme);
Area RightButtonArea(Theme theme);

struct PrintedButton {
    std::string label;
    Icon icon;
    cv::Scalar colour;
};

struct SpreadLayout {
    std::string title;
    int leftPageNumber = 6;
    cv::Scalar accent;
    cv::Scalar paper;
    Theme theme = Theme::Shore;
    unsigned seed = 1;
    PrintedButton left;
    PrintedButton right;
};

cv::Mat LighthouseCover();
cv::Mat GardenCover();
cv::Mat Spread(const SpreadLayout& entry);
cv::Mat GardenPage();
cv::Mat Background(int index);
cv::Mat KeeperPortrait();
cv::Mat ShipPicture();
cv::Mat EyeFace(bool open);
cv::Mat SwitchFace(bool on);

} // namespace folio::demo
