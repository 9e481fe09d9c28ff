/*
 * Checks a stream's rate and channel count before decoding, rate first, so `why` names one fault
 * and is left alone when both pass.
 */
#include "media/audio_decoder.h"

namespace folio::media {

bool CheckAudioFormat(int rate, int channels, std::string& why) {
    // Both bounds are allowed: 1000 Hz passes, 999 Hz does not.
    if (rate < kMinSampleRate || rate > kMaxSampleRate) {
        why = "sample rate " + std::to_string(rate) + " Hz (" + std::to_string(kMinSampleRate) +
              " to " + std::to_string(kMaxSampleRate) + ")";
        return false;
    }
    if (channels < 1 || channels > kMaxChannels) {
        why = std::to_string(channels) + " channels (at most " + std::to_string(kMaxChannels) + ")";
        return false;
    }
    return true;
}

} // namespace folio::media
