// Whole-file audio decoding into the mixer's form: libsndfile for sound files (wav, ogg, flac,
// opus, mp3), libavcodec for the audio track of anything else (mp4/AAC, webm).
#pragma once

#include "media/pcm.h"

#include <string>

namespace folio::media {

constexpr double kMaxClipSeconds = 30 * 60; // longer files are refused, not decoded into memory
// Outside these a header is hostile or broken: a 1 Hz file would turn each sample into a second of
// output.
constexpr int kMinSampleRate = 1000;
constexpr int kMaxSampleRate = 384000;
constexpr int kMaxChannels = 16;

// False with `why` naming the bound when a stream's rate or channel count is outside them.
bool CheckAudioFormat(int rate, int channels, std::string& why);

bool DecodeAudioFile(const std::string& file, int rate, Pcm& out, std::string& why);
// The audio track of a container through libavformat/libavcodec; false when it has none.
bool DecodeAvAudio(const std::string& file, int rate, Pcm& out, std::string& why);

} // namespace folio::media
