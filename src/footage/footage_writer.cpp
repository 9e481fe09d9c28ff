/*
 * Renders a camera path frame by frame and stores the pictures, the target images and a JSON
 * record of what each frame shows. WriteFootage drives it: it creates the renderer, opens a
 * FrameSink on the output path and writes the target images, then renders, stores and describes
 * one frame at a time, gathering the truth in memory. The output path's extension chooses between
 * video and folder layout, and IsVideoFile makes that choice for the sink and both path helpers.
 * The truth file comes last, so a run that fails midway ends without writing it.
 */
#include "footage/footage_writer.h"

#include "tracking/cv_image.h"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

namespace folio::tracking {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The comparison is case-sensitive: clip.mp4 is a video, while clip.MP4 or a bare name is taken as
// a folder.
bool IsVideoFile(const fs::path& out) {
    const std::string ext = out.extension().string();
    return ext == ".avi" || ext == ".mp4" || ext == ".mkv";
}

json PointsJson(const std::array<Point2, 4>& corners) {
    json a = json::array();
    for (const Point2& p : corners) {
        // Keeps a thousandth of a pixel: 12.34567 is stored as 12.346.
        a.push_back({std::round(p.x * 1000) / 1000, std::round(p.y * 1000) / 1000});
    }
    return a;
}

json TruthJson(const FrameTruth& truth) {
    json targets = json::array();
    for (const TargetTruth& t : truth.targets) {
        // Targets out of view are left out, so a reader must match entries by name, not by their
        // place in the path.
        if (t.inView <= 0) {
            continue;
        }
        targets.push_back({{"name", t.name},
                           {"inView", std::round(t.inView * 1e4) / 1e4},
                           {"occluded", std::round(t.occluded * 1e4) / 1e4},
                           {"corners", PointsJson(t.corners)},
                           {"buttonsCovered", t.buttonsCovered}});
    }
    return {{"index", truth.index}, {"time", truth.time}, {"targets", targets}};
}

json HeaderJson(const FootagePath& path) {
    json targets = json::array();
    for (const FootageTarget& t : path.targets) {
        json buttons = json::array();
        for (const ButtonEntry& b : t.buttons) {
            buttons.push_back(b.name);
        }
        targets.push_back({{"name", t.name}, {"buttons", buttons}});
    }
    return {{"format", "folio-footage-truth/1"},
            {"size", {path.width, path.height}},
            {"fps", path.fps},
            {"targets", targets}};
}

class FrameSink {
public:
    bool Open(const FootagePath& path, const fs::path& out, std::string& error) {
        out_ = out;
        std::error_code ec;
        if (!IsVideoFile(out)) {
            fs::create_directories(out, ec);
            // This test gives the verdict, not the error code of the line above, so a folder that
            // was already there passes and a plain file of that name fails.
            if (!fs::is_directory(out, ec)) {
                error = out.string() + ": cannot create folder";
                return false;
            }
            return true;
        }
        if (out.has_parent_path()) {
            fs::create_directories(out.parent_path(), ec);
        }
        // MJPG goes with .avi; .mp4 and .mkv both get mp4v.
        const int fourcc = out.extension() == ".avi" ? cv::VideoWriter::fourcc('M', 'J', 'P', 'G')
                                                     : cv::VideoWriter::fourcc('m', 'p', '4', 'v');
        video_.open(out.string(), fourcc, path.fps, cv::Size(path.width, path.height), true);
        if (!video_.isOpened()) {
            error = out.string() + ": cannot write video";
            return false;
        }
        return true;
    }

    bool Write(const Frame& frame, int index, std::string& error) {
        const cv::Mat image = AsMat(frame.View());
        // Open starts the video writer only for video paths, so an open writer means video mode.
        // Otherwise the index names a PNG, 42 giving frame_00042.png.
        if (video_.isOpened()) {
            video_.write(image);
            return true;
        }
        char name[32];
        std::snprintf(name, sizeof name, "frame_%05d.png", index);
        if (!cv::imwrite((out_ / name).string(), image)) {
            error = (out_ / name).string() + ": cannot write";
            return false;
        }
        return true;
    }

private:
    fs::path out_;
    cv::VideoWriter video_;
};

} // namespace

fs::path TruthFileFor(const fs::path& out) {
    if (IsVideoFile(out)) {
        fs::path truth = out;
        // Swaps the last extension: clip.mp4 gives clip.truth.json.
        truth.replace_extension(".truth.json");
        return truth;
    }
    return out / "truth.json";
}

fs::path TargetsFolderFor(const fs::path& out) {
    if (IsVideoFile(out)) {
        fs::path folder = out;
        folder.replace_extension(".targets");
        return folder;
    }
    return out / "targets";
}

namespace {

bool WriteTargetImages(const FootageRenderer& renderer, const fs::path& out, std::string& error) {
    const fs::path folder = TargetsFolderFor(out);
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (const TargetEntry& t : renderer.Targets()) {
        const fs::path file = folder / (t.name + ".png");
        if (!cv::imwrite(file.string(), AsMat(t.pixels.View()))) {
            error = file.string() + ": cannot write";
            return false;
        }
    }
    return true;
}

} // namespace

bool WriteFootage(const FootagePath& path, const fs::path& out, std::string& error, int frames) {
    auto renderer = FootageRenderer::Create(path, error);
    if (!renderer) {
        return false;
    }
    FrameSink sink;
    if (!sink.Open(path, out, error) || !WriteTargetImages(*renderer, out, error)) {
        return false;
    }
    // A request beyond the path's end is cut to its length; zero still yields a truth file, with
    // the header and an empty frames array.
    const int count =
        frames < 0 ? renderer->FrameCount() : std::min(frames, renderer->FrameCount());
    json truth = HeaderJson(path);
    truth["frames"] = json::array();
    Frame frame;
    FrameTruth frameTruth;
    for (int i = 0; i < count; ++i) {
        renderer->Render(i, frame, frameTruth);
        if (!sink.Write(frame, i, error)) {
            return false;
        }
        truth["frames"].push_back(TruthJson(frameTruth));
    }
    // In folder mode this relies on sink.Open having made the folder, since ofstream creates none.
    std::ofstream file(TruthFileFor(out));
    if (!file) {
        error = TruthFileFor(out).string() + ": cannot write";
        return false;
    }
    file << truth.dump() << "\n";
    return true;
}

} // namespace folio::tracking
