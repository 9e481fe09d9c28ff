#include "render/color_space.h"
#include "render/environment.h"
#include "render/light_estimate.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace folio::render {
namespace {

// A camera picture of one colour.
struct Picture {
    std::vector<uint8_t> rgba;
    PixelImage image;
    Picture(uint8_t r, uint8_t g, uint8_t b, int w = 64, int h = 48) {
        for (int i = 0; i < w * h; ++i)
            rgba.insert(rgba.end(), {r, g, b, 255});
        image.width = w;
        image.height = h;
        image.rgba = rgba.data();
    }
};

TEST(LightEstimate, ScalesWithThePicturesMeanAgainstMiddleGreyAndTakesItsCast) {
    struct Case {
        uint8_t r, g, b;
        float scale;
        Vector3 tint;
    } cases[] = {
        {118, 118, 118, 1.0f, {1, 1, 1}},           // middle grey: the neutral room
        {59, 59, 59, 0.24f, {1, 1, 1}},             // a dim room
        {255, 180, 120, 2.5f, {1.5f, 0.83f, 0.5f}}, // bright and warm: clamped
        {0, 0, 0, 0.15f, {1, 1, 1}},                // black: the dimmest, no cast
    };
    for (const Case& c : cases) {
        Picture p(c.r, c.g, c.b);
        LightEstimate e;
        e.Update(&p.image);
        SCOPED_TRACE(int(c.r));
        EXPECT_NEAR(e.Scale(), c.scale, 0.02f);
        EXPECT_NEAR(e.Tint().x, c.tint.x, 0.02f);
        EXPECT_NEAR(e.Tint().y, c.tint.y, 0.02f);
        EXPECT_NEAR(e.Tint().z, c.tint.z, 0.02f);
    }
}

TEST(LightEstimate, FollowsANewRoomOverFramesAndFallsBackWithoutAPicture) {
    Picture grey(118, 118, 118), dim(59, 59, 59);
    LightEstimate e;
    EXPECT_EQ(e.Scale(), 1.0f);
    e.Update(&grey.image);
    e.Update(&dim.image);
    // One frame of a darker room moves the light a tenth of the way, not all of it.
    EXPECT_GT(e.Scale(), 0.9f);
    EXPECT_LT(e.Scale(), 0.99f);
    for (int i = 0; i < 60; ++i)
        e.Update(&dim.image);
    EXPECT_NEAR(e.Scale(), 0.24f, 0.01f);
    e.Update(nullptr);
    EXPECT_EQ(e.Scale(), 1.0f);
    EXPECT_EQ(e.Tint().x, 1.0f);
}

TEST(Environment, CubeFacesPointWhereGlLooksThemUp) {
    struct Case {
        int face;
        Vector3 centre;
    } cases[] = {{0, {1, 0, 0}},  {1, {-1, 0, 0}}, {2, {0, 1, 0}},
                 {3, {0, -1, 0}}, {4, {0, 0, 1}},  {5, {0, 0, -1}}};
    for (const Case& c : cases) {
        // The middle of an even face is a texel corner: average its four texels.
        Vector3 d;
        for (int t = 0; t < 4; ++t)
            d += CubeDirection(c.face, 2, t % 2, t / 2);
        d = d.Normalized();
        EXPECT_NEAR(d.x, c.centre.x, 1e-5f) << c.face;
        EXPECT_NEAR(d.y, c.centre.y, 1e-5f) << c.face;
        EXPECT_NEAR(d.z, c.centre.z, 1e-5f) << c.face;
    }
    // First row of +X is its top: up, and its first column faces +Z.
    Vector3 corner = CubeDirection(0, 4, 0, 0);
    EXPECT_GT(corner.y, 0);
    EXPECT_GT(corner.z, 0);
}

TEST(Environment, SharpLevelIsTheRoomAndRougherLevelsBlurIt) {
    NeutralRoom room;
    EnvironmentMap map = PrefilterEnvironment(room, 8, 64);
    ASSERT_EQ(map.levels, 4);
    ASSERT_EQ(map.texels[0].size(), size_t(6 * 8 * 8 * 3));
    ASSERT_EQ(map.texels[3].size(), size_t(6 * 3));
    // +X's texel (0, 0) at the sharp level is the radiance along its direction.
    Vector3 d = CubeDirection(0, 8, 0, 0);
    EXPECT_NEAR(map.texels[0][0], NeutralRadiance(room, d).x, 1e-5f);
    // The spread between sky and floor, as seen on the +X face, shrinks with roughness.
    auto spread = [&](int level) {
        int side = 8 >> level;
        const std::vector<float>& t = map.texels[size_t(level)];
        float top = t[0], bottom = t[size_t((side * side - 1) * 3)];
        return top - bottom;
    };
    EXPECT_GT(spread(0), 0.3f);
    EXPECT_GT(spread(0), spread(2));
    EXPECT_LT(spread(3), 0.05f);
    // Blurring keeps the light's amount: the roughest level is between floor and sky.
    float roughest = map.texels[3][2 * 3]; // +Y
    EXPECT_GT(roughest, room.ground.x);
    EXPECT_LT(roughest, room.sky.x * 1.5f);
}

TEST(ColorSpace, EightBitTableMatchesTheCurveAndRoundTrips) {
    for (int i = 0; i < 256; ++i) {
        float linear = LinearFromSrgb8(uint8_t(i));
        EXPECT_FLOAT_EQ(linear, LinearFromSrgb(float(i) / 255));
        EXPECT_EQ(int(std::lround(SrgbFromLinear(linear) * 255)), i);
    }
}

} // namespace
} // namespace folio::render
