// Writes every picture, sound and model of the demo book into the book folder given as the
// argument:
//   make_demo_assets books/demo
// The output is deterministic, so regenerating changes no file unless a drawing changed.
#include "demo_models.h"
#include "demo_pictures.h"
#include "demo_sounds.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace folio::demo;

namespace {

// The path is relative to the book folder. The picture is drawn when `draw` is called, so building
// the list draws nothing.
struct Picture {
    const char* path;
    std::function<cv::Mat()> draw;
};

// Like Picture, but for sounds: `make` runs when its turn comes in main.
struct Tone {
    const char* path;
    std::function<Sound()> make;
};

// imwrite takes colour pictures as blue, green, red, so kSea reads as 150 blue, 90 green and 30
// red.
const cv::Scalar kSea(150, 90, 30), kMeadow(60, 140, 60), kDusk(130, 60, 120);

// `draw` takes no arguments, so drawings that need some are wrapped in a lambda, while the others
// are named directly. A new picture needs only a new entry, as main goes through the list in
// order.
std::vector<Picture> Pictures() {
    return {
        {"images/cover_lighthouse.png", LighthouseCover},
        {"images/cover_garden.png", GardenCover},
        {"content-src/MainScene/images/page1.png",
         [] {
             return Spread({"The Shore",
                            6,
                            kSea,
                            {215, 240, 248},
                            Theme::Shore,
                            11,
                            {"BELL", Icon::Bell, {60, 200, 240}},
                            {"GULL", Icon::Gull, {230, 180, 90}}});
         }},
        {"content-src/MainScene/images/page2.png",
         [] {
             return Spread({"The Mill by the Sea",
                            8,
                            kMeadow,
                            {200, 235, 225},
                            Theme::Mill,
                            22,
                            {"HORN", Icon::Horn, {80, 120, 230}},
                            {"SURF", Icon::Wave, {200, 200, 60}}});
         }},
        {"content-src/MainScene/images/page3.png",
         [] {
             return Spread({"The Keeper's Album",
                            10,
                            kDusk,
                            {230, 215, 235},
                            Theme::Album,
                            33,
                            {"CHIME", Icon::Chime, {200, 120, 220}},
                            {"DRUM", Icon::Drum, {90, 90, 200}}});
         }},
        {"content-src/MainScene/images/bg_1.png", [] { return Background(0); }},
        {"content-src/MainScene/images/bg_2.png", [] { return Background(1); }},
        {"content-src/MainScene/images/bg_3.png", [] { return Background(2); }},
        {"content-src/MainScene/images/keeper.png", KeeperPortrait},
        {"content-src/MainScene/images/ship.png", ShipPicture},
        {"content-src/MainScene/images/eye_open.png", [] { return EyeFace(true); }},
        {"content-src/MainScene/images/eye_closed.png", [] { return EyeFace(false); }},
        {"content-src/MainScene/images/switch_on.png", [] { return SwitchFace(true); }},
        {"content-src/MainScene/images/switch_off.png", [] { return SwitchFace(false); }},
        {"content-src/GardenScene/images/garden_page.png", GardenPage},
    };
}

// The tones are levelled like a film's effects: each about 1 LU above the narration's loudness
// (EBU R 128, as measured in the finished film), none more than 3 LU above it.
Sound Gain(Sound s, double decibels) {
    // Twenty decibels are a factor of ten in amplitude, so -9.6 gives 10^-0.48, about 0.33, and 0
    // leaves the sound as it is. Results are not clamped; the calls in Tones pass negative values,
    // which only lower the level.
    const float g = static_cast<float>(std::pow(10.0, decibels / 20));
    for (float& v : s.samples)
        v *= g;
    return s;
}

// Entries without Gain keep the level their generator gives them. The ambience is listed twice
// with equal arguments because two folders need it.
std::vector<Tone> Tones() {
    return {
        {"content-src/MainScene/audio/bell.wav", [] { return Gain(Bell(880, 1.2), -0.8); }},
        {"content-src/MainScene/audio/gull.wav", [] { return Gain(GullCry(), -9.6); }},
        {"content-src/MainScene/audio/horn.wav", [] { return Gain(Horn(1.2), -3.0); }},
        {"content-src/MainScene/audio/surf.wav", [] { return Surf(1.5, 5); }},
        {"content-src/MainScene/audio/chime.wav", [] { return Gain(Bell(1320, 1.0), -1.8); }},
        {"content-src/MainScene/audio/drum.wav", [] { return Gain(Drum(), -1.9); }},
        {"content-src/MainScene/audio/squawk.wav",
         [] { return Gain(Chirp(1400, 700, 0.4), -9.8); }},
        {"content-src/MainScene/audio/storm.wav", [] { return Surf(3.0, 9); }},
        {"content-src/MainScene/audio/film.wav", [] { return Gain(Chirp(300, 600, 2.0), -9.4); }},
        {"audio/ambience.wav", [] { return Ambience(8.0, 11); }},
        {"content-src/MainScene/audio/ambience.wav", [] { return Ambience(8.0, 11); }},
        {"content-src/GardenScene/audio/tick.wav", [] { return Chirp(2000, 1600, 0.15); }},
    };
}

// Creates the missing folders above the file. The error code is tested instead of the return
// value, because create_directories also returns false when the folder already exists; passing
// `ec` reports a failure as false here and not as an exception.
bool Ensure(const fs::path& file) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    return !ec;
}

} // namespace

int main(int argc, char** argv) {
    // A wrong call exits with 2, which keeps it apart from the 1 for files that failed.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo_assets BOOK_DIR\n");
        return 2;
    }
    const fs::path book = argv[1];
    // Failures are counted and do not stop the run, so one pass reports on the whole list.
    int failures = 0;
    for (const Picture& p : Pictures()) {
        fs::path file = book / p.path;
        // The `&&` skips the drawing when the folder cannot be made. PNG is lossless, so level 9
        // costs time and shrinks the file without changing a pixel.
        bool ok =
            Ensure(file) && cv::imwrite(file.string(), p.draw(), {cv::IMWRITE_PNG_COMPRESSION, 9});
        std::printf("%s %s\n", ok ? "wrote" : "FAILED", file.c_str());
        failures += !ok;
    }
    for (const Tone& t : Tones()) {
        fs::path file = book / t.path;
        // Made before the folder check, unlike the pictures, because its length is printed even
        // when writing fails.
        Sound sound = t.make();
        bool ok = Ensure(file) && WriteWav(file, sound);
        std::printf("%s %s (%.2f s)\n", ok ? "wrote" : "FAILED", file.c_str(), sound.Seconds());
        failures += !ok;
    }
    for (const Model& m : Models()) {
        fs::path file = book / m.path;
        // A model's writer opens the file itself, so the folder has to exist before it is called.
        bool ok = Ensure(file) && m.write(file);
        std::printf("%s %s\n", ok ? "wrote" : "FAILED", file.c_str());
        failures += !ok;
    }
    // The count is reduced to 0 or 1, because a large number could be cut off in the exit status
    // and look like success.
    return failures ? 1 : 0;
}
