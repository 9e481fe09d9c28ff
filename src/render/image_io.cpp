#include "render/image_io.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <stb_image.h>
#include <stb_image_write.h>

namespace folio::render {

namespace {
constexpr int kMaxSide = 16384;

} // namespace

bool DecodeImageFile(const std::string& file, ImageData& out, std::string& why) {
    int w = 0, h = 0, channels = 0;
    if (!stbi_info(file.c_str(), &w, &h, &channels)) {
        why = std::string("cannot decode image: ") +
              (stbi_failure_reason() ? stbi_failure_reason() : "unknown format");
        return false;
    }
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
        why = "image too large to draw: " + std::to_string(w) + "x" + std::to_string(h);
        return false;
    }
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load(file.c_str(), &w, &h, &channels, 4),
                                                     &stbi_image_free);
    if (!pixels) {
        why = std::string("cannot decode image: ") +
              (stbi_failure_reason() ? stbi_failure_reason() : "broken data");
        return false;
    }
    out.width = w;
    out.height = h;
    out.rgba.assign(pixels.get(), pixels.get() + size_t(w) * size_t(h) * 4);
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
    errno = 0;
    if (stbi_write_png(file.c_str(), width, height, 4, rgba, width * 4))
        return true;
    why = std::string("cannot write the picture: ") +
          (errno ? std::strerror(errno) : "encoder failed");
    return false;
}

} // namespace folio::render
