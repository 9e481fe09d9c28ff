/*
 * Builds synthetic photos of known pages and measures how well a detector finds them. MakePhotoSet
 * loads the images and has Compose paint each frame at double size: background, warped page,
 * perhaps a hand, then reduction and Degrade. Each PhotoFrame keeps the true target and corners.
 * TrackerPhotoDetector and BaselinePhotoDetector wrap two kinds of finder in the same callable
 * form, ScorePhotos runs one over the set and sorts the outcomes into named groups, and PhotoTable
 * prints several scores side by side. Target numbers are indices into PhotoSet::targets, and
 * corners are frame pixels with pixel edges at integers.
 */
#include "footage/photo_evaluation.h"

#include "tracking/cv_image.h"
#include "tracking/tracker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <opencv2/calib3d.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace folio::tracking {
namespace {

namespace fs = std::filesystem;

// The order here sets the target numbers, and a single unreadable page makes MakePhotoSet fail.
const char* const kPages[] = {
    "baboon.jpg", "fruits.jpg", "building.jpg", "starry_night.jpg", "leuvenA.jpg",
    "aero1.jpg",  "home.jpg",   "messi5.jpg",   "butterfly.jpg",    "squirrel_cls.jpg"};
const char* const kBackgrounds[] = {
    "stuff.jpg",        "basketball1.png",  "aloeL.jpg", "board.jpg",     "licenseplate_motion.jpg",
    "rubberwhale1.png", "box_in_scene.png", "cards.png", "pca_test1.jpg", "ela_original.jpg"};
// The busiest photo: a circuit board's parts and traces look like any page's corners.
const char* const kCircuitBoard = "board";
// Pages shown in some frames without being targets, so a report on such a frame counts as false.
const char* const kStrangers[] = {"orange.jpg", "chicky_512.png", "graf1.png", "pic3.png"};
// Desktop backgrounds (gnome-backgrounds) that repeat one motif, as tablecloths and tiles do.
const char* const kPatterns[] = {"grid-l.webp",    "grid-d.webp",     "truchet-l.webp",
                                 "truchet-d.webp", "licorice-l.webp", "licorice-d.webp",
                                 "wood-l.webp",    "wood-d.webp"};

const cv::Size kFrame{640, 480};
constexpr double kFocal = 554.2562584220407; // 60 degrees across 640 pixels
// A sighting is right only when its mean corner distance is strictly below this many frame pixels.
constexpr double kCorrect = 10;

// Continuous coordinates (pixel edges at integers) to pixel-centre ones and back.
cv::Matx33d ToCentres(const cv::Matx33d& h) {
    const cv::Matx33d in(1, 0, 0.5, 0, 1, 0.5, 0, 0, 1);
    const cv::Matx33d out(1, 0, -0.5, 0, 1, -0.5, 0, 0, 1);
    // Applied right to left. With h doubling, centre 0 goes to 0.5, then 1, then 0.5, the middle
    // of the two pixels that pixel 0 now covers.
    return out * h * in;
}

cv::Mat CoverCrop(const cv::Mat& image, cv::Size size, cv::RNG& rng) {
    // The larger ratio makes the image cover the whole size; the random factor leaves room to move
    // the window. A 640x480 photo for 1280x960 has ratio 2, and a factor of 1.25 gives 1600x1200,
    // so x may be 0 to 320. The +1 below is needed because the integer uniform leaves out its
    // upper bound.
    const double scale = std::max(static_cast<double>(size.width) / image.cols,
                                  static_cast<double>(size.height) / image.rows) *
                         rng.uniform(1.0, 1.6);
    cv::Mat big;
    cv::resize(image, big, cv::Size(), scale, scale, cv::INTER_AREA);
    const int x = rng.uniform(0, big.cols - size.width + 1);
    const int y = rng.uniform(0, big.rows - size.height + 1);
    return big(cv::Rect(x, y, size.width, size.height)).clone();
}

cv::Mat PlainTable(cv::Size size, cv::RNG& rng) {
    const cv::Scalar colour(rng.uniform(90, 200), rng.uniform(90, 200), rng.uniform(90, 200));
    cv::Mat table(size, CV_8UC3, colour);
    // Drawn at an eighth of the size and enlarged, so one random value spreads over about 8 canvas
    // pixels, or 4 in the final frame, as soft blotches.
    cv::Mat grain(size / 8, CV_8UC3);
    rng.fill(grain, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(6));
    cv::Mat grain16;
    grain.convertTo(grain16, CV_16SC3);
    cv::resize(grain16, grain16, size, 0, 0, cv::INTER_CUBIC);
    cv::Mat t16;
    table.convertTo(t16, CV_16SC3);
    cv::add(t16, grain16 - cv::Scalar::all(0), t16);
    t16.convertTo(table, CV_8UC3);
    return table;
}

// The page's corners for a camera looking at a page of the image's aspect, tilted by `tilt`
// about an axis at `azimuth`, turned by `roll` in its plane, `share` of the frame wide (less when
// it would not fit: `share` then tells what it became).
std::array<cv::Point2f, 4> PoseCorners(double aspect, double tilt, double azimuth, double roll,
                                       double& share, cv::RNG& rng) {
    const double w = 1;
    const double h = aspect;
    // A page of width 1 at distance z spans kFocal / z pixels. A share of 0.5 asks for 320, so z
    // is about 1.73.
    const double z = kFocal * w / (share * kFrame.width);
    const double r = roll * CV_PI / 180;
    const double a = azimuth * CV_PI / 180;
    const cv::Vec3d axis(std::cos(a), std::sin(a), 0);
    cv::Matx33d tiltR;
    cv::Rodrigues(axis * (tilt * CV_PI / 180), tiltR);
    const cv::Matx33d rollR(std::cos(r), -std::sin(r), 0, std::sin(r), std::cos(r), 0, 0, 0, 1);
    // Roll acts first, in the page's own plane, then the tilt; swapped, the tilt axis would turn
    // with the roll and no longer lie at `azimuth`.
    const cv::Matx33d rot = tiltR * rollR;
    const cv::Vec3d local[4] = {
        {-w / 2, -h / 2, 0}, {w / 2, -h / 2, 0}, {w / 2, h / 2, 0}, {-w / 2, h / 2, 0}};
    std::array<cv::Point2f, 4> q;
    cv::Point2f lo(1e9f, 1e9f);
    cv::Point2f hi(-1e9f, -1e9f);
    for (int i = 0; i < 4; ++i) {
        const cv::Vec3d p = rot * local[i] + cv::Vec3d(0, 0, z);
        // Coordinates are relative to the optical axis; the outline is moved into the frame as a
        // whole below. The division needs p[2] above zero, which holds while the page's half
        // diagonal times the sine of the tilt is less than z.
        q[i] = cv::Point2f(static_cast<float>(kFocal * p[0] / p[2]),
                           static_cast<float>(kFocal * p[1] / p[2]));
        lo = cv::Point2f(std::min(lo.x, q[i].x), std::min(lo.y, q[i].y));
        hi = cv::Point2f(std::max(hi.x, q[i].x), std::max(hi.y, q[i].y));
    }
    // Anywhere in the frame with a small margin, shrunk about its centre when it would not fit.
    const float margin = 6;
    // A bounding box of 700x400 gives 628 / 700, about 0.897, so a share of 0.7 comes back as
    // 0.628 and the box fills the width between the margins.
    const float fit = std::min({1.f, (kFrame.width - 2 * margin) / (hi.x - lo.x),
                                (kFrame.height - 2 * margin) / (hi.y - lo.y)});
    share *= fit;
    const cv::Point2f size = (hi - lo) * fit;
    const cv::Point2f at(static_cast<float>(rng.uniform(margin, kFrame.width - margin - size.x)),
                         static_cast<float>(rng.uniform(margin, kFrame.height - margin - size.y)));
    for (cv::Point2f& p : q) {
        p = (p - lo) * fit + at;
    }
    return q;
}

// Works on the double-size canvas, hence the corners times 2, and must run after the page is
// warped in, or the page would cover the blob.
void PaintHand(cv::Mat& frame2x, const std::array<cv::Point2f, 4>& corners, cv::RNG& rng) {
    // A finger-and-palm blob from one side of the page, over about a quarter of it.
    const int side = rng.uniform(0, 4);
    const cv::Point2f a = corners[side] * 2;
    const cv::Point2f b = corners[(side + 1) % 4] * 2;
    const cv::Point2f c = corners[(side + 2) % 4] * 2;
    const cv::Point2f d = corners[(side + 3) % 4] * 2;
    const float t = static_cast<float>(rng.uniform(0.25, 0.6));
    const float depth = 0.45f;
    // The base takes 44 percent of the chosen side, centred at t, so it stays between 0.03 and
    // 0.82 of that side. The body reaches 0.45 of the way to the opposite side, the tip 1.15 times
    // that, about 0.52, and the blob begins 0.36 outside the page.
    const cv::Point2f p0 = a + (b - a) * t - (b - a) * 0.22f;
    const cv::Point2f p1 = a + (b - a) * t + (b - a) * 0.22f;
    const cv::Point2f inward = ((d - a) + (c - b)) * 0.5f * depth;
    const cv::Point2f out = -inward * 0.8f;
    std::vector<cv::Point> blob{p0 + out, p1 + out, p1 + inward, (p0 + p1) * 0.5f + inward * 1.15f,
                                p0 + inward};
    const cv::Scalar skin(rng.uniform(70, 120), rng.uniform(110, 160), rng.uniform(170, 230));
    cv::fillConvexPoly(frame2x, blob, skin, cv::LINE_AA);
}

// Light, blur, noise and JPEG loss follow the order in which a camera adds them; noise put in
// before the blur would be smoothed away. The first three work on floats, so values are rounded
// and clipped only on the way back to bytes.
void Degrade(cv::Mat& frame, cv::RNG& rng) {
    cv::Mat f;
    frame.convertTo(f, CV_32FC3);
    const double gain = rng.uniform(0.6, 1.3);
    const double slope = rng.uniform(-0.35, 0.35);
    const double angle = rng.uniform(0.0, CV_PI);
    for (int y = 0; y < f.rows; ++y) {
        cv::Vec3f* row = f.ptr<cv::Vec3f>(y);
        for (int x = 0; x < f.cols; ++x) {
            // With angle 0, u runs from -0.5 to 0.5 across the width, so a slope of 0.2 shades the
            // frame from 0.9 to 1.1 times the gain.
            const double u =
                (std::cos(angle) * (x - f.cols / 2.0) + std::sin(angle) * (y - f.rows / 2.0)) /
                f.cols;
            row[x] *= static_cast<float>(gain * (1 + slope * u));
        }
    }
    const double blur = rng.uniform(0.0, 1.6);
    if (blur > 0.3) {
        cv::GaussianBlur(f, f, cv::Size(), blur);
    }
    cv::Mat noise(f.size(), CV_32FC3);
    rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(rng.uniform(2.0, 6.0)));
    f += noise;
    f.convertTo(frame, CV_8UC3);
    std::vector<std::uint8_t> bytes;
    cv::imencode(".jpg", frame, bytes, {cv::IMWRITE_JPEG_QUALITY, rng.uniform(55, 90)});
    frame = cv::imdecode(bytes, cv::IMREAD_COLOR);
}

// Over `patterns` when given, else over a photo or a plain table.
PhotoFrame Compose(const PhotoSet& set, const std::vector<cv::Mat>& backgrounds,
                   const std::vector<std::string>& backgroundNames,
                   const std::vector<cv::Mat>& strangers, const std::vector<cv::Mat>& patterns,
                   int index, cv::RNG& rng) {
    // Frames share the caller's generator, so adding, dropping or reordering a draw here changes
    // this frame and the later ones for the same seed.
    PhotoFrame f;
    const cv::Size big = kFrame * 2;
    f.pattern = !patterns.empty();
    f.clutter = !f.pattern && rng.uniform(0.0, 1.0) < 0.6;
    const auto any = [&rng](const std::vector<cv::Mat>& v) {
        return v[rng.uniform(0, static_cast<int>(v.size()))];
    };
    cv::Mat canvas;
    if (f.pattern) {
        canvas = CoverCrop(any(patterns), big, rng);
    } else if (f.clutter) {
        const int b = rng.uniform(0, static_cast<int>(backgrounds.size()));
        f.board = backgroundNames[b] == kCircuitBoard;
        canvas = CoverCrop(backgrounds[b], big, rng);
    } else {
        canvas = PlainTable(big, rng);
    }
    // Indices 7, 15, 23 and so on show no target. About half of them show a stranger if any was
    // loaded, the others the background alone.
    const bool negative = index % 8 == 7;
    const bool stranger = negative && !strangers.empty() && rng.uniform(0, 2) == 0;
    cv::Mat page;
    if (!negative) {
        f.target = index % static_cast<int>(set.targets.size());
        page = set.targets[f.target];
    } else if (stranger) {
        page = strangers[rng.uniform(0, static_cast<int>(strangers.size()))];
    }
    if (!page.empty()) {
        // Tilts cycle over four bands so that each has a quarter of the frames.
        const int positive = index - index / 8;
        // Leaving negatives out of the count keeps the cycle even: indices 7 (negative) and 8 both
        // have number 7, so a stranger uses up no band. Number 7 falls in band 3, tilts 45 to 60.
        f.tilt = 15.0 * (positive % 4) + rng.uniform(0.0, 15.0);
        const bool small = rng.uniform(0, 4) == 0;
        // About a quarter of the pages are small. PoseCorners may lower the share further, and
        // with it the group ScorePhotos picks.
        f.widthShare = small ? rng.uniform(0.2, 0.3) : rng.uniform(0.35, 0.7);
        f.corners =
            PoseCorners(static_cast<double>(page.rows) / page.cols, f.tilt, rng.uniform(0.0, 360.0),
                        rng.uniform(-40.0, 40.0), f.widthShare, rng);
        const std::vector<cv::Point2f> from{
            {0, 0},
            {static_cast<float>(page.cols), 0},
            {static_cast<float>(page.cols), static_cast<float>(page.rows)},
            {0, static_cast<float>(page.rows)}};
        std::vector<cv::Point2f> to;
        for (const cv::Point2f& p : f.corners) {
            to.push_back(p * 2);
        }
        const cv::Matx33d h(cv::getPerspectiveTransform(from, to));
        // A printed page seen small is blurred by the optics, not aliased.
        cv::Mat source = page;
        double shrink = cv::norm(to[1] - to[0]) / page.cols;
        cv::Matx33d pre = cv::Matx33d::eye();
        // `pre` scales the halved coordinates back to page ones. A page 1000 pixels wide shown 200
        // wide on the canvas starts at 0.2 and is halved twice to 0.8, so `pre` scales by 4. The
        // set's own image stays intact, because pyrDown puts its smaller result in a new buffer.
        while (shrink < 0.5 && source.cols > 64) {
            cv::pyrDown(source, source);
            pre = pre * cv::Matx33d(2, 0, 0, 0, 2, 0, 0, 0, 1);
            shrink *= 2;
        }
        // warpPerspective counts from pixel centres while h uses pixel edges; without ToCentres
        // the page would sit slightly off its recorded corners. BORDER_TRANSPARENT leaves the
        // canvas outside the page untouched, which keeps the background.
        cv::warpPerspective(source, canvas, ToCentres(h * pre), big, cv::INTER_LINEAR,
                            cv::BORDER_TRANSPARENT);
        f.hand = !negative && rng.uniform(0, 4) == 0;
        if (f.hand) {
            PaintHand(canvas, f.corners, rng);
        }
    }
    // Averages each 2x2 block of the canvas, which smooths the painted edges; f.corners are
    // already in final frame pixels.
    cv::resize(canvas, f.image, kFrame, 0, 0, cv::INTER_AREA);
    Degrade(f.image, rng);
    return f;
}

// Appends to `out` and `kept` in step, so that, starting empty, kept[i] names out[i]. A skipped
// optional image can leave its message in `error` even though the result is true; the result is
// false when `out` ends up empty.
bool ReadAll(const fs::path& dir, const auto& names, std::vector<cv::Mat>& out,
             std::vector<std::string>* kept, std::string& error, bool required = true) {
    for (const char* name : names) {
        cv::Mat image;
        if (!ReadImage(dir / name, image, error)) {
            if (required) {
                return false;
            }
            continue; // strangers and backgrounds are optional one by one
        }
        out.push_back(image);
        if (kept != nullptr) {
            kept->push_back(fs::path(name).stem().string());
        }
    }
    return !out.empty();
}

// WebP, which the tracker's own reader does not take: these are backgrounds, never targets.
std::vector<cv::Mat> ReadPatterns(const fs::path& dir) {
    std::vector<cv::Mat> out;
    for (const char* name : kPatterns) {
        // imread gives an empty image for a file that is absent or that its codecs cannot decode,
        // so the list may come out shorter, or empty.
        cv::Mat image = cv::imread((dir / name).string(), cv::IMREAD_COLOR);
        if (!image.empty()) {
            out.push_back(image);
        }
    }
    return out;
}

// Corners are compared index by index, so a page found in the right place but turned upside down
// still has a large error.
double MeanCornerError(const std::array<cv::Point2f, 4>& a, const std::array<cv::Point2f, 4>& b) {
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
        sum += cv::norm(a[i] - b[i]);
    }
    return sum / 4;
}

std::string TiltGroup(double tilt) {
    // A tilt of 44.9 falls in band 2 and 45 in band 3; the clamp keeps 60 in the last band.
    const int band = std::clamp(static_cast<int>(tilt / 15), 0, 3);
    static const char* const kNames[] = {"tilt 0-15", "tilt 15-30", "tilt 30-45", "tilt 45-60"};
    return kNames[band];
}

} // namespace

bool MakePhotoSet(const fs::path& dataDir, int count, unsigned seed, PhotoSet& set,
                  std::string& error, const fs::path& patternDir) {
    set = PhotoSet{};
    std::vector<cv::Mat> backgrounds;
    std::vector<std::string> backgroundNames;
    std::vector<cv::Mat> strangers;
    // Every page must load, but one background is enough, and strangers may be missing altogether.
    // Targets have to be in place before Compose runs, since it divides by their number.
    if (!ReadAll(dataDir, kPages, set.targets, &set.names, error) ||
        !ReadAll(dataDir, kBackgrounds, backgrounds, &backgroundNames, error, false)) {
        return false;
    }
    ReadAll(dataDir, kStrangers, strangers, nullptr, error, false);
    // Drops messages left by skipped optional images, which could pass for a failure.
    error.clear();
    cv::RNG rng(seed);
    for (int i = 0; i < count; ++i) {
        set.frames.push_back(Compose(set, backgrounds, backgroundNames, strangers, {}, i, rng));
    }
    // Their own generator, so the frames above stay the same with or without them.
    const std::vector<cv::Mat> patterns =
        patternDir.empty() ? std::vector<cv::Mat>{} : ReadPatterns(patternDir);
    if (!patterns.empty()) {
        cv::RNG patternRng(seed + 1);
        // The index starts at 0 again, so these frames repeat the cycle of targets, negatives and
        // tilts. A count of 400 adds 100 of them at the end.
        for (int i = 0; i < count / 4; ++i) {
            set.frames.push_back(
                Compose(set, backgrounds, backgroundNames, strangers, patterns, i, patternRng));
        }
    }
    return true;
}

PhotoDetector TrackerPhotoDetector(const PhotoSet& set, TrackerSettings settings) {
    // `settings` is a copy, so the caller's stay as they were; these two values replace whatever
    // was passed in.
    settings.foundFrames = 1;
    settings.detectBudgetMs = 0;
    auto tracker = std::make_shared<Tracker>(settings);
    std::vector<TargetEntry> entries;
    for (std::size_t i = 0; i < set.targets.size(); ++i) {
        TargetEntry e;
        e.name = set.names[i];
        e.pixels = ToFrame(set.targets[i]);
        entries.push_back(std::move(e));
    }
    std::string error;
    tracker->SetTargets(std::move(entries), error);
    // The closure shares ownership of the tracker, which therefore lives as long as the detector.
    // The photos are unrelated, hence the Reset before each.
    return [tracker](const cv::Mat& frame) {
        tracker->Reset();
        const auto& reports = tracker->ProcessFrame(ToFrame(frame), 0);
        PhotoAnswer answer;
        for (std::size_t i = 0; i < reports.size(); ++i) {
            // The first tracked report wins, as a frame is composed with at most one target. Its
            // position serves as the target number, since the entries were added in the set's
            // order.
            if (reports[i].tracked) {
                answer.target = static_cast<int>(i);
                for (int c = 0; c < 4; ++c) {
                    answer.corners[c] = {reports[i].corners[c].x, reports[i].corners[c].y};
                }
                break;
            }
        }
        return answer;
    };
}

PhotoDetector BaselinePhotoDetector(const PhotoSet& set, const std::string& kind) {
    struct Model {
        std::vector<cv::KeyPoint> keypoints;
        cv::Mat descriptors;
        cv::Size size;
    };
    // Any kind other than AKAZE means ORB. Both give binary descriptors here, which the Hamming
    // matcher below depends on.
    cv::Ptr<cv::Feature2D> features;
    if (kind == "AKAZE") {
        features = cv::AKAZE::create();
    } else {
        features = cv::ORB::create(1000);
    }
    auto models = std::make_shared<std::vector<Model>>();
    for (const cv::Mat& t : set.targets) {
        Model m;
        cv::Mat gray = ToGray(t);
        m.size = gray.size();
        features->detectAndCompute(gray, cv::noArray(), m.keypoints, m.descriptors);
        models->push_back(std::move(m));
    }
    return [features, models](const cv::Mat& frame) {
        PhotoAnswer answer;
        std::vector<cv::KeyPoint> keypoints;
        cv::Mat descriptors;
        features->detectAndCompute(ToGray(frame), cv::noArray(), keypoints, descriptors);
        if (descriptors.empty()) {
            return answer;
        }
        cv::BFMatcher matcher(cv::NORM_HAMMING);
        // Rises to the count of each accepted model, so the first needs 15 inliers and a later
        // target strictly more than the best so far.
        int bestInliers = 14; // fewer inliers than this is no sighting
        for (std::size_t t = 0; t < models->size(); ++t) {
            const Model& m = (*models)[t];
            if (m.descriptors.empty()) {
                continue;
            }
            std::vector<std::vector<cv::DMatch>> knn;
            matcher.knnMatch(descriptors, m.descriptors, knn, 2);
            std::vector<cv::Point2f> from;
            std::vector<cv::Point2f> to;
            for (const auto& k : knn) {
                // Keeps a match only when it is clearly nearer than the runner-up: distances 40
                // and 60 pass (40 < 48), 50 and 60 do not. The size check covers a model with a
                // single descriptor.
                if (k.size() == 2 && k[0].distance < 0.8f * k[1].distance) {
                    from.push_back(m.keypoints[k[0].trainIdx].pt);
                    to.push_back(keypoints[k[0].queryIdx].pt);
                }
            }
            if (from.size() < 8) {
                continue;
            }
            std::vector<std::uint8_t> mask;
            const cv::Mat h = cv::findHomography(from, to, cv::RANSAC, 5.0, mask);
            const int inliers = static_cast<int>(std::count(mask.begin(), mask.end(), 1));
            if (h.empty() || inliers <= bestInliers) {
                continue;
            }
            bestInliers = inliers;
            answer.target = static_cast<int>(t);
            // Keypoints count from pixel centres, so the page's outline runs from -0.5 to width -
            // 0.5, and the 0.5 added below returns to the truth's edge-based coordinates. A
            // 200-pixel page seen unscaled at the origin gives 0 and 200.
            const std::vector<cv::Point2f> c{{-0.5f, -0.5f},
                                             {m.size.width - 0.5f, -0.5f},
                                             {m.size.width - 0.5f, m.size.height - 0.5f},
                                             {-0.5f, m.size.height - 0.5f}};
            std::vector<cv::Point2f> out;
            cv::perspectiveTransform(c, out, h);
            for (int i = 0; i < 4; ++i) {
                answer.corners[i] = out[i] + cv::Point2f(0.5f, 0.5f);
            }
        }
        return answer;
    };
}

// An unknown name gives a shared default group instead of a failure; a found one is a reference
// into this score and must not outlive it.
const PhotoGroup& PhotoScore::Group(const std::string& name) const {
    static const PhotoGroup kNone;
    for (const PhotoGroup& g : groups) {
        if (g.name == name) {
            return g;
        }
    }
    return kNone;
}

PhotoScore ScorePhotos(const PhotoSet& set, const PhotoDetector& detector) {
    PhotoScore score;
    for (const char* name :
         {"all", "tilt 0-15", "tilt 15-30", "tilt 30-45", "tilt 45-60", "small", "scale 0.3-0.5",
          "steep small", "clutter", "pattern", "busy", "plain", "hand"}) {
        // Created up front in table order, so each score has the same rows even where no frame
        // falls into one; `add` ignores a name that is not listed here.
        score.groups.push_back({name});
    }
    const auto add = [&](const std::string& name, bool ok) {
        for (PhotoGroup& g : score.groups) {
            if (g.name == name) {
                ++g.frames;
                g.detected += ok ? 1 : 0;
            }
        }
    };
    std::vector<double> errors;
    for (const PhotoFrame& f : set.frames) {
        const PhotoAnswer a = detector(f.image);
        const double error = a.target >= 0 ? MeanCornerError(a.corners, f.corners) : 0;
        // Both page and place must be right. Other reports are false: the wrong page, corners 10
        // or more pixels out, or anything reported on a frame without a target, which counts in no
        // group.
        const bool right = a.target >= 0 && a.target == f.target && error < kCorrect;
        if (a.target >= 0 && !right) {
            ++score.falseReports;
        }
        if (f.target < 0) {
            continue;
        }
        if (right) {
            errors.push_back(error);
        }
        add("all", right);
        add(TiltGroup(f.tilt), right);
        // A frame can count in several groups: tilt 50 and share 0.25 over a photo add to all,
        // tilt 45-60, small, steep small and clutter. The share is the fitted one, so 0.6 shrunk
        // by 0.8 lands in scale 0.3-0.5.
        if (f.widthShare < 0.3) {
            add("small", right);
        } else if (f.widthShare < 0.5) {
            add("scale 0.3-0.5", right);
        }
        if (f.widthShare < 0.5 && f.tilt >= 45) {
            add("steep small", right);
        }
        add(f.pattern ? "pattern" : f.clutter ? "clutter" : "plain", right);
        if (f.pattern || f.board) {
            add("busy", right);
        }
        if (f.hand) {
            add("hand", right);
        }
    }
    // Only right sightings enter, so the median stays below kCorrect. With an even number it is
    // the upper middle one: 1, 2, 3, 9 gives 3.
    if (!errors.empty()) {
        std::nth_element(errors.begin(), errors.begin() + errors.size() / 2, errors.end());
        score.medianCornerError = errors[errors.size() / 2];
    }
    return score;
}

// `columns` and `scores` must match in number and order. Row names and frame counts come from the
// first score and the others are read by the same index, so all need the same groups in the same
// order, as ScorePhotos makes them.
std::string PhotoTable(const std::vector<std::string>& columns,
                       const std::vector<PhotoScore>& scores) {
    std::string out = "| frames |";
    for (const std::string& c : columns) {
        out += " " + c + " |";
    }
    out += "\n|---|";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        out += "---|";
    }
    out += "\n";
    char cell[64];
    for (std::size_t g = 0; !scores.empty() && g < scores[0].groups.size(); ++g) {
        std::snprintf(cell, sizeof cell, "| %s (%d) |", scores[0].groups[g].name.c_str(),
                      scores[0].groups[g].frames);
        out += cell;
        for (const PhotoScore& s : scores) {
            std::snprintf(cell, sizeof cell, " %.0f %% |", 100 * s.groups[g].Rate());
            out += cell;
        }
        out += "\n";
    }
    out += "| median corner error |";
    for (const PhotoScore& s : scores) {
        std::snprintf(cell, sizeof cell, " %.2f px |", s.medianCornerError);
        out += cell;
    }
    out += "\n| false reports |";
    for (const PhotoScore& s : scores) {
        out += " " + std::to_string(s.falseReports) + " |";
    }
    return out + "\n";
}

} // namespace folio::tracking
