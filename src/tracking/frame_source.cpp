/*
 * Opens a source string as a camera, an image folder, a single image or a video, and hands out its
 * frames one at a time with a time in seconds. FrameSource::Open sorts the string into one of
 * these by a fixed order of tests and returns the matching subclass, or null with `error` set. The
 * file sources compute time as index over rate, so runs repeat; the camera source measures it on a
 * steady clock. Each Next passes its decoded image through StoreFrame, which turns an empty image
 * into a failure.
 */
#include "tracking/frame_source.h"

#include "tracking/cv_image.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>
#include <vector>

namespace folio::tracking {
namespace {

namespace fs = std::filesystem;

constexpr double kDefaultFps = 30;

bool IsImageFile(const fs::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const std::vector<std::string> kImageExtensions{".png", ".jpg", ".jpeg", ".bmp", ".pgm",
                                                           ".ppm", ".tif", ".tiff", ".webp"};
    return std::find(kImageExtensions.begin(), kImageExtensions.end(), ext) !=
           kImageExtensions.end();
}

// Digits alone, such as "0", count as a camera index. A file can bear such a name too, so Open
// checks for a regular file before it trusts this answer.
bool IsCameraName(const std::string& s) {
    if (s.rfind("/dev/video", 0) == 0) {
        return true;
    }
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool StoreFrame(const cv::Mat& image, Frame& frame) {
    if (image.empty()) {
        return false;
    }
    frame = ToFrame(image);
    return !frame.Empty();
}

class ImageListSource : public FrameSource {
public:
    // A rate of zero or below would make the division in Next meaningless, so it falls back to
    // kDefaultFps.
    ImageListSource(std::vector<fs::path> files, double fps)
        : files_(std::move(files)), fps_(fps > 0 ? fps : kDefaultFps) {}

    bool Next(Frame& frame, double& time) override {
        // Skips files that do not decode instead of ending the sequence. The index still advances,
        // so later frames keep their place in time: at 25 fps, with file 3 unreadable, file 4
        // follows file 2 at 0.16 s.
        while (next_ < files_.size()) {
            const std::size_t index = next_++;
            const cv::Mat image = cv::imread(files_[index].string(), cv::IMREAD_COLOR);
            if (StoreFrame(image, frame)) {
                time = static_cast<double>(index) / fps_;
                return true;
            }
        }
        return false;
    }
    bool IsLive() const override { return false; }
    // Counts the listed files, including ones that Next may skip, so it is an upper bound on the
    // frames delivered.
    int FrameCount() const override { return static_cast<int>(files_.size()); }

private:
    std::vector<fs::path> files_;
    double fps_;
    std::size_t next_ = 0;
};

class VideoFileSource : public FrameSource {
public:
    explicit VideoFileSource(cv::VideoCapture capture) : capture_(std::move(capture)) {
        fps_ = capture_.get(cv::CAP_PROP_FPS);
        // Written as a negated range so that NaN, which fails both comparisons, also gets the
        // default rate, as do zero, negative values and rates of 1000 or more.
        if (!(fps_ > 0 && fps_ < 1000)) {
            fps_ = kDefaultFps;
        }
        count_ = static_cast<int>(capture_.get(cv::CAP_PROP_FRAME_COUNT));
    }

    bool Next(Frame& frame, double& time) override {
        cv::Mat image;
        if (!capture_.read(image) || !StoreFrame(image, frame)) {
            return false;
        }
        // Frame index over rate, not the decoder's clock: the same file always gives the same
        // times.
        time = static_cast<double>(index_++) / fps_;
        return true;
    }
    bool IsLive() const override { return false; }
    // A count of zero or less from the container means unknown and is reported as -1.
    int FrameCount() const override { return count_ > 0 ? count_ : -1; }

private:
    cv::VideoCapture capture_;
    double fps_ = kDefaultFps;
    int count_ = -1;
    long long index_ = 0;
};

class CameraSource : public FrameSource {
public:
    // Time zero is the moment this object is built, after the device has been opened, so opening
    // delays do not count.
    explicit CameraSource(cv::VideoCapture capture)
        : capture_(std::move(capture)), start_(std::chrono::steady_clock::now()) {}

    bool Next(Frame& frame, double& time) override {
        cv::Mat image;
        if (!capture_.read(image) || !StoreFrame(image, frame)) {
            return false;
        }
        // Taken after the frame has been read and converted, so it marks when the frame became
        // available here, not its exposure.
        time = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        return true;
    }
    bool IsLive() const override { return true; }

private:
    cv::VideoCapture capture_;
    std::chrono::steady_clock::time_point start_;
};

std::unique_ptr<FrameSource> OpenCamera(const std::string& source, std::string& error) {
    cv::VideoCapture capture;
    if (source.rfind("/dev/video", 0) == 0) {
        capture.open(source, cv::CAP_V4L2);
    } else {
        capture.open(std::stoi(source), cv::CAP_ANY);
    }
    if (!capture.isOpened()) {
        error = source + ": cannot open camera";
        return nullptr;
    }
    return std::make_unique<CameraSource>(std::move(capture));
}

std::unique_ptr<FrameSource> OpenFolder(const fs::path& dir, double fps, std::string& error) {
    std::vector<fs::path> files;
    std::error_code ec;
    // With `ec` given, a folder that cannot be read yields an empty loop instead of an exception,
    // and ends in the "no images" error below.
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        if (e.is_regular_file(ec) && IsImageFile(e.path())) {
            files.push_back(e.path());
        }
    }
    if (files.empty()) {
        error = dir.string() + ": no images in folder";
        return nullptr;
    }
    // Directory iteration has no defined order. The sort compares text, so frame_10.png comes
    // before frame_2.png; numbers need zero padding to play in sequence.
    std::sort(files.begin(), files.end());
    return std::make_unique<ImageListSource>(std::move(files), fps);
}

} // namespace

std::unique_ptr<FrameSource> FrameSource::Open(const std::string& source, std::string& error,
                                               double folderFps) {
    error.clear();
    const fs::path path(source);
    std::error_code ec;
    // A regular file wins over the camera reading of its name. Device nodes are not regular files,
    // so /dev/video0 still goes to OpenCamera.
    if (IsCameraName(source) && !fs::is_regular_file(path, ec)) {
        return OpenCamera(source, error);
    }
    if (fs::is_directory(path, ec)) {
        return OpenFolder(path, folderFps, error);
    }
    if (!fs::exists(path, ec)) {
        error = source + ": no such file";
        return nullptr;
    }
    // Images are split off before the video decoder is tried. A single image becomes a list of
    // one, delivered at time 0.
    if (IsImageFile(path)) {
        return std::make_unique<ImageListSource>(std::vector<fs::path>{path}, folderFps);
    }
    cv::VideoCapture capture(source, cv::CAP_ANY);
    if (!capture.isOpened()) {
        error = source + ": cannot open video";
        return nullptr;
    }
    return std::make_unique<VideoFileSource>(std::move(capture));
}

} // namespace folio::tracking
