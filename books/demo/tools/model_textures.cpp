/*
 * Paints square textures pixel by pixel and returns them as PNG bytes held in memory. Each public
 * function fills a colour image, a roughness field and a height field, then passes them to Png,
 * RoughnessMap and NormalMap; the two brick patterns first get their layout from Masonry. The
 * variation comes from Hash, which depends on its arguments alone, so every run draws the same
 * picture. Colours are written in OpenCV's order of blue, green, red.
 */
#include "model_textures.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace folio::demo {
namespace {

std::vector<uint8_t> Png(const cv::Mat& image) {
    std::vector<uint8_t> png;
    // PNG is lossless, so level 9 costs time and not quality.
    cv::imencode(".png", image, png, {cv::IMWRITE_PNG_COMPRESSION, 9});
    return png;
}

// A repeatable per-cell number in [0, 1), so every brick and plank differs a little.
float Hash(int a, int b) {
    // Unsigned arithmetic wraps by definition, so overflow here is harmless and negative arguments
    // work too.
    uint32_t h = uint32_t(a) * 73856093u ^ uint32_t(b) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return float(h & 0xffff) / 65536.0f;
}

// A tiling height field (0 low, 1 high) as a normal map: +X along the image, +Y up the image.
std::vector<uint8_t> NormalMap(const cv::Mat& height, float strength) {
    cv::Mat out(height.size(), CV_8UC3);
    int w = height.cols, h = height.rows;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Neighbours wrap round the edges, so the slopes match where the texture repeats;
            // adding w before subtracting 1 keeps the index from going negative.
            float dx = height.at<float>(y, (x + 1) % w) - height.at<float>(y, (x + w - 1) % w);
            float dy = height.at<float>((y + 1) % h, x) - height.at<float>((y + h - 1) % h, x);
            // The normal leans away from rising ground. Image rows count downward while +Y points
            // up, so dy keeps its sign and dx is negated. With strength 5, a rise of 0.2 between
            // the left and right neighbours gives nx -0.5, stored as 70 in red; flat ground stores
            // 127, 127, 255.
            float nx = -dx * strength / 2, ny = dy * strength / 2, nz = 1;
            float l = std::sqrt(nx * nx + ny * ny + nz * nz);
            auto Byte = [](float v) {
                return uint8_t(std::clamp(v * 127.5f + 127.5f, 0.f, 255.f));
            };
            out.at<cv::Vec3b>(y, x) = {Byte(nz / l), Byte(ny / l), Byte(nx / l)}; // BGR
        }
    return Png(out);
}

// Roughness in G, metalness in B, as glTF reads them (OpenCV writes BGR).
std::vector<uint8_t> RoughnessMap(const cv::Mat& roughness, float metal) {
    cv::Mat out(roughness.size(), CV_8UC3);
    // Roughness is clamped but metal is not, so metal must lie in 0 to 1.
    for (int y = 0; y < out.rows; ++y)
        for (int x = 0; x < out.cols; ++x)
            out.at<cv::Vec3b>(y, x) = {
                uint8_t(metal * 255),
                uint8_t(std::clamp(roughness.at<float>(y, x), 0.f, 1.f) * 255), 0};
    return Png(out);
}

// Courses of `rows` bricks of `columns` per row, each row shifted half a brick: the height
// field (joints sunk, faces bevelled), and for each pixel the brick it lies on (-1 in a joint).
void Masonry(int size, int rows, int columns, int joint, cv::Mat& height, cv::Mat& brick) {
    height = cv::Mat(size, size, CV_32F);
    brick = cv::Mat(size, size, CV_32S);
    float rowHeight = float(size) / float(rows), brickWidth = float(size) / float(columns);
    for (int y = 0; y < size; ++y) {
        int row = int(float(y) / rowHeight);
        float inRow = float(y) - float(row) * rowHeight;
        float shift = row % 2 ? brickWidth / 2 : 0;
        for (int x = 0; x < size; ++x) {
            // A brick pushed past the right edge comes back on the left with the same column. With
            // 6 stones across 128 pixels, x 120 in an odd row lands at about 2.7, in column 0,
            // just as x 0 does.
            float bx = std::fmod(float(x) + shift, float(size));
            int column = int(bx / brickWidth);
            float inBrick = bx - float(column) * brickWidth;
            // Distance in pixels to the brick's nearest side. With joint 2, the two outermost
            // pixels on each side count as joint, so about four lie between neighbouring bricks.
            float edge =
                std::min({inRow, rowHeight - 1 - inRow, inBrick, brickWidth - 1 - inBrick});
            bool inJoint = edge < float(joint);
            // The face reaches full height 2.5 pixels in from the joint.
            float bevel = std::clamp((edge - float(joint)) / 2.5f, 0.f, 1.f);
            float grain = 0.06f * Hash(x / 4, y / 4);
            height.at<float>(y, x) =
                inJoint ? 0.1f * Hash(x / 4, y / 4) : 0.55f + 0.45f * bevel - grain;
            // The 64 keeps numbers unique as long as a row has no more than 64 bricks; row 1,
            // column 3 is 67.
            brick.at<int>(y, x) = inJoint ? -1 : row * 64 + column;
        }
    }
}

} // namespace

TextureSet PaintedBricks() {
    const int size = 256, rows = 16;
    cv::Mat height, brick;
    Masonry(size, rows, 10, 1, height, brick);
    cv::Mat colour(size, size, CV_8UC3), rough(size, size, CV_32F);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Four bands of 64 pixels, each exactly four courses high, so a colour never changes
            // in the middle of a brick.
            bool red = (y * 4 / size) % 2 == 0;
            cv::Vec3f paint = red ? cv::Vec3f(38, 40, 190) : cv::Vec3f(232, 238, 240);
            int b = brick.at<int>(y, x);
            float shade = b < 0 ? 0.72f : 0.9f + 0.14f * Hash(b, 7) - 0.05f * Hash(x / 4, y / 4);
            cv::Vec3f c = paint * shade;
            colour.at<cv::Vec3b>(y, x) = {uint8_t(std::min(c[0], 255.f)),
                                          uint8_t(std::min(c[1], 255.f)),
                                          uint8_t(std::min(c[2], 255.f))};
            rough.at<float>(y, x) = b < 0 ? 0.95f : 0.55f + 0.1f * Hash(b, 3);
        }
    return {Png(colour), RoughnessMap(rough, 0), NormalMap(height, 5)};
}

TextureSet StoneBlocks() {
    const int size = 128;
    cv::Mat height, brick;
    Masonry(size, 4, 6, 2, height, brick);
    cv::Mat colour(size, size, CV_8UC3), rough(size, size, CV_32F);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int b = brick.at<int>(y, x);
            float v = b < 0 ? 90 : 150 + 40 * Hash(b, 1) + 18 * (Hash(x / 3, y / 3) - 0.5f);
            colour.at<cv::Vec3b>(y, x) = {uint8_t(v * 1.05f), uint8_t(v), uint8_t(v * 0.95f)};
            rough.at<float>(y, x) = 0.85f;
            // Uses the same 4 by 4 cells as Masonry's grain, so on the faces the two partly
            // cancel, leaving 0.09 of the hash. Heights may pass 1 because NormalMap looks only at
            // differences.
            height.at<float>(y, x) += 0.15f * Hash(x / 4, y / 4);
        }
    return {Png(colour), RoughnessMap(rough, 0), NormalMap(height, 4)};
}

TextureSet Planks() {
    const int size = 128, planks = 8;
    cv::Mat colour(size, size, CV_8UC3), height(size, size, CV_32F), rough(size, size, CV_32F);
    float plankHeight = float(size) / planks;
    for (int y = 0; y < size; ++y) {
        int plank = int(float(y) / plankHeight);
        float inPlank = float(y) - float(plank) * plankHeight;
        int seamAt = int(Hash(plank, 5) * size);
        for (int x = 0; x < size; ++x) {
            // Dark lines one pixel wide: the top row of each plank, and one upright butt joint at
            // a place that differs by plank.
            bool seam = inPlank < 1 || std::abs(x - seamAt) < 1;
            // The wave changes six times faster down the image than along it, which draws streaks
            // along the plank. The hash shifts each plank's phase so the streaks do not run on
            // across seams.
            float grain =
                0.5f + 0.5f * std::sin(float(x) * 0.15f + float(y) * 0.9f + 6 * Hash(plank, 9) +
                                       2 * std::sin(float(x) * 0.05f));
            float tone = 0.8f + 0.25f * Hash(plank, 2) - 0.12f * grain;
            cv::Vec3f wood = cv::Vec3f(45, 90, 150) * (seam ? 0.45f : tone);
            colour.at<cv::Vec3b>(y, x) = {uint8_t(wood[0]), uint8_t(wood[1]), uint8_t(wood[2])};
            height.at<float>(y, x) = seam ? 0 : 0.8f - 0.1f * grain;
            rough.at<float>(y, x) = 0.7f + 0.15f * grain;
        }
    }
    return {Png(colour), RoughnessMap(rough, 0), NormalMap(height, 3)};
}

} // namespace folio::demo
