/*
 * Paints the demo book's covers, spreads, backgrounds and interface pictures into 8-bit OpenCV
 * images and returns them, leaving the saving to the caller. Small painters draw onto an image
 * they are handed, and later strokes cover earlier ones, so the order of calls decides what stands
 * in front. Spread first asks for the button areas, has LayoutOf fit text and pictures around
 * them, then paints picture, illustration, text and buttons. Random details come from one
 * generator passed along by reference, so adding, dropping or moving a draw changes what follows
 * it in that picture.
 */
#include "demo_pictures.h"

#include <cmath>
#include <numbers>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace folio::demo {

namespace {

constexpr double kPi = std::numbers::pi;
// Scalars hold blue, green, red in that order here and in the colours below, so kCream, with blue
// lowest, is a warm tone.
const cv::Scalar kBlack(20, 20, 20);
const cv::Scalar kWhite(250, 250, 250);
const cv::Scalar kCream(215, 240, 248);
const cv::Scalar kInk(60, 40, 30);

cv::Mat Gradient(cv::Size size, cv::Scalar top, cv::Scalar bottom) {
    cv::Mat img(size, CV_8UC3);
    for (int y = 0; y < size.height; ++y) {
        // Runs from 0 in the first row to 1 in the last. The max keeps an image one row high from
        // dividing by zero.
        double f = static_cast<double>(y) / std::max(1, size.height - 1);
        cv::Scalar c = top * (1 - f) + bottom * f;
        img.row(y).setTo(c);
    }
    return img;
}

void OutlinedText(cv::Mat& img, const std::string& text, cv::Point centre, int font, double scale,
                  cv::Scalar fill, int thickness) {
    int base = 0;
    cv::Size size = cv::getTextSize(text, font, scale, thickness, &base);
    // putText takes the left end of the baseline, so half the measured size is moved left and down
    // to centre the capitals; the tails of letters hang lower.
    cv::Point at(centre.x - size.width / 2, centre.y + size.height / 2);
    // The black pass is 4 pixels thicker and must come first; the coloured pass then leaves about
    // 2 pixels of it as a rim.
    cv::putText(img, text, at, font, scale, kBlack, thickness + 4, cv::LINE_AA);
    cv::putText(img, text, at, font, scale, fill, thickness, cv::LINE_AA);
}

void Text(cv::Mat& img, const std::string& text, cv::Point at, double scale, cv::Scalar colour,
          int thickness = 1, int font = cv::FONT_HERSHEY_SIMPLEX) {
    cv::putText(img, text, at, font, scale, colour, thickness, cv::LINE_AA);
}

// Ten corners alternate between r and r / 2. Angles start at a quarter turn and y is subtracted,
// so the first point is straight up at (c.x, c.y - r).
void Star(cv::Mat& img, cv::Point c, int r, cv::Scalar colour) {
    std::vector<cv::Point> pts;
    for (int i = 0; i < 10; ++i) {
        double a = kPi / 2 + i * kPi / 5;
        int rr = i % 2 ? r / 2 : r;
        pts.emplace_back(c.x + static_cast<int>(rr * std::cos(a)),
                         c.y - static_cast<int>(rr * std::sin(a)));
    }
    // The outline has notches, which fillPoly handles and fillConvexPoly does not.
    cv::fillPoly(img, std::vector<std::vector<cv::Point>>{pts}, colour, cv::LINE_AA);
}

void Stars(cv::Mat& img, cv::RNG& rng, int count, cv::Rect region, cv::Scalar colour) {
    for (int i = 0; i < count; ++i) {
        // The upper bounds are exclusive, so centres stay inside the region, but points of a star
        // near the edge can reach past it by up to its radius of 4 to 10.
        cv::Point c(rng.uniform(region.x, region.x + region.width),
                    rng.uniform(region.y, region.y + region.height));
        Star(img, c, rng.uniform(4, 11), colour);
    }
}

// Draws rows of wavy lines from y0 downwards, gap pixels apart. phaseStep shifts a row against the
// one above it, so the crests do not line up.
void Waves(cv::Mat& img, int y0, int rows, int gap, double amplitude, cv::Scalar colour,
           double phaseStep) {
    for (int r = 0; r < rows; ++r) {
        std::vector<cv::Point> line;
        for (int x = 0; x <= img.cols; x += 6) {
            double phase = x / 22.0 + r * phaseStep;
            // The second sine swells and flattens the waves along the row: its factor runs from
            // 0.7 to 1.3, so an amplitude of 6 reaches at most 7.8 before truncation.
            int y = y0 + r * gap +
                    static_cast<int>(amplitude * std::sin(phase) * (1 + 0.3 * std::sin(x / 57.0)));
            line.emplace_back(x, y);
        }
        cv::polylines(img, line, false, colour, 2, cv::LINE_AA);
    }
}

void Frame(cv::Mat& img, cv::Scalar colour, int width) {
    // A thick line is centred on its path, so the path is moved in by half the width to keep the
    // border inside the picture: width 10 puts it at 5.
    cv::rectangle(img, {width / 2, width / 2}, {img.cols - 1 - width / 2, img.rows - 1 - width / 2},
                  colour, width);
    // With width 10 this thin line runs at 16, leaving a gap after the border, and the corner
    // diamonds sit at 20, on top of it.
    cv::rectangle(img, {width + 6, width + 6}, {img.cols - width - 7, img.rows - width - 7}, colour,
                  2);
    const int s = width + 10;
    for (cv::Point c : {cv::Point(s, s), cv::Point(img.cols - s, s), cv::Point(s, img.rows - s),
                        cv::Point(img.cols - s, img.rows - s)}) {
        std::vector<cv::Point> diamond = {
            {c.x, c.y - 14}, {c.x + 14, c.y}, {c.x, c.y + 14}, {c.x - 14, c.y}};
        cv::fillConvexPoly(img, diamond, colour, cv::LINE_AA);
        cv::circle(img, c, 5, kBlack, -1, cv::LINE_AA);
    }
}

void Gear(cv::Mat& img, cv::Point c, int r, int teeth, cv::Scalar colour, double turn) {
    std::vector<cv::Point> pts;
    for (int i = 0; i < teeth * 4; ++i) {
        // Four points to a tooth: two at r, then two at four fifths of r. A gear of 14 teeth and
        // radius 90 has 56 points, with the gaps cut down to 72.
        double a = turn + i * 2 * kPi / (teeth * 4);
        int rr = (i % 4 < 2) ? r : r * 4 / 5;
        pts.emplace_back(c.x + static_cast<int>(rr * std::cos(a)),
                         c.y + static_cast<int>(rr * std::sin(a)));
    }
    cv::fillPoly(img, std::vector<std::vector<cv::Point>>{pts}, colour, cv::LINE_AA);
    // Outline, hub, axle and spokes follow the fill in this order, because an earlier turn would
    // leave them covered.
    cv::polylines(img, pts, true, kBlack, 2, cv::LINE_AA);
    cv::circle(img, c, r / 2, colour * 0.7, -1, cv::LINE_AA);
    cv::circle(img, c, r / 5, kBlack, -1, cv::LINE_AA);
    for (int s = 0; s < 4; ++s) {
        double a = turn + s * kPi / 2;
        // r / 2 is integer division done before the cosine, the same value as the hub's radius, so
        // the spokes end on its edge.
        cv::line(img, c,
                 {c.x + static_cast<int>(r / 2 * std::cos(a)),
                  c.y + static_cast<int>(r / 2 * std::sin(a))},
                 kBlack, 2, cv::LINE_AA);
    }
}

void Flower(cv::Mat& img, cv::Point c, int r, int petals, cv::Scalar colour) {
    for (int i = 0; i < petals; ++i) {
        double a = i * 2 * kPi / petals;
        // Petal centres lie at 0.6 r with a half length of r / 2, so a petal reaches about 1.1 r
        // from the middle.
        cv::Point p(c.x + static_cast<int>(r * 0.6 * std::cos(a)),
                    c.y + static_cast<int>(r * 0.6 * std::sin(a)));
        // The ellipse is turned to point away from the centre; OpenCV wants that angle in degrees.
        // Filling and outlining petal by petal lets each overlap the one before.
        cv::ellipse(img, p, {r / 2, r / 4}, a * 180 / kPi, 0, 360, colour, -1, cv::LINE_AA);
        cv::ellipse(img, p, {r / 2, r / 4}, a * 180 / kPi, 0, 360, kBlack, 1, cv::LINE_AA);
    }
    // Drawn last to cover the inner ends of the petals.
    cv::circle(img, c, r / 4, cv::Scalar(40, 200, 250), -1, cv::LINE_AA);
    cv::circle(img, c, r / 4, kBlack, 1, cv::LINE_AA);
}

// The lists are static, so the returned reference stays valid after the call. A theme that is
// neither Mill nor Album gets the shore words.
const std::vector<std::string>& Words(Theme theme) {
    static const std::vector<std::string> shore = {"tide",   "rock",   "gulls", "shore",
                                                   "sand",   "shells", "foam",  "lamp",
                                                   "keeper", "beacon", "night", "surf"};
    static const std::vector<std::string> mill = {"mill",   "sails",  "grain", "flour",
                                                  "wheel",  "river",  "hills", "miller",
                                                  "barley", "stones", "sacks", "meadow"};
    static const std::vector<std::string> album = {"photo",   "album",  "portrait", "captain",
                                                   "letters", "voyage", "crew",     "harbour",
                                                   "medal",   "diary",  "compass"};
    switch (theme) {
    case Theme::Mill:
        return mill;
    case Theme::Album:
        return album;
    default:
        return shore;
    }
}

// Lines of small print in the theme's own words.
void Paragraph(cv::Mat& img, cv::Rect box, cv::RNG& rng, Theme theme) {
    const auto& words = Words(theme);
    // Font, scale and line spacing change with the theme as well as the words, so the small print
    // of two themes differs in shape too.
    const int font = theme == Theme::Shore  ? cv::FONT_HERSHEY_SIMPLEX
                     : theme == Theme::Mill ? cv::FONT_HERSHEY_COMPLEX_SMALL
                                            : cv::FONT_HERSHEY_TRIPLEX;
    const double scale = theme == Theme::Shore ? 0.4 : theme == Theme::Mill ? 0.6 : 0.42;
    const int lineGap = theme == Theme::Mill ? 19 : 17;
    // y is a baseline, hence the 12 pixels before the first line. A box 96 high with a gap of 17
    // gets baselines at 12, 29, 46, 63 and 80, five lines.
    for (int y = box.y + 12; y < box.y + box.height; y += lineGap) {
        int x = box.x;
        while (true) {
            // The word is drawn from the generator before its width is known, so the one that no
            // longer fits still uses up a draw and is then dropped.
            const std::string& w = words[rng.uniform(0, static_cast<int>(words.size()))];
            int base = 0;
            int width = cv::getTextSize(w, font, scale, 1, &base).width;
            // x grows by at least 7 with every word printed, so the loop ends; a box too narrow
            // for the word it draws leaves that line empty.
            if (x + width > box.x + box.width)
                break;
            Text(img, w, {x, y}, scale, kInk, 1, font);
            x += width + 7;
        }
    }
}

void DrawIcon(cv::Mat& img, cv::Rect r, Icon icon) {
    const cv::Point c(r.x + r.width / 2, r.y + r.height / 2);
    // Half the shorter side less a margin of 2. The icons below are built from s, so they scale
    // with the rectangle: one of 132 by 74 gives s = 35.
    const int s = std::min(r.width, r.height) / 2 - 2;
    switch (icon) {
    case Icon::Bell: {
        std::vector<cv::Point> bell = {{c.x - s / 6, c.y - s},     {c.x + s / 6, c.y - s},
                                       {c.x + s / 2, c.y - s / 3}, {c.x + s, c.y + s / 2},
                                       {c.x - s, c.y + s / 2},     {c.x - s / 2, c.y - s / 3}};
        cv::fillPoly(img, std::vector<std::vector<cv::Point>>{bell}, cv::Scalar(30, 170, 230),
                     cv::LINE_AA);
        cv::polylines(img, bell, true, kBlack, 2, cv::LINE_AA);
        cv::circle(img, {c.x, c.y + s * 3 / 4}, s / 4, kBlack, -1, cv::LINE_AA);
        break;
    }
    case Icon::Gull:
        // Angles run clockwise on screen because y points down, so 200 to 340 degrees passes over
        // the top and makes an arch; two side by side form the wings.
        cv::ellipse(img, {c.x - s / 2, c.y}, {s / 2, s / 2}, 0, 200, 340, kBlack, 3, cv::LINE_AA);
        cv::ellipse(img, {c.x + s / 2, c.y}, {s / 2, s / 2}, 0, 200, 340, kBlack, 3, cv::LINE_AA);
        break;
    case Icon::Horn: {
        std::vector<cv::Point> flare = {{c.x - s, c.y - s / 5},     {c.x + s / 3, c.y - s / 5},
                                        {c.x + s, c.y - s * 2 / 3}, {c.x + s, c.y + s * 2 / 3},
                                        {c.x + s / 3, c.y + s / 5}, {c.x - s, c.y + s / 5}};
        cv::fillPoly(img, std::vector<std::vector<cv::Point>>{flare}, cv::Scalar(40, 120, 200),
                     cv::LINE_AA);
        cv::polylines(img, flare, true, kBlack, 2, cv::LINE_AA);
        break;
    }
    case Icon::Wave:
        // Three crests at half of s above, on and below the centre.
        for (int k = -1; k <= 1; ++k) {
            std::vector<cv::Point> w;
            for (int x = -s; x <= s; x += 3)
                w.emplace_back(c.x + x,
                               c.y + k * s / 2 + static_cast<int>(s / 5.0 * std::sin(x / 5.0)));
            cv::polylines(img, w, false, cv::Scalar(160, 80, 20), 3, cv::LINE_AA);
        }
        break;
    case Icon::Chime:
        cv::line(img, {c.x - s, c.y - s}, {c.x + s, c.y - s}, kBlack, 3, cv::LINE_AA);
        for (int k = 0; k < 4; ++k) {
            // Four bars at -3/4, -1/4, 1/4 and 3/4 of s from the centre. Their lower ends drop by
            // s / 3 from one to the next.
            int x = c.x - s * 3 / 4 + k * s / 2;
            cv::rectangle(img, {x - 3, c.y - s + 4}, {x + 3, c.y - s / 3 + k * s / 3},
                          cv::Scalar(120, 120, 200), -1);
            cv::rectangle(img, {x - 3, c.y - s + 4}, {x + 3, c.y - s / 3 + k * s / 3}, kBlack, 1);
        }
        break;
    case Icon::Drum:
        cv::rectangle(img, {c.x - s, c.y - s / 3}, {c.x + s, c.y + s * 2 / 3},
                      cv::Scalar(60, 60, 190), -1);
        // The skin goes over the top edge of the body, and the two sticks over the skin.
        cv::ellipse(img, {c.x, c.y - s / 3}, {s, s / 3}, 0, 0, 360, cv::Scalar(230, 230, 230), -1,
                    cv::LINE_AA);
        cv::ellipse(img, {c.x, c.y - s / 3}, {s, s / 3}, 0, 0, 360, kBlack, 2, cv::LINE_AA);
        cv::line(img, {c.x - s, c.y - s}, {c.x + s / 3, c.y - s / 3}, kBlack, 3, cv::LINE_AA);
        cv::line(img, {c.x + s, c.y - s}, {c.x - s / 3, c.y - s / 3}, kBlack, 3, cv::LINE_AA);
        break;
    }
}

// An area is left, top, right and bottom as fractions of the picture: {0, 0, 0.5, 0.25} on 800x520
// becomes 400 by 130 pixels. Corners are truncated to whole pixels, and right and bottom are
// exclusive.
cv::Rect AreaRect(cv::Size size, const Area& area) {
    return cv::Rect(
        cv::Point(static_cast<int>(area[0] * size.width), static_cast<int>(area[1] * size.height)),
        cv::Point(static_cast<int>(area[2] * size.width), static_cast<int>(area[3] * size.height)));
}

// A printed button: a bold frame around a chequered field in the button's own colour, so that a
// finger over it changes the region's look clearly.
// The field around a button's plate: chequers, stripes or dots, in the button's own colour.
void ButtonField(cv::Mat& img, cv::Rect r, cv::Scalar colour, Theme theme) {
    const cv::Scalar dark = colour * 0.55;
    // A view onto the same pixels, not a copy: drawing in it changes img, uses coordinates
    // relative to r and is clipped at the field's edges. r must lie within the picture, or OpenCV
    // throws.
    cv::Mat roi = img(r);
    switch (theme) {
    case Theme::Shore: {
        const int cell = 10;
        // Square numbers that add up to an odd sum are dark. Squares at the right and bottom edges
        // are cut to the field when its size is not a multiple of 10.
        for (int y = 0; y < r.height; y += cell)
            for (int x = 0; x < r.width; x += cell)
                cv::rectangle(roi, cv::Rect(x, y, cell, cell) & cv::Rect(0, 0, r.width, r.height),
                              ((x / cell + y / cell) % 2) ? dark : colour, -1);
        break;
    }
    case Theme::Mill:
        roi.setTo(colour);
        // Stripes rise to the right, so the first must start a full height to the left of the
        // field for its upper end to meet the top left corner.
        for (int d = -r.height; d < r.width; d += 14)
            cv::line(roi, {d, r.height}, {d + r.height, 0}, dark, 5, cv::LINE_AA);
        break;
    case Theme::Album:
        roi.setTo(dark);
        // Odd rows begin at x = 12 instead of 6, which staggers the dots.
        for (int y = 6; y < r.height; y += 13)
            for (int x = 6 + (y / 13 % 2) * 6; x < r.width; x += 13)
                cv::circle(roi, {x, y}, 4, colour, -1, cv::LINE_AA);
        break;
    }
}

// A printed button: a bold frame around a textured field, so that a finger over it changes the
// region's look clearly, and a white plate with the icon and the label.
void DrawButton(cv::Mat& img, cv::Rect r, const PrintedButton& b, Theme theme) {
    // Painted from the ground up: field, plate, icon, label strip and then the frame, which covers
    // the field's outer edge.
    ButtonField(img, r, b.colour, theme);
    // Leaves 14 pixels of field at the sides and 10 above, so the button has to be wider than 28
    // and taller than 40.
    cv::Rect plate(r.x + 14, r.y + 10, r.width - 28, r.height - 40);
    cv::rectangle(img, plate, kWhite, -1);
    cv::rectangle(img, plate, kBlack, 2);
    DrawIcon(img, plate, b.icon);
    // The plate ends 30 pixels above the button's bottom and this strip starts at 26, which lets 4
    // pixels of field show between them.
    cv::Rect strip(r.x + 8, r.y + r.height - 26, r.width - 16, 20);
    cv::rectangle(img, strip, kWhite, -1);
    int base = 0;
    cv::Size ts = cv::getTextSize(b.label, cv::FONT_HERSHEY_DUPLEX, 0.5, 1, &base);
    // The measured width centres the label across the strip. Nothing shortens it, so a label wider
    // than the strip sticks out equally at both ends.
    Text(img, b.label, {strip.x + (strip.width - ts.width) / 2, strip.y + 15}, 0.5, kBlack, 1,
         cv::FONT_HERSHEY_DUPLEX);
    cv::rectangle(img, r, kBlack, 4);
}

void Illustration(cv::Mat& img, cv::Rect box, cv::Scalar accent, cv::RNG& rng) {
    cv::rectangle(img, box, accent * 0.8 + cv::Scalar(60, 60, 60), -1);
    // Centres keep 20 pixels from the edges, so the box must be more than 40 pixels wide and high
    // for the ranges to hold anything.
    for (int i = 0; i < 7; ++i) {
        cv::Point c(rng.uniform(box.x + 20, box.x + box.width - 20),
                    rng.uniform(box.y + 20, box.y + box.height - 20));
        int r = rng.uniform(10, 34);
        cv::Scalar col(rng.uniform(30, 230), rng.uniform(30, 230), rng.uniform(30, 230));
        // The draw is 0, 1 or 2, so the default case is the triangle and the three shapes are
        // equally likely.
        switch (rng.uniform(0, 3)) {
        case 0:
            cv::circle(img, c, r, col, -1, cv::LINE_AA);
            break;
        case 1:
            cv::rectangle(img, {c.x - r, c.y - r / 2}, {c.x + r, c.y + r / 2}, col, -1);
            break;
        default: {
            std::vector<cv::Point> tri = {{c.x, c.y - r}, {c.x + r, c.y + r}, {c.x - r, c.y + r}};
            cv::fillConvexPoly(img, tri, col, cv::LINE_AA);
        }
        }
    }
    Stars(img, rng, 5, box, cv::Scalar(80, 230, 250));
    cv::rectangle(img, box, kBlack, 2);
}

void ShoreScene(cv::Mat& img, cv::Rect box) {
    // Coordinates below count from the box's corner and are fixed numbers that suit the 320x170
    // pictures of LayoutOf; a smaller box would cut the scene off.
    cv::Mat roi = img(box);
    // The gradient has the size and type of the view, so copyTo writes into the page's own pixels;
    // with another size it would allocate a new image and leave the page unpainted.
    Gradient({box.width, box.height}, cv::Scalar(230, 190, 120), cv::Scalar(200, 140, 60))
        .copyTo(roi);
    cv::rectangle(roi, {0, 110}, {box.width, box.height}, cv::Scalar(140, 90, 30), -1);
    Waves(roi, 118, 3, 16, 4, cv::Scalar(240, 220, 170), 1.1);
    std::vector<cv::Point> rock = {{20, 170}, {60, 120}, {120, 112}, {160, 140}, {170, 170}};
    cv::fillPoly(roi, std::vector<std::vector<cv::Point>>{rock}, cv::Scalar(70, 80, 90),
                 cv::LINE_AA);
    for (int band = 0; band < 4; ++band) {
        // Bands are 22 high and stacked upwards from 118. Band 0 narrows from a half width of 14
        // to 12 and band 1 starts at 12, so the tower's sides join without steps; the lamp sits on
        // the last top edge at y = 30.
        int y0 = 118 - band * 22, y1 = y0 - 22;
        std::vector<cv::Point> b = {{80 - 14 + band * 2, y0},
                                    {80 + 14 - band * 2, y0},
                                    {80 + 12 - band * 2, y1},
                                    {80 - 12 + band * 2, y1}};
        cv::fillConvexPoly(roi, b, band % 2 ? kWhite : cv::Scalar(40, 40, 200), cv::LINE_AA);
    }
    cv::rectangle(roi, {68, 18}, {92, 30}, cv::Scalar(120, 240, 255), -1);
    for (int g = 0; g < 3; ++g) {
        // The middle gull hangs 18 pixels lower than its neighbours.
        cv::Point c(190 + g * 38, 40 + (g % 2) * 18);
        cv::ellipse(roi, {c.x - 8, c.y}, {8, 6}, 0, 200, 340, kBlack, 2, cv::LINE_AA);
        cv::ellipse(roi, {c.x + 8, c.y}, {8, 6}, 0, 200, 340, kBlack, 2, cv::LINE_AA);
    }
    cv::circle(roi, {280, 30}, 18, cv::Scalar(80, 210, 255), -1, cv::LINE_AA);
    // Drawn on the page and not on the view, so the outer part of the line is not clipped away.
    cv::rectangle(img, box, kBlack, 2);
}

void MillScene(cv::Mat& img, cv::Rect box) {
    cv::Mat roi = img(box);
    Gradient({box.width, box.height}, cv::Scalar(240, 220, 180), cv::Scalar(200, 230, 210))
        .copyTo(roi);
    // The centres lie below the picture's 170 rows and the arc covers the upper half of the
    // ellipse, so what shows is a rounded hilltop.
    cv::ellipse(roi, {60, 200}, {150, 90}, 0, 180, 360, cv::Scalar(70, 160, 80), -1, cv::LINE_AA);
    cv::ellipse(roi, {250, 210}, {140, 100}, 0, 180, 360, cv::Scalar(50, 130, 60), -1, cv::LINE_AA);
    std::vector<cv::Point> body = {{200, 150}, {250, 150}, {240, 70}, {210, 70}};
    cv::fillConvexPoly(roi, body, cv::Scalar(150, 190, 220), cv::LINE_AA);
    cv::polylines(roi, body, true, kBlack, 2, cv::LINE_AA);
    const cv::Point hub(225, 66);
    for (int s = 0; s < 4; ++s) {
        // Four arms a quarter turn apart, tilted by 0.4 radians so that they do not stand upright
        // and level.
        double a = 0.4 + s * kPi / 2;
        cv::Point tip(hub.x + static_cast<int>(55 * std::cos(a)),
                      hub.y + static_cast<int>(55 * std::sin(a)));
        cv::line(roi, hub, tip, kBlack, 3, cv::LINE_AA);
        cv::Point side(static_cast<int>(12 * std::cos(a + kPi / 2)),
                       static_cast<int>(12 * std::sin(a + kPi / 2)));
        // The cloth starts 30 percent of the way along the arm, ends at the tip and is 12 pixels
        // wide, all to one side of the arm.
        std::vector<cv::Point> sail = {hub + (tip - hub) * 0.3, tip, tip + side,
                                       hub + (tip - hub) * 0.3 + side};
        cv::fillConvexPoly(roi, sail, kWhite, cv::LINE_AA);
        cv::polylines(roi, sail, true, kBlack, 1, cv::LINE_AA);
    }
    // The river covers the feet of the hills. The wheel comes after it and reaches down to y =
    // 166, so its lower part stands in front of the water.
    cv::rectangle(roi, {0, 150}, {box.width, 168}, cv::Scalar(200, 150, 80), -1);
    cv::circle(roi, {80, 140}, 26, cv::Scalar(40, 80, 130), 4, cv::LINE_AA);
    for (int s = 0; s < 8; ++s) {
        double a = s * kPi / 4;
        cv::line(
            roi, {80, 140},
            {80 + static_cast<int>(26 * std::cos(a)), 140 + static_cast<int>(26 * std::sin(a))},
            cv::Scalar(40, 80, 130), 2, cv::LINE_AA);
    }
    cv::rectangle(img, box, kBlack, 2);
}

void AlbumScene(cv::Mat& img, cv::Rect box) {
    cv::Mat roi = img(box);
    roi.setTo(cv::Scalar(70, 40, 60));
    const cv::Point centres[] = {{60, 85}, {160, 80}, {262, 88}};
    const double angles[] = {-8, 5, -3};
    for (int i = 0; i < 3; ++i) {
        // Card and photo share centre and angle, so the white margin is even along opposite sides:
        // 8 pixels at the left and right, 15 at the top and bottom.
        cv::RotatedRect frame(centres[i], cv::Size2f(86, 110), static_cast<float>(angles[i]));
        cv::Point2f pts[4];
        frame.points(pts);
        // Copied into integer points before the array is filled again for the inner rectangle.
        std::vector<cv::Point> quad(pts, pts + 4);
        cv::fillConvexPoly(roi, quad, kWhite, cv::LINE_AA);
        cv::RotatedRect inner(centres[i], cv::Size2f(70, 80), static_cast<float>(angles[i]));
        inner.points(pts);
        std::vector<cv::Point> in(pts, pts + 4);
        cv::fillConvexPoly(roi, in, i == 1 ? cv::Scalar(200, 150, 90) : cv::Scalar(150, 190, 220),
                           cv::LINE_AA);
        // What the photo shows is drawn upright, with offsets from its centre, while the card
        // around it is tilted: a face with a cap, a boat, then a star.
        if (i == 0) {
            cv::circle(roi, centres[i] + cv::Point(0, -8), 16, cv::Scalar(150, 190, 235), -1,
                       cv::LINE_AA);
            cv::rectangle(roi, centres[i] + cv::Point(-16, -30), centres[i] + cv::Point(16, -20),
                          cv::Scalar(100, 40, 20), -1);
        } else if (i == 1) {
            std::vector<cv::Point> sail = {centres[i] + cv::Point(0, -30),
                                           centres[i] + cv::Point(0, 14),
                                           centres[i] + cv::Point(24, 14)};
            cv::fillConvexPoly(roi, sail, kWhite, cv::LINE_AA);
            cv::rectangle(roi, centres[i] + cv::Point(-22, 16), centres[i] + cv::Point(26, 26),
                          cv::Scalar(30, 70, 120), -1);
        } else {
            Star(roi, centres[i], 22, cv::Scalar(40, 200, 250));
        }
    }
    Text(roi, "1897", {22, 160}, 0.6, cv::Scalar(200, 220, 240), 1,
         cv::FONT_HERSHEY_SCRIPT_SIMPLEX);
    Text(roi, "1903", {226, 162}, 0.6, cv::Scalar(200, 220, 240), 1,
         cv::FONT_HERSHEY_SCRIPT_SIMPLEX);
    cv::rectangle(img, box, kBlack, 2);
}

// The paper's edge ornament differs by theme too.
void Ornament(cv::Mat& img, Theme theme, cv::Scalar colour) {
    // Marks stand at 20, 44 and so on up to 764. The one at 404 falls within the gap around the
    // spine at x = 400 and is left out.
    for (int x = 20; x < 780; x += 24) {
        if (x > 388 && x < 412)
            continue;
        switch (theme) {
        case Theme::Shore:
            cv::circle(img, {x, 18}, 4, colour, -1, cv::LINE_AA);
            break;
        case Theme::Mill: {
            std::vector<cv::Point> tri = {{x - 6, 24}, {x, 12}, {x + 6, 24}};
            cv::fillConvexPoly(img, tri, colour, cv::LINE_AA);
            break;
        }
        case Theme::Album:
            cv::rectangle(img, {x - 4, 14}, {x + 4, 22}, colour, -1);
            break;
        }
    }
}

} // namespace

cv::Mat LighthouseCover() {
    // cv::Size is width then height, so this is an upright cover 480 wide and 640 high.
    cv::Mat img = Gradient({480, 640}, cv::Scalar(90, 30, 20), cv::Scalar(150, 60, 110));
    cv::RNG rng(1101);
    Stars(img, rng, 45, {20, 150, 440, 250}, cv::Scalar(170, 240, 255));
    cv::circle(img, {110, 230}, 42, cv::Scalar(200, 235, 250), -1, cv::LINE_AA);
    // A second disc in a sky colour, moved right and up, covers most of the moon and leaves a
    // crescent.
    cv::circle(img, {128, 218}, 36, cv::Scalar(120, 50, 80), -1, cv::LINE_AA);
    // Beams before the tower so that the tower stands in front of them.
    std::vector<cv::Point> beamL = {{320, 250}, {0, 170}, {0, 290}};
    std::vector<cv::Point> beamR = {{340, 250}, {480, 200}, {480, 300}};
    cv::fillConvexPoly(img, beamL, cv::Scalar(150, 230, 250), cv::LINE_AA);
    cv::fillConvexPoly(img, beamR, cv::Scalar(150, 230, 250), cv::LINE_AA);
    // The sea hides everything painted so far below y = 440; the rocks and the tower come later
    // and stand in front of it.
    cv::rectangle(img, {0, 440}, {480, 640}, cv::Scalar(110, 50, 10), -1);
    Waves(img, 455, 9, 20, 6, cv::Scalar(230, 200, 120), 1.3);
    std::vector<cv::Point> rocks = {{230, 480}, {260, 450}, {300, 440}, {380, 445},
                                    {420, 470}, {440, 500}, {220, 500}};
    cv::fillPoly(img, std::vector<std::vector<cv::Point>>{rocks}, cv::Scalar(50, 60, 70),
                 cv::LINE_AA);
    for (int band = 0; band < 6; ++band) {
        int y0 = 450 - band * 32, y1 = y0 - 32;
        // Half the tower's width at a height: 36 at y = 450 and 22 at y = 270. It depends on y
        // alone, so neighbouring bands meet exactly. The sixth band ends at 258, the lower edge of
        // the lantern.
        auto half = [](int y) { return 22 + (y - 270) * 14 / 180; };
        std::vector<cv::Point> b = {
            {330 - half(y0), y0}, {330 + half(y0), y0}, {330 + half(y1), y1}, {330 - half(y1), y1}};
        cv::fillConvexPoly(img, b, band % 2 ? kWhite : cv::Scalar(40, 40, 200), cv::LINE_AA);
    }
    cv::rectangle(img, {304, 222}, {356, 258}, cv::Scalar(120, 240, 255), -1);
    cv::rectangle(img, {304, 222}, {356, 258}, kBlack, 3);
    // Bars at 317, 330 and 343 split the lantern into four panes.
    for (int x = 317; x < 356; x += 13)
        cv::line(img, {x, 222}, {x, 258}, kBlack, 2);
    std::vector<cv::Point> roof = {{296, 222}, {364, 222}, {330, 188}};
    cv::fillConvexPoly(img, roof, cv::Scalar(30, 30, 150), cv::LINE_AA);
    OutlinedText(img, "THE LIGHTHOUSE", {240, 62}, cv::FONT_HERSHEY_TRIPLEX, 1.15,
                 cv::Scalar(80, 220, 255), 2);
    OutlinedText(img, "KEEPER", {240, 118}, cv::FONT_HERSHEY_TRIPLEX, 1.7, cv::Scalar(80, 220, 255),
                 3);
    OutlinedText(img, "a Folio demo book", {240, 600}, cv::FONT_HERSHEY_COMPLEX_SMALL, 1.1, kWhite,
                 1);
    // Comes last, so the border lies over the sea, the beams and anything else that reaches the
    // edges.
    Frame(img, cv::Scalar(60, 190, 230), 10);
    return img;
}

cv::Mat GardenCover() {
    cv::Mat img = Gradient({480, 640}, cv::Scalar(60, 120, 40), cv::Scalar(30, 70, 20));
    // Starting a full height to the left lets the slanted lines cover the left corners as well;
    // the two lines of a pass mirror each other and form the trellis.
    for (int d = -640; d < 480 + 640; d += 40) {
        cv::line(img, {d, 0}, {d + 640, 640}, cv::Scalar(80, 150, 60), 2, cv::LINE_AA);
        cv::line(img, {d + 640, 0}, {d, 640}, cv::Scalar(80, 150, 60), 2, cv::LINE_AA);
    }
    const cv::Scalar brass(60, 160, 210), copper(50, 110, 190);
    Gear(img, {170, 300}, 90, 14, brass, 0.1);
    Gear(img, {318, 262}, 62, 10, copper, 0.3);
    Gear(img, {330, 395}, 48, 8, brass, 0.0);
    Gear(img, {90, 430}, 40, 8, copper, 0.2);
    // The clock face shares the centre of the first and largest gear and covers its axle and
    // spokes.
    cv::circle(img, {170, 300}, 40, kWhite, -1, cv::LINE_AA);
    for (int h = 0; h < 12; ++h) {
        // Twelve marks 30 degrees apart, running from 32 to 38 pixels out, inside the face's
        // radius of 40.
        double a = h * kPi / 6;
        cv::line(
            img,
            {170 + static_cast<int>(32 * std::cos(a)), 300 + static_cast<int>(32 * std::sin(a))},
            {170 + static_cast<int>(38 * std::cos(a)), 300 + static_cast<int>(38 * std::sin(a))},
            kBlack, 2);
    }
    cv::line(img, {170, 300}, {170, 270}, kBlack, 3, cv::LINE_AA);
    cv::line(img, {170, 300}, {192, 310}, kBlack, 3, cv::LINE_AA);
    cv::RNG rng(2202);
    const cv::Scalar petals[] = {{60, 60, 220}, {220, 120, 60}, {240, 240, 240}, {200, 80, 200}};
    // Flowers come after the gears and may overlap them. Their centres keep to rows 480 to 579,
    // and the four colours repeat in order.
    for (int i = 0; i < 11; ++i) {
        cv::Point c(rng.uniform(40, 440), rng.uniform(480, 580));
        Flower(img, c, rng.uniform(22, 36), rng.uniform(5, 9), petals[i % 4]);
    }
    OutlinedText(img, "THE CLOCKWORK", {240, 70}, cv::FONT_HERSHEY_DUPLEX, 1.3, kWhite, 2);
    OutlinedText(img, "GARDEN", {240, 130}, cv::FONT_HERSHEY_DUPLEX, 1.9, cv::Scalar(120, 230, 250),
                 3);
    OutlinedText(img, "a Folio demo book", {240, 612}, cv::FONT_HERSHEY_COMPLEX_SMALL, 1.0, kWhite,
                 1);
    Frame(img, cv::Scalar(40, 200, 240), 10);
    return img;
}

// Fractions of the spread as left, top, right, bottom. Spread both draws the button here and hands
// the place to LayoutOf, so moving an area shifts the text beside it, while the fixed boxes stay
// and could be overlapped.
Area LeftButtonArea(Theme theme) {
    switch (theme) {
    case Theme::Mill:
        return {0.06f, 0.08f, 0.26f, 0.30f};
    case Theme::Album:
        return {0.06f, 0.08f, 0.26f, 0.30f};
    default:
        return {0.06f, 0.70f, 0.26f, 0.92f};
    }
}

// Mill has this button at the top like its left one. Album pairs a top left button with a bottom
// right one, so the two functions have to be read together.
Area RightButtonArea(Theme theme) {
    switch (theme) {
    case Theme::Mill:
        return {0.74f, 0.08f, 0.94f, 0.30f};
    case Theme::Album:
        return {0.74f, 0.70f, 0.94f, 0.92f};
    default:
        return {0.74f, 0.70f, 0.94f, 0.92f};
    }
}

namespace {

void ThemePicture(cv::Mat& img, cv::Rect box, Theme theme) {
    switch (theme) {
    case Theme::Shore:
        ShoreScene(img, box);
        break;
    case Theme::Mill:
        MillScene(img, box);
        break;
    case Theme::Album:
        AlbumScene(img, box);
        break;
    }
}

// Where things go on a spread, by theme. Shore: pictures on top, buttons at the bottom corners.
// Mill: buttons at the top corners, pictures at the bottom. Album: a button top left, the album
// below it, the other picture top right and its button bottom right.
struct Layout {
    // Text origins, the left end of the baseline, not the top corner of a box.
    cv::Point title, chapter;
    cv::Rect picture, illustration;
    // The order matters: paragraphs are filled in this sequence from one generator, so swapping
    // two boxes changes the words in both.
    std::vector<cv::Rect> text;
};

Layout LayoutOf(Theme theme, cv::Rect leftButton, cv::Rect rightButton) {
    // Text next to the left button starts 14 pixels after it and ends at x = 360, the page's right
    // margin. With a button ending at 208 that is a column from 222, 138 pixels wide.
    const int besideLeft = leftButton.x + leftButton.width + 14;
    switch (theme) {
    case Theme::Mill:
        return {{40, 196},
                {440, 196},
                {40, 290, 320, 170},
                {440, 290, 320, 170},
                {{besideLeft, 44, 360 - besideLeft, 110},
                 {440, 44, rightButton.x - 440 - 14, 110},
                 {40, 206, 320, 76},
                 {440, 206, 320, 76}}};
    case Theme::Album:
        return {{40, 196},
                {440, 258},
                {40, 290, 320, 170},
                {440, 40, 320, 170},
                {{besideLeft, 44, 360 - besideLeft, 110},
                 {40, 206, 320, 70},
                 {440, 266, 320, 90},
                 {440, 362, rightButton.x - 440 - 14, 100}}};
    default:
        // Boxes keep to 40 to 360 on the left page and 440 to 760 on the right. The two lower text
        // boxes shrink to what the corner buttons leave free.
        return {{40, 56},
                {440, 56},
                {40, 74, 320, 170},
                {440, 74, 320, 170},
                {{40, 256, 320, 96},
                 {440, 256, 320, 96},
                 {besideLeft, 362, 360 - besideLeft, 100},
                 {440, 362, rightButton.x - 440 - 14, 100}}};
    }
}

} // namespace

cv::Mat Spread(const SpreadLayout& entry) {
    const cv::Size size(800, 520);
    cv::Mat img(size, CV_8UC3, cv::Scalar(90, 110, 130));
    cv::rectangle(img, {8, 8}, {396, 512}, entry.paper, -1);
    // The right page is a shade darker than the left, which tells the two sheets apart;
    // subtraction stays in the Scalar and is clamped when painted.
    cv::rectangle(img, {404, 8}, {792, 512}, entry.paper - cv::Scalar(10, 8, 4), -1);
    cv::line(img, {400, 8}, {400, 512}, cv::Scalar(70, 90, 110), 6);
    Ornament(img, entry.theme, entry.accent);
    // One generator serves the illustration and then the paragraphs, so the seed decides both, and
    // an extra draw in the illustration would change the text.
    cv::RNG rng(entry.seed);
    const cv::Rect leftButton = AreaRect(size, LeftButtonArea(entry.theme));
    const cv::Rect rightButton = AreaRect(size, RightButtonArea(entry.theme));
    const Layout layout = LayoutOf(entry.theme, leftButton, rightButton);
    Text(img, entry.title, layout.title, 0.9, entry.accent * 0.6, 2, cv::FONT_HERSHEY_TRIPLEX);
    // The last digit of the seed is the chapter number: a seed of 2203 prints "Chapter 3".
    // Changing a seed to get another picture can therefore change the heading.
    Text(img, "Chapter " + std::to_string(entry.seed % 10), layout.chapter, 0.7, entry.accent * 0.6,
         1, cv::FONT_HERSHEY_TRIPLEX);
    // Takes no random numbers, so this scene is the same for all spreads of a theme and leaves the
    // generator untouched.
    ThemePicture(img, layout.picture, entry.theme);
    Illustration(img, layout.illustration, entry.accent, rng);
    for (const cv::Rect& box : layout.text)
        Paragraph(img, box, rng, entry.theme);
    // Buttons go on after the text, so their fields stay whole even where a line of print comes
    // close.
    DrawButton(img, leftButton, entry.left, entry.theme);
    DrawButton(img, rightButton, entry.right, entry.theme);
    Text(img, std::to_string(entry.leftPageNumber), {196, 504}, 0.55, kInk, 1,
         cv::FONT_HERSHEY_DUPLEX);
    Text(img, std::to_string(entry.leftPageNumber + 1), {596, 504}, 0.55, kInk, 1,
         cv::FONT_HERSHEY_DUPLEX);
    return img;
}

cv::Mat GardenPage() {
    const cv::Size size(800, 520);
    cv::Mat img(size, CV_8UC3, cv::Scalar(60, 100, 60));
    cv::rectangle(img, {8, 8}, {396, 512}, kCream, -1);
    cv::rectangle(img, {404, 8}, {792, 512}, kCream, -1);
    cv::line(img, {400, 8}, {400, 512}, cv::Scalar(50, 80, 50), 6);
    // A fixed seed of its own, since this page has no layout entry to take one from; its positions
    // are written out below instead of coming from LayoutOf.
    cv::RNG rng(3303);
    Text(img, "The Gardener's Clock", {40, 48}, 0.85, cv::Scalar(30, 90, 30), 2,
         cv::FONT_HERSHEY_TRIPLEX);
    Gear(img, {200, 180}, 80, 12, cv::Scalar(60, 160, 210), 0.2);
    // Drawn second, so its teeth lie over those of the large gear where the two meet.
    Gear(img, {318, 130}, 44, 9, cv::Scalar(50, 110, 190), 0.5);
    for (int i = 0; i < 6; ++i)
        Flower(img, {rng.uniform(460, 760), rng.uniform(80, 240)}, rng.uniform(24, 40), 6 + i % 3,
               cv::Scalar(rng.uniform(40, 240), rng.uniform(40, 240), rng.uniform(40, 240)));
    Paragraph(img, {40, 290, 320, 190}, rng, Theme::Mill);
    Paragraph(img, {440, 290, 320, 190}, rng, Theme::Mill);
    Text(img, "2", {196, 504}, 0.55, kInk, 1, cv::FONT_HERSHEY_DUPLEX);
    Text(img, "3", {596, 504}, 0.55, kInk, 1, cv::FONT_HERSHEY_DUPLEX);
    return img;
}

cv::Mat Background(int index) {
    const cv::Size size(320, 180);
    // Used by the default case alone. As the index is part of the seed, two indices above 1 share
    // colours but get different stars.
    cv::RNG rng(4400 + index);
    switch (index) {
    case 0: {
        cv::Mat img = Gradient(size, cv::Scalar(120, 160, 250), cv::Scalar(140, 90, 40));
        // The sun reaches down to y = 144, and the sea painted next starts at 120, so its lower
        // part disappears behind the horizon.
        cv::circle(img, {240, 110}, 34, cv::Scalar(90, 200, 255), -1, cv::LINE_AA);
        cv::rectangle(img, {0, 120}, {320, 180}, cv::Scalar(130, 80, 30), -1);
        Waves(img, 128, 4, 13, 3, cv::Scalar(220, 200, 150), 1.0);
        return img;
    }
    case 1: {
        cv::Mat img = Gradient(size, cv::Scalar(240, 210, 170), cv::Scalar(90, 170, 90));
        cv::ellipse(img, {80, 190}, {160, 70}, 0, 180, 360, cv::Scalar(60, 140, 60), -1,
                    cv::LINE_AA);
        cv::ellipse(img, {260, 200}, {140, 80}, 0, 180, 360, cv::Scalar(40, 120, 50), -1,
                    cv::LINE_AA);
        return img;
    }
    default: {
        cv::Mat img = Gradient(size, cv::Scalar(70, 20, 40), cv::Scalar(130, 50, 90));
        Stars(img, rng, 25, {0, 0, 320, 180}, cv::Scalar(170, 240, 255));
        return img;
    }
    }
}

cv::Mat KeeperPortrait() {
    // Built from back to front on a 256 pixel square: backdrop, face, beard, cap, then eyes and
    // pipe. The cap spans 58 to 104 and hides the top of the face, which begins at 64.
    cv::Mat img(256, 256, CV_8UC3, cv::Scalar(180, 140, 90));
    cv::circle(img, {128, 128}, 120, cv::Scalar(200, 170, 120), -1, cv::LINE_AA);
    cv::ellipse(img, {128, 140}, {62, 76}, 0, 0, 360, cv::Scalar(150, 190, 235), -1, cv::LINE_AA);
    std::vector<cv::Point> beard = {{70, 150}, {186, 150}, {170, 210}, {128, 232}, {86, 210}};
    cv::fillConvexPoly(img, beard, cv::Scalar(220, 220, 225), cv::LINE_AA);
    cv::rectangle(img, {66, 58}, {190, 96}, cv::Scalar(100, 40, 20), -1);
    cv::rectangle(img, {52, 92}, {204, 104}, cv::Scalar(60, 20, 10), -1);
    cv::circle(img, {104, 130}, 8, kBlack, -1, cv::LINE_AA);
    cv::circle(img, {152, 130}, 8, kBlack, -1, cv::LINE_AA);
    cv::line(img, {150, 178}, {196, 190}, cv::Scalar(30, 60, 90), 6, cv::LINE_AA);
    cv::rectangle(img, {192, 176}, {206, 196}, cv::Scalar(30, 60, 90), -1);
    cv::rectangle(img, {0, 0}, {255, 255}, kBlack, 6);
    return img;
}

cv::Mat ShipPicture() {
    cv::Mat img = Gradient({256, 256}, cv::Scalar(230, 200, 160), cv::Scalar(200, 150, 90));
    cv::rectangle(img, {0, 190}, {256, 256}, cv::Scalar(140, 80, 20), -1);
    Waves(img, 196, 3, 18, 4, cv::Scalar(230, 210, 170), 0.9);
    // The hull reaches from 170 to 206 and is painted after the waves that start near 196, so the
    // ship covers the water behind it.
    std::vector<cv::Point> hull = {{40, 170}, {216, 170}, {190, 206}, {66, 206}};
    cv::fillConvexPoly(img, hull, cv::Scalar(30, 70, 120), cv::LINE_AA);
    cv::line(img, {100, 170}, {100, 40}, kBlack, 4);
    cv::line(img, {160, 170}, {160, 60}, kBlack, 4);
    std::vector<cv::Point> sail1 = {{104, 44}, {104, 160}, {150, 160}};
    std::vector<cv::Point> sail2 = {{164, 64}, {164, 160}, {204, 160}};
    cv::fillConvexPoly(img, sail1, kWhite, cv::LINE_AA);
    cv::fillConvexPoly(img, sail2, kWhite, cv::LINE_AA);
    std::vector<cv::Point> flag = {{100, 40}, {76, 48}, {100, 56}};
    cv::fillConvexPoly(img, flag, cv::Scalar(40, 40, 210), cv::LINE_AA);
    cv::rectangle(img, {0, 0}, {255, 255}, kBlack, 6);
    return img;
}

cv::Mat EyeFace(bool open) {
    cv::Mat img(96, 96, CV_8UC3, cv::Scalar(70, 60, 50));
    cv::rectangle(img, {6, 6}, {89, 89}, cv::Scalar(230, 220, 210), -1);
    if (open) {
        cv::ellipse(img, {48, 48}, {34, 20}, 0, 0, 360, kWhite, -1, cv::LINE_AA);
        cv::ellipse(img, {48, 48}, {34, 20}, 0, 0, 360, kBlack, 3, cv::LINE_AA);
        cv::circle(img, {48, 48}, 12, cv::Scalar(180, 110, 40), -1, cv::LINE_AA);
        cv::circle(img, {48, 48}, 5, kBlack, -1, cv::LINE_AA);
    } else {
        // Angles 20 to 160 are the lower part of the ellipse, which draws a lowered lid.
        cv::ellipse(img, {48, 44}, {34, 16}, 0, 20, 160, kBlack, 3, cv::LINE_AA);
        // Five lashes at x = 26, 37, 48, 59 and 70. They fan out from the middle: the end shifts
        // by (x - 48) / 6, which is -3, -1, 0, 1 and 3.
        for (int x = 26; x <= 70; x += 11)
            cv::line(img, {x, 58}, {x + (x - 48) / 6, 68}, kBlack, 2, cv::LINE_AA);
    }
    return img;
}

cv::Mat SwitchFace(bool on) {
    cv::Mat img(96, 96, CV_8UC3, cv::Scalar(70, 60, 50));
    cv::circle(img, {48, 48}, 40, on ? cv::Scalar(80, 190, 60) : cv::Scalar(150, 150, 150), -1,
               cv::LINE_AA);
    // The letters go on before the stroke, so in the off state the red bar crosses them out.
    OutlinedText(img, "AR", {48, 48}, cv::FONT_HERSHEY_DUPLEX, 1.0, kWhite, 2);
    if (!on)
        cv::line(img, {20, 76}, {76, 20}, cv::Scalar(40, 40, 200), 5, cv::LINE_AA);
    return img;
}

} // namespace folio::demo
