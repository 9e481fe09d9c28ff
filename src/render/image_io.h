// Image files: decoding textures and writing screenshots.
#pragma once

#include "render/model_data.h"

#include <string>

namespace folio::render {

// Any format the image decoder knows (PNG, JPEG, ...), as RGBA8. False with `why` on a fault.
bool DecodeImageFile(const std::string& file, ImageData& out, std::string& why);

// RGBA8, rows top first. False with `why` on a fault.
bool WritePng(const std::string& file, int width, int height, const uint8_t* rgba,
              std::string& why);

} // namespace folio::render
