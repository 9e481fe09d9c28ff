/*
 * Loads a whole file, after a size check, and hands the bytes to the picture decoder, then scans
 * the alpha bytes to see whether the image is see-through. Writing goes straight from RGBA rows to
 * a PNG.
 */
#include "render/image_io.h"

#include "scene_data/picture_decode.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stb_image_write.h>

namespace folio::render {

namespace {

// 256 MiB, compared with the file's size before the buffer is allocated, so an oversized file
// costs no memory.
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t(256) << 20;

} // namespace

bool DecodeImageFile(const std::string& file, ImageData& out, std::string& why) {
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxFileBytes) {
        why = ec ? "cannot read image: " + ec.message() : "image file too large";
        return false;
    }
    std::vector<uint8_t> bytes(size_t(size), 0);
    std::ifstream in(file, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))) {
        why = "cannot read image";
        return false;
    }
    scene_data::DecodedPicture picture;
    if (!scene_data::DecodePicture(bytes.data(), bytes.size(), picture, why))
        return false;
    out.width = picture.width;
    out.height = picture.height;
    out.rgba = std::move(picture.rgba);
    // Alpha is every fourth byte from index 3, and the first one below 255 settles the answer.
    out.translucent = false;
    for (size_t i = 3; i < out.rgba.size(); i += 4)
        if (out.rgba[i] != 255) {
            out.translucent = true;
            break;
        }
    return true;
}

bool WritePng(const std::string& file, int width, int height, const uint8_t* rgba,
              std::string& why) {
    // Cleared first, so that an errno left by an earlier call is not reported as the cause.
    errno = 0;
    if (stbi_write_png(file.c_str(), width, height, 4, rgba, width * 4))
        return true;
    why = std::string("cannot write the picture: ") +
          (errno ? std::strerror(errno) : "encoder failed");
    return false;
}

} // namespace folio::render
