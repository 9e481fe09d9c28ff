// Any bytes as a book's WAV clip whose length scene data asks for.
#include "fuzz_support.h"
#include "scene_data/media_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = folio::fuzz::ScratchDir() / "clip.wav";
    folio::fuzz::WriteBytes(file, data, size);
    double seconds = 0;
    std::string why;
    if (folio::scene_data::ProbeAudioLength(file, seconds, why) && !(seconds >= 0))
        __builtin_trap(); // a length is never negative or NaN
    return 0;
}
