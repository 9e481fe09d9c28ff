// Book pictures decode to RGBA, and a picture whose header or chunks claim more than the file
// holds is refused with a reason before anything is reserved for it.
#include "scene_data/picture_decode.h"

#include <gtest/gtest.h>

namespace folio {
namespace {

// A 4x2 grey PNG.
const std::vector<uint8_t> kGrey = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x02, 0x08, 0x00, 0x00, 0x00, 0x00, 0x5a,
    0xc3, 0x22, 0xbf, 0x00, 0x00, 0x00, 0x12, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x60,
    0xe0, 0x12, 0x91, 0x63, 0xd0, 0x30, 0xb2, 0x71, 0x03, 0x00, 0x03, 0x8e, 0x01, 0x19, 0x31,
    0x4d, 0xde, 0xae, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
// The PNG signature takes 8 bytes and the header chunk's length and type 8 more, which puts the
// width at 16. That chunk has 13 bytes of data and a 4-byte checksum, so it ends at 33, where the
// length of the data chunk begins.
constexpr size_t kWidthAt = 16, kIdatLengthAt = 33;

// Overwrites bytes in a copy of the grey picture without changing its size, so at plus the number
// of new bytes must not exceed kGrey.size(). Checksums are not worked out again.
std::vector<uint8_t> With(size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> out = kGrey;
    std::copy(bytes.begin(), bytes.end(), out.begin() + long(at));
    return out;
}

TEST(PictureDecode, GreyPngDecodesToRgba) {
    scene_data::DecodedPicture picture;
    std::string why;
    ASSERT_TRUE(scene_data::DecodePicture(kGrey.data(), kGrey.size(), picture, why)) << why;
    EXPECT_EQ(picture.width, 4);
    EXPECT_EQ(picture.height, 2);
    ASSERT_EQ(picture.rgba.size(), 4u * 2 * 4);
    // Each step is one pixel of four bytes. The source has a single grey channel and no alpha, so
    // the decoder has to repeat the grey value and fill in 255 for opaque.
    for (size_t i = 0; i < picture.rgba.size(); i += 4) {
        EXPECT_EQ(picture.rgba[i], picture.rgba[i + 1]);
        EXPECT_EQ(picture.rgba[i + 3], 255);
    }
}

TEST(PictureDecode, RefusesWhatTheBytesDoNotHold) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string why; // the start of the reason
    };
    // The data chunk starts at 33 and its 18 bytes of data at 41, so a cut at 50 leaves 9 of them.
    // Dropping the last 12 bytes removes exactly the end chunk and leaves the data chunk whole.
    // The patched length 0x7fffffff claims 2147483647 bytes in a file of 75, and the patched width
    // 0x4e20 is 20000 while the height stays 2.
    const Case cases[] = {
        {"chunk claims gigabytes", With(kIdatLengthAt, {0x7f, 0xff, 0xff, 0xff}),
         "cannot decode image: a PNG chunk runs past the end of the file"},
        {"cut in the data", std::vector<uint8_t>(kGrey.begin(), kGrey.begin() + 50),
         "cannot decode image: a PNG chunk runs past the end of the file"},
        {"no end chunk", std::vector<uint8_t>(kGrey.begin(), kGrey.end() - 12),
         "cannot decode image: a PNG chunk runs past the end of the file"},
        {"side too long", With(kWidthAt, {0x00, 0x00, 0x4e, 0x20}),
         "image too large to draw: 20000x2"},
        {"not a picture", {'h', 'e', 'l', 'l', 'o'}, "cannot decode image: "},
    };
    for (const Case& c : cases) {
        scene_data::DecodedPicture picture;
        std::string why;
        EXPECT_FALSE(scene_data::DecodePicture(c.bytes.data(), c.bytes.size(), picture, why))
            << c.name;
        // rfind with position 0 can only match at the very start, so this is a "starts with" test
        // and the reason may carry more detail after it.
        EXPECT_EQ(why.rfind(c.why, 0), 0u) << c.name << ": " << why;
    }
}

} // namespace
} // namespace folio
