/*
 * Saves a model's features and track points as raw bytes and reads them back, and names, dates and
 * prunes the index files in the same folder. SaveCachedFeatures and Parse must agree on the order:
 * header, keypoints, descriptors, then a count and the points for each level. Loading checks
 * everything before it changes the model, and writing goes through a temporary file that is
 * renamed. File trouble shows up as a cache miss or a skipped step.
 */
#include "tracking/model_cache.h"

#include "tracking/sha256.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

namespace folio::tracking {
namespace {

// Bump when features or track points are computed differently.
constexpr std::uint32_t kCacheVersion = 3;
constexpr char kMagic[8] = {'F', 'O', 'L', 'I', 'O', 'T', 'M', '\n'};

// Written and read as raw memory, 28 bytes in the machine's own byte order. A changed field needs
// a new kCacheVersion, or old files would be misread.
struct Header {
    char magic[8];
    std::uint32_t version;
    std::int32_t width;
    std::int32_t height;
    std::int32_t levels;
    std::int32_t keypoints;
};

// Seven four-byte fields, 28 bytes per keypoint, also stored raw; the field order is part of the
// file format.
struct StoredKeypoint {
    float x, y, size, angle, response;
    std::int32_t octave, classId;
};

// Reads raw values straight from the file into their places, refusing to run past its end.
class Reader {
public:
    Reader(std::ifstream& in, std::size_t length) : in_(in), left_(length) {}
    bool Read(void* out, std::size_t size) {
        // Compared with what is left before reading, so a damaged count cannot ask for more than
        // the file holds.
        if (size > left_ ||
            !in_.read(static_cast<char*>(out), static_cast<std::streamsize>(size))) {
            return false;
        }
        left_ -= size;
        return true;
    }
    std::size_t Left() const { return left_; }
    bool AtEnd() const { return left_ == 0; }

private:
    std::ifstream& in_;
    std::size_t left_;
};

// On failure the outputs may be partly filled, so the caller must discard them.
bool Parse(Reader& in, const TargetModel& model, cv::Size& size, FeatureSet& features,
           std::vector<std::vector<cv::Point2f>>& track) {
    // The whole file's length bounds every count before memory is allocated for it: a file of 2800
    // bytes can claim at most 100 keypoints of 28 bytes.
    const std::size_t length = in.Left();
    Header h{};
    // The order matters: the sides are known to be positive and within kModelMaxSide before
    // PyramidLevels sees them. The stored size is compared with the model's only when the model
    // already has one.
    if (!in.Read(&h, sizeof h) || std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 ||
        h.version != kCacheVersion || h.width <= 0 || h.height <= 0 || h.width > kModelMaxSide ||
        h.height > kModelMaxSide ||
        (!model.size.empty() && cv::Size(h.width, h.height) != model.size) ||
        h.levels != PyramidLevels({h.width, h.height}) || h.keypoints < 0 ||
        static_cast<std::size_t>(h.keypoints) > length / sizeof(StoredKeypoint)) {
        return false;
    }
    std::vector<StoredKeypoint> stored(h.keypoints);
    if (!in.Read(stored.data(), stored.size() * sizeof(StoredKeypoint))) {
        return false;
    }
    features.keypoints.resize(h.keypoints);
    for (int i = 0; i < h.keypoints; ++i) {
        const StoredKeypoint& s = stored[i];
        features.keypoints[i] =
            cv::KeyPoint(s.x, s.y, s.size, s.angle, s.response, s.octave, s.classId);
    }
    features.descriptors.create(h.keypoints, 32, CV_8U);
    if (h.keypoints > 0 &&
        !in.Read(features.descriptors.data, static_cast<std::size_t>(h.keypoints) * 32)) {
        return false;
    }
    track.assign(h.levels, {});
    // Each level is a count followed by that many points. A level may be empty, but a negative
    // count or one too large for the file rejects it all.
    for (auto& level : track) {
        std::int32_t n = 0;
        if (!in.Read(&n, sizeof n) || n < 0 ||
            static_cast<std::size_t>(n) > length / sizeof(cv::Point2f)) {
            return false;
        }
        level.resize(n);
        if (n > 0 && !in.Read(level.data(), n * sizeof(cv::Point2f))) {
            return false;
        }
    }
    size = {h.width, h.height};
    // Leftover bytes mean the file does not have the expected layout, so it is refused too.
    return in.AtEnd();
}

// Copies the object's memory, so T must be a plain value without pointers.
template <class T> void Write(std::ostream& out, const T& value) {
    out.write(reinterpret_cast<const char*>(&value), sizeof value);
}

} // namespace

std::filesystem::path CachedFeaturesPath(const std::filesystem::path& cacheDir,
                                         const TargetModel& model) {
    if (cacheDir.empty()) {
        return {};
    }
    // The version is not in the name: a stale file is refused by Parse, and the next save replaces
    // it under the same path.
    return cacheDir / (model.hash + ".features");
}

bool LoadCachedFeatures(const std::filesystem::path& cacheDir, TargetModel& model) {
    const std::filesystem::path file = CachedFeaturesPath(cacheDir, model);
    if (file.empty()) {
        return false;
    }
    // Opened at the end so that tellg gives the length; the seek below goes back to the start for
    // reading.
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) {
        return false;
    }
    const std::streamoff length = in.tellg();
    if (length <= 0) {
        return false;
    }
    in.seekg(0);
    Reader reader(in, static_cast<std::size_t>(length));
    // Parsed into locals and moved into the model only on success, so a miss leaves the model as
    // it was.
    FeatureSet features;
    std::vector<std::vector<cv::Point2f>> track;
    cv::Size size;
    if (!Parse(reader, model, size, features, track)) {
        return false;
    }
    model.size = size;
    model.features = std::move(features);
    model.trackPoints = std::move(track);
    return true;
}

void SaveCachedFeatures(const std::filesystem::path& cacheDir, const TargetModel& model) {
    const std::filesystem::path file = CachedFeaturesPath(cacheDir, model);
    if (file.empty()) {
        return;
    }
    WriteCacheFile(file, [&model](std::ostream& out) {
        const FeatureSet& f = model.features;
        Header h{};
        std::memcpy(h.magic, kMagic, sizeof kMagic);
        h.version = kCacheVersion;
        h.width = model.size.width;
        h.height = model.size.height;
        // Loading accepts the file only if this equals PyramidLevels of the stored size, so the
        // track points must be complete before saving.
        h.levels = static_cast<std::int32_t>(model.trackPoints.size());
        h.keypoints = static_cast<std::int32_t>(f.keypoints.size());
        Write(out, h);
        for (const cv::KeyPoint& kp : f.keypoints) {
            Write(out, StoredKeypoint{kp.pt.x, kp.pt.y, kp.size, kp.angle, kp.response, kp.octave,
                                      kp.class_id});
        }
        // A matrix with gaps between its rows is copied into a packed one, because the bytes go
        // out in one block and Parse expects 32 per keypoint.
        const cv::Mat d = f.descriptors.isContinuous() ? f.descriptors : f.descriptors.clone();
        out.write(reinterpret_cast<const char*>(d.data),
                  static_cast<std::streamsize>(d.total() * d.elemSize()));
        for (const auto& level : model.trackPoints) {
            Write(out, static_cast<std::int32_t>(level.size()));
            out.write(reinterpret_cast<const char*>(level.data()),
                      static_cast<std::streamsize>(level.size() * sizeof(cv::Point2f)));
        }
    });
}

std::filesystem::path CachedIndexPath(const std::filesystem::path& cacheDir,
                                      const std::vector<TargetModel>& models) {
    if (cacheDir.empty()) {
        return {};
    }
    // The features follow from each image's hash and the feature version; the index from them.
    std::string key = "features " + std::to_string(kCacheVersion);
    // The order and validity of the models count as well as their hashes. A valid model "ab"
    // followed by an invalid "cd" gives the key "features 3 ab -cd", so a change in any of these
    // leads to another file.
    for (const TargetModel& m : models) {
        key += (m.valid ? " " : " -") + m.hash;
    }
    return cacheDir / ("index-" + Sha256Hex(key.data(), key.size()) + ".tables");
}

namespace {

constexpr std::string_view kIndexPrefix = "index-";
constexpr std::string_view kIndexSuffix = ".tables";
constexpr std::string_view kPartSuffix = ".part";

// Uppercase digits do not match, and an empty text would; IsIndexName checks the length first.
bool IsHex(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// "index-<64 hex digits>.tables", as CachedIndexPath names them; `partial` with ".part" after.
bool IsIndexName(std::string_view name, bool partial) {
    if (partial) {
        if (!name.ends_with(kPartSuffix)) {
            return false;
        }
        name.remove_suffix(kPartSuffix.size());
    }
    if (!name.starts_with(kIndexPrefix) || !name.ends_with(kIndexSuffix)) {
        return false;
    }
    name.remove_prefix(kIndexPrefix.size());
    name.remove_suffix(kIndexSuffix.size());
    return name.size() == 64 && IsHex(name);
}

} // namespace

// The modification time serves as the time of last use, which PruneIndexFiles sorts by. A failure
// is ignored and leaves the old time.
void TouchIndexFile(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now(), ec);
}

void PruneIndexFiles(const std::filesystem::path& cacheDir, int kept) {
    if (cacheDir.empty()) {
        return;
    }
    using Time = std::filesystem::file_time_type;
    std::vector<std::pair<Time, std::filesystem::path>> indexes;
    const Time hourAgo = Time::clock::now() - std::chrono::hours(1);
    std::error_code ec;
    // An error left in `ec` by the body does not end the loop, because increment sets it anew
    // before the condition is tested. A folder that cannot be read ends it at once.
    for (std::filesystem::directory_iterator it(cacheDir, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) {
            continue;
        }
        const std::string name = it->path().filename().string();
        const Time time = it->last_write_time(ec);
        // The file may have vanished since it was listed, for example through another process
        // pruning.
        if (ec) {
            continue;
        }
        if (IsIndexName(name, false)) {
            indexes.emplace_back(time, it->path());
        } else if (IsIndexName(name, true) && time < hourAgo) {
            // A younger partial file may still be in the hands of a running writer, so it stays.
            std::filesystem::remove(it->path(), ec);
        }
    }
    if (static_cast<int>(indexes.size()) <= kept) {
        return;
    }
    std::sort(indexes.begin(), indexes.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    // Newest come first, so with 5 files and `kept` 2 the three oldest go. Zero or a negative
    // `kept` removes them all.
    for (std::size_t i = std::max(kept, 0); i < indexes.size(); ++i) {
        std::filesystem::remove(indexes[i].second, ec);
    }
}

void WriteCacheFile(const std::filesystem::path& file,
                    const std::function<void(std::ostream&)>& write) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // Placed beside the final file, so the rename stays within one folder. IsIndexName knows this
    // suffix, and the two must change together.
    const std::filesystem::path partial = file.string() + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out) {
            return;
        }
        write(out);
        // The stream remembers a failed write, so one check after the callback covers all of its
        // output. It is closed first because some systems refuse to remove an open file.
        if (!out) {
            out.close();
            std::filesystem::remove(partial, ec);
            return;
        }
    }
    // The block above has ended and closed the stream, so the file is no longer being written when
    // it takes its final name.
    std::filesystem::rename(partial, file, ec);
}

} // namespace folio::tracking
