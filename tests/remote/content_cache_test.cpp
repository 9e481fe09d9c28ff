// What the cache keeps is what its name says: a cached archive is hashed again as it unpacks,
// catalogues cannot name numbers no reader holds exactly, and a new catalogue replaces the old one
// only once the packages it replaces are stored, so a full disk leaves the old book working.
#include "remote/content_client.h"
#include "remote/sha256_stream.h"
#include "remote_fixtures.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/mount.h>

namespace folio::remote {
namespace {

namespace fs = std::filesystem;
using namespace folio::remote::testing;

// Matches a fragment anywhere in a line, so callers quote only the part of a message they depend
// on.
bool Traced(const std::vector<std::string>& trace, const std::string& text) {
    return std::any_of(trace.begin(), trace.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    });
}

std::string TraceText(const std::vector<std::string>& trace) {
    std::string text;
    for (const auto& line : trace) {
        text += line + "\n";
    }
    return text;
}

// Holds one site folder and one cache folder for a test. Load makes a new client each time, so the
// cache on disk is all that one load can hand to the next. The trace keeps growing across loads; a
// test clears it before the load whose messages it wants to check.
class ContentCache : public ::testing::Test {
protected:
    TempDir dir;
    fs::path source = dir / "src";
    fs::path site = dir / "site";
    fs::path cache = dir / "cache";
    std::vector<std::string> trace;

    std::string CatalogPath() const { return (site / "catalog.json").string(); }
    // Returns the first .json file found, in no set order, so it suits a cache filled from a
    // single catalogue location. The iterator throws if the catalogs folder does not exist yet, so
    // a load has to come first. An empty path means the folder holds no catalogue.
    fs::path CachedCatalog() const {
        for (const auto& item : fs::directory_iterator(cache / "catalogs")) {
            if (item.path().extension() == ".json") {
                return item.path();
            }
        }
        return {};
    }

    ContentSettings Settings() {
        auto settings = SettingsFor(CatalogPath(), cache);
        settings.trace = [this](const std::string& line) { trace.push_back(line); };
        return settings;
    }
    // The client is gone when this returns, yet the job in the result can still be asked for its
    // outcome, error and folder.
    LoadRun Load(const std::string& key = "MainScene") {
        ContentClient client(Settings());
        return RunLoad(client, key);
    }
};

TEST_F(ContentCache, ATamperedCachedArchiveIsRefusedDeletedAndFetchedAgain) {
    MakePackageSource(source, "MainScene", 40000);
    auto packed = Pack(source, site);
    std::string sha = Sha256OfFile(packed.Archive("MainScene"));
    MakePackageSource(dir / "other", "MainScene", 30000);
    auto other = Pack(dir / "other", dir / "other-site");
    fs::path cached = cache / "packages" / (sha + ".pkg");

    struct Case {
        const char* label;
        std::function<void()> tamper;
    };
    // The flipped byte leaves the length as it was, and the other package is a well-formed archive
    // of its own. File size or a clean unpacking would not give both cases away; the hash does.
    const Case cases[] = {
        {"one byte flipped",
         [&] {
             std::fstream file(cached, std::ios::in | std::ios::out | std::ios::binary);
             file.seekg(500);
             char byte = 0;
             file.read(&byte, 1);
             // A file stream needs a seek between reading and writing, and the read has moved the
             // position on to 501.
             file.seekp(500);
             byte = static_cast<char>(byte ^ 0x01);
             file.write(&byte, 1);
         }},
        {"another valid package",
         [&] {
             fs::copy_file(other.Archive("MainScene"), cached,
                           fs::copy_options::overwrite_existing);
         }},
    };
    for (const auto& c : cases) {
        fs::remove_all(cache);
        auto first = Load();
        ASSERT_TRUE(first.job->Succeeded()) << c.label << ": " << first.job->Error();
        // With the unpacked copy gone, the next load has to go back to the cached archive, which
        // is the file about to be changed.
        fs::remove_all(first.job->PackageDir());
        c.tamper();

        trace.clear();
        auto again = Load();
        ASSERT_TRUE(again.job->Succeeded()) << c.label << ": " << again.job->Error();
        EXPECT_TRUE(Traced(trace, "does not match its name")) << c.label << "\n"
                                                              << TraceText(trace);
        // The file hashes to its own name again, so the changed bytes were replaced. The blob of
        // 40000 bytes shows that the content is this package's and not the other one's, which has
        // 30000.
        EXPECT_EQ(Sha256OfFile(cached), sha) << c.label;
        EXPECT_EQ(fs::file_size(again.job->PackageDir() / "assets/blob.bin"), 40000u) << c.label;

        // Without the site the tampered archive is not trusted either: the load fails.
        fs::remove_all(again.job->PackageDir());
        c.tamper();
        // Moving the whole site takes away the catalogue as well as the package, so this load has
        // only the cache to work with. The site goes back before the checks because the next case
        // packs nothing and needs it in place.
        fs::rename(site, dir / "away");
        auto offline = Load();
        fs::rename(dir / "away", site);
        EXPECT_FALSE(offline.job->Succeeded()) << c.label;
        EXPECT_FALSE(fs::exists(cached)) << c.label;
        EXPECT_EQ(CountFiles(cache / "unpacked"), 0u) << c.label;
    }
}

TEST_F(ContentCache, NumbersBeyondTwoToThe53AreMalformedAndTheCachedCatalogueStays) {
    MakePackageSource(source, "MainScene", 1000);
    auto packed = Pack(source, site);
    auto first = Load();
    ASSERT_TRUE(first.job->Succeeded()) << first.job->Error();
    std::string good = ReadText(CachedCatalog());
    std::string sha = Sha256OfFile(packed.Archive("MainScene"));
    std::string name = packed.ArchiveName("MainScene");
    auto size = fs::file_size(packed.Archive("MainScene"));

    struct Case {
        std::string catalog;
        std::string error;
    };
    // 2^53 + 1 = 9007199254740993 is the first whole number a double cannot hold, so it tests the
    // edge of the range, while 18446744073709551615 is the largest 64-bit value. The package's
    // size is held to the same bound as the version.
    const Case cases[] = {
        {CatalogFor("MainScene", name, sha, size, 18446744073709551615ull),
         "version: 18446744073709551615 is beyond 2^53"},
        {CatalogFor("MainScene", name, sha, size, (1ull << 53) + 1),
         "version: 9007199254740993 is beyond 2^53"},
        {CatalogFor("MainScene", name, sha, 18446744073709551615ull, 2),
         "packages.MainScene.size: 18446744073709551615 is beyond 2^53"},
    };
    for (const auto& c : cases) {
        WriteText(site / "catalog.json", c.catalog);
        trace.clear();
        auto run = Load();
        EXPECT_TRUE(run.job->Succeeded()) << c.error << ": " << run.job->Error();
        EXPECT_TRUE(Traced(trace, "using the cached catalogue: " + c.error)) << TraceText(trace);
        // Compared byte for byte: the refused catalogue must not have been written over the good
        // one, which the next case falls back on too.
        EXPECT_EQ(ReadText(CachedCatalog()), good) << c.error;
    }

    // A catalogue an older reader cached with such a version no longer locks the book out.
    WriteText(CachedCatalog(), cases[0].catalog);
    // The cached version is far above 2, so reading back 2 at the end shows that the site's
    // catalogue was taken in its place.
    WriteText(site / "catalog.json", CatalogFor("MainScene", name, sha, size, 2));
    ContentClient client(Settings());
    auto run = RunLoad(client, "MainScene");
    EXPECT_TRUE(run.job->Succeeded()) << run.job->Error();
    EXPECT_EQ(client.CatalogVersion(), 2u);
}

TEST_F(ContentCache, APackageOverTheCeilingIsRefusedBeforeItsTransfer) {
    MakePackageSource(source, "MainScene", 50000);
    auto packed = Pack(source, site);
    auto settings = Settings();
    // The limit applies to the archive's size, as the expected message shows, so the blob of 50000
    // bytes must still be over 20000 once packed.
    settings.maxPackageBytes = 20000;
    ContentClient client(settings);
    auto run = RunLoad(client, "MainScene");
    EXPECT_FALSE(run.job->Succeeded());
    auto size = std::to_string(fs::file_size(packed.Archive("MainScene")));
    EXPECT_EQ(run.job->Error(),
              "MainScene is " + size + " bytes, over the limit of 20000 bytes for one package");
    EXPECT_EQ(CountFiles(cache / "partial") + CountFiles(cache / "packages"), 0u);
}

TEST_F(ContentCache, AnUpdateWhosePackageCannotBeFetchedKeepsTheOldCatalogueAndItsPackage) {
    MakePackageSource(source, "MainScene", 20000);
    Pack(source, site, {"--version", "1"});
    auto first = Load();
    ASSERT_TRUE(first.job->Succeeded()) << first.job->Error();
    std::string old = ReadText(CachedCatalog());

    MakePackageSource(source, "MainScene", 25000);
    auto second = Pack(source, site, {"--version", "2"});
    // Moved only after packing, so the catalogue on the site already announces version 2 while the
    // archive it names cannot be found.
    fs::rename(second.Archive("MainScene"), dir / "held-back.tar.gz");
    trace.clear();
    {
        ContentClient client(Settings());
        auto run = RunLoad(client, "MainScene");
        ASSERT_TRUE(run.job->Succeeded()) << run.job->Error();
        // The load succeeds with the very folder of version 1, so the failed update neither
        // replaced nor moved the package in use.
        EXPECT_EQ(run.job->PackageDir(), first.job->PackageDir());
        EXPECT_EQ(client.CatalogVersion(), 1u);
        EXPECT_TRUE(Traced(trace, "keeping catalogue version 1 and its packages: version 2"))
            << TraceText(trace);
        EXPECT_EQ(ReadText(CachedCatalog()), old);
    }

    // Once the package is there, the update goes through and the old version leaves the cache.
    fs::rename(dir / "held-back.tar.gz", second.Archive("MainScene"));
    ContentClient client(Settings());
    auto run = RunLoad(client, "MainScene");
    ASSERT_TRUE(run.job->Succeeded()) << run.job->Error();
    EXPECT_EQ(client.CatalogVersion(), 2u);
    EXPECT_EQ(fs::file_size(run.job->PackageDir() / "assets/blob.bin"), 25000u);
    // The old folder may outlast the load that replaces it, so its removal is polled for instead
    // of checked at once.
    EXPECT_TRUE(PollUntil(
        client, [&] { return !fs::exists(first.job->PackageDir()); }, 5));
}

// A small tmpfs as the cache's device; skipped where mounting is not allowed.
class FullDisk : public ContentCache {
protected:
    // TearDown runs even after a skip in SetUp, so this tells it whether there is a mount to undo.
    bool mounted = false;

    void SetUp() override {
        fs::create_directories(cache);
        // Only the cache sits on the 4 MB device. Sources and site stay on the ordinary disk, so
        // packing a large update cannot run out of room itself.
        mounted = mount("tmpfs", cache.c_str(), "tmpfs", 0, "size=4m") == 0;
        if (!mounted) {
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        }
    }
    void TearDown() override {
        if (mounted) {
            // Detaching works even if something still holds a file open there, and it has to come
            // before the fixture's temporary folder is deleted.
            umount2(cache.c_str(), MNT_DETACH);
        }
    }
};

TEST_F(FullDisk, AnUpdateThatDoesNotFitSaysHowMuchAndLeavesTheOldBookWorking) {
    MakePackageSource(source, "MainScene", 1 << 20);
    Pack(source, site, {"--version", "1"});
    auto first = Load();
    ASSERT_TRUE(first.job->Succeeded()) << first.job->Error();
    std::string old = ReadText(CachedCatalog());
    // The unpacked folder is named by the package's hash, which also names the archive checked at
    // the end of each round.
    std::string oldSha = first.job->PackageDir().filename().string();

    struct Case {
        size_t blob;
        const char* needs; // the new package, rounded up to whole MB
    };
    // Fits the free-space check but not the archive and its unpacked copy; does not fit at all.
    const Case cases[] = {{1536u << 10, "2"}, {(3u << 20) - (64u << 10), "3"}};
    int version = 2;
    for (const auto& c : cases) {
        MakePackageSource(source, "MainScene", c.blob);
        // Each round publishes a higher version, 2 and then 3, so both count as updates over the
        // cached version 1.
        Pack(source, site, {"--version", std::to_string(version++)});
        trace.clear();
        ContentClient client(Settings());
        auto run = RunLoad(client, "MainScene");
        ASSERT_TRUE(run.job->Succeeded()) << c.needs << ": " << run.job->Error();
        EXPECT_EQ(run.job->PackageDir(), first.job->PackageDir());
        EXPECT_EQ(fs::file_size(run.job->PackageDir() / "assets/blob.bin"), 1u << 20);
        EXPECT_EQ(client.CatalogVersion(), 1u);
        EXPECT_TRUE(Traced(trace, std::string("no space left on the device: the package needs ") +
                                      c.needs + " MB, "))
            << TraceText(trace);
        EXPECT_TRUE(Traced(trace, " MB are free)")) << TraceText(trace);
        EXPECT_EQ(ReadText(CachedCatalog()), old);
        // Hashing the old archive again shows that making room for the update did not cost the
        // cache its working package.
        EXPECT_EQ(Sha256OfFile(cache / "packages" / (oldSha + ".pkg")), oldSha);
        EXPECT_EQ(CountFiles(cache / "partial"), 0u);
    }
}

} // namespace
} // namespace folio::remote
