// Any bytes as a sound file a book plays. The first byte picks the file name, so both decoders
// are reached the way the program reaches them: a sound file (libsndfile first, then FFmpeg) or
// the audio track of a video container.
#include "fuzz_support.h"
#include "media/audio_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const char* name = (data[0] & 1) ? "clip.mp4" : "clip.wav";
    const auto file = folio::fuzz::ScratchDir() / name;
    folio::fuzz::WriteBytes(file, data + 1, size - 1);
    folio::media::Pcm pcm;
    std::string why;
    folio::media::DecodeAudioFile(file.string(), 48000, pcm, why);
    std::filesystem::remove(file);
    return 0;
}
