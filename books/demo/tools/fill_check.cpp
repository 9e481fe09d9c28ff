// Finds the frames of a film where the camera looks past the table: the footage's empty fill
// colour covering more than a share of the picture. Frames come as raw RGB on stdin (FFmpeg's
// `-f rawvideo -pix_fmt rgb24`):
//   fill_check WIDTH HEIGHT FPS RRGGBB MAX_SHARE < frames.rgb
// Prints the worst frame; exits 1 when a frame has more than MAX_SHARE of that colour.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// H.264 leaves a flat fill within a few levels of its colour.
constexpr int kTolerance = 4;

bool Near(const uint8_t* p, const int* colour) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(p[c] - colour[c]) > kTolerance)
            return false;
    return true;
}

double Share(const std::vector<uint8_t>& frame, const int* colour) {
    size_t near = 0;
    for (size_t i = 0; i + 2 < frame.size(); i += 3)
        near += Near(&frame[i], colour);
    return double(near) / double(frame.size() / 3);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: fill_check WIDTH HEIGHT FPS RRGGBB MAX_SHARE < frames.rgb\n");
        return 2;
    }
    const long width = std::atol(argv[1]), height = std::atol(argv[2]);
    const double fps = std::atof(argv[3]), maxShare = std::atof(argv[5]);
    const long rgb = std::strtol(argv[4], nullptr, 16);
    const int colour[3] = {int(rgb >> 16 & 255), int(rgb >> 8 & 255), int(rgb & 255)};
    if (width <= 0 || height <= 0 || !(fps > 0)) {
        std::fprintf(stderr, "fill_check: bad frame size or rate\n");
        return 2;
    }
    std::vector<uint8_t> frame(size_t(width * height * 3));
    long index = 0, worst = -1, over = 0;
    double worstShare = 0;
    while (std::fread(frame.data(), 1, frame.size(), stdin) == frame.size()) {
        const double share = Share(frame, colour);
        if (share > worstShare || worst < 0) {
            worstShare = share;
            worst = index;
        }
        over += share > maxShare;
        ++index;
    }
    if (index == 0) {
        std::fprintf(stderr, "fill_check: no frames on stdin\n");
        return 2;
    }
    std::printf("fill #%s: at most %.1f %% of a frame (%.2f s); %ld of %ld frames over %.1f %%\n",
                argv[4], worstShare * 100, worst / fps, over, index, maxShare * 100);
    return over ? 1 : 0;
}
