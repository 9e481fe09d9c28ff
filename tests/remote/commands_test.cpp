/*
 * Runs the pack, keygen and serve commands in process, as the command line would with its
 * arguments, and checks their exit codes and the files they leave. Each test that writes files
 * builds its sources in its own temporary folder, runs the command through Quietly, then reads the
 * catalogue, archives or keys back from disk. Across the tests the codes mean 0 for success or
 * help, 1 for work that was refused, and 2 for wrong usage.
 */
#include "remote/catalog.h"
#include "remote/commands.h"
#include "remote/sha256_stream.h"
#include "remote_fixtures.h"

#include <ctime>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace folio::remote {
namespace {

namespace fs = std::filesystem;
using namespace folio::remote::testing;

// Keeps the commands' output out of the test log and hands back the exit code. Both captures must
// be ended before returning, because gtest allows one capture per stream at a time and the next
// call starts new ones.
int Quietly(int (*command)(const std::vector<std::string>&), const std::vector<std::string>& args) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    int code = command(args);
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    return code;
}

TEST(PackCommand, WritesOneArchivePerKeyAndACatalogueOfHashesAndSizes) {
    TempDir dir;
    MakePackageSource(dir / "src", "MainScene", 1000);
    MakePackageSource(dir / "src", "SecondBook", 2000);
    ASSERT_EQ(Quietly(PackCommand, {(dir / "src").string(), "--out", (dir / "out").string(),
                                    "--base-url", "https://cdn.test/books"}),
              0);
    auto catalog = nlohmann::json::parse(ReadText(dir / "out/catalog.json"));
    EXPECT_EQ(catalog["format"], "folio-catalog/1");
    EXPECT_EQ(catalog["version"], 1);
    for (std::string key : {"MainScene", "SecondBook"}) {
        std::string sha = catalog["packages"][key]["sha256"];
        std::string name = key + "-" + sha + ".tar.gz"; // named by content
        fs::path archive = dir / "out" / name;
        EXPECT_EQ(catalog["packages"][key]["url"], "https://cdn.test/books/" + name);
        // The catalogue's hash and size are those of the compressed archive as it is downloaded,
        // not of the files inside.
        EXPECT_EQ(sha, Sha256OfFile(archive));
        EXPECT_EQ(catalog["packages"][key]["size"], fs::file_size(archive));
    }
    std::string firstSha = catalog["packages"]["MainScene"]["sha256"];
    // Packs again into the same folder: the version goes from the 1 found there to 2. Without
    // --base-url the address is the bare file name, and an equal hash shows that the same sources
    // give the same bytes.
    ASSERT_EQ(Quietly(PackCommand, {(dir / "src").string(), "--out", (dir / "out").string()}), 0);
    auto again = nlohmann::json::parse(ReadText(dir / "out/catalog.json"));
    EXPECT_EQ(again["version"], 2);
    EXPECT_EQ(again["packages"]["MainScene"]["url"], "MainScene-" + firstSha + ".tar.gz");
    EXPECT_EQ(again["packages"]["MainScene"]["sha256"], firstSha); // reproducible archives
}

TEST(PackCommand, WritesMirrorsAndAnExpiryIntoTheCatalogue) {
    TempDir dir;
    MakePackageSource(dir / "src", "MainScene", 10);
    ASSERT_EQ(Quietly(PackCommand,
                      {(dir / "src").string(), "--out", (dir / "out").string(), "--mirrors",
                       "https://a.test/b/,https://o.test/", "--expires", "2031-05-06T07:08:09Z"}),
              0);
    auto catalog = nlohmann::json::parse(ReadText(dir / "out/catalog.json"));
    EXPECT_EQ(catalog["mirrors"], nlohmann::json({"https://a.test/b/", "https://o.test/"}));
    EXPECT_EQ(catalog["expires"], "2031-05-06T07:08:09Z");
    ASSERT_EQ(Quietly(PackCommand, {(dir / "src").string(), "--out", (dir / "out").string(),
                                    "--expires", "30d"}),
              0);
    // Parsing, not just reading the JSON, shows that a relative expiry is stored in the form the
    // client accepts.
    auto parsed = ParseCatalog(ReadText(dir / "out/catalog.json"), "https://a.test/c.json");
    ASSERT_TRUE(parsed.catalog && parsed.catalog->expiresAt) << parsed.error;
    // 30 days are 2592000 seconds from the moment of packing; the 60 allows for the time between
    // that and this check.
    EXPECT_NEAR(static_cast<double>(*parsed.catalog->expiresAt - std::time(nullptr)), 30 * 86400.0,
                60);
    // An expiry that cannot be read counts as wrong usage, hence 2 and not 1.
    EXPECT_EQ(Quietly(PackCommand, {(dir / "src").string(), "--out", (dir / "out").string(),
                                    "--expires", "soon"}),
              2);
}

TEST(PackCommand, RefusesBadSourcesAndBadUsage) {
    TempDir dir;
    MakePackageSource(dir / "src", "MainScene", 10);
    // Replaces the valid manifest with one that lists the scene Other, while the folder, and so
    // the key, is MainScene.
    WriteText(dir / "src/MainScene/manifest.json",
              R"({"format": "folio-package/1", "scenes": {"Other": "scenes/main.json"}})");
    EXPECT_EQ(Quietly(PackCommand, {(dir / "src").string(), "--out", (dir / "out").string()}), 1);
    // A second source folder, since the first is already refused for its manifest and would hide
    // the effect of the link.
    MakePackageSource(dir / "linked", "MainScene", 10);
    fs::create_symlink("/etc/hostname", dir / "linked/MainScene/assets/link");
    EXPECT_EQ(Quietly(PackCommand, {(dir / "linked").string(), "--out", (dir / "out").string()}),
              1);
    // First --out is missing, then an unknown option is given; both are found before the bad
    // manifest could turn the code into 1.
    EXPECT_EQ(Quietly(PackCommand, {(dir / "src").string()}), 2);
    EXPECT_EQ(Quietly(PackCommand, {(dir / "src").string(), "--out", "x", "--bogus", "1"}), 2);
    EXPECT_EQ(Quietly(PackCommand, {"--help"}), 0);
}

TEST(KeygenCommand, WritesAKeyPairOnceAndHandlesUsage) {
    TempDir dir;
    std::string prefix = (dir / "content").string();
    EXPECT_EQ(Quietly(KeygenCommand, {"--out", prefix}), 0);
    // The prefix is a path without extension; the command adds .key and .pub itself.
    EXPECT_NE(ReadText(prefix + ".key").find("PRIVATE KEY"), std::string::npos);
    EXPECT_NE(ReadText(prefix + ".pub").find("PUBLIC KEY"), std::string::npos);
    EXPECT_EQ(Quietly(KeygenCommand, {"--out", prefix}), 1); // never overwrites a key
    EXPECT_EQ(Quietly(KeygenCommand, {}), 2);
    EXPECT_EQ(Quietly(KeygenCommand, {"--help"}), 0);
}

TEST(ServeCommand, HandlesUsage) {
    EXPECT_EQ(Quietly(ServeCommand, {"--help"}), 0);
    EXPECT_EQ(Quietly(ServeCommand, {}), 2);
    // Ports end at 65535, so the number is refused as usage instead of being cut down to 16 bits.
    EXPECT_EQ(Quietly(ServeCommand, {"dir", "--port", "70000"}), 2);
}

} // namespace
} // namespace folio::remote
