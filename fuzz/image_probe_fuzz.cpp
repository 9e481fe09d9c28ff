// Any bytes as a book picture whose size scene data asks for.
#include "fuzz_support.h"
#include "scene_data/media_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = folio::fuzz::ScratchDir() / "picture";
    folio::fuzz::WriteBytes(file, data, size);
    int width = 0;
    int height = 0;
    std::string why;
    folio::scene_data::ProbeImageSize(file, width, height, why);
    return 0;
}
