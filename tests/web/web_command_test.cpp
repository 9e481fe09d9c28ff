/*
 * Runs WebCommand on a throwaway copy of a small book and compares the site it writes, byte for
 * byte or as parsed JSON, with the book and runtime it was given. The fixture's folders are the
 * shared state: a test changes the book, runtime or site, calls Web(), then reads the site or the
 * captured error text. Several tests call Web() again over the same site, because replacing its
 * own earlier output is part of what the command must do. The last test covers the refusals, where
 * the site must stay as it was.
 */
#include "app/commands.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <sstream>
#include <unistd.h>

#ifdef FOLIO_HAS_UI
#include "ui/font_source.h"
#endif

namespace folio::app {
namespace {

namespace fs = std::filesystem;

// Creates the parent folders first, since opening a stream does not. The temporary stream closes
// at the end of its statement, so the file is complete for the next Read or Web().
void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Binary mode keeps zero bytes and line ends as they are. A missing file reads as an empty string,
// not as an error.
std::string Read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A copy of the small web book, a runtime folder standing in for the web build, and a place for
// the site.
class WebCommandTest : public ::testing::Test {
public:
    // The process id keeps test processes running at the same time apart. The paths below are
    // built from root, so it has to be declared before them.
    fs::path root = fs::temp_directory_path() / ("folio-web-test-" + std::to_string(getpid()));
    fs::path book = root / "book";
    fs::path runtime = root / "runtime";
    fs::path site = root / "site";
    std::ostringstream out, err;

    // Clears the folder first, in case an earlier process with the same id ended before TearDown.
    void SetUp() override {
        fs::remove_all(root);
        fs::create_directories(root);
        fs::copy(FOLIO_WEB_TEST_BOOK, book, fs::copy_options::recursive);
        Write(runtime / "folio-web.js", "var createFolio;");
        // The length is given because the text starts with a zero byte; without it the string
        // would be empty.
        Write(runtime / "folio-web.wasm", std::string("\0asm\1\0\0\0", 8));
    }
    void TearDown() override { fs::remove_all(root); }

    // Empties both streams before the run, so that after a second call err holds only that call's
    // messages.
    int Web(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {book.string(), "--out", site.string(), "--runtime",
                                         runtime.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        out.str("");
        err.str("");
        return WebCommand(args, out, err);
    }
};

TEST_F(WebCommandTest, WritesThePageTheRuntimeAndTheListedBook) {
    // A dot folder in the book must stay out of both the copy and the list, which the exact
    // comparison of the list and the last check of this run confirm.
    Write(book / ".hidden/notes.txt", "editor state");
    ASSERT_EQ(Web(), 0) << err.str();
    for (auto* file : {"index.html", "folio-page.js", "folio-page.css"})
        EXPECT_EQ(Read(site / file), Read(fs::path(FOLIO_WEB_SITE_DIR) / file)) << file;
    EXPECT_EQ(Read(site / "folio-web.wasm"), Read(runtime / "folio-web.wasm"));
    EXPECT_EQ(Read(site / "folio-web.js"), Read(runtime / "folio-web.js"));
    auto list = nlohmann::json::parse(Read(site / "book/files.json"));
    nlohmann::json expected = nlohmann::json::array();
    for (auto* file : {"book.json", "scenes/start.json"}) {
        // The sizes come from the source book, not the copy. JSON arrays compare in order, so
        // book.json has to be listed before the scene.
        expected.push_back({{"path", file}, {"size", fs::file_size(book / file)}});
        EXPECT_EQ(Read(site / "book" / file), Read(book / file)) << file;
    }
    EXPECT_EQ(list["files"], expected);
    EXPECT_FALSE(fs::exists(site / "book/.hidden"));

    // Again over its own output: replaced, with nothing stale left from the first run.
    fs::remove(book / "scenes/start.json");
    Write(book / "scenes/start.json", R"({"format": "folio-scene/1", "name": "StartScene",
                                          "objects": []})");
    // A stray file under site/book is dropped by the next run, unlike one at the top of the site,
    // which makes the command refuse.
    Write(site / "book/stale.json", "{}");
    ASSERT_EQ(Web(), 0) << err.str();
    EXPECT_FALSE(fs::exists(site / "book/stale.json"));
    EXPECT_EQ(Read(site / "book/scenes/start.json"), Read(book / "scenes/start.json"));
}

// The site's icon is the start scene's first cover, whole on a transparent square; a book with
// no cover gets a plain one in the page's colour.
TEST_F(WebCommandTest, DrawsTheCoverAsTheSitesIcon) {
    ASSERT_EQ(Web(), 0) << err.str();
    cv::Mat plain = cv::imread((site / "icon.png").string(), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(plain.size(), cv::Size(192, 192));
    ASSERT_EQ(plain.channels(), 4);
    // OpenCV keeps the channels as blue, green, red, alpha, so this is the opaque colour red 0x10,
    // green 0x14, blue 0x18.
    EXPECT_EQ(plain.at<cv::Vec4b>(0, 0), cv::Vec4b(0x18, 0x14, 0x10, 255));

    fs::create_directories(book / "images");
    cv::imwrite((book / "images/cover.png").string(),
                cv::Mat(50, 100, CV_8UC3, cv::Scalar(0, 0, 255))); // red, twice as wide as high
    Write(book / "scenes/start.json", R"({"format": "folio-scene/1", "name": "StartScene",
        "objects": [{"name": "Covers", "children": [{"name": "Cover", "components": [
          {"type": "ImageTarget", "targetName": "cover", "image": "images/cover.png",
           "width": 0.2}]}]}]})");
    ASSERT_EQ(Web(), 0) << err.str();
    cv::Mat icon = cv::imread((site / "icon.png").string(), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(icon.size(), cv::Size(192, 192));
    // Pixels are addressed by row, then column. The 100x50 cover scaled to 192 wide is 96 high and
    // fills rows 48 to 143, so row 96 is red from the left edge on, while row 10 lies above it and
    // is transparent.
    EXPECT_EQ(icon.at<cv::Vec4b>(96, 96), cv::Vec4b(0, 0, 255, 255));
    EXPECT_EQ(icon.at<cv::Vec4b>(96, 0), cv::Vec4b(0, 0, 255, 255));
    EXPECT_EQ(icon.at<cv::Vec4b>(10, 96)[3], 0) << "the cover stretched to a square";
}

#ifdef FOLIO_HAS_UI
// The page has no fonts: the book's font goes with it, and the fallback for a character the
// book's font lacks, listed in the order the runtime asks them.
TEST_F(WebCommandTest, ShipsTheBooksFontAndTheFallbacksItsTextsNeed) {
    struct Case {
        const char* text;
        char32_t lacking; // a character DejaVu Sans lacks, or 0
    };
    const Case cases[] = {{"Привет", 0}, {"中文 and 中", U'中'}};
    for (auto& c : cases) {
        // The text is pasted into the JSON unescaped, so a case must not contain quotes or
        // backslashes.
        Write(book / "scenes/start.json",
              std::string(R"({"format": "folio-scene/1", "name": "StartScene", "objects": [
                  {"name": "Hint", "components": [{"type": "Text", "text": ")") +
                  c.text + "\"}]}]}");
        ASSERT_EQ(Web(), 0) << err.str();
        auto list = nlohmann::json::parse(Read(site / "fonts/files.json"))["files"];
        ASSERT_GE(list.size(), 1u) << c.text;
        EXPECT_EQ(list[0], "DejaVuSans.ttf");
        EXPECT_EQ(Read(site / "fonts/DejaVuSans.ttf"), Read(ui::HostPrimaryFontPath()));
        // Asks this machine's fonts what to expect: two files when one of them covers the
        // character, only the book's font when none does or none is needed.
        auto fallback = c.lacking ? ui::MakeHostFontSource()->Covering(c.lacking) : std::nullopt;
        ASSERT_EQ(list.size(), fallback ? 2u : 1u) << c.text << ": " << list.dump();
        if (fallback) {
            auto name = list[1].get<std::string>();
            EXPECT_EQ(Read(site / "fonts" / name), Read(fallback->path));
        }
    }
}
#endif

// Installable with the cover as its icon, and every file the site needs offline listed under a
// version that follows the files.
TEST_F(WebCommandTest, MakesTheSiteInstallableAndListsItsFilesForOffline) {
    // The explicit length of 73 keeps the zero bytes inside the literal from ending the string
    // early.
    const std::string png("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x00\x03\x00\x00\x00\x02"
                          "\x08\x02\x00\x00\x00\x12\x16\xf1\x4d\x00\x00\x00\x10IDAT\x78\x9c\x63"
                          "\x68\x70\x50\x80\x20\x06\x38\x0b\x00\x36\xd4\x05\x41\x61\x50\x19\x34"
                          "\x00\x00\x00\x00IEND\xae\x42\x60\x82",
                          73);
    Write(book / "images/cover.png", png);
    Write(book / "scenes/start.json", R"({"format": "folio-scene/1", "name": "StartScene",
        "objects": [{"name": "Cover", "components": [
          {"type": "ImageTarget", "image": "images/cover.png", "width": 0.2}]}]})");
    ASSERT_EQ(Web(), 0) << err.str();
    auto manifest = nlohmann::json::parse(Read(site / "manifest.webmanifest"));
    EXPECT_EQ(manifest["name"], "Web page check");
    EXPECT_EQ(manifest["start_url"], "./");
    EXPECT_EQ(manifest["display"], "standalone");
    // The whole array is compared, so the drawn icon must come first and the cover second, with
    // the cover's size in pixels and its path as seen from the site's root.
    EXPECT_EQ(manifest["icons"], nlohmann::json::parse(R"([{"src": "icon.png", "sizes": "192x192",
                                         "type": "image/png", "purpose": "any"},
                                        {"src": "book/images/cover.png", "sizes": "3x2",
                                         "type": "image/png", "purpose": "any"}])"));

    auto offline = nlohmann::json::parse(Read(site / "offline.json"));
    auto files = offline["files"].get<std::vector<std::string>>();
    // Only membership is checked here, so the order is free and further files may be listed.
    for (auto* file : {"./", "index.html", "folio-page.js", "folio-fetch.js", "folio-sw.js",
                       "folio-web.js", "folio-web.wasm", "manifest.webmanifest", "book/files.json",
                       "book/book.json", "book/images/cover.png", "fonts/files.json", "icon.png"})
        EXPECT_NE(std::find(files.begin(), files.end(), file), files.end()) << file;
    for (auto* file : {".folio-web", "offline.json"})
        EXPECT_EQ(std::find(files.begin(), files.end(), file), files.end()) << file;

    // Again over its own output: the same files keep their version, a changed one gives another.
    auto version = offline["version"];
    // Nothing changed between the runs, so the version cannot depend on the time or on a run
    // count.
    ASSERT_EQ(Web(), 0) << err.str();
    EXPECT_EQ(nlohmann::json::parse(Read(site / "offline.json"))["version"], version);
    // One space after the image data changes the file's bytes but not the picture, and that alone
    // must give a new version.
    Write(book / "images/cover.png", png + " ");
    ASSERT_EQ(Web(), 0) << err.str();
    EXPECT_NE(nlohmann::json::parse(Read(site / "offline.json"))["version"], version);
}

TEST_F(WebCommandTest, RefusesWithoutTouchingWhatIsThere) {
    struct Case {
        const char* name;
        std::function<void(WebCommandTest&)> arrange;
        // 2 goes with a book that fails to load or a site placed inside it, 1 with a site folder
        // holding foreign files or an incomplete runtime.
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"broken book",
         [](WebCommandTest& t) {
             Write(t.book / "scenes/start.json",
                   R"({"format": "folio-scene/1", "name": "StartScene",
                 "objects": [{"name": "A", "components": [{"type": "NoSuchType"}]}]})");
         },
         2, "start.json:"},
        {"folder of other files",
         [](WebCommandTest& t) { Write(t.site / "photos/cat.jpg", "mine"); }, 1,
         "holds photos, which folio web did not write"},
        {"earlier output with a file added by hand",
         [](WebCommandTest& t) {
             // A real run first makes the folder the command's own output, so this case shows that
             // one foreign file is enough for a refusal even there.
             ASSERT_EQ(t.Web(), 0) << t.err.str();
             Write(t.site / "notes.txt", "mine");
         },
         1, "holds notes.txt, which folio web did not write"},
        {"no runtime", [](WebCommandTest& t) { fs::remove(t.runtime / "folio-web.wasm"); }, 1,
         "no folio-web.wasm in"},
        {"site inside the book", [](WebCommandTest& t) { t.site = t.book / "site"; }, 2,
         "is inside the book"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(site);
        c.arrange(*this);
        // Taken after arrange, which may add files or point site elsewhere. If there is no site,
        // both maps must be empty, so a refusal may not leave files behind either.
        std::map<fs::path, std::string> before;
        if (fs::exists(site))
            for (auto& entry : fs::recursive_directory_iterator(site))
                if (entry.is_regular_file())
                    before[entry.path()] = Read(entry.path());
        EXPECT_EQ(Web(), c.status);
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        std::map<fs::path, std::string> after;
        if (fs::exists(site))
            for (auto& entry : fs::recursive_directory_iterator(site))
                if (entry.is_regular_file())
                    after[entry.path()] = Read(entry.path());
        EXPECT_EQ(after, before);
        // Undoes what a case may have done, so the next one starts from a good book, a full
        // runtime and the usual site path. Removing the book also removes a site placed inside it.
        fs::remove_all(book);
        fs::copy(FOLIO_WEB_TEST_BOOK, book, fs::copy_options::recursive);
        fs::create_directories(runtime);
        Write(runtime / "folio-web.wasm", std::string("\0asm\1\0\0\0", 8));
        site = root / "site";
    }
}

} // namespace
} // namespace folio::app
