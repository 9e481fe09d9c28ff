// The footage renderer: a pinhole camera over a table plane. Targets and the desk are warped
// from their images (supersampled, then averaged down), occluders drawn on top, then lighting,
// blur, sensor noise and JPEG are applied. Truth comes from the same geometry.
#include "footage/footage_renderer.h"

#include "footage/procedural_image.h"
#include "tracking/cv_image.h"
#include "tracking/page_bend.h"
#include "tracking/quad_check.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace folio::tracking {
namespace {

constexpr double kDegree = std::numbers::pi / 180;
// Colours are in OpenCV's blue, green, red order, the order imencode also expects, so kSkin is red
// 215, green 160, blue 120.
const cv::Scalar kTableGrey(90, 90, 90);
const cv::Scalar kSkin(120, 160, 215);
const cv::Scalar kSkinLight(150, 185, 230);
const cv::Scalar kNail(175, 195, 235);

// The camera at one moment, after interpolation. CameraAt passes the position and lookAt defaults
// on as fallbacks for paths whose keyframes never set them. For the scalars it passes its own
// literals (light 1, the rest 0), so a changed scalar default has to be changed there as well.
struct CameraState {
    cv::Vec3d position{0, 0, 0.5};
    cv::Vec3d lookAt{0, 0, 0};
    double roll = 0;
    double blur = 0;
    double noise = 0;
    double light = 1;
    double shake = 0;
};

// With `smooth` this is the 3t^2 - 2t^3 curve: 0.25 becomes 0.156, 0.5 stays 0.5, and the slope is
// zero at both ends, so motion settles at each keyframe instead of turning sharply.
double Ease(double t, bool smooth) {
    return smooth ? t * t * (3 - 2 * t) : t;
}

// Looks only at keyframes for which `get` yields a value, so a key that leaves a property out
// doesn't interrupt it: with blur 1 at 0 s, nothing at 1 s and blur 3 at 2 s, the blur at 1 s is
// 2. Before the first such key or after the last one its value is held.
template <typename T, typename Get>
T Interpolate(const std::vector<FootageKey>& keys, double time, bool smooth, T fallback, Get get) {
    const FootageKey* before = nullptr;
    const FootageKey* after = nullptr;
    // Counts on keys being in ascending time order: `before` ends as the last match not later than
    // `time`, `after` as the first match beyond it. Of two keys with equal times, the one later in
    // the list wins.
    for (const FootageKey& k : keys) {
        if (!get(k)) {
            continue;
        }
        // A key exactly at `time` counts as `before`, so `after->time` is strictly greater and the
        // division below can't be by zero.
        if (k.time <= time) {
            before = &k;
        } else if (after == nullptr) {
            after = &k;
        }
    }
    if (before == nullptr && after == nullptr) {
        return fallback;
    }
    if (before == nullptr) {
        return *get(*after);
    }
    if (after == nullptr) {
        return *get(*before);
    }
    const double t = Ease((time - before->time) / (after->time - before->time), smooth);
    return *get(*before) + (*get(*after) - *get(*before)) * t;
}

cv::Vec3d ToVec(const Vec3& v) {
    return {v.x, v.y, v.z};
}

// Evaluates each property on its own, so the keys around `time` may differ from one property to
// the next. Positions are turned into cv::Vec3d first because Interpolate needs subtraction,
// addition and scaling, which Vec3 lacks.
CameraState CameraAt(const FootagePath& path, double time) {
    CameraState c;
    const auto& keys = path.keyframes;
    const bool smooth = path.smooth;
    c.position = Interpolate<cv::Vec3d>(
        keys, time, smooth, c.position, [](const FootageKey& k) -> std::optional<cv::Vec3d> {
            return k.camera ? std::optional(ToVec(*k.camera)) : std::nullopt;
        });
    c.lookAt = Interpolate<cv::Vec3d>(
        keys, time, smooth, c.lookAt, [](const FootageKey& k) -> std::optional<cv::Vec3d> {
            return k.lookAt ? std::optional(ToVec(*k.lookAt)) : std::nullopt;
        });
    c.roll =
        Interpolate<double>(keys, time, smooth, 0.0, [](const FootageKey& k) { return k.roll; });
    c.blur =
        Interpolate<double>(keys, time, smooth, 0.0, [](const FootageKey& k) { return k.blur; });
    c.noise =
        Interpolate<double>(keys, time, smooth, 0.0, [](const FootageKey& k) { return k.noise; });
    c.light =
        Interpolate<double>(keys, time, smooth, 1.0, [](const FootageKey& k) { return k.light; });
    c.shake =
        Interpolate<double>(keys, time, smooth, 0.0, [](const FootageKey& k) { return k.shake; });
    return c;
}

// A hand's tremor: smooth, deterministic, a few Hz.
cv::Vec3d Tremor(double time, double amplitude, unsigned seed) {
    if (amplitude <= 0) {
        return {0, 0, 0};
    }
    cv::Vec3d out;
    for (int axis = 0; axis < 3; ++axis) {
        double v = 0;
        for (int k = 0; k < 3; ++k) {
            // The factor axis * 3 + k + 1 runs from 1 to 9, giving each of the nine sines its own
            // phase. The + 1 on the seed keeps seed 0 from making all phases zero, which would
            // move the three axes in step.
            const double phase =
                std::fmod((seed + 1) * 12.9898 * (axis * 3 + k + 1), 2 * std::numbers::pi);
            // Three sines at 0.7, 2.0 and 3.3 Hz with weights 1, 1/2 and 1/3. The weights add up
            // to about 1.83, so dividing by that below keeps each axis within roughly `amplitude`
            // world units.
            v += std::sin(2 * std::numbers::pi * (0.7 + 1.3 * k) * time + phase) / (k + 1);
        }
        out[axis] = amplitude * v / 1.83;
    }
    return out;
}

// World to camera (OpenCV axes: x right, y down, z forward).
struct View {
    cv::Matx33d rotation;
    cv::Vec3d translation;
};

View LookAt(const CameraState& c, const cv::Vec3d& shake) {
    // The tremor moves the eye but not the point looked at, so the camera also turns slightly and
    // the aim stays on lookAt. The shaken eye and lookAt must not coincide, since the direction
    // between them is normalised.
    const cv::Vec3d eye = c.position + shake;
    cv::Vec3d forward = c.lookAt - eye;
    forward /= cv::norm(forward);
    cv::Vec3d up(0, 1, 0);
    // World +y is the up hint, not +z, so that a camera looking straight down at the table still
    // has a defined orientation: forward (0, 0, -1) gives right (1, 0, 0) and down (0, -1, 0).
    // Within about 8 degrees of the y axis the cross product would shrink toward zero, so z takes
    // over.
    if (std::abs(forward.dot(up)) > 0.99) {
        up = {0, 0, 1};
    }
    cv::Vec3d right = forward.cross(up);
    right /= cv::norm(right);
    cv::Vec3d down = forward.cross(right);
    const double r = c.roll * kDegree;
    // Positive roll turns the camera's right axis toward its down axis, so the scene appears to
    // turn counter-clockwise in the frame: at 90 degrees, what was on the right is at the top.
    const cv::Vec3d x = right * std::cos(r) + down * std::sin(r);
    const cv::Vec3d y = down * std::cos(r) - right * std::sin(r);
    View v;
    // The rows are the camera's axes in world coordinates, which makes the matrix world-to-camera.
    // The translation then sends the eye to the origin, so z after the transform is the distance
    // in front of the camera.
    v.rotation =
        cv::Matx33d(x[0], x[1], x[2], y[0], y[1], y[2], forward[0], forward[1], forward[2]);
    v.translation = -(v.rotation * eye);
    return v;
}

// Continuous image coordinates (u, v) of a picture on the table to world (x, y, 0, 1).
cv::Matx<double, 4, 3> TablePlacement(double width, double height, double cx, double cy,
                                      double degrees, cv::Size pixels) {
    const double c = std::cos(degrees * kDegree);
    const double s = std::sin(degrees * kDegree);
    const double su = width / pixels.width;
    // Negative because image rows run downward while table y runs toward the top of the page. An
    // unrotated 480 by 640 picture 0.2 wide and 0.267 high, centred on the origin, has (0, 0) at
    // (-0.1, 0.133) and (480, 640) at (0.1, -0.133).
    const double sv = -height / pixels.height;
    // local = (u * su - width / 2, v * sv + height / 2), then rotated and moved.
    const double lx0 = -width / 2;
    const double ly0 = height / 2;
    return {
        c * su, -s * sv, cx + c * lx0 - s * ly0, s * su, c * sv, cy + s * lx0 + c * ly0, 0, 0, 0, 0,
        0,      1};
}

// Chains picture to world, world to camera and camera to image. The last row of `k` is (0, 0, 1),
// so the third homogeneous coordinate of a mapped point is its depth, positive in front of the
// camera. Rescaling the matrix by a negative factor would lose that meaning.
cv::Matx33d PlaneHomography(const cv::Matx33d& k, const View& view,
                            const cv::Matx<double, 4, 3>& placement) {
    cv::Matx34d rt;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            rt(r, c) = view.rotation(r, c);
        }
        rt(r, 3) = view.translation[r];
    }
    return k * rt * placement;
}

// Continuous-coordinate homography to the pixel-centre one OpenCV warps with.
cv::Matx33d ToPixelCentres(const cv::Matx33d& h) {
    // Pixel index 0 has its centre at continuous 0.5, so half a pixel is added before the mapping
    // and removed after it. For a plain doubling, index 0 goes 0.5, 1.0, 0.5; without the two
    // shifts it would land on 0 and the drawn picture would drift from the projected corners.
    const cv::Matx33d in(1, 0, 0.5, 0, 1, 0.5, 0, 0, 1);
    const cv::Matx33d out(1, 0, -0.5, 0, 1, -0.5, 0, 0, 1);
    return out * h * in;
}

// A picture with successively halved copies, so a strongly shrunk warp can sample a copy already
// filtered to about the right size. pyramid[0] is the full image and must exist before size() is
// called.
struct Picture {
    std::vector<cv::Mat> pyramid;
    cv::Size size() const { return pyramid[0].size(); }
};

Picture MakePicture(const cv::Mat& image) {
    Picture p;
    // Copying a cv::Mat copies only its header, so level 0 shares its pixels with the caller's
    // image; neither may be modified afterwards.
    p.pyramid.push_back(image);
    // Halving ends once the shorter side is 32 or less: 480 by 640 yields 240 by 320, 120 by 160,
    // 60 by 80 and 30 by 40, five levels in all. A smaller picture keeps just level 0.
    while (std::min(p.pyramid.back().cols, p.pyramid.back().rows) > 32) {
        cv::Mat next;
        cv::pyrDown(p.pyramid.back(), next);
        p.pyramid.push_back(next);
    }
    return p;
}

// Testing four corners is enough because depth varies linearly over a flat picture: if it is
// positive at the corners, it is positive everywhere between them.
bool InFront(const cv::Matx33d& h, cv::Size size) {
    const std::array<cv::Point2f, 4> corners{cv::Point2f(0, 0), cv::Point2f(size.width, 0),
                                             cv::Point2f(size.width, size.height),
                                             cv::Point2f(0, size.height)};
    std::array<cv::Point2f, 4> out;
    return ProjectPoints(h, corners, out);
}

// The pyramid level that the warp `h` halves at most.
int LevelFor(const Picture& picture, const cv::Matx33d& h) {
    const cv::Size size = picture.size();
    // The scale is measured at the picture's centre alone, so a steeply tilted picture still gets
    // a single level, too fine for its far end and too coarse for its near one.
    const double scale = LocalScale(h, cv::Point2f(size.width / 2.f, size.height / 2.f));
    int level = 0;
    // Moves to a coarser level only while that level would still be shrunk. At scale 0.2 the
    // products are 0.4, 0.8 and 1.6, so level 2 is taken and drawn at 0.8. At exactly 0.25 level 1
    // is kept and drawn at one half.
    while (level + 1 < static_cast<int>(picture.pyramid.size()) &&
           scale * (1 << (level + 1)) < 1.0) {
        ++level;
    }
    return level;
}

// Continuous level coordinates: a level pixel spans 2^l level-0 pixels; pyrDown samples at even
// pixels, i.e. continuous u0 = (u_l - 0.5) * 2^l + 0.5.
cv::Matx33d FromLevel(int level) {
    // For level 1 this is u0 = 2u - 0.5: the centre of level pixel 1, at 1.5, maps to 2.5, the
    // centre of full-size pixel 2. A plain scaling by 2 would shift the picture by half a pixel at
    // level 1 and by more at coarser ones.
    const double f = static_cast<double>(1 << level);
    return {f, 0, 0.5 - 0.5 * f, 0, f, 0.5 - 0.5 * f, 0, 0, 1};
}

// Warps a picture (continuous-coordinate homography `h`) onto the canvas, from the pyramid
// level that is at most halved by the warp, touching only the pixels it covers.
void DrawPicture(const Picture& picture, const cv::Matx33d& h, cv::Mat& canvas) {
    const cv::Size size = picture.size();
    const std::array<cv::Point2f, 4> corners{cv::Point2f(0, 0), cv::Point2f(size.width, 0),
                                             cv::Point2f(size.width, size.height),
                                             cv::Point2f(0, size.height)};
    std::array<cv::Point2f, 4> quad;
    if (!ProjectPoints(h, corners, quad)) {
        return;
    }
    cv::Rect box = cv::boundingRect(std::vector<cv::Point2f>(quad.begin(), quad.end()));
    // Two pixels on each side leave room for rounding and for the interpolated rim. Clipping to
    // the canvas comes afterwards, so the padding can't reach outside it.
    box.x -= 2;
    box.y -= 2;
    box.width += 4;
    box.height += 4;
    box &= cv::Rect(0, 0, canvas.cols, canvas.rows);
    if (box.empty()) {
        return;
    }
    const int level = LevelFor(picture, h);
    // The warp writes into a sub-rectangle whose own origin is (0, 0), so the box corner is
    // subtracted while coordinates are still continuous, before ToPixelCentres.
    const cv::Matx33d shift(1, 0, -box.x, 0, 1, -box.y, 0, 0, 1);
    cv::Mat roi = canvas(box);
    // `roi` is a view of the canvas and BORDER_TRANSPARENT leaves pixels outside the picture
    // alone, so earlier drawing stays visible around it. This works because source and canvas have
    // the same pixel type; with another type OpenCV would give `roi` new storage and the canvas
    // would stay unchanged.
    cv::warpPerspective(picture.pyramid[level], roi,
                        cv::Mat(ToPixelCentres(shift * h * FromLevel(level))), roi.size(),
                        cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
}

// A procedural target takes its seed from `procedural`, and a kind other than "page" or "plain" is
// made as a cover. An empty result is what Create takes as failure.
cv::Mat ReadOrMake(const FootageTarget& t, std::string& error) {
    if (t.procedural >= 0) {
        const cv::Size size(t.pixelsWidth, t.pixelsHeight);
        const auto seed = static_cast<unsigned>(t.procedural);
        if (t.kind == "page") {
            return MakePageImage(seed, size);
        }
        if (t.kind == "plain") {
            return MakePlainImage(seed, size);
        }
        return MakeCoverImage(seed, size);
    }
    cv::Mat image;
    ReadImage(t.image, image, error);
    return image;
}

// Share of the quad's area that lies inside the frame: a square with its left half beyond the
// frame edge gives 0.5. A degenerate quad gives 0, which also avoids dividing by zero.
double PolygonShareInside(const std::array<cv::Point2f, 4>& quad, cv::Size frame) {
    std::vector<cv::Point2f> poly(quad.begin(), quad.end());
    const double area = cv::contourArea(poly);
    if (area <= 0) {
        return 0;
    }
    const std::vector<cv::Point2f> view{
        {0, 0},
        {static_cast<float>(frame.width), 0},
        {static_cast<float>(frame.width), static_cast<float>(frame.height)},
        {0, static_cast<float>(frame.height)}};
    std::vector<cv::Point2f> overlap;
    // The last argument makes a quad lying wholly inside the frame count as overlapping; without
    // it, the commonest case would be reported as no intersection. The clamp below absorbs
    // rounding in the two areas.
    const double shared = cv::intersectConvexConvex(poly, view, overlap, true);
    return std::clamp(shared / area, 0.0, 1.0);
}

void FillQuad(cv::Mat& mask, const std::array<cv::Point2f, 4>& continuous) {
    constexpr int kShift = 4;
    std::vector<cv::Point> poly;
    // fillConvexPoly takes fixed-point pixel-centre coordinates, here with 4 fractional bits. A
    // continuous 10.5 becomes 10.0 * 16 = 160, the centre of pixel 10, so edges keep a sixteenth
    // of a pixel of precision.
    for (const cv::Point2f& p : continuous) {
        poly.emplace_back(cvRound((p.x - 0.5) * (1 << kShift)),
                          cvRound((p.y - 0.5) * (1 << kShift)));
    }
    cv::fillConvexPoly(mask, poly, cv::Scalar(255), cv::LINE_8, kShift);
}

// Fraction of `region` that `cover` also marks; both must be 8-bit masks of the same size. A
// region with no pixels in the frame gives 0 rather than a division by zero.
double SharedShare(const cv::Mat& region, const cv::Mat& cover) {
    const int total = cv::countNonZero(region);
    if (total == 0) {
        return 0;
    }
    cv::Mat both;
    cv::bitwise_and(region, cover, both);
    return static_cast<double>(cv::countNonZero(both)) / total;
}

} // namespace

// Holds everything prepared once by Create; the drawing methods are const. A frame depends only on
// the path and its index, so frames can be rendered in any order or repeated with equal results.
// `images`, `pictures` and `curvatures` run parallel to path.targets and must be filled together,
// since one index serves all four.
struct FootageRenderer::Impl {
    FootagePath path;
    std::vector<cv::Mat> images;
    std::vector<Picture> pictures;
    std::vector<double> curvatures; // of the bent pages, 0 for flat ones
    Picture desk;
    bool hasDesk = false;
    // The desk again in pieces, for cameras that see only part of it: a plane that reaches
    // behind the camera has no single homography to the frame, but its pieces in front do.
    std::vector<Picture> deskTiles;
    std::vector<cv::Rect> deskTileRects; // each piece's pixels in the desk picture

    void MakeDeskTiles(const cv::Mat& image) {
        const int n = 8, margin = 2; // overlapping pieces leave no seams
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
                // With a desk image 1024 pixels wide, piece 0 covers columns 0 to 130 after
                // clipping and piece 1 covers 126 to 258, an overlap of 4. The margin also makes
                // up for the remainder lost in cols / n when the size isn't a multiple of 8.
                cv::Rect r(i * image.cols / n - margin, j * image.rows / n - margin,
                           image.cols / n + 2 * margin, image.rows / n + 2 * margin);
                r &= cv::Rect(0, 0, image.cols, image.rows);
                deskTiles.push_back(MakePicture(image(r).clone()));
                deskTileRects.push_back(r);
            }
        }
    }

    void DrawDesk(const cv::Matx33d& k, const View& view, cv::Mat& canvas) const {
        const double side = path.deskSize;
        const cv::Size pixels = desk.size();
        const cv::Matx33d h = PlaneHomography(k, view, TablePlacement(side, side, 0, 0, 0, pixels));
        // The whole desk is drawn in one warp when all its corners are in front of the camera.
        // Otherwise the pieces are tried one by one, and those reaching behind the camera are left
        // out, leaving the grey table there.
        if (InFront(h, pixels)) {
            DrawPicture(desk, h, canvas);
            return;
        }
        for (std::size_t i = 0; i < deskTiles.size(); ++i) {
            const cv::Rect& r = deskTileRects[i];
            // Turns the piece's pixel rectangle into its place on the table. Because clipped
            // pieces at the rim are smaller, size and centre come from the stored rectangle and
            // not from the grid. On a desk of side 1.5 and 1024 pixels, the 130-pixel piece 0 is
            // 0.190 wide with its centre at x = -0.655, so its left edge falls on -0.75.
            const double w = side * r.width / pixels.width;
            const double ht = side * r.height / pixels.height;
            const double cx = -side / 2 + side * (r.x + r.width / 2.0) / pixels.width;
            const double cy = side / 2 - side * (r.y + r.height / 2.0) / pixels.height;
            const cv::Matx33d t =
                PlaneHomography(k, view, TablePlacement(w, ht, cx, cy, 0, r.size()));
            if (InFront(t, r.size())) {
                DrawPicture(deskTiles[i], t, canvas);
            }
        }
    }

    cv::Matx33d Intrinsics(double scale) const {
        // Focal length in pixels from the horizontal field of view: 640 wide at 60 degrees gives
        // 320 / tan(30) = 554. Focal length and image centre grow by the same `scale`, so the
        // supersampled canvas and the final frame show the same view.
        const double f = 0.5 * path.width / std::tan(0.5 * path.fov * kDegree);
        return {f * scale, 0, 0.5 * path.width * scale, 0, f * scale, 0.5 * path.height * scale, 0,
                0,         1};
    }

    // A bent page's corners lie on its chord plane; buttons and fingers are placed on that plane.
    cv::Matx33d TargetHomography(std::size_t i, const cv::Matx33d& k, const View& view) const {
        const FootageTarget& t = path.targets[i];
        const cv::Size size = images[i].size();
        // The height follows from the image's aspect and the full page width, while only the width
        // is shortened to the chord: bending brings the side edges closer together but leaves the
        // page as tall as before.
        const double height = t.width * size.height / size.width;
        const double width = ChordWidth(curvatures[i], t.width);
        return PlaneHomography(k, view, TablePlacement(width, height, t.x, t.y, t.rotation, size));
    }

    // World point of a target's image point (u, v), continuous pixels.
    cv::Vec3d BentWorld(std::size_t i, double u, double v) const {
        const FootageTarget& t = path.targets[i];
        const cv::Size size = images[i].size();
        const double height = t.width * size.height / size.width;
        // Converts column `u` to a distance along the paper from the page's middle, from -width /
        // 2 to width / 2. Of the returned pair, the first value is used as the position across the
        // page and the second as the height above the table.
        const cv::Vec2d p =
            BentProfile(u * t.width / size.width - t.width / 2, curvatures[i], t.width);
        const double y = height / 2 - v * height / size.height;
        const double c = std::cos(t.rotation * kDegree);
        const double s = std::sin(t.rotation * kDegree);
        return {t.x + c * p[0] - s * y, t.y + s * p[0] + c * y, p[1]};
    }

    // The flat strip of a bent page between image columns u0 and u1: both its long edges lie on
    // the cylinder, so it is a plane.
    cv::Matx<double, 4, 3> StripPlacement(std::size_t i, double u0, double u1) const {
        const cv::Vec3d a = BentWorld(i, u0, 0);
        const cv::Vec3d down = BentWorld(i, u0, 1) - a;
        const cv::Vec3d across = (BentWorld(i, u1, 0) - a) / (u1 - u0);
        // Extrapolates the strip's plane back to column 0, so the matrix takes whole-picture
        // coordinates. That lets every strip warp from the same picture and pyramid level without
        // being cut out first. `u0` and `u1` must differ.
        const cv::Vec3d origin = a - across * u0;
        return {across[0], down[0], origin[0], across[1], down[1], origin[1],
                across[2], down[2], origin[2], 0,         0,       1};
    }

    void DrawBent(std::size_t i, const cv::Matx33d& k, const View& view, cv::Mat& canvas) const {
        constexpr int kStrips = 48; // each strip's own sag is far below a pixel
        const Picture& picture = pictures[i];
        const cv::Size size = picture.size();
        // One level, chosen from the chord plane, serves all strips; choosing per strip could make
        // sharpness jump at a boundary between neighbours.
        const int level = LevelFor(picture, TargetHomography(i, k, view));
        const cv::Rect frame(0, 0, canvas.cols, canvas.rows);
        for (int j = 0; j < kStrips; ++j) {
            const double u0 = static_cast<double>(size.width) * j / kStrips;
            const double u1 = static_cast<double>(size.width) * (j + 1) / kStrips;
            const cv::Matx33d h = PlaneHomography(k, view, StripPlacement(i, u0, u1));
            const auto fu0 = static_cast<float>(u0);
            const auto fu1 = static_cast<float>(u1);
            const auto fh = static_cast<float>(size.height);
            const std::array<cv::Point2f, 4> strip{cv::Point2f(fu0, 0), cv::Point2f(fu1, 0),
                                                   cv::Point2f(fu1, fh), cv::Point2f(fu0, fh)};
            std::array<cv::Point2f, 4> quad;
            if (!ProjectPoints(h, strip, quad)) {
                continue;
            }
            cv::Rect box = cv::boundingRect(std::vector<cv::Point2f>(quad.begin(), quad.end()));
            box = cv::Rect(box.x - 2, box.y - 2, box.width + 4, box.height + 4) & frame;
            if (box.empty()) {
                continue;
            }
            const cv::Point2f offset(static_cast<float>(box.x), static_cast<float>(box.y));
            // The mask is only as large as the box, so the projected strip is moved to the box's
            // origin, matching the shift applied to the warp below.
            for (cv::Point2f& p : quad) {
                p -= offset;
            }
            const cv::Matx33d shift(1, 0, -box.x, 0, 1, -box.y, 0, 0, 1);
            // Each warp would paint the whole picture in this strip's plane, not just the strip.
            // It therefore goes to a copy of the canvas, and only pixels under the strip's mask
            // are copied back.
            cv::Mat warped = canvas(box).clone();
            cv::warpPerspective(picture.pyramid[level], warped,
                                cv::Mat(ToPixelCentres(shift * h * FromLevel(level))),
                                warped.size(), cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
            cv::Mat mask = cv::Mat::zeros(box.size(), CV_8U);
            FillQuad(mask, quad);
            warped.copyTo(canvas(box), mask);
        }
    }

    // Button edges are fractions of the picture, so they are scaled to pixels before projection.
    // The result of ProjectPoints isn't passed on: callers first check that the target's own
    // corners project.
    std::array<cv::Point2f, 4> ButtonQuad(std::size_t target, const ButtonEntry& b,
                                          const cv::Matx33d& h) const {
        const cv::Size size = images[target].size();
        const std::array<cv::Point2f, 4> area{cv::Point2f(b.x0 * size.width, b.y0 * size.height),
                                              cv::Point2f(b.x1 * size.width, b.y0 * size.height),
                                              cv::Point2f(b.x1 * size.width, b.y1 * size.height),
                                              cv::Point2f(b.x0 * size.width, b.y1 * size.height)};
        std::array<cv::Point2f, 4> quad;
        ProjectPoints(h, area, quad);
        return quad;
    }

    // Fingertip and width in canvas pixels.
    bool FingerGeometry(const FootageOccluder& o, const cv::Matx33d& k, const View& view,
                        cv::Point2f& tip, float& width) const {
        // The first target with the name is used. An unknown target, one not in front of the
        // camera, or an unknown button name makes this return false, and DrawOccluders then draws
        // no finger.
        std::size_t t = 0;
        while (t < path.targets.size() && path.targets[t].name != o.target) {
            ++t;
        }
        if (t == path.targets.size()) {
            return false;
        }
        const cv::Matx33d h = TargetHomography(t, k, view);
        const cv::Size size = images[t].size();
        if (!InFront(h, size)) {
            return false;
        }
        // An explicit point takes precedence over a button name. With no size given the finger is
        // 0.08 of the target's width: 480 pixels at a local scale of 0.5 give 19.2 canvas pixels.
        if (o.at) {
            const cv::Point2f at(static_cast<float>((*o.at)[0] * size.width),
                                 static_cast<float>((*o.at)[1] * size.height));
            tip = Project(h, at);
            const double fraction = o.size > 0 ? o.size : 0.08;
            width = static_cast<float>(fraction * size.width * LocalScale(h, at));
            return true;
        }
        for (const ButtonEntry& b : path.targets[t].buttons) {
            if (b.name != o.button) {
                continue;
            }
            const auto quad = ButtonQuad(t, b, h);
            tip = (quad[0] + quad[1] + quad[2] + quad[3]) * 0.25f;
            float boxWidth = 0;
            float boxHeight = 0;
            // Comparing all corner pairs gives the extent of the projected button's upright
            // bounding box whatever its rotation. The finger is 1.15 times the longer side, so a
            // button spanning 40 by 20 gets a width of 46.
            for (int a = 0; a < 4; ++a) {
                for (int b2 = 0; b2 < 4; ++b2) {
                    boxWidth = std::max(boxWidth, std::abs(quad[a].x - quad[b2].x));
                    boxHeight = std::max(boxHeight, std::abs(quad[a].y - quad[b2].y));
                }
            }
            const cv::Point2f centre((b.x0 + b.x1) * 0.5f * size.width,
                                     (b.y0 + b.y1) * 0.5f * size.height);
            width = o.size > 0 ? static_cast<float>(o.size * size.width * LocalScale(h, centre))
                               : 1.15f * std::max(boxWidth, boxHeight);
            return true;
        }
        return false;
    }

    void DrawFinger(cv::Mat& canvas, cv::Mat& mask, cv::Point2f tip, float width) const {
        // The finger reaches 1.2 canvas heights down from its tip, past the bottom edge for a tip
        // inside the frame, and leans right. Its far end is thus out of sight, as if the hand came
        // from below.
        const cv::Point2f base = tip + cv::Point2f(0.3f * canvas.rows, 1.2f * canvas.rows);
        const int thickness = std::max(2, cvRound(width));
        cv::line(canvas, tip, base, kSkin, thickness, cv::LINE_AA);
        cv::circle(canvas, tip, thickness / 2, kSkin, cv::FILLED, cv::LINE_AA);
        const cv::Point2f along = (base - tip) / cv::norm(base - tip);
        const cv::Point2f side(-along.y, along.x);
        cv::line(canvas, tip + side * (0.2f * width) + along * (0.3f * width),
                 base + side * (0.2f * width), kSkinLight, std::max(1, thickness / 5), cv::LINE_AA);
        cv::ellipse(
            canvas, tip + along * (0.25f * width),
            cv::Size(std::max(1, cvRound(width * 0.3f)), std::max(1, cvRound(width * 0.35f))),
            std::atan2(along.y, along.x) / kDegree, 0, 360, kNail, cv::FILLED, cv::LINE_AA);
        // Repeats the line and circle that form the finger's outline. The highlight and nail lie
        // within it and need no mask, but a change to the outline has to be made in both places or
        // the truth won't match the picture.
        cv::line(mask, tip, base, cv::Scalar(255), thickness, cv::LINE_AA);
        cv::circle(mask, tip, thickness / 2, cv::Scalar(255), cv::FILLED, cv::LINE_AA);
    }

    void DrawOccluders(double time, const cv::Matx33d& k, const View& view, cv::Mat& canvas,
                       cv::Mat& mask) const {
        for (const FootageOccluder& o : path.occluders) {
            // Active from `from` up to but not including `to`, so of two occluders where one ends
            // at 2 s and the other starts at 2 s, exactly one shows at that moment.
            if (time < o.from || time >= o.to) {
                continue;
            }
            if (o.kind == "rect") {
                // `area` holds left, top, right and bottom as fractions of the frame: {0.25, 0.5,
                // 0.75, 1} on a 1280 by 960 canvas is a 640 by 480 rectangle at (320, 480).
                const cv::Rect r(cvRound(o.area[0] * canvas.cols), cvRound(o.area[1] * canvas.rows),
                                 cvRound((o.area[2] - o.area[0]) * canvas.cols),
                                 cvRound((o.area[3] - o.area[1]) * canvas.rows));
                const cv::Scalar colour(o.colour[0], o.colour[1], o.colour[2]);
                cv::rectangle(canvas, r, colour, cv::FILLED);
                cv::rectangle(mask, r, cv::Scalar(255), cv::FILLED);
                continue;
            }
            cv::Point2f tip;
            float width = 0;
            if (FingerGeometry(o, k, view, tip, width)) {
                DrawFinger(canvas, mask, tip, width);
            }
        }
    }

    // The order follows light into a camera: brightness, then blur, then noise, then compression.
    // Noise added before the blur would be smoothed away, and JPEG must come last to act on the
    // noise too.
    void Finish(cv::Mat& frame, const CameraState& cam, int index) const {
        if (std::abs(cam.light - 1) > 1e-6) {
            frame.convertTo(frame, -1, cam.light);
        }
        if (cam.blur > 0.05) {
            cv::GaussianBlur(frame, frame, cv::Size(0, 0), cam.blur);
        }
        if (cam.noise > 0) {
            // Seed and index occupy separate halves of the value mixed in, so each frame gets its
            // own noise, and the same noise again whenever it is rendered.
            cv::RNG rng(0x2545F4914F6CDD1DULL ^ (static_cast<std::uint64_t>(path.seed) << 32) ^
                        static_cast<std::uint64_t>(index));
            // Noise is signed and is added in 16 bits, then saturated on the way back: 5 with
            // noise -12 is -7 and ends as 0. Adding in 8 bits couldn't carry the negative part.
            cv::Mat noise(frame.size(), CV_16SC3);
            rng.fill(noise, cv::RNG::NORMAL, 0, cam.noise);
            cv::Mat wide;
            frame.convertTo(wide, CV_16SC3);
            wide += noise;
            wide.convertTo(frame, CV_8UC3);
        }
        if (path.jpegQuality > 0) {
            std::vector<std::uint8_t> bytes;
            cv::imencode(".jpg", frame, bytes, {cv::IMWRITE_JPEG_QUALITY, path.jpegQuality});
            frame = cv::imdecode(bytes, cv::IMREAD_COLOR);
        }
    }

    void Truth(const cv::Matx33d& k, const View& view, const cv::Mat& occluderMask,
               FrameTruth& truth) const {
        const cv::Size frame(path.width, path.height);
        // The mask holds occluders only, so a target lying on top of another isn't counted as
        // covering it. When the mask is empty, the costly per-target masks are skipped and the
        // coverage figures stay at their defaults.
        const bool anyOccluder = cv::countNonZero(occluderMask) > 0;
        for (std::size_t i = 0; i < path.targets.size(); ++i) {
            TargetTruth t;
            t.name = path.targets[i].name;
            const auto& buttons = path.targets[i].buttons;
            t.buttonsCovered.assign(buttons.size(), false);
            t.buttonCoverage.assign(buttons.size(), 0);
            const cv::Matx33d h = TargetHomography(i, k, view);
            const cv::Size size = images[i].size();
            const std::array<cv::Point2f, 4> corners{cv::Point2f(0, 0), cv::Point2f(size.width, 0),
                                                     cv::Point2f(size.width, size.height),
                                                     cv::Point2f(0, size.height)};
            std::array<cv::Point2f, 4> quad;
            if (ProjectPoints(h, corners, quad)) {
                // Corners run top left, top right, bottom right, bottom left in picture order and
                // aren't clipped, so they may lie outside the frame.
                for (int c = 0; c < 4; ++c) {
                    t.corners[c] = {quad[c].x, quad[c].y};
                }
                t.inView = PolygonShareInside(quad, frame);
                if (anyOccluder && t.inView > 0) {
                    cv::Mat region = cv::Mat::zeros(frame, CV_8U);
                    FillQuad(region, quad);
                    // The region mask ends at the frame's edge, so this is a share of the visible
                    // part: for a target half out of frame with a quarter of the rest hidden, it
                    // is 0.25.
                    t.occluded = SharedShare(region, occluderMask);
                    for (std::size_t b = 0; b < buttons.size(); ++b) {
                        const auto bq = ButtonQuad(i, buttons[b], h);
                        cv::Mat area = cv::Mat::zeros(frame, CV_8U);
                        FillQuad(area, bq);
                        t.buttonCoverage[b] = SharedShare(area, occluderMask);
                        // A button counts as covered when at least half of it is hidden and it
                        // lies fully in the frame; 0.999 instead of 1 allows for rounding. One cut
                        // off by the frame edge keeps its coverage figure but isn't marked
                        // covered.
                        t.buttonsCovered[b] =
                            t.buttonCoverage[b] >= 0.5 && PolygonShareInside(bq, frame) > 0.999;
                    }
                }
            }
            truth.targets.push_back(std::move(t));
        }
    }

    void Render(int index, Frame& out, FrameTruth& truth) const {
        const double time = index / path.fps;
        const CameraState cam = CameraAt(path, time);
        const View view = LookAt(cam, Tremor(time, cam.shake, path.seed));
        const int s = path.supersample;
        const cv::Matx33d kCanvas = Intrinsics(s);
        cv::Mat canvas(path.height * s, path.width * s, CV_8UC3, kTableGrey);
        if (hasDesk) {
            DrawDesk(kCanvas, view, canvas);
        }
        // Targets are painted in list order without a depth test, so a later one covers an earlier
        // one where they overlap.
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            const cv::Matx33d h = TargetHomography(i, kCanvas, view);
            if (!InFront(h, pictures[i].size())) {
                continue;
            }
            if (curvatures[i] != 0) {
                DrawBent(i, kCanvas, view, canvas);
            } else {
                DrawPicture(pictures[i], h, canvas);
            }
        }
        cv::Mat canvasMask = cv::Mat::zeros(canvas.size(), CV_8U);
        DrawOccluders(time, kCanvas, view, canvas, canvasMask);
        cv::Mat frame = canvas;
        cv::Mat mask = canvasMask;
        if (s > 1) {
            cv::resize(canvas, frame, cv::Size(path.width, path.height), 0, 0, cv::INTER_AREA);
            cv::resize(canvasMask, mask, frame.size(), 0, 0, cv::INTER_AREA);
            // Averaging leaves grey values along the occluders' edges, and the threshold turns the
            // mask back into yes or no. With supersample 2, a pixel with three of its four samples
            // covered averages 191 and stays; one with a single covered sample averages 64 and is
            // dropped.
            cv::threshold(mask, mask, 127, 255, cv::THRESH_BINARY);
        }
        Finish(frame, cam, index);
        // Truth appends to the target list, so the caller's object is reset first; otherwise a
        // reused one would collect targets from earlier frames.
        truth = FrameTruth{};
        truth.index = index;
        truth.time = time;
        // Uses the same view as the drawing, tremor included, but at scale 1, so the truth is in
        // final frame pixels, the size the reduced mask has.
        Truth(Intrinsics(1), view, mask, truth);
        out = ToFrame(frame);
    }
};

FootageRenderer::FootageRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is a complete type, because the unique_ptr's deletion of it needs the
// full definition.
FootageRenderer::~FootageRenderer() = default;

std::unique_ptr<FootageRenderer> FootageRenderer::Create(const FootagePath& path,
                                                         std::string& error) {
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    for (const FootageTarget& t : path.targets) {
        cv::Mat image = ReadOrMake(t, error);
        // The first target without an image ends creation with nullptr, so a renderer never exists
        // with the parallel lists only partly filled.
        if (image.empty()) {
            return nullptr;
        }
        impl->images.push_back(image);
        impl->pictures.push_back(MakePicture(image));
        impl->curvatures.push_back(CurvatureOfSagitta(t.bend, t.width));
    }
    // A negative desk seed leaves hasDesk false, and Render then keeps the plain grey canvas as
    // the table.
    if (path.deskSeed >= 0) {
        const cv::Mat deskImage = MakeDeskImage(static_cast<unsigned>(path.deskSeed));
        impl->desk = MakePicture(deskImage);
        impl->MakeDeskTiles(deskImage);
        impl->hasDesk = true;
    }
    return std::unique_ptr<FootageRenderer>(new FootageRenderer(std::move(impl)));
}

int FootageRenderer::FrameCount() const {
    return impl_->path.FrameCount();
}

double FootageRenderer::FrameTime(int index) const {
    // Must stay the same formula as in Render, or times reported here would differ from those in
    // the truth; at 30 frames a second, index 45 is 1.5 s.
    return index / impl_->path.fps;
}

void FootageRenderer::Render(int index, Frame& frame, FrameTruth& truth) {
    impl_->Render(index, frame, truth);
}

// Describes the targets from the same images and buttons the frames are drawn from. The width is
// the full page width along the paper, not the shorter chord of a bent page.
std::vector<TargetEntry> FootageRenderer::Targets() const {
    std::vector<TargetEntry> entries;
    for (std::size_t i = 0; i < impl_->path.targets.size(); ++i) {
        const FootageTarget& t = impl_->path.targets[i];
        TargetEntry entry;
        entry.name = t.name;
        entry.pixels = ToFrame(impl_->images[i]);
        entry.width = static_cast<float>(t.width);
        entry.buttons = t.buttons;
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace folio::tracking
