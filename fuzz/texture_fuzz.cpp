// Any bytes as a picture the renderer decodes into a texture.
#include "fuzz_support.h"
#include "render/image_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = folio::fuzz::ScratchDir() / "texture";
    folio::fuzz::WriteBytes(file, data, size);
    folio::render::ImageData image;
    std::string why;
    folio::render::DecodeImageFile(file.string(), image, why);
    return 0;
}
