// Measures how well each text of a drawn frame reads against what is drawn behind it, as the
// contrast ratio of the web's accessibility guidelines (4.5:1 for body text):
//   contrast_check FRAME.png MIN_RATIO NAME=X0,Y0,X1,Y1,RRGGBB...
// In each box (pixels, from the top left) the pixels of the text's colour are its glyphs and the
// rest, past the glyphs' anti-aliased edges, what is behind them. The ratio given is
// the worst but 2 % of the behind pixels', so a stray pixel does not decide it. Exit 1 when a text
// is below MIN_RATIO or not found in its box.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

namespace {

struct Text {
    std::string name;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cv::Vec3b rgb;
};

double Luminance(const cv::Vec3b& rgb) {
    double l[3];
    for (int i = 0; i < 3; ++i) {
        double c = rgb[i] / 255.0;
        l[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    return 0.2126 * l[0] + 0.7152 * l[1] + 0.0722 * l[2];
}

double Ratio(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

double Distance(const cv::Vec3b& a, const cv::Vec3b& b) {
    double d = 0;
    for (int i = 0; i < 3; ++i)
        d += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(d) / 255.0;
}

bool Parse(const std::string& arg, Text& t) {
    size_t eq = arg.find('=');
    unsigned colour = 0;
    if (eq == std::string::npos || std::sscanf(arg.c_str() + eq + 1, "%d,%d,%d,%d,%6x", &t.x0,
                                               &t.y0, &t.x1, &t.y1, &colour) != 5)
        return false;
    t.name = arg.substr(0, eq);
    t.rgb = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
    return t.x1 > t.x0 && t.y1 > t.y0;
}

// The worst-but-2 % ratio; negative when the box holds no glyphs of the colour. What lies within
// two pixels of a glyph is its anti-aliased edge, not what is behind it.
double Measure(const cv::Mat& frame, const Text& t) {
    cv::Rect box =
        cv::Rect(t.x0, t.y0, t.x1 - t.x0, t.y1 - t.y0) & cv::Rect(0, 0, frame.cols, frame.rows);
    if (box.empty())
        return -1;
    cv::Mat region = frame(box);
    cv::Mat glyph(region.size(), CV_8U, cv::Scalar(0));
    for (int y = 0; y < region.rows; ++y)
        for (int x = 0; x < region.cols; ++x) {
            const cv::Vec3b& bgr = region.at<cv::Vec3b>(y, x);
            glyph.at<uint8_t>(y, x) = Distance({bgr[2], bgr[1], bgr[0]}, t.rgb) < 0.12 ? 255 : 0;
        }
    if (size_t(cv::countNonZero(glyph)) * 200 < size_t(box.area()))
        return -1;
    cv::Mat edge;
    cv::dilate(glyph, edge, cv::getStructuringElement(cv::MORPH_RECT, {5, 5}));
    const double text = Luminance(t.rgb);
    std::vector<double> behind;
    for (int y = 0; y < region.rows; ++y)
        for (int x = 0; x < region.cols; ++x)
            if (!edge.at<uint8_t>(y, x)) {
                const cv::Vec3b& bgr = region.at<cv::Vec3b>(y, x);
                behind.push_back(Ratio(text, Luminance({bgr[2], bgr[1], bgr[0]})));
            }
    if (behind.empty())
        return -1;
    size_t at = behind.size() / 50;
    std::nth_element(behind.begin(), behind.begin() + long(at), behind.end());
    return behind[at];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: contrast_check FRAME.png MIN_RATIO NAME=X0,Y0,X1,Y1,RRGGBB...\n");
        return 2;
    }
    cv::Mat frame = cv::imread(argv[1], cv::IMREAD_COLOR);
    if (frame.empty()) {
        std::fprintf(stderr, "contrast_check: %s: cannot read the picture\n", argv[1]);
        return 2;
    }
    const double least = std::atof(argv[2]);
    int faults = 0;
    for (int i = 3; i < argc; ++i) {
        Text t;
        if (!Parse(argv[i], t)) {
            std::fprintf(stderr, "contrast_check: expected NAME=X0,Y0,X1,Y1,RRGGBB, got %s\n",
                         argv[i]);
            return 2;
        }
        double ratio = Measure(frame, t);
        if (ratio < 0) {
            std::printf("%s: %s: no text of its colour in [%d, %d, %d, %d]\n", argv[1],
                        t.name.c_str(), t.x0, t.y0, t.x1, t.y1);
            ++faults;
        } else {
            bool low = ratio < least;
            faults += low;
            std::printf("%s: %s %.1f:1%s\n", argv[1], t.name.c_str(), ratio,
                        low ? " (below the least)" : "");
        }
    }
    return faults ? 1 : 0;
}
