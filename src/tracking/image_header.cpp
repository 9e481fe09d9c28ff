/*
 * Reads the declared width and height from a PNG or JPEG header and rejects bad or oversized
 * images without decoding pixels. CheckImageHeader tells the formats apart by their leading bytes;
 * PNG keeps its size at a fixed offset, while JpegSize must walk the segments to find it. Both
 * results then pass the same limit check.
 */
#include "tracking/image_header.h"

#include <algorithm>

namespace folio::tracking {
namespace {

constexpr int kMaxJpegSegments = 4096;

// Reads big-endian, as both formats store numbers: bytes 0x04 0x38 give 4 * 256 + 56 = 1080.
uint32_t Be(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | p[i];
    return v;
}

// The three excluded codes lie within the range but mark Huffman tables, a reserved extension and
// arithmetic coding settings, not frame headers.
bool IsStartOfFrame(uint8_t m) {
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

bool JpegSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height) {
    size_t at = 2;
    for (int i = 0; i < kMaxJpegSegments && at + 4 <= size && data[at] == 0xFF; ++i) {
        const uint8_t marker = data[at + 1];
        const uint32_t length = Be(data + at + 2, 2);
        if (marker == 0xFF) { // fill byte
            ++at;
        } else if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2;
        } else if (length < 2) {
            return false;
        } else if (IsStartOfFrame(marker)) {
            // The size ends at the ninth byte: marker 2, length 2, precision 1, height 2, width 2.
            if (at + 9 > size)
                return false;
            height = Be(data + at + 5, 2);
            width = Be(data + at + 7, 2);
            return true;
        } else {
            // The length counts its own two bytes but not the marker's, hence the added 2; this is
            // also why a length below 2 is invalid.
            at += 2 + length;
        }
    }
    return false;
}

} // namespace

bool CheckImageHeader(const uint8_t* data, size_t size, const std::string& name,
                      std::string& error) {
    static constexpr uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    uint32_t w = 0;
    uint32_t h = 0;
    if (size >= 24 && std::equal(png, png + 8, data)) {
        if (!std::equal(data + 12, data + 16, "IHDR")) {
            error = name + ": damaged PNG header";
            return false;
        }
        w = Be(data + 16, 4);
        h = Be(data + 20, 4);
    } else if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) {
        if (!JpegSize(data, size, w, h)) {
            error = name + ": damaged JPEG header";
            return false;
        }
    } else {
        error = name + ": not a PNG or JPEG image";
        return false;
    }
    // Multiplies in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass. 8192 x 8192 is
    // exactly the limit and is accepted.
    if (w == 0 || h == 0 || uint64_t(w) * h > uint64_t(kMaxImagePixels)) {
        error = name + ": image of " + std::to_string(w) + "x" + std::to_string(h) +
                " pixels (at most " + std::to_string(kMaxImagePixels) + ")";
        return false;
    }
    return true;
}

} // namespace folio::tracking
