// Pictures of a book (PNG, JPEG, BMP, ...) decoded to RGBA8 for drawing, with bounds that a
// hostile file cannot talk past: a PNG chunk must fit in the bytes before the decoder reserves
// what it claims, and a picture is at most 16384 a side and 64 Mpx.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace folio::scene_data {

struct DecodedPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba; // rows top first
};

bool DecodePicture(const uint8_t* bytes, size_t size, DecodedPicture& out, std::string& why);

} // namespace folio::scene_data
