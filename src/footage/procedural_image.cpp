/*
 * Draws synthetic 8-bit BGR pictures from shapes, block panels and made-up words, driven by a
 * cv::RNG. Each public maker seeds its own generator, lays down a background, adds layers over it
 * and blurs the result last. The helpers take that generator by reference and advance it, so the
 * order and number of draws are part of the picture: one extra draw changes what follows it for
 * the same seed.
 */
#include "footage/procedural_image.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

namespace folio::tracking {
namespace {

// `hi` is excluded, so the defaults span 0 to 255. The braces fix the order of the three draws
// from left to right.
cv::Scalar RandomColour(cv::RNG& rng, int lo = 0, int hi = 256) {
    return {static_cast<double>(rng.uniform(lo, hi)), static_cast<double>(rng.uniform(lo, hi)),
            static_cast<double>(rng.uniform(lo, hi))};
}

// The right and bottom edges are excluded, so the point is a valid pixel whenever the area lies in
// the image.
cv::Point RandomPoint(cv::RNG& rng, cv::Rect area) {
    return {rng.uniform(area.x, area.x + area.width), rng.uniform(area.y, area.y + area.height)};
}

std::string RandomWord(cv::RNG& rng, bool capital) {
    // Two to eight letters, as uniform leaves out its upper bound.
    const int length = rng.uniform(2, 9);
    std::string word;
    for (int i = 0; i < length; ++i) {
        const char base = (i == 0 && capital) ? 'A' : 'a';
        word += static_cast<char>(base + rng.uniform(0, 26));
    }
    return word;
}

void VerticalGradient(cv::Mat& image, cv::Scalar top, cv::Scalar bottom) {
    for (int y = 0; y < image.rows; ++y) {
        // Runs from 0 in the first row to 1 in the last; the max keeps a one-row image from
        // dividing by zero.
        const double t = static_cast<double>(y) / std::max(1, image.rows - 1);
        image.row(y).setTo(top * (1 - t) + bottom * t);
    }
}

void DrawShapes(cv::Mat& image, cv::RNG& rng, cv::Rect area, int count) {
    // A sixth of the shorter side, 48 for a 384x288 area. The floor of 8 keeps the size ranges
    // below, which start at 3, 4 and 6, from being empty or reversed in a tiny area. Only the
    // anchor point is held inside the area, so shapes near its edge spill over.
    const int scale = std::max(8, std::min(area.width, area.height) / 6);
    for (int i = 0; i < count; ++i) {
        const cv::Scalar colour = RandomColour(rng);
        // About one shape in three is an outline 1 to 4 px thick; the rest are filled.
        const int thickness = rng.uniform(0, 3) == 0 ? rng.uniform(1, 5) : cv::FILLED;
        const cv::Point c = RandomPoint(rng, area);
        switch (rng.uniform(0, 4)) {
        case 0:
            cv::circle(image, c, rng.uniform(4, scale), colour, thickness, cv::LINE_AA);
            break;
        case 1:
            cv::rectangle(image, c, c + cv::Point(rng.uniform(6, scale), rng.uniform(6, scale)),
                          colour, thickness, cv::LINE_AA);
            break;
        case 2: {
            std::vector<cv::Point> tri{c, RandomPoint(rng, area), RandomPoint(rng, area)};
            for (cv::Point& p : tri) {
                // Pulls each corner to a third of its distance from the first, so one drawn 90 px
                // away ends 30 px away and the triangle does not cover the whole area.
                p = c + (p - c) / 3;
            }
            cv::fillConvexPoly(image, tri, colour, cv::LINE_AA);
            break;
        }
        default:
            cv::ellipse(image, c, cv::Size(rng.uniform(4, scale), rng.uniform(3, scale / 2 + 4)),
                        rng.uniform(0, 180), 0, 360, colour, thickness, cv::LINE_AA);
            break;
        }
    }
}

void DrawBlockPanel(cv::Mat& image, cv::RNG& rng, cv::Rect area, int blocks) {
    cv::Mat small(blocks, blocks, CV_8UC3);
    rng.fill(small, cv::RNG::UNIFORM, 0, 256);
    cv::Mat big;
    // Nearest-neighbour scaling keeps the block edges hard, which gives strong corners; a smoother
    // filter would blend the colours into each other.
    cv::resize(small, big, area.size(), 0, 0, cv::INTER_NEAREST);
    big.copyTo(image(area));
}

void DrawTextLines(cv::Mat& image, cv::RNG& rng, cv::Rect area, int lines, double scale,
                   cv::Scalar colour) {
    const int step = std::max(8, area.height / std::max(1, lines));
    for (int l = 0; l < lines; ++l) {
        std::string line;
        // Counts about 9 * scale px per character and adds words until the line fills 90% of the
        // width. With a width of 420 and a scale of 1.263, 33 characters give 375 px, still under
        // 378, so another word follows. The last word may run past the area.
        while (static_cast<int>(line.size()) * 9 * scale < area.width * 0.9) {
            line += RandomWord(rng, line.empty()) + " ";
        }
        // putText takes the baseline, so it sits 3 px above the bottom of the line's slot.
        cv::putText(image, line, {area.x + 4, area.y + step * l + step - 3},
                    cv::FONT_HERSHEY_SIMPLEX, scale * 0.5, colour, 1, cv::LINE_AA);
    }
}

void Soften(cv::Mat& image) {
    // The zero size makes OpenCV derive the kernel from the sigma.
    cv::GaussianBlur(image, image, cv::Size(0, 0), 0.7);
}

} // namespace

cv::Mat MakeCoverImage(unsigned seed, cv::Size size) {
    // Each maker has its own multiplier and offset, so the same seed starts a different stream in
    // each. The offset also keeps seed 0 from giving a zero state.
    cv::RNG rng(0x9e3779b9ULL * (seed + 1));
    cv::Mat image(size, CV_8UC3);
    VerticalGradient(image, RandomColour(rng, 60, 256), RandomColour(rng, 0, 200));
    const int w = size.width;
    const int h = size.height;
    const cv::Rect picture(w / 10, h / 4, w * 8 / 10, h * 45 / 100);
    image(picture).setTo(RandomColour(rng, 100, 256));
    DrawShapes(image, rng, picture, 70);
    // These go over the whole cover before the panel, title and small text, so only the thin lines
    // at the end can cross those.
    DrawShapes(image, rng, cv::Rect(0, 0, w, h), 25);
    DrawBlockPanel(image, rng, cv::Rect(w / 10, h * 3 / 4, w * 3 / 10, h / 6), rng.uniform(5, 9));
    const std::string title = RandomWord(rng, true) + " " + RandomWord(rng, true);
    cv::putText(image, title, {w / 12, h / 7}, cv::FONT_HERSHEY_DUPLEX, w / 300.0,
                RandomColour(rng, 0, 80), std::max(2, w / 160), cv::LINE_AA);
    DrawTextLines(image, rng, cv::Rect(w / 2, h * 3 / 4, w / 2 - w / 20, h / 5), 6, w / 400.0,
                  RandomColour(rng, 0, 60));
    for (int i = 0; i < 6; ++i) {
        cv::line(image, RandomPoint(rng, {0, 0, w, h}), RandomPoint(rng, {0, 0, w, h}),
                 RandomColour(rng), rng.uniform(1, 4), cv::LINE_AA);
    }
    Soften(image);
    return image;
}

cv::Mat MakePageImage(unsigned seed, cv::Size size) {
    cv::RNG rng(0x85ebca6bULL * (seed + 7));
    cv::Mat image(size, CV_8UC3, cv::Scalar(235, 240, 245));
    const int w = size.width;
    const int h = size.height;
    // The random shift stays below a quarter of the width, so the right edge ends before 7/8 of
    // it: at 480 px wide, x is 60 to 179 and the edge at most 419.
    const cv::Rect picture(w / 8 + rng.uniform(0, w / 4), h / 10, w / 2, h / 3);
    image(picture).setTo(RandomColour(rng, 120, 256));
    DrawShapes(image, rng, picture, 40);
    DrawTextLines(image, rng, cv::Rect(w / 16, h / 2, w * 7 / 8, h * 9 / 20), 16, w / 380.0,
                  cv::Scalar(30, 30, 30));
    cv::putText(image, std::to_string(seed % 997), {w / 2 - 10, h - 10}, cv::FONT_HERSHEY_SIMPLEX,
                0.6, cv::Scalar(40, 40, 40), 1, cv::LINE_AA);
    Soften(image);
    return image;
}

cv::Mat MakeDeskImage(unsigned seed, cv::Size size) {
    cv::RNG rng(0xc2b2ae35ULL * (seed + 3));
    // One brightness offset per 8 rows or so, 129 values for 1024 rows. Cubic scaling to the full
    // height turns them into soft horizontal bands.
    cv::Mat grain(size.height / 8 + 1, 1, CV_32F);
    rng.fill(grain, cv::RNG::NORMAL, 0, 12);
    cv::resize(grain, grain, cv::Size(1, size.height), 0, 0, cv::INTER_CUBIC);
    cv::Mat image(size, CV_8UC3);
    const cv::Scalar wood(60 + rng.uniform(0, 30), 100 + rng.uniform(0, 40),
                          150 + rng.uniform(0, 40));
    for (int y = 0; y < size.height; ++y) {
        // The same offset goes to all three channels, so the grain changes the brightness and
        // hardly the hue.
        image.row(y).setTo(wood + cv::Scalar::all(grain.at<float>(y)));
    }
    cv::Mat noise(size, CV_8UC3);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 14);
    image += noise;
    const cv::Rect all(0, 0, size.width, size.height);
    for (int i = 0; i < 6; ++i) {
        const cv::Point a = RandomPoint(rng, all);
        cv::line(image, a, a + cv::Point(rng.uniform(-150, 150), rng.uniform(-150, 150)),
                 RandomColour(rng, 0, 120), rng.uniform(4, 12), cv::LINE_AA);
    }
    for (int i = 0; i < 4; ++i) {
        const cv::Point c = RandomPoint(rng, all);
        cv::circle(image, c, rng.uniform(10, 40), RandomColour(rng, 80, 220), cv::FILLED,
                   cv::LINE_AA);
    }
    // Sticky notes with handwriting-like text: features that must not be taken for a page.
    for (int i = 0; i < 3; ++i) {
        // image(note) must lie fully inside the picture. Notes are at most 119 px a side and start
        // at least 121 px before the far edges, so they fit; the size must exceed 120 px both
        // ways.
        const cv::Point c = RandomPoint(rng, cv::Rect(0, 0, size.width - 120, size.height - 120));
        const cv::Rect note(c, cv::Size(rng.uniform(70, 120), rng.uniform(70, 120)));
        image(note).setTo(cv::Scalar(120, 230, 250));
        DrawTextLines(image, rng, note, 5, 0.8, cv::Scalar(90, 40, 20));
    }
    Soften(image);
    return image;
}

cv::Mat MakePlainImage(unsigned seed, cv::Size size) {
    cv::RNG rng(0x27d4eb2fULL * (seed + 5));
    cv::Mat image(size, CV_8UC3);
    const cv::Scalar base = RandomColour(rng, 120, 230);
    // A fade of only 10% and a single disc leave almost no corners to track.
    VerticalGradient(image, base, base * 0.9);
    cv::circle(image, {size.width / 8, size.height / 8}, std::max(4, size.width / 30),
               RandomColour(rng, 0, 90), cv::FILLED, cv::LINE_AA);
    Soften(image);
    return image;
}

} // namespace folio::tracking
