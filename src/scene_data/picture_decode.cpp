/*
 * Decodes an image held in memory to RGBA8, with the cheap refusals first. DecodePicture checks
 * the byte count, walks the chunks if it is a PNG, reads the dimensions from the header, and only
 * then has stb_image decode the pixels. On failure it returns false with why set and leaves out
 * untouched.
 */
#include "scene_data/picture_decode.h"

#include <climits>
#include <cstring>
#include <memory>
#include <stb_image.h>

namespace folio::scene_data {

namespace {

constexpr int kMaxSide = 16384;
constexpr int64_t kMaxPixels = int64_t(64) << 20;
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Every chunk up to IEND lies inside the bytes (length, type, data, CRC).
bool PngChunksFit(const uint8_t* bytes, size_t size) {
    size_t at = sizeof kPngSignature;
    while (at + 12 <= size) {
        uint64_t length = BigEndian32(bytes + at);
        // The 64-bit length keeps this sum from wrapping. After the 8-byte signature, a chunk with
        // 13 bytes of data ends at 8 + 12 + 13 = 33, where the next one starts.
        if (at + 12 + length > size)
            return false;
        if (std::memcmp(bytes + at + 4, "IEND", 4) == 0)
            return true;
        at += 12 + size_t(length);
    }
    return false;
}

std::string Reason(const char* fallback) {
    return std::string("cannot decode image: ") +
           (stbi_failure_reason() ? stbi_failure_reason() : fallback);
}

} // namespace

bool DecodePicture(const uint8_t* bytes, size_t size, DecodedPicture& out, std::string& why) {
    if (size > size_t(INT_MAX)) {
        why = "image file too large";
        return false;
    }
    bool png = size >= sizeof kPngSignature &&
               std::memcmp(bytes, kPngSignature, sizeof kPngSignature) == 0;
    if (png && !PngChunksFit(bytes, size)) {
        why = "cannot decode image: a PNG chunk runs past the end of the file";
        return false;
    }
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(bytes, int(size), &w, &h, &channels)) {
        why = Reason("unknown format");
        return false;
    }
    // Both limits count: 16384x4096 is exactly 64 << 20 pixels and passes, 16384x4097 does not.
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || int64_t(w) * h > kMaxPixels) {
        why = "image too large to draw: " + std::to_string(w) + "x" + std::to_string(h);
        return false;
    }
    // The final 4 asks for RGBA whatever the file holds; the size copied into rgba relies on it.
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(bytes, int(size), &w, &h, &channels, 4), &stbi_image_free);
    if (!pixels) {
        why = Reason("broken data");
        return false;
    }
    out.width = w;
    out.height = h;
    out.rgba.assign(pixels.get(), pixels.get() + size_t(w) * size_t(h) * 4);
    return true;
}

} // namespace folio::scene_data
