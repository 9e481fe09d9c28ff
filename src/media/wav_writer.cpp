/*
 * Streams stereo float frames to a WAV file through libsndfile, remembering a short write so that
 * later writes are refused and Close returns false.
 */
#include "media/wav_writer.h"

#include "media/pcm.h"

#include <sndfile.h>

namespace folio::media {

bool WavWriter::Open(const std::string& file, int rate, std::string& why) {
    Close();
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = kMixChannels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    out = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!out) {
        why = sf_strerror(nullptr);
        return false;
    }
    failed = false;
    return true;
}

bool WavWriter::Write(const float* stereo, size_t frames) {
    if (!out || failed)
        return false;
    if (sf_writef_float(out, stereo, sf_count_t(frames)) != sf_count_t(frames))
        failed = true;
    return !failed;
}

// The result is kept: a second call, such as the destructor's after an explicit Close, finds no
// file and returns the same answer.
bool WavWriter::Close() {
    if (!out)
        return !failed;
    bool ok = sf_close(out) == 0 && !failed;
    out = nullptr;
    failed = !ok;
    return ok;
}

} // namespace folio::media
