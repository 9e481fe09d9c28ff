/*
 * Runs the content client on catalogues and archives read from local files, so bad input, caching
 * and signatures can be tested without a server. A test packs a source folder into a site folder,
 * starts a client with a cache folder, and polls until its lookup or load is done. Jobs move on
 * while the client is polled, and the results are judged by the job's state, its error text and
 * the files in the cache. The second fixture adds a signing key and checks which catalogues may
 * replace the cached one. Several tests open one client after another on the same cache to play
 * the part of a restarted program.
 */
#include "remote/catalog_signature.h"
#include "remote/content_client.h"
#include "remote/sha256_stream.h"
#include "remote/url.h"
#include "remote_fixtures.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace folio::remote {
namespace {

namespace fs = std::filesystem;
using namespace folio::remote::testing;

class ContentClientFiles : public ::testing::Test {
protected:
    TempDir dir;
    // These three are built from dir, so they must stay below it. The folders themselves are made
    // later, by packing or by the client.
    fs::path source = dir / "src";
    fs::path site = dir / "site";
    fs::path cache = dir / "cache";

    std::string CatalogPath() const { return (site / "catalog.json").string(); }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a
    // timeout the unfinished job is still returned, and the caller's own checks then fail.
    std::shared_ptr<LookupJob> Locate(ContentClient& client, const std::string& key) {
        auto job = client.Locate(key);
        EXPECT_TRUE(PollUntil(client, [&] { return job->IsDone(); }));
        return job;
    }

    // A catalogue for an archive file, optionally lying about its hash or size.
    void ServeArchive(const fs::path& archive, const std::string& key, int sizeDelta = 0,
                      std::string sha = {}) {
        fs::create_directories(site);
        fs::copy_file(archive, site / (key + ".tar.gz"), fs::copy_options::overwrite_existing);
        // An empty sha stands for the true hash. The delta changes just the promised number: 10
        // makes the catalogue claim ten bytes more than the file has, so it looks truncated.
        WriteText(site / "catalog.json",
                  CatalogFor(key, key + ".tar.gz", sha.empty() ? Sha256OfFile(archive) : sha,
                             fs::file_size(archive) + sizeDelta));
    }
};

TEST_F(ContentClientFiles, LocatesAndLoadsWithMonotoneProgressAndOneCompletion) {
    MakePackageSource(source, "MainScene", 3 << 20);
    auto packed = Pack(source, site);
    ContentClient client(SettingsFor(CatalogPath(), cache));

    auto lookup = Locate(client, "MainScene");
    ASSERT_TRUE(lookup->Succeeded()) << lookup->Error();
    ASSERT_EQ(lookup->Locations().size(), 1u);
    // The catalogue was given as a plain path, yet locations come back as file URLs, the same form
    // as for packages on the network.
    EXPECT_EQ(lookup->Locations()[0], FileUrlFromPath(packed.Archive("MainScene")));

    auto run = RunLoad(client, "MainScene");
    ASSERT_TRUE(run.job->Succeeded()) << run.job->Error();
    EXPECT_EQ(run.completions, 1);
    EXPECT_TRUE(std::is_sorted(run.progress.begin(), run.progress.end()));
    EXPECT_EQ(run.progress.back(), 1.0f);
    EXPECT_EQ(run.job->Manifest().scenes.front().name, "MainScene");
    EXPECT_TRUE(fs::is_regular_file(run.job->ScenePath()));
    EXPECT_EQ(fs::file_size(run.job->PackageDir() / "assets/blob.bin"), 3u << 20);
    std::string sha = Sha256OfFile(packed.Archive("MainScene"));
    // Packages are cached under the archive's hash, not the key, so a new version of a package
    // gets an entry of its own.
    EXPECT_TRUE(fs::is_regular_file(cache / "packages" / (sha + ".pkg")));
    // The partial file is gone once the load succeeds.
    EXPECT_EQ(CountFiles(cache / "partial"), 0u);
    EXPECT_FALSE(client.Busy());
}

TEST_F(ContentClientFiles, AKeyMissingFromTheCatalogueFailsLookUpAndLoad) {
    MakePackageSource(source, "MainScene", 100);
    Pack(source, site);
    ContentClient client(SettingsFor(CatalogPath(), cache));
    auto lookup = Locate(client, "OtherScene");
    EXPECT_FALSE(lookup->Succeeded());
    EXPECT_TRUE(lookup->Locations().empty());
    // The catalogue itself loaded well, so the message must blame the key and not the catalogue.
    EXPECT_NE(lookup->Error().find("no package for OtherScene"), std::string::npos);
    auto run = RunLoad(client, "OtherScene");
    EXPECT_FALSE(run.job->Succeeded());
    // A failed load reports completion too, and just once, so a caller waiting for the callback is
    // not left hanging.
    EXPECT_EQ(run.completions, 1);
}

TEST_F(ContentClientFiles, BadDownloadsFailWithAReasonAndLeaveNoCacheEntry) {
    MakePackageSource(source, "MainScene", 200000);
    // Packed outside the site folder, because ServeArchive copies it there with a catalogue of its
    // own for each case.
    fs::path archive = Pack(source, dir / "built").Archive("MainScene");
    struct Case {
        std::string label;
        int sizeDelta;
        std::string sha;
        std::string errorPart;
    };
    const Case cases[] = {
        {"wrong hash", 0, std::string(64, 'b'), "sha256 mismatch"},
        {"file shorter than promised", 10, {}, "truncated"},
        {"file longer than promised", -10, {}, "larger than the catalogue"},
    };
    for (const auto& c : cases) {
        ServeArchive(archive, "MainScene", c.sizeDelta, c.sha);
        // An entry from an earlier case could satisfy the load without reading the file again.
        fs::remove_all(cache);
        ContentClient client(SettingsFor(CatalogPath(), cache));
        auto run = RunLoad(client, "MainScene");
        EXPECT_FALSE(run.job->Succeeded()) << c.label;
        EXPECT_NE(run.job->Error().find(c.errorPart), std::string::npos) << run.job->Error();
        EXPECT_EQ(run.completions, 1) << c.label;
        EXPECT_LE(run.progress.back(), 1.0f);
        // The partial folder is counted as well: a bad local copy leaves nothing behind, unlike a
        // dropped HTTP transfer.
        EXPECT_EQ(CountFiles(cache / "packages") + CountFiles(cache / "unpacked") +
                      CountFiles(cache / "partial"),
                  0u)
            << c.label;
    }
}

TEST_F(ContentClientFiles, AFifoInPlaceOfACatalogueOrPackageFailsAtOnce) {
    fs::create_directories(site);
    fs::path fifo = dir / "trap.fifo";
    // Opening a FIFO for reading normally blocks until somebody opens it for writing, and nobody
    // does here. The client has to look at the kind of file before it waits on it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    WriteText(site / "catalog.json",
              CatalogFor("MainScene", FileUrlFromPath(fifo), std::string(64, 'a'), 100));
    // First the FIFO stands in for the catalogue, then the real catalogue names the FIFO as its
    // package.
    for (const std::string& catalog : {fifo.string(), CatalogPath()}) {
        ContentClient client(SettingsFor(catalog, cache));
        auto run = RunLoad(client, "MainScene");
        // Tells a hang from a failure: a blocked read would leave the job unfinished.
        ASSERT_TRUE(run.job->IsDone()) << catalog;
        EXPECT_FALSE(run.job->Succeeded());
        EXPECT_NE(run.job->Error().find("regular file"), std::string::npos) << run.job->Error();
    }
}

TEST_F(ContentClientFiles, HostileArchivesAreRefusedAndNothingIsUnpacked) {
    struct Case {
        std::string label;
        Member member;
        std::string errorPart;
    };
    // The octal numbers are the usual Unix file types, 0100000 for a regular file and 0120000 for
    // a symbolic link; the link's fourth value is its target.
    const Case cases[] = {
        {"dot-dot", {"../escape.json", 0100000, "{}"}, "climbs"},
        {"absolute", {"/tmp/folio-escape.json", 0100000, "{}"}, "absolute"},
        {"symbolic link", {"scenes/link.json", 0120000, "", "/etc/passwd"}, "symbolic link"},
    };
    for (const auto& c : cases) {
        fs::remove_all(cache);
        // Manifest and scene are valid and come first, so just the last member can cause the
        // refusal, after good members have already been seen.
        WriteArchive(dir / "evil.tar.gz",
                     {{"manifest.json", 0100000,
                       R"({"format":"folio-package/1","scenes":{"MainScene":"scenes/main.json"}})"},
                      {"scenes/main.json", 0100000, "{}"},
                      c.member});
        // Hash and size are true, so the archive passes the download checks and the unpacking step
        // has to catch the member.
        ServeArchive(dir / "evil.tar.gz", "MainScene");
        ContentClient client(SettingsFor(CatalogPath(), cache));
        auto run = RunLoad(client, "MainScene");
        EXPECT_FALSE(run.job->Succeeded()) << c.label;
        EXPECT_NE(run.job->Error().find(c.errorPart), std::string::npos) << run.job->Error();
        EXPECT_EQ(CountFiles(cache / "unpacked") + CountFiles(cache / "packages"), 0u) << c.label;
        // This spot lies above the unpacked folder, outside what the count covers.
        EXPECT_FALSE(fs::exists(cache / "escape.json"));
    }
    EXPECT_FALSE(fs::exists("/tmp/folio-escape.json"));
}

TEST_F(ContentClientFiles, ACachedPackageLoadsWhenTheSiteIsGone) {
    MakePackageSource(source, "MainScene", 50000);
    Pack(source, site);
    fs::path first;
    {
        ContentClient client(SettingsFor(CatalogPath(), cache));
        auto run = RunLoad(client, "MainScene");
        ASSERT_TRUE(run.job->Succeeded()) << run.job->Error();
        first = run.job->PackageDir();
    }
    fs::remove_all(site);
    // The order matters. The first pass finds the unpacked folder still there; the second deletes
    // it and makes the client unpack the cached archive again.
    for (bool keepUnpacked : {true, false}) {
        if (!keepUnpacked) {
            fs::remove_all(first); // the verified archive is still cached
        }
        std::vector<std::string> trace;
        auto settings = SettingsFor(CatalogPath(), cache);
        // The callback keeps a reference to trace, which is declared before the client and so
        // outlives it, even while the client shuts down.
        settings.trace = [&](const std::string& line) { trace.push_back(line); };
        ContentClient client(settings);
        auto lookup = Locate(client, "MainScene");
        EXPECT_TRUE(lookup->Succeeded()) << lookup->Error();
        auto run = RunLoad(client, "MainScene");
        ASSERT_TRUE(run.job->Succeeded()) << run.job->Error();
        // Unpacking again must give the same path, so it depends on the package and not on the
        // run.
        EXPECT_EQ(run.job->PackageDir(), first);
        EXPECT_EQ(run.job->PercentComplete(), 1.0f);
        // Success alone would not show where the catalogue came from; this line in the trace does.
        EXPECT_TRUE(std::any_of(trace.begin(), trace.end(), [](const std::string& line) {
            return line.find("using the cached catalogue") != std::string::npos;
        }));
    }
}

TEST_F(ContentClientFiles, NoCatalogueAndNoCachedCopyFailsEveryRequest) {
    // Neither site nor cache folder exists yet, so there is no copy to fall back on.
    ContentClient client(SettingsFor(CatalogPath(), cache));
    auto lookup = Locate(client, "MainScene");
    EXPECT_FALSE(lookup->Succeeded());
    EXPECT_NE(lookup->Error().find("cannot get the catalogue"), std::string::npos);
    auto run = RunLoad(client, "MainScene");
    EXPECT_FALSE(run.job->Succeeded());
    EXPECT_EQ(run.completions, 1);
}

TEST_F(ContentClientFiles, ACompletionSetAfterTheJobIsDoneRunsAtTheNextPoll) {
    MakePackageSource(source, "MainScene", 100);
    Pack(source, site);
    ContentClient client(SettingsFor(CatalogPath(), cache));
    auto lookup = Locate(client, "MainScene");
    int calls = 0;
    // The job is already done at this point. The callback must wait for the next poll, so that
    // callers are not called back from inside their own SetOnDone.
    lookup->SetOnDone([&] { ++calls; });
    EXPECT_EQ(calls, 0);
    client.Poll();
    // The second poll shows that the callback is used up after one run.
    client.Poll();
    EXPECT_EQ(calls, 1);
}

TEST_F(ContentClientFiles, FoldersAbandonedByDeadProcessesAreSweptAway) {
    // Gets a process id that belonged to a real process which is now gone. The child leaves with
    // _exit so that it does not run the test program's exit handlers or flush its copied buffers.
    pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    // Reaping is needed: until then the ended child still holds its id and would look alive.
    waitpid(child, nullptr, 0);
    fs::path dead = cache / "unpacked" / (".tmp-0123456789abcdef-" + std::to_string(child) + "-0");
    // The same name pattern, with this running process's id in the place where the other has the
    // child's.
    fs::path live =
        cache / "unpacked" / (".tmp-0123456789abcdef-" + std::to_string(getpid()) + "-7");
    WriteText(dead / "scenes/main.json", "{}");
    WriteText(live / "scenes/main.json", "{}");
    ContentClient client(SettingsFor(CatalogPath(), cache));
    // The lookup fails, as there is no site, but its result does not matter: it gives the client a
    // reason to start work. The sweep may finish later than the job, so the next line waits until
    // the client is idle.
    Locate(client, "MainScene");
    ASSERT_TRUE(PollUntil(client, [&] { return !client.Busy(); }));
    EXPECT_FALSE(fs::exists(dead));
    // A folder of a living process may still be in use, perhaps by another client on the same
    // cache.
    EXPECT_TRUE(fs::exists(live));
}

class SignedCatalogue : public ContentClientFiles {
protected:
    // gtest builds a new fixture for each test, so each one has its own key pair and no signature
    // carries over.
    KeyPairText keys = GenerateSigningKey();
    fs::path keyFile = dir / "content.key";

    // Writes the key and the sources but does not pack, because the tests differ in signer,
    // version and expiry.
    void SetUp() override {
        WriteText(keyFile, keys.privatePem);
        MakePackageSource(source, "MainScene", 1000);
    }
    ContentSettings Settings() const {
        auto settings = SettingsFor(CatalogPath(), cache);
        settings.publicKey = keys.publicBase64;
        return settings;
    }
    // Returns the first file found, which is enough while a test uses a single catalogue address.
    // The folder must exist, or the iterator throws.
    std::string CachedCatalogue() const {
        for (const auto& item : fs::directory_iterator(cache / "catalogs")) {
            return ReadText(item.path());
        }
        return {};
    }
};

TEST_F(SignedCatalogue, ASignedCatalogueIsAcceptedWithEitherKeyForm) {
    Pack(source, site, {"--sign", keyFile.string()});
    for (const std::string& publicKey : {keys.publicBase64, keys.publicPem}) {
        // Makes the second key form check the signature from an empty cache.
        fs::remove_all(cache);
        auto settings = Settings();
        settings.publicKey = publicKey;
        ContentClient client(settings);
        EXPECT_TRUE(Locate(client, "MainScene")->Succeeded());
        EXPECT_TRUE(RunLoad(client, "MainScene").job->Succeeded());
    }
}

TEST_F(SignedCatalogue, TamperedUnsignedOrOlderCataloguesAreRefusedAndTheCacheStays) {
    Pack(source, site, {"--sign", keyFile.string(), "--version", "5"});
    {
        ContentClient client(Settings());
        // Puts version 5 into the cache; the cases below are measured against it.
        ASSERT_TRUE(Locate(client, "MainScene")->Succeeded());
    }
    std::string trusted = CachedCatalogue();
    std::string signedText = ReadText(site / "catalog.json");

    std::string tampered = signedText;
    // Puts a 1 in front of the first size, so 512 would become 1512. The text stays valid JSON and
    // keeps its old signature, so just the signature check can object.
    tampered.replace(tampered.find("\"size\": "), 8, "\"size\": 1");
    auto olderSite = dir / "older";
    // Signed with the right key, so its age is the one thing wrong with it.
    Pack(source, olderSite, {"--sign", keyFile.string(), "--version", "4"});
    auto otherKey = GenerateSigningKey();
    WriteText(dir / "other.key", otherKey.privatePem);
    auto otherSite = dir / "other";
    // The higher version rules out age as the reason, leaving the foreign key. The unsigned
    // catalogue gets version 7 for the same purpose.
    Pack(source, otherSite, {"--sign", (dir / "other.key").string(), "--version", "6"});
    auto unsignedSite = dir / "unsigned";
    Pack(source, unsignedSite, {"--version", "7"});

    struct Case {
        std::string label;
        std::string text;
        std::string errorPart;
    };
    const Case cases[] = {
        {"tampered", tampered, "does not match"},
        {"older version", ReadText(olderSite / "catalog.json"), "older than the cached version 5"},
        {"another key", ReadText(otherSite / "catalog.json"), "does not match"},
        {"unsigned", ReadText(unsignedSite / "catalog.json"), "not signed"},
    };
    for (const auto& c : cases) {
        WriteText(site / "catalog.json", c.text);
        ContentClient client(Settings());
        auto lookup = Locate(client, "MainScene");
        // A refused catalogue fails the lookup although a good one is cached. The cached copy
        // stands in when the site is gone, but must not cover up a forged or replaced file.
        EXPECT_FALSE(lookup->Succeeded()) << c.label;
        EXPECT_NE(lookup->Error().find(c.errorPart), std::string::npos) << lookup->Error();
        EXPECT_FALSE(RunLoad(client, "MainScene").job->Succeeded()) << c.label;
        // The cached text must stay byte for byte the same, since the next case, and later real
        // updates, are compared with it.
        EXPECT_EQ(CachedCatalogue(), trusted) << c.label;
    }
}

TEST_F(SignedCatalogue, KeysRotateWhileTheBookTrustsBoth) {
    auto newKeys = GenerateSigningKey();
    WriteText(dir / "new.key", newKeys.privatePem);
    auto strangerKeys = GenerateSigningKey();
    WriteText(dir / "stranger.key", strangerKeys.privatePem);
    struct Case {
        std::string signer;
        std::vector<std::string> trusted;
        bool accepted;
    };
    // While both keys are listed, either signer is accepted and a stranger is not. Once just the
    // new key is listed, catalogues signed with the old one stop working.
    const Case cases[] = {
        {keyFile.string(), {keys.publicBase64, newKeys.publicBase64}, true},
        {(dir / "new.key").string(), {keys.publicBase64, newKeys.publicBase64}, true},
        {(dir / "stranger.key").string(), {keys.publicBase64, newKeys.publicBase64}, false},
        {keyFile.string(), {newKeys.publicPem}, false}, // the change is over
    };
    for (const auto& c : cases) {
        fs::remove_all(cache);
        Pack(source, site, {"--sign", c.signer});
        auto settings = Settings();
        // Settings fills in the old key; left there, it would still be accepted in the last case.
        settings.publicKey.clear();
        settings.publicKeys = c.trusted;
        ContentClient client(settings);
        auto lookup = Locate(client, "MainScene");
        EXPECT_EQ(lookup->Succeeded(), c.accepted) << c.signer << ": " << lookup->Error();
    }
}

TEST_F(SignedCatalogue, AFreshInstallRefusesAValidlySignedCatalogueBelowTheBooksVersion) {
    auto settings = Settings();
    // An empty cache has no earlier version to compare with, so this floor is what stops an old
    // but properly signed catalogue on a first start.
    settings.minCatalogVersion = 5;
    Pack(source, site, {"--sign", keyFile.string(), "--version", "4"});
    {
        ContentClient client(settings);
        auto lookup = Locate(client, "MainScene");
        EXPECT_FALSE(lookup->Succeeded());
        EXPECT_NE(lookup->Error().find("below the lowest version the book accepts, 5"),
                  std::string::npos)
            << lookup->Error();
        // A refused catalogue is not stored, and not even its folder is made.
        EXPECT_FALSE(fs::exists(cache / "catalogs"));
    }
    Pack(source, site, {"--sign", keyFile.string(), "--version", "5"});
    ContentClient client(settings);
    // The floor is inclusive: version 5 meets a minimum of 5.
    EXPECT_TRUE(Locate(client, "MainScene")->Succeeded());
}

TEST_F(SignedCatalogue, AnExpiredCatalogueOpensOnlyWhatWasLoadedBefore) {
    // A second package that is not loaded until the end, to set against MainScene, which is.
    MakePackageSource(source, "SecondBook", 1000);
    Pack(source, site,
         {"--sign", keyFile.string(), "--version", "1", "--expires", "2000-01-01T00:00:00Z"});
    {
        ContentClient client(Settings());
        // Nothing is cached yet, so an expired catalogue has nothing to fall back on and the
        // lookup fails.
        auto lookup = Locate(client, "MainScene");
        EXPECT_FALSE(lookup->Succeeded());
        EXPECT_NE(lookup->Error().find("expired at 2000-01-01T00:00:00Z"), std::string::npos)
            << lookup->Error();
    }
    Pack(source, site, {"--sign", keyFile.string(), "--version", "2", "--expires", "30d"});
    {
        ContentClient client(Settings());
        // Stores the version 2 catalogue and the MainScene package; SecondBook is listed but not
        // fetched.
        ASSERT_TRUE(RunLoad(client, "MainScene").job->Succeeded());
    }
    // A replayed expired catalogue is not taken over the cached one.
    fs::path fresh = dir / "fresh";
    // Version 3 is newer than the cached 2 and properly signed, so the past date is the one reason
    // not to take it.
    Pack(source, fresh,
         {"--sign", keyFile.string(), "--version", "3", "--expires", "2000-01-01T00:00:00Z"});
    WriteText(site / "catalog.json", ReadText(fresh / "catalog.json"));
    {
        ContentClient client(Settings());
        // Here the client does fall back to its cached catalogue, which is still in date, so even
        // a package that was not loaded before can be located.
        EXPECT_TRUE(Locate(client, "SecondBook")->Succeeded());
        EXPECT_EQ(client.CatalogVersion(), 2u);
    }
    // Time passes: the cached catalogue itself has expired and the site is gone.
    for (const auto& item : fs::directory_iterator(cache / "catalogs")) {
        // Stands in for waiting 30 days. The text is signed with the same key, so the cached file
        // still passes the signature check and is merely out of date.
        WriteText(item.path(), ReadText(fresh / "catalog.json"));
    }
    fs::remove(site / "catalog.json");
    ContentClient client(Settings());
    // MainScene opens from the cache, because it was loaded while a catalogue was in date.
    EXPECT_TRUE(RunLoad(client, "MainScene").job->Succeeded());
    // SecondBook is listed in the same expired catalogue but has no cached package, and an expired
    // catalogue may not start a new download.
    auto never = RunLoad(client, "SecondBook");
    EXPECT_FALSE(never.job->Succeeded());
    EXPECT_NE(never.job->Error().find("SecondBook was never loaded before"), std::string::npos)
        << never.job->Error();
}

} // namespace
} // namespace folio::remote
