// Any bytes as a book's MP4 clip whose length is read from its boxes.
#include "fuzz_support.h"
#include "scene_data/mp4_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = folio::fuzz::ScratchDir() / "clip.mp4";
    folio::fuzz::WriteBytes(file, data, size);
    double seconds = 0;
    std::string why;
    int answer = folio::scene_data::ProbeMp4Video(file, seconds, why);
    if (answer > 0 && !(seconds > 0))
        __builtin_trap(); // a length read is positive
    if (answer < 0 && why.empty())
        __builtin_trap(); // a damaged file says why
    return 0;
}
