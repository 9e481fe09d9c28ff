#include "render/yuv_picture.h"

#include <gtest/gtest.h>
#include <vector>

namespace folio::render {
namespace {

struct Yuv {
    int y, u, v;
};

// One 2x2 block of a single colour.
Yuv Convert(uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 4; ++i)
        rgba.insert(rgba.end(), {r, g, b, 255});
    uint8_t y[4], u, v;
    RgbaToYuv420(rgba.data(), 2, 2, {y, &u, &v, 2, 1, 1});
    for (uint8_t l : y)
        EXPECT_EQ(l, y[0]);
    return {y[0], u, v};
}

TEST(YuvPicture, PrimariesLandOnTheirStudioRangeValues) {
    struct Case {
        uint8_t r, g, b;
        Yuv want;
    } cases[] = {
        {0, 0, 0, {16, 128, 128}},   {255, 255, 255, {235, 128, 128}},
        {255, 0, 0, {63, 102, 240}}, {0, 255, 0, {173, 42, 26}},
        {0, 0, 255, {32, 240, 118}}, {128, 128, 128, {126, 128, 128}},
    };
    for (const Case& c : cases) {
        Yuv got = Convert(c.r, c.g, c.b);
        EXPECT_NEAR(got.y, c.want.y, 1) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_NEAR(got.u, c.want.u, 1) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_NEAR(got.v, c.want.v, 1) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

// Rows and blocks must not bleed into each other: a 4x4 picture, red on its top-left block and
// blue elsewhere, with planes wider than the picture.
TEST(YuvPicture, EachBlockKeepsItsOwnColourAndRowsHonourTheirStrides) {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            bool red = x < 2 && y < 2;
            rgba.insert(rgba.end(), {uint8_t(red ? 255 : 0), 0, uint8_t(red ? 0 : 255), 255});
        }
    std::vector<uint8_t> y(6 * 4, 0), u(3 * 2, 0), v(3 * 2, 0);
    RgbaToYuv420(rgba.data(), 4, 4, {y.data(), u.data(), v.data(), 6, 3, 3});
    EXPECT_EQ(y[0], y[1 * 6 + 1]);
    EXPECT_NE(y[0], y[2]);
    EXPECT_EQ(y[4], 0) << "padding past a row's end is left alone";
    EXPECT_NEAR(v[0], 240, 1);
    EXPECT_NEAR(u[1], 240, 1);
    EXPECT_NEAR(u[3], 240, 1);
    EXPECT_EQ(u[2], 0) << "padding past a chroma row's end is left alone";
}

// A checker of black and white pixels is grey in chroma: chroma is the block's mean colour.
TEST(YuvPicture, ChromaIsTheMeanOfItsBlock) {
    const uint8_t w = 255;
    std::vector<uint8_t> rgba = {w, w, w, w, 0, 0, 0, w, 0, 0, 0, w, w, w, w, w};
    uint8_t y[4], u, v;
    RgbaToYuv420(rgba.data(), 2, 2, {y, &u, &v, 2, 1, 1});
    Yuv mean = Convert(128, 128, 128);
    EXPECT_NEAR(u, mean.u, 1);
    EXPECT_NEAR(v, mean.v, 1);
}

} // namespace
} // namespace folio::render
