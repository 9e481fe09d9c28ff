// The camera path file of the synthetic footage generator ("folio-footage/1", see README.md):
// targets laid on a table, a camera moving through keyframes, and the things that make footage
// hard (blur, noise, lighting, occluders, fingers on buttons).
#pragma once

#include "tracking/target_entry.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace folio::tracking {

struct Vec3 {
    double x = 0;
    double y = 0;
    double z = 0;
};

struct FootageTarget {
    std::string name;
    // An image file (relative to the path file), or a generated picture when `procedural` >= 0.
    std::filesystem::path image;
    int procedural = -1;
    std::string kind = "cover";
    int pixelsWidth = 480;
    int pixelsHeight = 640;
    // World units; the table is the plane z = 0, +x right, +y toward the top of the pages.
    double width = 0.2;
    double x = 0;
    double y = 0;
    // Degrees, counter-clockwise seen from above.
    double rotation = 0;
    // World units: the middle of the page stands this far above the line joining its side edges
    // (a page of an open book; negative sags into the table). The page keeps its width along the
    // curve.
    double bend = 0;
    std::vector<ButtonEntry> buttons;
};

// Each property is interpolated over the keyframes that set it.
struct FootageKey {
    double time = 0;
    std::optional<Vec3> camera;
    std::optional<Vec3> lookAt;
    std::optional<double> roll;
    std::optional<double> blur;
    std::optional<double> noise;
    std::optional<double> light;
    std::optional<double> shake;
};

struct FootageOccluder {
    // "finger" (on a target's button or point) or "rect" (a frame area).
    std::string kind = "finger";
    std::string target;
    std::string button;
    std::optional<std::array<double, 2>> at;
    // Finger width as a fraction of the target's width; 0 sizes it to the button.
    double size = 0;
    std::array<double, 4> area{0, 0, 0, 0};
    std::array<int, 3> colour{40, 40, 40};
    double from = 0;
    double to = 1e9;
};

struct FootagePath {
    int width = 640;
    int height = 480;
    double fps = 30;
    // Seconds; 0 ends at the last keyframe.
    double duration = 0;
    // Horizontal field of view, degrees.
    double fov = 60;
    unsigned seed = 1;
    int supersample = 2;
    // Frames pass through JPEG at this quality when above 0, as a phone camera's would.
    int jpegQuality = 0;
    bool smooth = false;
    // Procedural desk under the targets; negative for a plain grey table.
    int deskSeed = 0;
    double deskSize = 1.5;
    std::vector<FootageTarget> targets;
    std::vector<FootageKey> keyframes;
    std::vector<FootageOccluder> occluders;

    int FrameCount() const;
};

// Errors read "json-path: message"; relative image paths resolve against `baseDir`.
bool ParseFootagePath(const std::string& text, const std::filesystem::path& baseDir,
                      FootagePath& path, std::string& error);
bool LoadFootagePath(const std::filesystem::path& file, FootagePath& path, std::string& error);

} // namespace folio::tracking
