/*
 * Loads one scene whose archive is offered by three mirrors and checks failover, resuming and the
 * overall deadline. The fixture packs the site with the mirror addresses in a fixed order, and
 * each test decides which servers run. Clients share a cache folder on disk, and their trace lines
 * are collected so that a test can read the byte at which a download resumed.
 */
#include "nginx_server.h"
#include "remote/content_client.h"
#include "remote/sha256_stream.h"
#include "remote_fixtures.h"

#include <chrono>
#include <gtest/gtest.h>
#include <mutex>

namespace folio::remote {
namespace {

namespace fs = std::filesystem;
using namespace folio::remote::testing;
using Clock = std::chrono::steady_clock;

// Three nginx mirrors of one site: a broken one, a stalling one and a good one (the origin).
class ContentMirrors : public ::testing::Test {
protected:
    TempDir dir;
    fs::path cache = dir / "cache";
    Nginx broken{dir / "site", dir / "m1"};
    Nginx stalling{dir / "site", dir / "m2"};
    Nginx origin{dir / "site", dir / "m3"};
    PackedSite packed;
    std::mutex mutex;
    std::vector<std::string> trace;

    void SetUp() override {
        if (!Nginx::Installed()) {
            GTEST_SKIP() << "nginx is not installed";
        }
        MakePackageSource(dir / "src", "MainScene", 1 << 20);
        // The addresses can be packed before any server runs, because each one picks its port when
        // it is constructed.
        packed =
            Pack(dir / "src", dir / "site",
                 {"--mirrors", broken.Url("") + "," + stalling.Url("") + "," + origin.Url("")});
        fs::permissions(dir.Path(), fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::add);
        broken.directives = R"(location ~ \.tar\.gz$ { return 500; })";
        // The first 300 KiB go out at full speed and the rest at one byte per second. Only
        // archives match, so other files are served normally.
        stalling.directives = R"(location ~ \.tar\.gz$ { limit_rate_after 300k; limit_rate 1; })";
    }
    ContentSettings Settings() {
        auto settings = SettingsFor(origin.Url("catalog.json"), cache);
        settings.stallTimeoutSeconds = 1;
        settings.lowSpeedBytesPerSecond = 20000;
        settings.lowSpeedWindowSeconds = 1;
        settings.trace = [this](const std::string& line) {
            std::lock_guard lock(mutex);
            trace.push_back(line);
        };
        return settings;
    }
    // Returns the offset in the first matching trace line, or 0 if there is none. For "resuming
    // MainScene at byte 307200 from ..." the number starts right after the prefix and stoull stops
    // at the space, giving 307200.
    uint64_t ResumedAt(const std::string& url) {
        std::string prefix = "resuming MainScene at byte ";
        for (const auto& line : trace) {
            if (line.rfind(prefix, 0) == 0 && line.find(" from " + url) != std::string::npos) {
                return std::stoull(line.substr(prefix.size()));
            }
        }
        return 0;
    }
};

TEST_F(ContentMirrors, ALoadFailsOverToTheMirrorThatServesAndResumesWhereTheStallStopped) {
    ASSERT_TRUE(broken.Start() && stalling.Start() && origin.Start()) << origin.ErrorLog();
    std::string name = "/" + packed.ArchiveName("MainScene");
    ContentClient client(Settings());
    auto run = RunLoad(client, "MainScene");
    ASSERT_TRUE(run.job->Succeeded()) << run.job->Error();
    EXPECT_TRUE(std::is_sorted(run.progress.begin(), run.progress.end()));
    EXPECT_EQ(CountStatus(broken.AccessLog(), name, 500), 1) << broken.AccessLog();
    // One 206 and no 200 show that the origin sent only the remainder and never the whole archive.
    EXPECT_EQ(CountStatus(origin.AccessLog(), name, 206), 1) << origin.AccessLog();
    EXPECT_EQ(CountStatus(origin.AccessLog(), name, 200), 0) << origin.AccessLog();
    // The bound is 256000 bytes, a little under the 307200 that the stalling mirror lets through
    // quickly.
    EXPECT_GE(ResumedAt(origin.Url(name.substr(1))), 250u << 10); // what the stall left
    std::string sha = Sha256OfFile(packed.Archive("MainScene"));
    EXPECT_EQ(Sha256OfFile(cache / "packages" / (sha + ".pkg")), sha);
    EXPECT_EQ(CountFiles(cache / "partial"), 0u);
}

TEST_F(ContentMirrors, WithEveryMirrorDownTheLoadFailsWithinTheDeadline) {
    // The other two mirrors are never started in this test, so killing the origin later leaves
    // nobody listening.
    ASSERT_TRUE(origin.Start()) << origin.ErrorLog();
    {
        ContentClient client(Settings()); // leaves the catalogue in the cache
        auto lookup = client.Locate("MainScene");
        ASSERT_TRUE(PollUntil(client, [&] { return lookup->IsDone(); }));
        ASSERT_TRUE(lookup->Succeeded()) << lookup->Error();
        EXPECT_EQ(lookup->Locations().size(), 3u);
    }
    origin.Kill();
    auto settings = Settings();
    settings.deadlineSeconds = 2;
    // A thousand rounds with short pauses would outlast two seconds by far, so the deadline ends
    // the load and not the round count.
    settings.retryRounds = 1000;
    settings.backoffSeconds = 0.05;
    ContentClient client(settings);
    auto started = Clock::now();
    auto run = RunLoad(client, "MainScene");
    double took = std::chrono::duration<double>(Clock::now() - started).count();
    EXPECT_FALSE(run.job->Succeeded());
    EXPECT_EQ(run.completions, 1);
    EXPECT_NE(run.job->Error().find("deadline of 2.0 s passed"), std::string::npos)
        << run.job->Error();
    EXPECT_NE(run.job->Error().find(stalling.Url("")), std::string::npos) << run.job->Error();
    // The lower bound shows that the client kept trying until the deadline; the upper one allows a
    // second of slack.
    EXPECT_GE(took, 1.9);
    EXPECT_LT(took, 3.0);
}

} // namespace
} // namespace folio::remote
