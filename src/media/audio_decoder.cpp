/*
 * Decodes a whole file to the mixer's rate, trying libsndfile first and libavcodec when that
 * fails. The libsndfile path checks the RIFF chunks and the format before it sizes any buffer,
 * then reads in chunks through the resampler straight into the output.
 */
#include "media/audio_decoder.h"

#include "media/resampler.h"
#include "scene_data/riff_chunks.h"

#include <array>
#include <sndfile.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

namespace folio::media {

namespace {

constexpr int kChunkFrames = 4096;

struct SndFile {
    SNDFILE* f = nullptr;
    ~SndFile() {
        if (f)
            sf_close(f);
    }
};

// `opened` tells that the file is a sound file libsndfile knows, so its fault is the one to report.
bool DecodeSndFile(const std::string& file, int rate, Pcm& out, bool& opened, std::string& why) {
    if (!scene_data::RiffChunksFit(file, why)) {
        opened = true;
        return false;
    }
    SF_INFO info{};
    SndFile in;
    in.f = sf_open(file.c_str(), SFM_READ, &info);
    if (!in.f) {
        // With no handle to ask, libsndfile reports the last failed open through a null one.
        why = sf_strerror(nullptr);
        return false;
    }
    opened = true;
    if (!CheckAudioFormat(info.samplerate, info.channels, why))
        return false;
    AVChannelLayout layout;
    av_channel_layout_default(&layout, info.channels);
    Resampler resampler;
    if (!resampler.Open(info.samplerate, layout, AV_SAMPLE_FMT_FLT, rate, why))
        return false;
    std::vector<float> chunk(size_t(kChunkFrames) * info.channels);
    // The limit is tested on the frames really read, not on the length the header claims. At 44100
    // Hz it is 79380000 frames.
    double maxFrames = kMaxClipSeconds * info.samplerate;
    double read = 0;
    out.rate = rate;
    out.samples.clear();
    for (;;) {
        sf_count_t got = sf_readf_float(in.f, chunk.data(), kChunkFrames);
        if (got <= 0)
            break;
        read += double(got);
        if (read > maxFrames) {
            why = "longer than " + std::to_string(int(kMaxClipSeconds)) + " s";
            return false;
        }
        const uint8_t* plane = reinterpret_cast<const uint8_t*>(chunk.data());
        if (!resampler.Convert(&plane, int(got), out.samples)) {
            why = "cannot convert its samples";
            return false;
        }
    }
    // A read of zero frames ends the loop at the end of the file and on damage alike, so the error
    // state has to tell them apart.
    if (sf_error(in.f) != SF_ERR_NO_ERROR) {
        why = std::string("damaged: ") + sf_strerror(in.f);
        return false;
    }
    if (read == 0) {
        why = "no audio in it";
        return false;
    }
    return resampler.Flush(out.samples);
}

} // namespace

bool DecodeAudioFile(const std::string& file, int rate, Pcm& out, std::string& why) {
    std::string sndWhy;
    bool sndOpened = false;
    if (DecodeSndFile(file, rate, out, sndOpened, sndWhy))
        return true;
    // Containers libsndfile does not read (video files, AAC) go through libavcodec.
    std::string avWhy;
    if (DecodeAvAudio(file, rate, out, avWhy))
        return true;
    // A sound file over the length limit reports that limit, while a file libsndfile could not
    // open reports libavcodec's reason.
    why = sndOpened ? sndWhy : avWhy;
    return false;
}

} // namespace folio::media
