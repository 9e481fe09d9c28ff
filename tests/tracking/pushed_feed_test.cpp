// The camera feed over pictures a host pushes (the browser's camera): frames without a new
// picture are waited through, not taken for the end of the camera.
#include "app/camera_feed.h"
#include "footage/procedural_image.h"
#include "platform/ar/image_target.h"
#include "platform/engine/platform_types.h"
#include "platform/engine/world.h"
#include "tracking/pushed_frames.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace folio {
namespace {

namespace fs = std::filesystem;

// The cover seen straight on, filling most of a 640×480 picture, as the page would push it.
void PushCover(tracking::PushedFrames& frames, const cv::Mat& cover, double time) {
    cv::Mat picture(480, 640, CV_8UC3, cv::Scalar(90, 90, 90));
    cv::Mat scaled;
    cv::resize(cover, scaled, {300, 400});
    scaled.copyTo(picture(cv::Rect(170, 40, 300, 400)));
    cv::Mat rgba;
    cv::cvtColor(picture, rgba, cv::COLOR_BGR2RGBA);
    std::uint8_t* buffer = frames.Buffer(640, 480);
    std::copy(rgba.data, rgba.data + rgba.total() * 4, buffer);
    ASSERT_TRUE(frames.Commit(640, 480, time));
}

TEST(PushedFeedTest, WaitsForTheFirstPictureThenTracks) {
    RegisterPlatformTypes();
    const fs::path dir = fs::path(::testing::TempDir()) / "pushed_feed";
    fs::create_directories(dir);
    const cv::Mat cover = tracking::MakeCoverImage(9);
    cv::imwrite((dir / "cover.png").string(), cover);

    World world(1.0 / 30);
    Scene& scene = world.CreateScene("S");
    GameObject& page = world.CreateObject("Page", nullptr, &scene);
    auto* target = page.AddComponent<ImageTarget>();
    target->image = std::make_shared<Sprite>();
    target->image->file = (dir / "cover.png").string();
    target->width = 0.15f;
    world.Spawn(page);
    tracking::PushedFrames frames;
    app::CameraFeed feed(world, std::make_unique<tracking::PushedFrameSource>(frames), "", {});
    world.inputPhase = [&] { feed.InputPhase(); };

    // The page asks for the camera and waits for the reader's consent: no pictures yet.
    for (int i = 0; i < 5; ++i)
        world.Step();
    EXPECT_FALSE(target->IsTracked());
    for (int i = 0; i < 5 && !target->IsTracked(); ++i) {
        PushCover(frames, cover, world.Time());
        world.Step();
    }
    EXPECT_TRUE(target->IsTracked()) << "the feed ended while it waited for the camera";
    // A frame drawn before the next picture keeps what the last one showed.
    world.Step();
    EXPECT_TRUE(target->IsTracked());
}

} // namespace
} // namespace folio
