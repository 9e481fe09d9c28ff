/*
 * Draws the site's icon in three steps: CoverImage finds the picture named by the start scene,
 * WriteWebIcon decodes it, and Fitted scales and centres it on a square. A book with absent or
 * malformed JSON, or a picture that cannot be used, still gets a plain square, so the result is
 * false just when the PNG cannot be written.
 */
#include "app/web_icon.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace folio::app {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr int kIconSize = 192; // what phones ask of a home-screen icon

// With exceptions off, a missing or malformed file gives a discarded value, which fails the
// callers' is_object test.
Json ReadJson(const fs::path& file) {
    std::ifstream in(file);
    return Json::parse(in, nullptr, false);
}

// The image of the first ImageTarget in the object tree, depth first; empty: none.
std::string FirstTargetImage(const Json& objects) {
    if (!objects.is_array())
        return {};
    for (const Json& o : objects) {
        if (!o.is_object())
            continue;
        for (const Json& c : o.value("components", Json::array()))
            if (c.is_object() && c.contains("type") && c["type"] == "ImageTarget" &&
                c.contains("image") && c["image"].is_string())
                return c["image"].get<std::string>();
        std::string inChild = FirstTargetImage(o.value("children", Json::array()));
        if (!inChild.empty())
            return inChild;
    }
    return {};
}

fs::path CoverImage(const fs::path& book) {
    Json b = ReadJson(book / "book.json");
    // On a non-const object, operator[] adds a null for a missing key, so an absent field fails
    // its type test.
    if (!b.is_object() || !b["startScene"].is_string() || !b["scenes"].is_object())
        return {};
    const Json& scene = b["scenes"][b["startScene"].get<std::string>()];
    if (!scene.is_string())
        return {};
    Json s = ReadJson(book / scene.get<std::string>());
    std::string image = s.is_object() ? FirstTargetImage(s["objects"]) : std::string();
    return image.empty() ? fs::path() : book / image;
}

cv::Mat Fitted(const cv::Mat& cover) {
    cv::Mat icon(kIconSize, kIconSize, CV_8UC4, cv::Scalar(0, 0, 0, 0));
    double scale = double(kIconSize) / std::max(cover.cols, cover.rows);
    // A 600 x 800 cover has scale 0.24 and becomes 144 x 192, placed at x = 24, y = 0. The minimum
    // of 1 keeps a 1000 x 1 cover from rounding to height 0.
    int w = std::max(1, int(cover.cols * scale + 0.5)),
        h = std::max(1, int(cover.rows * scale + 0.5));
    cv::Mat small, withAlpha;
    cv::resize(cover, small, cv::Size(w, h), 0, 0, cv::INTER_AREA);
    if (small.channels() == 4)
        withAlpha = small;
    else
        cv::cvtColor(small, withAlpha, cv::COLOR_BGR2BGRA);
    // Size and type must match the region: otherwise copyTo allocates a new buffer and icon stays
    // blank.
    withAlpha.copyTo(icon(cv::Rect((kIconSize - w) / 2, (kIconSize - h) / 2, w, h)));
    return icon;
}

} // namespace

bool WriteWebIcon(const fs::path& book, const fs::path& file, std::string& error) {
    cv::Mat cover;
    fs::path image = CoverImage(book);
    if (!image.empty())
        cover = cv::imread(image.string(), cv::IMREAD_UNCHANGED);
    // Fitted expects colour, so grey is widened first.
    if (!cover.empty() && cover.channels() == 1)
        cv::cvtColor(cover, cover, cv::COLOR_GRAY2BGR);
    // The page's own background colour, #101418, when there is no cover to show.
    cv::Mat icon = cover.empty() || cover.depth() != CV_8U
                       ? cv::Mat(kIconSize, kIconSize, CV_8UC4, cv::Scalar(0x18, 0x14, 0x10, 255))
                       : Fitted(cover);
    bool written = false;
    // imwrite may return false or throw; both end in the same error.
    try {
        written = cv::imwrite(file.string(), icon);
    } catch (const cv::Exception&) {
    }
    if (!written)
        error = file.string() + ": cannot write the icon";
    return written;
}

} // namespace folio::app
