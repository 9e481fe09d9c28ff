/*
 * Runs the content client against HTTP servers on the local machine and checks both what a load
 * reports and what it leaves in the cache. The first tests use the project's own file server on a
 * packed site; the next use a server that can cut, stall or alter its answers; the last sets up
 * plain handlers for two catalogue failures. In each, the server must be up and its port known
 * before the catalogue's address is built, since the client's settings carry that address. The
 * tests then poll the client until a job or lookup is done, and look at the packages, partial and
 * unpacked folders to see how far the bytes got.
 */
#include "fault_server.h"
#include "remote/content_client.h"
#include "remote/file_server.h"
#include "remote/sha256_stream.h"
#include "remote_fixtures.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <httplib.h>
#include <set>
#include <thread>

namespace folio::remote {
namespace {

namespace fs = std::filesystem;
using namespace folio::remote::testing;
using Mode = FaultServer::Mode;

// Over `folio serve`'s server, in process.
class ContentClientHttp : public ::testing::Test {
protected:
    TempDir dir;
    fs::path cache = dir / "cache";
    FileServer server;
    int port = 0;

    // Port 0 lets the system pick a free one, so tests can run side by side. Url is meaningful
    // only after this call.
    void Serve(const fs::path& folder) {
        port = server.Start(folder, "127.0.0.1", 0);
        ASSERT_GT(port, 0);
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + "/" + path;
    }
};

TEST_F(ContentClientHttp, DownloadsWithProgressAndCachesTheVerifiedPackage) {
    MakePackageSource(dir / "src", "MainScene", 6 << 20);
    auto packed = Pack(dir / "src", dir / "site");
    Serve(dir / "site");
    auto settings = SettingsFor(Url("catalog.json"), cache);
    // At 48 MB a second the 6 MB package takes about an eighth of a second, long enough for
    // polling to see several progress values instead of a jump from 0 to 1.
    settings.throttleBytesPerSecond = 48 << 20;
    ContentClient client(settings);
    auto lookup = client.Locate("MainScene");
    ASSERT_TRUE(PollUntil(client, [&] { return lookup->IsDone(); }));
    ASSERT_TRUE(lookup->Succeeded()) << lookup->Error();
    // The catalogue gives a bare archive name; the lookup returns it resolved against the
    // catalogue's own address.
    EXPECT_EQ(lookup->Locations().at(0), Url(packed.ArchiveName("MainScene")));

    auto run = RunLoad(client, "MainScene");
    ASSERT_TRUE(run.job->Succeeded()) << run.job->Error();
    EXPECT_EQ(run.completions, 1);
    EXPECT_TRUE(std::is_sorted(run.progress.begin(), run.progress.end()));
    EXPECT_GT(std::set<float>(run.progress.begin(), run.progress.end()).size(), 3u);
    EXPECT_EQ(run.progress.back(), 1.0f);
    EXPECT_EQ(fs::file_size(run.job->PackageDir() / "assets/blob.bin"), 6u << 20);
    // Nothing was left from an earlier transfer, so the client had no reason to ask for part of
    // the file.
    EXPECT_EQ(server.RangeRequests(), 0);
}

TEST_F(ContentClientHttp, A404FailsWithTheStatusAndNoCacheEntry) {
    fs::create_directories(dir / "site");
    // The hash has the right length and valid digits, so the catalogue itself is accepted and the
    // failure comes from fetching the archive.
    WriteText(dir / "site/catalog.json",
              CatalogFor("MainScene", "gone.tar.gz", std::string(64, 'c'), 10));
    Serve(dir / "site");
    ContentClient client(SettingsFor(Url("catalog.json"), cache));
    auto run = RunLoad(client, "MainScene");
    EXPECT_FALSE(run.job->Succeeded());
    EXPECT_NE(run.job->Error().find("HTTP status 404"), std::string::npos) << run.job->Error();
    EXPECT_EQ(CountFiles(cache / "packages") + CountFiles(cache / "partial"), 0u);
}

TEST_F(ContentClientHttp, OfflineTheCachedCatalogueAndPackageStillServe) {
    MakePackageSource(dir / "src", "MainScene", 10000);
    Pack(dir / "src", dir / "site");
    Serve(dir / "site");
    std::string catalogUrl = Url("catalog.json");
    {
        ContentClient client(SettingsFor(catalogUrl, cache));
        ASSERT_TRUE(RunLoad(client, "MainScene").job->Succeeded());
    }
    // From here no request can be answered, so both the lookup and the load below have to be met
    // from the cache.
    server.Stop();
    ContentClient offline(SettingsFor(catalogUrl, cache));
    auto lookup = offline.Locate("MainScene");
    ASSERT_TRUE(PollUntil(offline, [&] { return lookup->IsDone(); }));
    EXPECT_TRUE(lookup->Succeeded()) << lookup->Error();
    auto run = RunLoad(offline, "MainScene");
    EXPECT_TRUE(run.job->Succeeded()) << run.job->Error();
}

// Misbehaving servers.
class ContentClientFaults : public ::testing::Test {
protected:
    TempDir dir;
    fs::path cache = dir / "cache";
    FaultServer server;
    std::string archive;
    std::string sha;

    void SetUp() override {
        MakePackageSource(dir / "src", "MainScene", 1 << 20);
        archive = ReadText(Pack(dir / "src", dir / "site").Archive("MainScene"));
        sha = Sha256Hex(archive.data(), archive.size());
        PublishCatalogue(archive.size());
    }
    // The size is a parameter so that a test can promise a length other than the archive's; the
    // hash stays the true one.
    void PublishCatalogue(uint64_t size) {
        server.Route("/catalog.json", CatalogFor("MainScene", "p.tar.gz", sha, size));
    }
    ContentSettings Settings(double stallSeconds = 2) const {
        auto settings = SettingsFor(server.Url("/catalog.json"), cache);
        settings.stallTimeoutSeconds = stallSeconds;
        return settings;
    }
    // Gives 0 for a missing file as well as for an empty one, so 0 means that there is nothing to
    // resume from.
    size_t PartialSize() const {
        std::error_code error;
        auto size = fs::file_size(cache / "partial" / (sha + ".part"), error);
        return error ? 0 : size;
    }
};

TEST_F(ContentClientFaults, BrokenBodiesFailAndNeverEnterTheCache) {
    struct Case {
        std::string label;
        Mode mode;
        size_t cut;
        std::string body;
        int64_t sizeDelta;
        std::string errorPart;
    };
    std::string corrupt = archive;
    // One changed bit keeps the length right, so the transfer completes and only the hash can
    // refuse it.
    corrupt[corrupt.size() / 2] ^= 1;
    // The size delta of -100 makes the catalogue promise 100 bytes fewer than the server sends.
    // The dropped connection has no fixed wording: its empty error part is found in any text, so
    // the check that the error is not empty does the work there.
    const Case cases[] = {
        {"wrong hash", Mode::Normal, 0, corrupt, 0, "sha256 mismatch"},
        {"truncated body", Mode::ShortBody, archive.size() / 3, archive, 0, "truncated"},
        {"more bytes than promised", Mode::Normal, 0, archive, -100, "more than the catalogue"},
        {"dropped connection", Mode::DropAfter, archive.size() / 2, archive, 0, ""},
    };
    for (const auto& c : cases) {
        // Without this, the partial file of one case could be resumed in the next, which would
        // then no longer test a whole transfer.
        fs::remove_all(cache);
        // The negative delta is converted to unsigned and the sum wraps round, which gives exactly
        // the size less 100.
        PublishCatalogue(archive.size() + c.sizeDelta);
        server.Route("/p.tar.gz", c.body, c.mode, c.cut);
        ContentClient client(Settings());
        auto run = RunLoad(client, "MainScene");
        EXPECT_FALSE(run.job->Succeeded()) << c.label;
        EXPECT_FALSE(run.job->Error().empty()) << c.label;
        EXPECT_NE(run.job->Error().find(c.errorPart), std::string::npos) << run.job->Error();
        EXPECT_EQ(run.completions, 1) << c.label;
        EXPECT_TRUE(std::is_sorted(run.progress.begin(), run.progress.end())) << c.label;
        EXPECT_LE(run.progress.back(), 1.0f);
        // The partial folder is left out on purpose, because an interrupted transfer may keep its
        // bytes there for a later resume.
        EXPECT_EQ(CountFiles(cache / "packages") + CountFiles(cache / "unpacked"), 0u) << c.label;
    }
}

TEST_F(ContentClientFaults, AStalledTransferFailsInsteadOfHanging) {
    server.Route("/p.tar.gz", archive, Mode::StallAfter, archive.size() / 2);
    ContentClient client(Settings(0.3));
    auto run = RunLoad(client, "MainScene");
    EXPECT_FALSE(run.job->Succeeded());
    EXPECT_NE(run.job->Error().find("stalled"), std::string::npos) << run.job->Error();
    // Half the archive arrived before the stall, and the failed job keeps that progress, neither
    // falling back to 0 nor jumping to 1.
    EXPECT_GT(run.job->PercentComplete(), 0.4f);
    EXPECT_LT(run.job->PercentComplete(), 1.0f);
    EXPECT_EQ(CountFiles(cache / "packages"), 0u);
}

TEST_F(ContentClientFaults, AServerStoppedMidTransferFailsTheLoad) {
    server.Route("/p.tar.gz", archive, Mode::StallAfter, archive.size() / 2);
    // The stall limit of 5 is longer than the 4 the second poll allows, so the failure has to come
    // from the stopped server and not from the stall limit.
    ContentClient client(Settings(5));
    auto job = client.Load("MainScene");
    // The server sends half and then holds, so 0.45 is sure to be passed and the transfer is still
    // open when the server stops.
    ASSERT_TRUE(PollUntil(client, [&] { return job->PercentComplete() >= 0.45f; }));
    // Stopping on a second thread leaves this one free to go on polling the client while the
    // server shuts down.
    std::thread stopper([&] { server.Stop(); });
    ASSERT_TRUE(PollUntil(
        client, [&] { return job->IsDone(); }, 4));
    stopper.join();
    EXPECT_FALSE(job->Succeeded());
    EXPECT_FALSE(job->Error().empty());
    EXPECT_EQ(CountFiles(cache / "packages"), 0u);
}

TEST_F(ContentClientFaults, ABadHashMovesToTheNextMirrorAndStartsOver) {
    std::string corrupt = archive;
    corrupt[corrupt.size() / 2] ^= 1;
    std::string catalog = CatalogFor("MainScene", "p.tar.gz", sha, archive.size());
    // Position 1 is just after the opening brace, so the mirrors become the first member, and the
    // trailing comma joins them to the rest.
    catalog.insert(1, R"("mirrors": ["m1/", "m2/"], )");
    server.Route("/catalog.json", catalog);
    server.Route("/m1/p.tar.gz", corrupt);
    server.Route("/m2/p.tar.gz", archive);
    ContentClient client(Settings());
    auto run = RunLoad(client, "MainScene");
    ASSERT_TRUE(run.job->Succeeded()) << run.job->Error();
    EXPECT_EQ(server.Requests("/m1/p.tar.gz"), 1);
    EXPECT_EQ(server.Requests("/m2/p.tar.gz"), 1);
    // The empty header means that the second mirror was asked for the whole file: bytes that
    // failed the hash are not built upon.
    EXPECT_EQ(server.RangeHeaders("/m2/p.tar.gz").back(), "");
    EXPECT_EQ(Sha256OfFile(cache / "packages" / (sha + ".pkg")), sha);
}

TEST_F(ContentClientFaults, ClosingTheClientCancelsAHungTransferAtOnce) {
    server.Route("/p.tar.gz", archive, Mode::StallAfter, archive.size() / 2);
    // A stall limit of 60 seconds cannot end the transfer within the test, so only closing the
    // client can. The pointer lets the test choose that moment and time it.
    auto client = std::make_unique<ContentClient>(Settings(60));
    auto job = client->Load("MainScene");
    ASSERT_TRUE(PollUntil(*client, [&] { return job->PercentComplete() >= 0.45f; }));
    auto started = std::chrono::steady_clock::now();
    client.reset();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
              0.5);
    // The job outlives its client, and cancelling leaves it unfinished instead of marking it as
    // failed.
    EXPECT_FALSE(job->IsDone());
    EXPECT_EQ(CountFiles(cache / "packages"), 0u);
}

TEST_F(ContentClientFaults, ALoadAfterADropResumesFromThePartialFile) {
    size_t cut = archive.size() / 2;
    server.Route("/p.tar.gz", archive, Mode::DropAfter, cut);
    ContentClient client(Settings());
    auto dropped = RunLoad(client, "MainScene");
    ASSERT_FALSE(dropped.job->Succeeded());
    // Every byte sent before the drop was kept, which makes the partial file's length the offset
    // to resume from.
    EXPECT_EQ(PartialSize(), cut);

    server.SetMode("/p.tar.gz", Mode::Normal);
    auto resumed = RunLoad(client, "MainScene");
    ASSERT_TRUE(resumed.job->Succeeded()) << resumed.job->Error();
    EXPECT_EQ(server.RangeHeaders("/p.tar.gz").back(), "bytes=" + std::to_string(cut) + "-");
    // The cut is at half, so a resumed load reports 0 before its transfer and then about 0.5 or
    // more; 0.49 allows for rounding. Values between would mean that the kept bytes were not
    // counted.
    for (float value : resumed.progress) { // counted from the resumed offset
        EXPECT_TRUE(value == 0 || value >= 0.49f) << value;
    }
    EXPECT_EQ(PartialSize(), 0u);
    EXPECT_EQ(Sha256OfFile(cache / "packages" / (sha + ".pkg")), sha);
}

TEST_F(ContentClientFaults, AChangedFileIsFetchedWholeDespiteThePartialFile) {
    server.Route("/p.tar.gz", archive, Mode::DropAfter, archive.size() / 2, "\"v1\"");
    {
        ContentClient client(Settings());
        ASSERT_FALSE(RunLoad(client, "MainScene").job->Succeeded());
    }
    // The bytes are the same as before and only the validator differs, so it is the validator that
    // decides whether the kept half may be used.
    server.Route("/p.tar.gz", archive, Mode::Normal, 0, "\"v2\""); // new validator
    ContentClient client(Settings());
    auto run = RunLoad(client, "MainScene");
    ASSERT_TRUE(run.job->Succeeded()) << run.job->Error();
    EXPECT_FALSE(server.RangeHeaders("/p.tar.gz").back().empty()); // asked, and was refused
}

TEST_F(ContentClientFaults, TwoLoadsOfOneKeyShareOneDownload) {
    server.Route("/p.tar.gz", archive);
    ContentClient client(Settings());
    auto first = client.Load("MainScene");
    // Asked for before any polling, so the first load is still under way and the second has to
    // join it.
    auto second = client.Load("MainScene");
    ASSERT_TRUE(PollUntil(client, [&] { return first->IsDone() && second->IsDone(); }));
    EXPECT_TRUE(first->Succeeded()) << first->Error();
    EXPECT_TRUE(second->Succeeded()) << second->Error();
    EXPECT_EQ(first->PackageDir(), second->PackageDir());
    EXPECT_EQ(server.Requests("/p.tar.gz"), 1);
    // The catalogue is shared in the same way, not just the archive.
    EXPECT_EQ(server.Requests("/catalog.json"), 1);
}

TEST_F(ContentClientFaults, AnUnreachableCatalogueWithoutCacheFailsTheLookUp) {
    std::string url = server.Url("/catalog.json");
    server.Stop();
    auto settings = SettingsFor(url, cache);
    ContentClient client(settings);
    auto lookup = client.Locate("MainScene");
    ASSERT_TRUE(PollUntil(client, [&] { return lookup->IsDone(); }));
    EXPECT_FALSE(lookup->Succeeded());
    EXPECT_NE(lookup->Error().find("cannot get the catalogue"), std::string::npos)
        << lookup->Error();
}

// Each refusal names its real cause rather than the transfer's.
TEST(ContentClientCauses, AnOversizedCatalogueAndARedirectToAFileSayWhy) {
    TempDir dir;
    httplib::Server server;
    // One byte over the cap: 16 x 1048576 + 1 = 16777217.
    server.Get("/big.json", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string((16u << 20) + 1, ' '), "application/json");
    });
    server.Get("/moved.json", [](const httplib::Request&, httplib::Response& response) {
        // The client also takes plain file paths as catalogue locations, so this checks that a web
        // server cannot steer it on to one.
        response.set_redirect("file:///etc/passwd");
    });
    // Binding first makes the port known before the thread starts to serve.
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    struct Case {
        const char* path;
        const char* cause;
    };
    const Case cases[] = {
        {"/big.json", "the catalogue is larger than the cap of 16 MB (16777216 bytes)"},
        {"/moved.json", "redirect to a file:// location is refused"},
    };
    for (const auto& c : cases) {
        std::string url = "http://127.0.0.1:" + std::to_string(port) + c.path;
        ContentClient client(SettingsFor(url, dir / "cache"));
        auto lookup = client.Locate("MainScene");
        ASSERT_TRUE(PollUntil(client, [&] { return lookup->IsDone(); }));
        EXPECT_FALSE(lookup->Succeeded());
        // The whole message is compared, so the cause has to stand directly after the address,
        // with no general transfer error in between.
        EXPECT_EQ(lookup->Error(), "cannot get the catalogue " + url + ": " + c.cause);
    }
    // Stopping makes the listening call return; without it the join would wait for ever.
    server.stop();
    thread.join();
}

} // namespace
} // namespace folio::remote
