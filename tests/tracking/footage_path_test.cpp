// The camera path file.
#include "footage/footage_path.h"

#include <gtest/gtest.h>

namespace folio::tracking {
namespace {

// The keyframes are listed out of time order on purpose, and only the one at time 0 sets a noise
// level.
constexpr const char* kMinimal = R"({"format": "folio-footage/1",
  "targets": [{"name": "cover", "procedural": {"seed": 3},
               "buttons": [{"name": "play", "area": [0.1, 0.8, 0.3, 0.9]}]}],
  "keyframes": [{"time": 2, "camera": [0, 0, 0.4]}, {"time": 0, "camera": [0.1, 0, 0.3], "noise": 2}]})";

TEST(FootagePathTest, ReadsAMinimalPathWithDefaults) {
    FootagePath p;
    std::string error;
    ASSERT_TRUE(ParseFootagePath(kMinimal, "/books/demo", p, error)) << error;
    EXPECT_EQ(p.width, 640);
    EXPECT_EQ(p.height, 480);
    // Both ends count: 2 * 30 + 1 = 61.
    EXPECT_EQ(p.FrameCount(), 61) << "0 .. 2 s at 30 fps";
    ASSERT_EQ(p.targets.size(), 1u);
    EXPECT_EQ(p.targets[0].procedural, 3);
    EXPECT_EQ(p.targets[0].buttons[0].name, "play");
    // The area is given as x0, y0, x1, y1, so x1 is the third number.
    EXPECT_FLOAT_EQ(p.targets[0].buttons[0].x1, 0.3f);
    ASSERT_EQ(p.keyframes.size(), 2u);
    EXPECT_EQ(p.keyframes[0].time, 0) << "keyframes are put in time order";
    // After sorting, index 0 is the key listed second, and its noise must have moved with it. A
    // key without noise stays unset, which is different from a noise of 0.
    EXPECT_EQ(*p.keyframes[0].noise, 2);
    EXPECT_FALSE(p.keyframes[1].noise.has_value());
}

// The folder passed in is joined to the image's relative path. The JSON has no keyframes, so this
// also shows that a path without them is accepted.
TEST(FootagePathTest, ImagePathsAreRelativeToThePathFile) {
    FootagePath p;
    std::string error;
    ASSERT_TRUE(ParseFootagePath(
        R"({"format": "folio-footage/1", "targets": [{"name": "c", "image": "img/c.png"}]})",
        "/books/demo", p, error))
        << error;
    EXPECT_EQ(p.targets[0].image, "/books/demo/img/c.png");
}

// The expected error starts with the place in the JSON, written as keys and zero-based indices
// joined by slashes: /targets/0/buttons/0/area is the area of the first button of the first
// target.
struct BadPath {
    const char* json;
    const char* error;
};

class FootagePathErrorTest : public ::testing::TestWithParam<BadPath> {};

// Compares the whole message, so a change to the wording or to the reported place must be made in
// the table as well.
TEST_P(FootagePathErrorTest, NamesWhereTheProblemIs) {
    FootagePath p;
    std::string error;
    EXPECT_FALSE(ParseFootagePath(GetParam().json, "/", p, error));
    EXPECT_EQ(error, GetParam().error);
}

// Apart from the wrong format name, every case declares the right format, so the parser gets past
// that check to the fault being tested.
INSTANTIATE_TEST_SUITE_P(
    Errors, FootagePathErrorTest,
    ::testing::Values(
        BadPath{R"({"format": "other"})", "/format: must be \"folio-footage/1\""},
        BadPath{R"({"format": "folio-footage/1", "fps": "fast"})", "/fps: must be a number"},
        BadPath{R"({"format": "folio-footage/1", "colour": 1})", "/colour: unknown field"},
        BadPath{R"({"format": "folio-footage/1", "targets": [{"name": "a"}]})",
                "/targets/0: needs exactly one of image and procedural"},
        BadPath{R"({"format": "folio-footage/1", "keyframes": [{"time": 0, "camera": [1, 2]}]})",
                "/keyframes/0/camera: must be an array of 3 numbers"},
        BadPath{R"({"format": "folio-footage/1", "keyframes": [{"time": 0, "blur": -1}]})",
                "/keyframes/0/blur: must not be negative"},
        BadPath{R"({"format": "folio-footage/1", "targets": [{"name": "a", "procedural": {},
                    "buttons": [{"name": "b", "area": [0.5, 0, 0.2, 1]}]}]})",
                "/targets/0/buttons/0/area: must be [x0, y0, x1, y1] with x0 < x1 and y0 < y1"},
        BadPath{
            R"({"format": "folio-footage/1", "occluders": [{"target": "nobody", "at": [0, 0]}]})",
            "/occluders/0/target: no target named nobody"}));

} // namespace
} // namespace folio::tracking
