// Tiny test videos whose pictures show their own number: picture k is one flat colour with
// red = 16 + 8k, so a decoded pixel reads back as its picture number.
#pragma once

#include <filesystem>
#include <string>

namespace folio::test {

struct VideoPlan {
    int frames = 12;
    int fps = 10;
    int width = 64;
    int height = 48;
    std::string codec = "libx264"; // "libvpx" for webm
    double toneHz = 0;             // an AAC or Opus sound track of this pitch, if not 0
    bool textured = false;         // moving detail instead of flat numbered pictures (benchmarks)
};

bool WriteNumberedVideo(const std::filesystem::path& file, const VideoPlan& plan, std::string& why);
// The picture number a decoded red value stands for.
int NumberOf(int red);

} // namespace folio::test
