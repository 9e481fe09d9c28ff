/*
 * Finds the pixel size of a PNG or JPEG from its header bytes, without decoding the picture.
 * ProbeImageSize picks the format by the leading bytes, not by the file name; a PNG has its size
 * at a fixed place, while JpegSize must walk the segments. Both results then pass SaneSize.
 */
#include "scene_data/media_probe.h"

#include <array>
#include <cstdint>
#include <fstream>

namespace folio::scene_data {

namespace {

constexpr int kMaxSegments = 4096; // JPEG segments walked before giving up
constexpr int kMaxImageSide = 1 << 16;
constexpr int64_t kMaxImagePixels = int64_t(64) << 20;

// Bytes are widened before the shift, since a first byte of 0x80 or more would not fit a signed
// int. 00 00 04 00 gives 1024.
uint32_t Be32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint16_t Be16(const unsigned char* p) {
    return uint16_t(p[0] << 8 | p[1]);
}

bool ReadAt(std::ifstream& in, uint64_t offset, unsigned char* out, size_t n) {
    // An earlier short read leaves the stream in a failed state, in which the seek would do
    // nothing.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
    return static_cast<size_t>(in.gcount()) == n;
}

bool IsStartOfFrame(unsigned char m) {
    // C4, C8 and CC lie in the same range but do not start a frame, so they carry no picture size.
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

bool JpegSize(std::ifstream& in, int& width, int& height) {
    // Starts behind the two bytes of the start marker, which the caller has checked.
    uint64_t at = 2;
    unsigned char h[9];
    for (int i = 0; i < kMaxSegments; ++i) {
        if (!ReadAt(in, at, h, 4) || h[0] != 0xFF)
            return false;
        unsigned char marker = h[1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        // These markers stand alone, with no length field after them.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        uint16_t length = Be16(h + 2);
        if (length < 2)
            return false;
        if (IsStartOfFrame(marker)) {
            if (!ReadAt(in, at, h, 9))
                return false;
            // The frame header holds marker, length and one precision byte before the height, so
            // height is at byte 5 and width at byte 7.
            height = Be16(h + 5);
            width = Be16(h + 7);
            return true;
        }
        // The length counts its own two bytes but not the marker's: a segment at 2 with length 16
        // is followed by one at 20.
        at += 2 + uint64_t(length);
    }
    return false;
}

bool SaneSize(int w, int h) {
    // Both limits matter: 65536x1024 is exactly 67108864 pixels and passes, 65536x1025 does not.
    // The product is taken in 64 bits.
    return w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide &&
           int64_t(w) * h <= kMaxImagePixels;
}

} // namespace

bool ProbeImageSize(const std::filesystem::path& file, int& width, int& height, std::string& why) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        why = "cannot read image";
        return false;
    }
    std::array<unsigned char, 24> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    size_t got = static_cast<size_t>(in.gcount());
    static constexpr unsigned char png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // 24 bytes cover the signature, the first chunk's length and type, and the width and height at
    // 16 and 20.
    if (got >= 24 && std::equal(png, png + 8, head.begin())) {
        if (!std::equal(head.begin() + 12, head.begin() + 16, "IHDR")) {
            why = "damaged PNG header";
            return false;
        }
        // Capped so that a value above the int range stays positive and is refused by SaneSize.
        width = static_cast<int>(std::min<uint32_t>(Be32(&head[16]), INT32_MAX));
        height = static_cast<int>(std::min<uint32_t>(Be32(&head[20]), INT32_MAX));
    } else if (got >= 2 && head[0] == 0xFF && head[1] == 0xD8) {
        if (!JpegSize(in, width, height)) {
            why = "damaged JPEG header";
            return false;
        }
    } else {
        // Other formats would have to be decoded to learn their size, and a tiny file can declare
        // a picture larger than memory.
        why = "not an image (PNG or JPEG)";
        return false;
    }
    // `width` and `height` are already set here, so a caller may use them only when true is
    // returned.
    if (!SaneSize(width, height)) {
        why = "image size " + std::to_string(width) + "x" + std::to_string(height) +
              " out of range (at most " + std::to_string(kMaxImagePixels) + " pixels, " +
              std::to_string(kMaxImageSide) + " a side)";
        return false;
    }
    return true;
}

} // namespace folio::scene_data
