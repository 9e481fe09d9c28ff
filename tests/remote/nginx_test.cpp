/*
 * Drives the content client against a real nginx and checks downloading, caching, resuming and the
 * refusal of bad catalogues and packages. The fixture packs a good site, and tests that need a bad
 * one build a separate folder with its own catalogue. Each test starts a server, runs one or more
 * clients on the same cache folder, then compares the job's result with the files on disk and the
 * server's access log. A fresh client per load means that whatever carries over must come from the
 * disk.
 */
#include "nginx_server.h"
#include "remote/content_client.h"
#include "remote/sha256_stream.h"
#include "remote/url.h"
#include "remote_fixtures.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace folio::remote {
namespace {

namespace fs = std::filesystem;
using namespace folio::remote::testing;

// The temporary folder is declared first, so the cache path can be built from it and it outlives
// the other members. Servers are local to each test and are therefore killed before it goes.
class ContentClientNginx : public ::testing::Test {
protected:
    TempDir dir;
    fs::path cache = dir / "cache";
    PackedSite packed;

    void SetUp() override {
        if (!Nginx::Installed()) {
            GTEST_SKIP() << "nginx is not installed";
        }
        MakePackageSource(dir / "src", "MainScene", 1 << 20);
        packed = Pack(dir / "src", dir / "site");
        fs::permissions(dir.Path(), fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::add);
    }

    // A site of its own holding one archive under a catalogue that tells the truth about it.
    fs::path SiteFor(const std::string& name, const fs::path& archive, const std::string& url) {
        fs::path site = dir / name;
        fs::create_directories(site);
        fs::copy_file(archive, site / archive.filename(), fs::copy_options::overwrite_existing);
        // The hash and size are taken from the real archive, so a bad package passes those checks
        // and is judged by its contents.
        WriteText(site / "catalog.json",
                  CatalogFor("MainScene", url, Sha256OfFile(archive), fs::file_size(archive)));
        return site;
    }
    // Counts finished packages, unpacked files and partial downloads together, so zero means that
    // none of the three folders kept anything.
    size_t CachedFiles() const {
        return CountFiles(cache / "packages") + CountFiles(cache / "unpacked") +
               CountFiles(cache / "partial");
    }
};

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST_F(ContentClientNginx, ACatalogueFromTheNetworkCannotPointAtALocalFile) {
    fs::path fifo = dir / "trap.fifo";
    // Opening a FIFO for reading blocks until somebody opens it for writing, which nobody does
    // here. A client that followed the file address would hang instead of failing quickly.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::path site = dir / "hostile";
    fs::create_directories(site);
    // The hash has the proper 64 hex digits, so the entry is well formed and the address is what
    // gets it refused.
    WriteText(site / "catalog.json",
              CatalogFor("MainScene", FileUrlFromPath(fifo), std::string(64, 'a'), 100));
    Nginx nginx(site, dir / "nginx");
    ASSERT_TRUE(nginx.Start()) << nginx.ErrorLog();
    auto started = Clock::now();
    ContentClient client(SettingsFor(nginx.Url("catalog.json"), cache));
    // The lookup is not polled by itself; it is expected to finish while RunLoad drives the same
    // client.
    auto lookup = client.Locate("MainScene");
    auto run = RunLoad(client, "MainScene");
    ASSERT_TRUE(lookup->IsDone());
    EXPECT_FALSE(lookup->Succeeded());
    EXPECT_NE(lookup->Error().find("refused: a catalogue fetched over http(s) names only"),
              std::string::npos)
        << lookup->Error();
    EXPECT_FALSE(run.job->Succeeded());
    EXPECT_LT(SecondsSince(started), 5);
    EXPECT_EQ(CachedFiles(), 0u);
}

TEST_F(ContentClientNginx, AHostilePackageLeavesNothingInTheCache) {
    // The manifest and its scene are in order, which leaves the entry that climbs out with ".." as
    // the only reason to refuse the archive.
    WriteArchive(dir / "evil.tar.gz",
                 {{"manifest.json", 0100000,
                   R"({"format":"folio-package/1","scenes":{"MainScene":"scenes/main.json"}})"},
                  {"scenes/main.json", 0100000, "{}"},
                  {"../escape.json", 0100000, "{}"}});
    Nginx nginx(SiteFor("evil-site", dir / "evil.tar.gz", "evil.tar.gz"), dir / "nginx");
    ASSERT_TRUE(nginx.Start()) << nginx.ErrorLog();
    auto settings = SettingsFor(nginx.Url("catalog.json"), cache);
    // The second pass repeats the load with a new client on the same cache, to show that the first
    // failure left nothing that could be reused.
    for (int load = 1; load <= 2; ++load) {
        ContentClient client(settings);
        auto run = RunLoad(client, "MainScene");
        EXPECT_FALSE(run.job->Succeeded());
        EXPECT_NE(run.job->Error().find("climbs"), std::string::npos) << run.job->Error();
        EXPECT_EQ(CachedFiles(), 0u) << "after load " << load;
        // CachedFiles looks only inside the three subfolders, so a file that escaped into the
        // cache folder itself needs its own check.
        EXPECT_FALSE(fs::exists(cache / "escape.json"));
    }
    // Refused, not kept: the second load fetched it again.
    EXPECT_EQ(CountStatus(nginx.AccessLog(), "/evil.tar.gz", 200), 2) << nginx.AccessLog();
}

TEST_F(ContentClientNginx, ATricklingServerFailsWithinTheLowSpeedWindow) {
    Nginx nginx(dir / "site", dir / "nginx");
    nginx.rateLimit = 2000; // a few bytes at a time, never quiet for long
    ASSERT_TRUE(nginx.Start()) << nginx.ErrorLog();
    auto settings = SettingsFor(nginx.Url("catalog.json"), cache);
    // A stall timeout of 60 seconds is far beyond the time allowed below, so only the low-speed
    // rule can end this load in time. The server sends 2000 bytes per second against a required
    // 65536.
    settings.stallTimeoutSeconds = 60;
    settings.lowSpeedBytesPerSecond = 64 << 10;
    settings.lowSpeedWindowSeconds = 1;
    ContentClient client(settings);
    auto started = Clock::now();
    auto run = RunLoad(client, "MainScene");
    double took = SecondsSince(started);
    EXPECT_FALSE(run.job->Succeeded());
    EXPECT_NE(run.job->Error().find("below the low-speed limit"), std::string::npos)
        << run.job->Error();
    EXPECT_LT(took, 3.0);
    // Failing sooner than one second would mean that the client had not watched a full window.
    EXPECT_GE(took, 1.0);
    // The partial folder is left out on purpose, since an interrupted download may stay there for
    // resuming.
    EXPECT_EQ(CountFiles(cache / "packages") + CountFiles(cache / "unpacked"), 0u);
}

TEST_F(ContentClientNginx, DownloadsVerifiesAndUnpacks) {
    Nginx nginx(dir / "site", dir / "nginx");
    ASSERT_TRUE(nginx.Start()) << nginx.ErrorLog();
    ContentClient client(SettingsFor(nginx.Url("catalog.json"), cache));
    auto lookup = client.Locate("MainScene");
    ASSERT_TRUE(PollUntil(client, [&] { return lookup->IsDone(); }));
    ASSERT_TRUE(lookup->Succeeded()) << lookup->Error();
    // The location must be the full address of the archive on this server, the same one the access
    // log would show as a path.
    EXPECT_EQ(lookup->Locations().at(0), nginx.Url(packed.ArchiveName("MainScene")));
    auto run = RunLoad(client, "MainScene");
    ASSERT_TRUE(run.job->Succeeded()) << run.job->Error();
    EXPECT_EQ(run.completions, 1);
    // Progress may repeat a value but must not fall, and it has to end at exactly 1.
    EXPECT_TRUE(std::is_sorted(run.progress.begin(), run.progress.end()));
    EXPECT_EQ(run.progress.back(), 1.0f);
    EXPECT_TRUE(fs::is_regular_file(run.job->ScenePath()));
}

TEST_F(ContentClientNginx, TheCatalogueIsRevalidatedWithItsETag) {
    Nginx nginx(dir / "site", dir / "nginx");
    ASSERT_TRUE(nginx.Start()) << nginx.ErrorLog();
    auto settings = SettingsFor(nginx.Url("catalog.json"), cache);
    // The second client starts with empty memory, so it can send the ETag only if the first one
    // stored it on disk. nginx answers 304 while the file is unchanged.
    for (int run = 0; run < 2; ++run) {
        ContentClient client(settings);
        auto load = RunLoad(client, "MainScene");
        ASSERT_TRUE(load.job->Succeeded()) << load.job->Error();
        EXPECT_EQ(client.CatalogVersion(), 1u);
    }
    // One 200 and one 304 show that the catalogue body travelled once, though both clients asked
    // for it.
    EXPECT_EQ(CountStatus(nginx.AccessLog(), "/catalog.json", 200), 1) << nginx.AccessLog();
    EXPECT_EQ(CountStatus(nginx.AccessLog(), "/catalog.json", 304), 1) << nginx.AccessLog();
}

TEST_F(ContentClientNginx, AKilledServerLeavesAPartialFileThatTheNextLoadResumes) {
    Nginx nginx(dir / "site", dir / "nginx");
    nginx.rateLimit = 2 << 20; // the kill must come before the body sits in socket buffers
    ASSERT_TRUE(nginx.Start()) << nginx.ErrorLog();
    auto settings = SettingsFor(nginx.Url("catalog.json"), cache);
    {
        ContentClient client(settings);
        auto job = client.Load("MainScene");
        // Waits until more than 30 percent is done, so the kill leaves a sizeable part behind. The
        // progress check on the second load relies on the same 0.3.
        ASSERT_TRUE(PollUntil(client, [&] { return job->PercentComplete() > 0.3f; }));
        nginx.Kill();
        ASSERT_TRUE(PollUntil(
            client, [&] { return job->IsDone(); }, 5));
        EXPECT_FALSE(job->Succeeded());
        EXPECT_GT(CountFiles(cache / "partial"), 0u);
    }
    // The restart keeps the port, so the address in `settings` still holds. The limit is lifted to
    // let the remainder arrive quickly.
    nginx.rateLimit = 0;
    ASSERT_TRUE(nginx.Start()) << nginx.ErrorLog();
    ContentClient client(settings);
    auto run = RunLoad(client, "MainScene");
    ASSERT_TRUE(run.job->Succeeded()) << run.job->Error();
    for (float value : run.progress) {
        // A resumed load goes from 0 straight past 0.3. A value such as 0.1 would mean that the
        // download had begun again from the first byte.
        EXPECT_TRUE(value == 0 || value > 0.3f) << value;
    }
    // The 206 confirms from the server's side that the rest was asked for as a range.
    EXPECT_EQ(CountStatus(nginx.AccessLog(), "/" + packed.ArchiveName("MainScene"), 206), 1)
        << nginx.AccessLog();
}

} // namespace
} // namespace folio::remote
