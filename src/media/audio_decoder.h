// Whole-file audio decoding into the mixer's form: libsndfile for sound files (wav, ogg, flac,
// opus, mp3), libavcodec for the audio track of anything else (mp4/AAC, webm).
#pragma once

#include "media/pcm.h"

#include <string>

namespace folio::media {

constexpr double kMaxClipSeconds = 30 * 60; // longer files are refused, not decoded into memory

bool DecodeAudioFile(const std::string& file, int rate, Pcm& out, std::string& why);
// The audio track of a container through libavformat/libavcodec; false when it has none.
bool DecodeAvAudio(const std::string& file, int rate, Pcm& out, std::string& why);

} // namespace folio::media
