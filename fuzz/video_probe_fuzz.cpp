// Any bytes as a book's video whose length scene data asks for (FFmpeg's demuxers and decoders).
#include "fuzz_support.h"
#include "scene_data/media_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = folio::fuzz::ScratchDir() / "video";
    folio::fuzz::WriteBytes(file, data, size);
    double seconds = 0;
    std::string why;
    folio::scene_data::ProbeVideoLength(file, seconds, why);
    return 0;
}
