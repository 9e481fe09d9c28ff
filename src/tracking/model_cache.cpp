/*
 * Stores a target model's computed features and track points in one binary file per model hash,
 * and loads them back. The layout is a header, the keypoints, 32 descriptor bytes per keypoint,
 * then for each pyramid level a count and its points; SaveCachedFeatures and Parse must follow the
 * same order. LoadCachedFeatures reads the whole file into memory and lets Parse check it, and it
 * changes the model only after everything has passed. Both directions fail quietly: loading
 * returns false, saving just returns.
 */
#include "tracking/model_cache.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace folio::tracking {
namespace {

// Bump when features or track points are computed differently.
constexpr std::uint32_t kCacheVersion = 3;
constexpr char kMagic[8] = {'F', 'O', 'L', 'I', 'O', 'T', 'M', '\n'};

// Written to disk as raw memory, in the machine's own byte order. A change to the fields here or
// in StoredKeypoint changes the file format, so kCacheVersion must change with it.
struct Header {
    char magic[8];
    std::uint32_t version;
    std::int32_t width;
    std::int32_t height;
    std::int32_t levels;
    std::int32_t keypoints;
};

struct StoredKeypoint {
    float x, y, size, angle, response;
    std::int32_t octave, classId;
};

// Reads raw values from a byte buffer, refusing to run past its end.
class Reader {
public:
    explicit Reader(const std::vector<char>& bytes) : bytes_(bytes) {}
    bool Read(void* out, std::size_t size) {
        // Compares with what is left instead of adding to at_, which could overflow. at_ never
        // passes the end, so the subtraction cannot wrap.
        if (size > bytes_.size() - at_) {
            return false;
        }
        std::memcpy(out, bytes_.data() + at_, size);
        at_ += size;
        return true;
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    const std::vector<char>& bytes_;
    std::size_t at_ = 0;
};

// Fills the output arguments as it goes, so after a false return they may hold partial data; the
// caller passes locals for this reason.
bool Parse(const std::vector<char>& bytes, const TargetModel& model, cv::Size& size,
           FeatureSet& features, std::vector<std::vector<cv::Point2f>>& track) {
    Reader in(bytes);
    Header h{};
    // A model that already knows its size accepts only a file with that size; one with an empty
    // size takes it from the file. The level count must match what PyramidLevels gives for that
    // size. The keypoint count is bounded by the file length before any memory is reserved: at 28
    // bytes each, a 2800-byte file can claim at most 100.
    if (!in.Read(&h, sizeof h) || std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 ||
        h.version != kCacheVersion || h.width <= 0 || h.height <= 0 || h.width > kModelMaxSide ||
        h.height > kModelMaxSide ||
        (!model.size.empty() && cv::Size(h.width, h.height) != model.size) ||
        h.levels != PyramidLevels({h.width, h.height}) || h.keypoints < 0 ||
        static_cast<std::size_t>(h.keypoints) > bytes.size() / sizeof(StoredKeypoint)) {
        return false;
    }
    features.keypoints.resize(h.keypoints);
    for (cv::KeyPoint& kp : features.keypoints) {
        StoredKeypoint s{};
        if (!in.Read(&s, sizeof s)) {
            return false;
        }
        kp = cv::KeyPoint(s.x, s.y, s.size, s.angle, s.response, s.octave, s.classId);
    }
    features.descriptors.create(h.keypoints, 32, CV_8U);
    if (h.keypoints > 0 &&
        !in.Read(features.descriptors.data, static_cast<std::size_t>(h.keypoints) * 32)) {
        return false;
    }
    track.assign(h.levels, {});
    for (auto& level : track) {
        std::int32_t n = 0;
        // The same kind of bound as for keypoints, at 8 bytes per point, so a damaged count cannot
        // cause a huge allocation.
        if (!in.Read(&n, sizeof n) || n < 0 ||
            static_cast<std::size_t>(n) > bytes.size() / sizeof(cv::Point2f)) {
            return false;
        }
        level.resize(n);
        if (n > 0 && !in.Read(level.data(), n * sizeof(cv::Point2f))) {
            return false;
        }
    }
    size = {h.width, h.height};
    // Bytes left over mean the counts do not describe this file, so it is refused.
    return in.AtEnd();
}

// Copies the bytes of the value as they lie in memory, so T must be a plain type without pointers.
template <class T> void Write(std::ofstream& out, const T& value) {
    out.write(reinterpret_cast<const char*>(&value), sizeof value);
}

} // namespace

// An empty cache folder gives an empty path, which load and save both take as caching turned off.
std::filesystem::path CachedFeaturesPath(const std::filesystem::path& cacheDir,
                                         const TargetModel& model) {
    if (cacheDir.empty()) {
        return {};
    }
    return cacheDir / (model.hash + ".features");
}

bool LoadCachedFeatures(const std::filesystem::path& cacheDir, TargetModel& model) {
    const std::filesystem::path file = CachedFeaturesPath(cacheDir, model);
    if (file.empty()) {
        return false;
    }
    // Opened at the end so that tellg gives the file length; the seek below goes back to the start
    // before reading.
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) {
        return false;
    }
    const std::streamoff length = in.tellg();
    if (length <= 0) {
        return false;
    }
    std::vector<char> bytes(static_cast<std::size_t>(length));
    in.seekg(0);
    if (!in.read(bytes.data(), length)) {
        return false;
    }
    FeatureSet features;
    std::vector<std::vector<cv::Point2f>> track;
    cv::Size size;
    if (!Parse(bytes, model, size, features, track)) {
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
    std::error_code ec;
    std::filesystem::create_directories(cacheDir, ec);
    // Lies in the same folder as the final file, so the rename at the end stays within one file
    // system.
    const std::filesystem::path partial = file.string() + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out) {
            return;
        }
        const FeatureSet& f = model.features;
        Header h{};
        std::memcpy(h.magic, kMagic, sizeof kMagic);
        h.version = kCacheVersion;
        h.width = model.size.width;
        h.height = model.size.height;
        h.levels = static_cast<std::int32_t>(model.trackPoints.size());
        h.keypoints = static_cast<std::int32_t>(f.keypoints.size());
        Write(out, h);
        for (const cv::KeyPoint& kp : f.keypoints) {
            Write(out, StoredKeypoint{kp.pt.x, kp.pt.y, kp.size, kp.angle, kp.response, kp.octave,
                                      kp.class_id});
        }
        // The write below takes one unbroken block. A matrix with gaps between its rows is cloned
        // first, which packs them. The reader expects one 32-byte row per keypoint.
        const cv::Mat d = f.descriptors.isContinuous() ? f.descriptors : f.descriptors.clone();
        out.write(reinterpret_cast<const char*>(d.data),
                  static_cast<std::streamsize>(d.total() * d.elemSize()));
        for (const auto& level : model.trackPoints) {
            Write(out, static_cast<std::int32_t>(level.size()));
            out.write(reinterpret_cast<const char*>(level.data()),
                      static_cast<std::streamsize>(level.size() * sizeof(cv::Point2f)));
        }
        // Stream errors persist, so this one test covers every write above, such as one that
        // failed on a full disk. The file is closed before removal because some systems refuse to
        // delete an open file.
        if (!out) {
            out.close();
            std::filesystem::remove(partial, ec);
            return;
        }
    }
    // Readers never see a half-written file.
    std::filesystem::rename(partial, file, ec);
}

} // namespace folio::tracking
