// The camera feed of `folio run --camera`: tracked footage reaches the image targets as poses in
// metres in camera space, and the camera's intrinsics are published for the renderer.
#include "app/camera_feed.h"
#include "footage/footage_command.h"
#include "footage/procedural_image.h"
#include "platform/ar/image_target.h"
#include "platform/engine/platform_types.h"
#include "platform/engine/world.h"
#include "render/camera_model.h"
#include "tracking/commands.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <sstream>
#include <thread>

namespace folio {
namespace {

namespace fs = std::filesystem;

// Ten frames looking straight down from 0.3 m at a 0.15 m wide cover.
// Each test its own folder: ctest runs them side by side.
fs::path Footage(const std::string& name) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("camera_feed_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    cv::imwrite((dir / "cover.png").string(), tracking::MakeCoverImage(9));
    std::ofstream(dir / "path.json") << R"({"format": "folio-footage/1", "seed": 3,
      "targets": [{"name": "cover", "image": "cover.png", "width": 0.15}],
      "keyframes": [{"time": 0, "camera": [0, 0, 0.3], "noise": 2},
                    {"time": 0.3, "camera": [0, 0, 0.3]}]})";
    std::ostringstream out;
    std::ostringstream err;
    const int code = tracking::FootageCommand(
        {(dir / "path.json").string(), "--out", (dir / "frames").string()}, out, err);
    EXPECT_EQ(code, 0) << err.str();
    return dir;
}

Vector3 Rotate(const Quaternion& q, Vector3 v) {
    const Vector3 u{q.x, q.y, q.z};
    const auto dot = [](Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    const Vector3 c{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const float k = 2 * dot(u, v);
    const float s = q.w * q.w - dot(u, u);
    return {k * u.x + s * v.x + 2 * q.w * c.x, k * u.y + s * v.y + 2 * q.w * c.y,
            k * u.z + s * v.z + 2 * q.w * c.z};
}

struct FeedRun {
    std::optional<TargetPose> pose;
    bool tracked = false;
    std::optional<CameraIntrinsics> camera;
};

FeedRun TrackFeed(const fs::path& dir, tracking::TrackerSettings settings) {
    RegisterPlatformTypes();
    World world(1.0 / 30);
    Scene& scene = world.CreateScene("S");
    GameObject& page = world.CreateObject("Page", nullptr, &scene);
    auto* target = page.AddComponent<ImageTarget>();
    target->image = std::make_shared<Sprite>();
    target->image->file = (dir / "cover.png").string();
    target->width = 0.15f;
    world.Spawn(page);
    app::CameraFeed feed(world, (dir / "frames").string(), std::move(settings));
    world.inputPhase = [&] { feed.InputPhase(); };
    FeedRun run;
    for (int i = 0; i < 8; ++i) {
        world.Step();
    }
    run.pose = target->Pose();
    run.tracked = target->IsTracked();
    run.camera = world.TrackedCamera();
    return run;
}

TEST(CameraFeedTest, PosesInMetresFacingTheCamera) {
    const FeedRun run = TrackFeed(Footage("plain"), {});
    ASSERT_TRUE(run.tracked);
    ASSERT_TRUE(run.pose.has_value());
    const TargetPose& p = *run.pose;
    EXPECT_NEAR(p.position.x, 0, 0.005);
    EXPECT_NEAR(p.position.y, 0, 0.005);
    EXPECT_NEAR(p.position.z, 0.3, 0.006) << "metres, not units of the target's width";
    const Vector3 face = Rotate(p.rotation, {0, 1, 0});
    EXPECT_LT(face.z, -0.99f) << "the printed face looks back at the camera";
    const Vector3 top = Rotate(p.rotation, {0, 0, 1});
    EXPECT_GT(top.y, 0.99f) << "the image's top edge is up";
    ASSERT_TRUE(run.camera.has_value());
    EXPECT_NEAR(run.camera->fx, 320 / std::tan(CV_PI / 6), 0.01) << "60 degrees across";
    EXPECT_EQ(run.camera->width, 640);
    EXPECT_EQ(run.camera->height, 480);
}

// The renderer draws with the camera the tracker publishes: the page's corners, put through the
// reported pose and projected the renderer's way, land on the page's true corners in the frame.
// Both sides must put pixel centres in the same place, or everything drawn is half a pixel off.
TEST(CameraFeedTest, TheRendererProjectsThePoseOntoThePage) {
    const fs::path dir = Footage("projected");
    const FeedRun run = TrackFeed(dir, {});
    ASSERT_TRUE(run.pose.has_value());
    ASSERT_TRUE(run.camera.has_value());
    std::ifstream truthFile(dir / "frames" / "truth.json");
    const auto truth = nlohmann::json::parse(truthFile)["frames"].back()["targets"][0]["corners"];
    const Matrix4 pose = render::PoseMatrix(*run.pose);
    // The cover is 0.15 m wide and 0.2 m high; corners from the top-left, clockwise.
    const Vector3 local[4] = {
        {-0.075f, 0, 0.1f}, {0.075f, 0, 0.1f}, {0.075f, 0, -0.1f}, {-0.075f, 0, -0.1f}};
    for (int c = 0; c < 4; ++c) {
        render::ScreenPoint p;
        ASSERT_TRUE(render::Project(*run.camera, pose.MultiplyPoint(local[c]), p));
        EXPECT_NEAR(p.x, truth[c][0].get<double>(), 0.2) << "corner " << c;
        EXPECT_NEAR(p.y, truth[c][1].get<double>(), 0.2) << "corner " << c;
    }
}

TEST(CameraFeedTest, ACalibrationChangesTheIntrinsicsAndTheDistance) {
    tracking::TrackerSettings settings;
    // The same lens calibrated at twice the resolution with a longer focal.
    settings.calibration = tracking::CameraModel{1385.6, 1385.6, 640, 480, 1280, 960};
    const FeedRun run = TrackFeed(Footage("calibrated"), settings);
    ASSERT_TRUE(run.pose.has_value());
    ASSERT_TRUE(run.camera.has_value());
    EXPECT_NEAR(run.camera->fx, 692.8, 0.01);
    EXPECT_NEAR(run.camera->cx, 320, 0.01);
    // The picture is the same, so a longer focal puts the page farther away.
    EXPECT_NEAR(run.pose->position.z, 0.3 * 692.8 / (320 / std::tan(CV_PI / 6)), 0.008);
}

// In real time a scene's new targets are built aside while frames go on: the cover in view stays
// tracked through the build and its swap, and the new target is tracked once swapped in.
TEST(CameraFeedTest, NewTargetsBuiltAsideKeepTheCoverTracked) {
    const fs::path dir = fs::path(::testing::TempDir()) / "camera_feed_aside";
    fs::remove_all(dir);
    fs::create_directories(dir);
    cv::imwrite((dir / "left.png").string(), tracking::MakeCoverImage(9, {240, 320}));
    cv::imwrite((dir / "right.png").string(), tracking::MakeCoverImage(10, {240, 320}));
    std::ofstream(dir / "path.json") << R"({"format": "folio-footage/1", "seed": 3,
      "targets": [{"name": "left", "image": "left.png", "width": 0.1, "position": [-0.06, 0]},
                  {"name": "right", "image": "right.png", "width": 0.1, "position": [0.06, 0]}],
      "keyframes": [{"time": 0, "camera": [0, 0, 0.35]}, {"time": 2, "camera": [0, 0, 0.35]}]})";
    std::ostringstream out, err;
    ASSERT_EQ(tracking::FootageCommand(
                  {(dir / "path.json").string(), "--out", (dir / "frames").string()}, out, err),
              0)
        << err.str();
    RegisterPlatformTypes();
    World world(1.0 / 30);
    auto addTarget = [&](const std::string& name) {
        Scene& scene = world.CreateScene(name);
        GameObject& page = world.CreateObject(name, nullptr, &scene);
        auto* target = page.AddComponent<ImageTarget>();
        target->image = std::make_shared<Sprite>();
        target->image->file = (dir / (name + ".png")).string();
        target->width = 0.1f;
        world.Spawn(page);
        return Ref<ImageTarget>(target);
    };
    const Ref<ImageTarget> left = addTarget("left");
    app::CameraFeed feed(world, (dir / "frames").string(), {}, true);
    world.inputPhase = [&] { feed.InputPhase(); };
    // Waits for the build, not for time, so that a slow machine changes nothing.
    auto stepPastBuild = [&] {
        world.Step();
        for (int i = 0; i < 6000 && feed.TargetsBuilding(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        world.Step();
    };
    stepPastBuild();
    for (int i = 0; i < 5; ++i)
        world.Step();
    ASSERT_TRUE(left->IsTracked());
    const Ref<ImageTarget> right = addTarget("right");
    int leftLost = 0;
    // Frames go on while it builds; then waits for it, as the footage has only so many frames.
    for (int i = 0; i < 30 && (i == 0 || feed.TargetsBuilding()); ++i) {
        world.Step();
        leftLost += left->IsTracked() ? 0 : 1;
    }
    for (int i = 0; i < 6000 && feed.TargetsBuilding(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (int i = 0; i < 6; ++i) {
        world.Step();
        leftLost += left->IsTracked() ? 0 : 1;
    }
    EXPECT_EQ(leftLost, 0);
    EXPECT_TRUE(right->IsTracked()) << "the new target, once swapped in";
}

} // namespace
} // namespace folio
