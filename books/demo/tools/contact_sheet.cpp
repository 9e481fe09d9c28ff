// Lays key frames of a run out as one picture, each labelled with its time, for looking at a film
// without a player:
//   contact_sheet OUT.png COLUMNS FRAME.png=LABEL...
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

namespace {

constexpr int kTileWidth = 480, kGap = 8, kLabelHeight = 34;

struct Tile {
    cv::Mat image;
    std::string label;
};

// Fills tiles in argument order and gives up at the first picture that cannot be read. The result
// is also false when there were no pictures at all, so main can use tiles[0] after a success.
bool ReadTiles(int argc, char** argv, std::vector<Tile>& tiles) {
    for (int i = 3; i < argc; ++i) {
        std::string arg = argv[i];
        // The first equals sign splits the argument: "a.png=t=3" is file "a.png" with label "t=3".
        // Without one, the whole argument serves as both file and label.
        size_t eq = arg.find('=');
        std::string file = arg.substr(0, eq);
        cv::Mat image = cv::imread(file, cv::IMREAD_COLOR);
        if (image.empty()) {
            std::fprintf(stderr, "contact_sheet: %s: cannot read the picture\n", file.c_str());
            return false;
        }
        cv::Mat scaled;
        // Widths become equal and the aspect ratio is kept: a 1920x1080 frame has f = 0.25 and
        // becomes 480x270. Adding 0.5 rounds the height to the nearest row.
        double f = double(kTileWidth) / image.cols;
        cv::resize(image, scaled, {kTileWidth, int(image.rows * f + 0.5)}, 0, 0, cv::INTER_AREA);
        tiles.push_back({scaled, eq == std::string::npos ? file : arg.substr(eq + 1)});
    }
    return !tiles.empty();
}

} // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is not a number, so such a column count ends here too and never
    // reaches the division below.
    if (argc < 4 || std::atoi(argv[2]) < 1) {
        std::fprintf(stderr, "usage: contact_sheet OUT.png COLUMNS FRAME.png=LABEL...\n");
        return 2;
    }
    std::vector<Tile> tiles;
    if (!ReadTiles(argc, argv, tiles))
        return 1;
    // Three tiles with five columns asked for make a sheet three columns wide, with no empty ones.
    int columns = std::min<int>(std::atoi(argv[2]), int(tiles.size()));
    // Rounds up: seven tiles in three columns need (7 + 2) / 3 = 3 rows.
    int rows = (int(tiles.size()) + columns - 1) / columns;
    // The first picture sets the cell height for the whole sheet; taller ones lose their bottom
    // rows below, and shorter ones leave background showing.
    int tileHeight = tiles[0].image.rows + kLabelHeight;
    cv::Mat sheet(rows * (tileHeight + kGap) + kGap, columns * (kTileWidth + kGap) + kGap, CV_8UC3,
                  cv::Scalar(32, 32, 32));
    for (size_t i = 0; i < tiles.size(); ++i) {
        int x = kGap + int(i % columns) * (kTileWidth + kGap);
        int y = kGap + int(i / columns) * (tileHeight + kGap);
        const cv::Mat& image = tiles[i].image;
        int h = std::min(image.rows, tileHeight - kLabelHeight);
        image.rowRange(0, h).copyTo(sheet(cv::Rect(x, y, kTileWidth, h)));
        cv::putText(sheet, tiles[i].label, {x + 6, y + h + 24}, cv::FONT_HERSHEY_SIMPLEX, 0.65,
                    cv::Scalar(235, 235, 235), 1, cv::LINE_AA);
    }
    if (!cv::imwrite(argv[1], sheet)) {
        std::fprintf(stderr, "contact_sheet: %s: cannot write the sheet\n", argv[1]);
        return 1;
    }
    return 0;
}
