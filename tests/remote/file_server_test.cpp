/*
 * Starts a FileServer over a small temporary site and checks its answers through an httplib
 * client. The fixture writes the site before each test, and the test then starts its own server,
 * takes the port that Start returns and sends requests to it. The checks cover content types,
 * paths that must give 404, cross-origin headers with isolation on and off, and a byte range.
 */
#include "remote/file_server.h"
#include "remote_fixtures.h"

#include <gtest/gtest.h>
#include <httplib.h>

namespace folio::remote {
namespace {

namespace fs = std::filesystem;
using namespace folio::remote::testing;

// A site as `folio web` writes it, served as `folio serve` serves it.
class SiteServer : public ::testing::Test {
protected:
    TempDir dir;

    void SetUp() override {
        fs::create_directories(dir / "site/book/models");
        WriteText(dir / "site/index.html", "<!doctype html>");
        // Sits beside the site folder, not in it, so a path that climbed out would find a real
        // file and could not get its 404 merely because nothing was there.
        WriteText(dir / "secret.txt", "outside");
    }
};

TEST_F(SiteServer, NamesEachFileTypeTheBrowserChecks) {
    struct Case {
        const char* file;
        const char* type;
    };
    // COVER.PNG checks that the extension is matched whatever its case, and the last row checks
    // the fallback for an extension the server does not know.
    const Case cases[] = {
        {"folio-web.wasm", "application/wasm"},
        {"folio-web.js", "text/javascript; charset=utf-8"},
        {"site.css", "text/css; charset=utf-8"},
        {"book/files.json", "application/json"},
        {"book/images/COVER.PNG", "image/png"},
        {"book/models/ship.glb", "model/gltf-binary"},
        {"book/models/ship.gltf", "model/gltf+json"},
        {"camera.y4m", "video/x-yuv4mpeg"},
        {"book/data.unknownext", "application/octet-stream"},
    };
    for (auto& c : cases) {
        fs::create_directories((dir / "site" / c.file).parent_path());
        WriteText(dir / "site" / c.file, "x");
    }
    FileServer server;
    int port = server.Start(dir / "site", "127.0.0.1", 0);
    ASSERT_GT(port, 0);
    httplib::Client client("127.0.0.1", port);
    for (auto& c : cases) {
        auto got = client.Get(std::string("/") + c.file);
        // A result without a response is false and must not be dereferenced, so this stops the
        // test before the status is read.
        ASSERT_TRUE(got) << c.file;
        EXPECT_EQ(got->status, 200) << c.file;
        EXPECT_EQ(got->get_header_value("Content-Type"), c.type) << c.file;
    }
    auto page = client.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->body, "<!doctype html>");
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    // The second path goes down one folder and up two, so it names the same outside file as the
    // first. The third is a real folder inside the site that has no index.html.
    for (auto* outside : {"/../secret.txt", "/book/../../secret.txt", "/book/"}) {
        auto refused = client.Get(outside);
        ASSERT_TRUE(refused) << outside;
        EXPECT_EQ(refused->status, 404) << outside;
    }
}

TEST_F(SiteServer, IsolatesThePageUnlessToldNotToAndLetsAnyOriginRead) {
    for (bool isolated : {true, false}) {
        SCOPED_TRACE(isolated ? "isolated" : "not isolated");
        FileServer server(FileServer::Headers{isolated});
        int port = server.Start(dir / "site", "127.0.0.1", 0);
        ASSERT_GT(port, 0);
        httplib::Client client("127.0.0.1", port);
        // The second path names no file, so the headers are checked on the answer for a missing
        // file too.
        for (auto* path : {"/index.html", "/missing.js"}) {
            auto got = client.Get(path);
            ASSERT_TRUE(got) << path;
            EXPECT_EQ(got->get_header_value("Access-Control-Allow-Origin"), "*") << path;
            EXPECT_EQ(got->get_header_value("Cross-Origin-Resource-Policy"), "cross-origin");
            EXPECT_EQ(got->has_header("Cross-Origin-Opener-Policy"), isolated) << path;
            EXPECT_EQ(got->has_header("Cross-Origin-Embedder-Policy"), isolated) << path;
            if (isolated) {
                EXPECT_EQ(got->get_header_value("Cross-Origin-Opener-Policy"), "same-origin");
                EXPECT_EQ(got->get_header_value("Cross-Origin-Embedder-Policy"), "require-corp");
            }
        }
        // A page elsewhere asks before a ranged fetch; the answer allows the range headers.
        httplib::Headers ask = {{"Origin", "http://elsewhere.test"},
                                {"Access-Control-Request-Method", "GET"},
                                {"Access-Control-Request-Headers", "range"}};
        auto preflight = client.Options("/index.html", ask);
        ASSERT_TRUE(preflight);
        EXPECT_EQ(preflight->status, 204);
        EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"), "*");
        EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Headers").find("Range"),
                  std::string::npos);
        // Both ends of a byte range are included: bytes 2 to 4 of "<!doctype html>" are "doc",
        // after "<" and "!".
        auto ranged = client.Get("/index.html", {{"Range", "bytes=2-4"}});
        ASSERT_TRUE(ranged);
        EXPECT_EQ(ranged->status, 206);
        EXPECT_EQ(ranged->body, "doc");
        // A script on another origin can read Content-Range only when this header lists it.
        EXPECT_NE(ranged->get_header_value("Access-Control-Expose-Headers").find("Content-Range"),
                  std::string::npos);
    }
}

} // namespace
} // namespace folio::remote
