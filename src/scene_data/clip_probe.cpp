// Clip lengths from the files themselves: libsndfile for sound files, MP4 boxes for MP4 video,
// and FFmpeg, in a module loaded on first use, for the rest.
#include "scene_data/av_probe_module.h"
#include "scene_data/media_probe.h"
#include "scene_data/mp4_probe.h"
#include "scene_data/riff_chunks.h"

#include <cmath>
#include <dlfcn.h>
#include <memory>
#include <sndfile.h>
#include <vector>

namespace folio::scene_data {

namespace {

constexpr double kMaxSeconds = 30 * 60;   // the player refuses longer clips
constexpr double kTruncationSlack = 0.02; // seconds a header may overstate a compressed stream

struct AvProbe {
    FolioProbeFunction audio = nullptr;
    FolioProbeFunction video = nullptr;
    std::string error;
};

// Loaded once, from the path fixed when folio was built.
const AvProbe& LoadAvProbe() {
    static const AvProbe probe = [] {
        AvProbe p;
        void* module = dlopen(FOLIO_AV_PROBE_PATH, RTLD_NOW | RTLD_LOCAL);
        if (module) {
            p.audio = reinterpret_cast<FolioProbeFunction>(dlsym(module, "FolioProbeAudio"));
            p.video = reinterpret_cast<FolioProbeFunction>(dlsym(module, "FolioProbeVideo"));
        }
        if (!p.audio || !p.video) {
            const char* e = dlerror();
            p.error = std::string("cannot load the media probe ") + FOLIO_AV_PROBE_PATH +
                      (e ? std::string(": ") + e : std::string());
        }
        return p;
    }();
    return probe;
}

bool ProbeWithAv(bool video, const std::filesystem::path& file, double& seconds, std::string& why) {
    const AvProbe& probe = LoadAvProbe();
    if (!probe.error.empty()) {
        why = probe.error;
        return false;
    }
    char text[512] = {};
    if ((video ? probe.video : probe.audio)(file.c_str(), &seconds, text, sizeof text))
        return true;
    why = text;
    return false;
}

// 1 decoded, 0 not a sound file, -1 a sound file that is damaged.
int ProbeSoundFile(const std::filesystem::path& file, double& seconds, std::string& why) {
    // libsndfile quietly plays what a cut-off WAV holds, but a broken download must be reported.
    RiffData data;
    if (!RiffChunksFit(file, why, &data))
        return -1;
    SF_INFO info{};
    SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
    if (!f)
        return 0;
    std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> closer(f, sf_close);
    if (info.channels < 1 || info.channels > 16 || info.samplerate < 1) {
        why = "unsupported channel count or rate";
        return -1;
    }
    std::vector<float> scratch(size_t(4096) * info.channels);
    double frames = 0, limit = kMaxSeconds * info.samplerate;
    for (sf_count_t got; (got = sf_readf_float(f, scratch.data(), 4096)) > 0;) {
        frames += double(got);
        if (frames > limit) {
            why = "longer than " + std::to_string(int(kMaxSeconds)) + " s";
            return -1;
        }
    }
    if (sf_error(f) != SF_ERR_NO_ERROR) {
        why = std::string("damaged audio: ") + sf_strerror(f);
        return -1;
    }
    double claimed = info.frames > 0 && info.frames < SF_COUNT_MAX ? double(info.frames) : 0;
    if (data.present > 0)
        claimed = std::round(frames * double(data.declared) / double(data.present));
    if (claimed - frames > kTruncationSlack * info.samplerate) {
        why = "truncated audio: " + std::to_string(int64_t(frames)) + " of " +
              std::to_string(int64_t(claimed)) + " frames decode";
        return -1;
    }
    if (frames == 0) {
        why = "no audio in it";
        return -1;
    }
    seconds = frames / info.samplerate;
    return 1;
}

} // namespace

bool ProbeAudioLength(const std::filesystem::path& file, double& seconds, std::string& why) {
    int sound = ProbeSoundFile(file, seconds, why);
    if (sound != 0)
        return sound > 0;
    return ProbeWithAv(false, file, seconds, why);
}

bool ProbeVideoLength(const std::filesystem::path& file, double& seconds, std::string& why) {
    int mp4 = ProbeMp4Video(file, seconds, why);
    if (mp4 != 0)
        return mp4 > 0;
    return ProbeWithAv(true, file, seconds, why);
}

} // namespace folio::scene_data
