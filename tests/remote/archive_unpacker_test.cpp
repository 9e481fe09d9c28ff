/*
 * Feeds the unpacker and the manifest reader with good and hostile input and checks both the
 * verdict and the wording of the error. Archives are written into a temporary folder and unpacked
 * into its out subfolder, so an entry that climbs one level would appear beside out, where the
 * test can look for it. The manifest tests rewrite one file inside a ready package folder.
 */
#include "remote/archive_unpacker.h"
#include "remote/package_manifest.h"
#include "remote/safe_path.h"
#include "remote_fixtures.h"

#include <archive_entry.h>
#include <gtest/gtest.h>

namespace folio::remote {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

using testing::Member;
using testing::WriteArchive;

TEST(SafeRelativePath, AcceptsOnlyPathsInsideTheFolder) {
    struct Case {
        std::string path;
        std::optional<std::string> expected;
    };
    // An accepted path comes back normalised, without dot parts, doubled slashes or a trailing
    // slash. A path with a dot-dot part is refused even where it would stay inside, as in a/..
    // here. Backslashes and drive letters are refused on Linux too, and a path that names nothing
    // has no result.
    const Case cases[] = {
        {"scenes/main.json", "scenes/main.json"},
        {"./scenes//main.json", "scenes/main.json"},
        {"dir/", "dir"},
        {"../evil", std::nullopt},
        {"a/../../evil", std::nullopt},
        {"a/..", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"C:/windows", std::nullopt},
        {"a\\..\\b", std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SafeRelativePath(c.path), c.expected) << c.path;
    }
}

TEST(ArchiveUnpacker, UnpacksTarGzAndZip) {
    for (bool zip : {false, true}) {
        TempDir dir;
        // The assets folder has no entry of its own, so the unpacker has to create it for the
        // file. The leading ./ must vanish from the result.
        WriteArchive(dir / "p",
                     {{"scenes/", AE_IFDIR},
                      {"scenes/main.json", AE_IFREG, "{}"},
                      {"./assets/blob.bin", AE_IFREG, std::string(5000, 'x')}},
                     zip);
        fs::create_directory(dir / "out");
        auto result = UnpackArchive(dir / "p", dir / "out", {});
        ASSERT_TRUE(result.ok) << result.error;
        // Counts file content only: 2 bytes of JSON plus 5000, with nothing for the folder entry.
        EXPECT_EQ(result.bytes, 5002u);
        EXPECT_EQ(testing::ReadText(dir / "out/scenes/main.json"), "{}");
        EXPECT_EQ(fs::file_size(dir / "out/assets/blob.bin"), 5000u);
    }
}

TEST(ArchiveUnpacker, RefusesEntriesThatEscapeOrAreNotPlainFiles) {
    struct Case {
        std::string label;
        std::vector<Member> members;
        bool zip = false;
        std::string errorPart;
    };
    // The first case puts a good file before the bad one: one refused entry fails the whole
    // archive. The duplicate and the file under a file are refused because a later entry would
    // otherwise replace or cross something already unpacked.
    const std::vector<Case> cases = {
        {"dot-dot", {{"ok.txt", AE_IFREG, "1"}, {"../evil.txt", AE_IFREG, "x"}}, false, "climbs"},
        {"nested dot-dot", {{"a/../../evil.txt", AE_IFREG, "x"}}, false, "climbs"},
        {"absolute", {{"/tmp/folio-evil.txt", AE_IFREG, "x"}}, false, "absolute"},
        {"zip dot-dot", {{"../evil.txt", AE_IFREG, "x"}}, true, "climbs"},
        {"symbolic link", {{"link", AE_IFLNK, "", "/etc/passwd"}}, false, "symbolic link"},
        {"hard link",
         {{"a.txt", AE_IFREG, "1"}, {"b.txt", AE_IFREG, "", "a.txt", true}},
         false,
         "hard link"},
        {"fifo", {{"pipe", AE_IFIFO}}, false, "special file"},
        {"character device", {{"dev", AE_IFCHR}}, false, "special file"},
        {"duplicate", {{"a.txt", AE_IFREG, "1"}, {"a.txt", AE_IFREG, "2"}}, false, "twice"},
        {"file under a file",
         {{"a", AE_IFREG, "1"}, {"a/b", AE_IFREG, "2"}},
         false,
         "not a folder"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteArchive(dir / "p", c.members, c.zip);
        fs::create_directory(dir / "out");
        auto result = UnpackArchive(dir / "p", dir / "out", {});
        EXPECT_FALSE(result.ok) << c.label;
        // The matching reason shows that the entry was refused by the intended rule and not by
        // some other failure.
        EXPECT_NE(result.error.find(c.errorPart), std::string::npos)
            << c.label << ": " << result.error;
        // This is where ../evil.txt and a/../../evil.txt would land when resolved from out.
        EXPECT_FALSE(fs::exists(dir / "evil.txt")) << c.label;
    }
    EXPECT_FALSE(fs::exists("/tmp/folio-evil.txt"));
}

TEST(ArchiveUnpacker, StopsAtTheSizeBoundWhateverTheHeadersSay) {
    TempDir dir;
    // Highly compressible: a small archive that unpacks far beyond the bound.
    WriteArchive(dir / "bomb", {{"a.bin", AE_IFREG, std::string(3 << 20, '\0')}});
    // Makes sure the case tests what it claims: under 64 KiB on disk, against 3 MiB of zeros once
    // unpacked.
    ASSERT_LT(fs::file_size(dir / "bomb"), 64u * 1024);
    fs::create_directory(dir / "out");
    UnpackLimits limits;
    // The bound of 1 MiB is a third of the content, so the unpacker has to stop partway through
    // the single file.
    limits.maxBytes = 1 << 20;
    auto result = UnpackArchive(dir / "bomb", dir / "out", limits);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("beyond"), std::string::npos) << result.error;
}

TEST(ArchiveUnpacker, RefusesGarbageAndEmptyArchives) {
    TempDir dir;
    testing::WriteText(dir / "garbage", std::string(4096, 'g'));
    // A well-formed archive without entries is an error as well, not an empty success.
    WriteArchive(dir / "empty", {});
    fs::create_directory(dir / "out");
    EXPECT_FALSE(UnpackArchive(dir / "garbage", dir / "out", {}).ok);
    EXPECT_FALSE(UnpackArchive(dir / "empty", dir / "out", {}).ok);
}

// A gzip stream cut short inside its first block: libarchive fails without setting a message.
TEST(ArchiveUnpacker, StreamCutInItsFirstBlockIsAReportedError) {
    TempDir dir;
    // The length is passed explicitly because the data contains zero bytes; without it the string
    // would end after the first three.
    const std::string bytes("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xed\xd4\x3b\x0e\x84\x30"
                            "\x0c\x05\x40\x1f\x25\x47\x08\x2c\x0a\xe7\x09\x47\xd8\x8f\xc4\xf1"
                            "\x09\x54\x88\x82\x0e\xb4\x12\x33\xcd\x7b\x72\xe5\xc6\xae\x71\xbd"
                            "\xdc\x94\x61\xc1\x97\x88\x66\x00\x28\x00\x00",
                            59);
    fs::create_directory(dir / "out");
    bool given = false;
    // Hands over the whole buffer on the first call. Later calls return true with size 0, which
    // means the end of the data and not a read error.
    ArchiveSource source = [&](const void** data, size_t* size) {
        *data = bytes.data();
        *size = given ? 0 : bytes.size();
        given = true;
        return true;
    };
    auto result = UnpackStream(source, dir / "out", {});
    EXPECT_FALSE(result.ok);
    // The fixed text after the colon stands in for the library's missing message, so the error
    // never ends in nothing.
    EXPECT_EQ(result.error, "cannot read the package archive: unreadable data");
}

TEST(PackageManifest, ReadsScenesInOrderAndChecksThem) {
    TempDir dir;
    testing::MakePackageSource(dir.Path(), "MainScene", 10);
    auto read = ReadPackageManifest(dir / "MainScene", "MainScene");
    ASSERT_TRUE(read.manifest) << read.error;
    // The order in the manifest matters: the scene named like the package has to come first, as
    // the first bad case below shows.
    ASSERT_EQ(read.manifest->scenes.size(), 2u);
    EXPECT_EQ(read.manifest->scenes[0].name, "MainScene");
    EXPECT_EQ(read.manifest->scenes[1].path, "scenes/extra.json");

    struct Case {
        std::string manifest;
        std::string errorPart;
    };
    // Both scene files exist in the package, so each case breaks one rule. In the last one the
    // padding alone is as long as the limit, and the text around it takes the manifest over.
    const Case cases[] = {
        {R"({"format": "folio-package/1", "scenes": {"Extra": "scenes/extra.json", "MainScene": "scenes/main.json"}})",
         "first scene is Extra"},
        {R"({"format": "folio-package/1", "scenes": {"MainScene": "scenes/missing.json"}})",
         "not in the package"},
        {R"({"format": "folio-package/1", "scenes": {"MainScene": "../outside.json"}})",
         "relative path"},
        {R"({"format": "folio-package/9", "scenes": {"MainScene": "scenes/main.json"}})", "format"},
        {R"({"format": "folio-package/1", "scenes": {}})", "empty"},
        {R"({"format": 1, "scenes": {"MainScene": "scenes/main.json"}})", "format"},
        {R"({"format": "folio-package/1", "scenes": {"MainScene": "scenes/main.json"}, "x": ")" +
             std::string(kMaxManifestBytes, 'x') + "\"}",
         "larger than 1048576 bytes"},
    };
    for (const auto& c : cases) {
        // Only the manifest is replaced; the rest of the package stays as it was made.
        testing::WriteText(dir / "MainScene/manifest.json", c.manifest);
        auto bad = ReadPackageManifest(dir / "MainScene", "MainScene");
        EXPECT_FALSE(bad.manifest) << c.manifest;
        EXPECT_NE(bad.error.find(c.errorPart), std::string::npos) << bad.error;
    }
}

} // namespace
} // namespace folio::remote
