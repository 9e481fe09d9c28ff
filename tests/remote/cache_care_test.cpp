/*
 * Checks what stays in the package cache: trimming to a size, replacing an old version after a
 * load, and reporting or clearing by catalogue. One test writes cache entries by hand with chosen
 * sizes and times. The others pack a source folder, load it through a ContentClient and inspect
 * the folders that result. Entries are tied to a catalogue by their record, which decides whose
 * packages a trim or a clear may count as its own.
 */
#include "remote/cache_care.h"
#include "remote/cache_report.h"
#include "remote/content_client.h"
#include "remote/sha256_stream.h"
#include "remote_fixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

namespace folio::remote {
namespace {

namespace fs = std::filesystem;
using namespace folio::remote::testing;

// Gives a name with the length of a SHA-256 in hex, easy to tell apart in a failure message.
std::string Sha(char c) {
    return std::string(64, c);
}

// A cached package of `bytes` bytes with its record.
void Put(const CacheLayout& layout, const std::string& sha, const std::string& key,
         int64_t lastUsed, size_t bytes, const std::string& catalog = "https://c.test/c.json") {
    // Half the size goes to the archive and the rest to the unpacked files, so an odd size still
    // adds up. Both parts count toward the cap.
    WriteText(layout.Package(sha), std::string(bytes / 2, 'x'));
    WriteText(layout.Unpacked(sha) / "scenes/main.json", std::string(bytes - bytes / 2, 'y'));
    WriteText(layout.PackageRecord(sha),
              nlohmann::json{{"key", key}, {"catalog", catalog}, {"lastUsed", lastUsed}}.dump());
}

// Reads the state back from disk, so it does not depend on what TrimCache says it removed.
std::set<std::string> Kept(const CacheLayout& layout) {
    std::set<std::string> kept;
    for (const auto& package : ListCachedPackages(layout)) {
        kept.insert(package.sha256);
    }
    return kept;
}

TEST(CacheCare, OldVersionsGoAndThenTheLeastRecentlyUsedSparePackagesUntilItFits) {
    TempDir dir;
    CacheLayout layout{dir / "cache"};
    Put(layout, Sha('a'), "MainScene", 100, 1000);                             // superseded
    Put(layout, Sha('b'), "MainScene", 900, 1000);                             // the active one
    Put(layout, Sha('c'), "Old", 200, 1000);                                   // spare, oldest
    Put(layout, Sha('d'), "Older", 300, 1000);                                 // spare
    Put(layout, Sha('e'), "Needed", 50, 1000);                                 // still named
    Put(layout, Sha('f'), "MainScene", 10, 1000, "https://other.test/c.json"); // another book
    auto removed = TrimCache(layout, "https://c.test/c.json", "MainScene", Sha('b'),
                             {Sha('b'), Sha('e')}, 3500);
    // From 6000 bytes, a goes first as the old version of the active package, though f was used
    // longer ago. Then spares go by last use: f leaves 4000, c leaves 3000, which fits in 3500, so
    // d stays. The package e is older than c but is still named.
    EXPECT_EQ(removed, (std::vector<std::string>{Sha('a'), Sha('f'), Sha('c')}));
    EXPECT_EQ(Kept(layout), (std::set<std::string>{Sha('b'), Sha('d'), Sha('e')}));
    // Archive, unpacked files and record have to go together.
    EXPECT_FALSE(fs::exists(layout.Unpacked(Sha('c'))));
    EXPECT_FALSE(fs::exists(layout.PackageRecord(Sha('c'))));

    // Packages the catalogue names stay even over the cap.
    TrimCache(layout, "https://c.test/c.json", "MainScene", Sha('b'), {Sha('b'), Sha('e')}, 0);
    // With a cap of 0 the last spare, d, goes too, and 2000 bytes remain.
    EXPECT_EQ(Kept(layout), (std::set<std::string>{Sha('b'), Sha('e')}));
}

TEST(CacheCare, ANewerVersionOfAPackageReplacesTheOldOneOnceLoaded) {
    TempDir dir;
    MakePackageSource(dir / "src", "MainScene", 5000);
    auto settings = SettingsFor((dir / "site/catalog.json").string(), dir / "cache");
    std::string oldSha = Sha256OfFile(Pack(dir / "src", dir / "site").Archive("MainScene"));
    {
        // The inner scope ends this client before the site is packed again; the second load starts
        // with a new client on the same cache.
        ContentClient client(settings);
        ASSERT_TRUE(RunLoad(client, "MainScene").job->Succeeded());
    }
    WriteText(dir / "src/MainScene/assets/blob.bin", RandomBytes(6000, 99));
    std::string newSha = Sha256OfFile(Pack(dir / "src", dir / "site").Archive("MainScene"));
    // If both archives had the same hash, the check for replacement would prove nothing.
    ASSERT_NE(oldSha, newSha);
    ContentClient client(settings);
    ASSERT_TRUE(RunLoad(client, "MainScene").job->Succeeded());
    CacheLayout layout{dir / "cache"};
    // The old version may still be there when the load reports success, so the client is polled
    // until one package is left.
    ASSERT_TRUE(PollUntil(
        client, [&] { return Kept(layout).size() == 1; }, 5));
    EXPECT_EQ(Kept(layout), std::set<std::string>{newSha});
    auto packages = ListCachedPackages(layout);
    EXPECT_EQ(packages.front().key, "MainScene");
    EXPECT_GT(packages.front().lastUsed, 0);
}

TEST(CacheCare, TheReportShowsOneBooksEntriesAndClearRemovesOnlyThose) {
    TempDir dir;
    MakePackageSource(dir / "src", "MainScene", 5000);
    Pack(dir / "src", dir / "site");
    Pack(dir / "src", dir / "other");
    auto settings = SettingsFor((dir / "site/catalog.json").string(), dir / "cache");
    auto other = SettingsFor((dir / "other/catalog.json").string(), dir / "cache");
    // The order matters: both loads end at one shared package, and the second leaves its record in
    // the name of the other catalogue.
    for (const auto& each : {settings, other}) {
        ContentClient client(each);
        ASSERT_TRUE(RunLoad(client, "MainScene").job->Succeeded());
    }
    // Both catalogues name the same archive: the last load recorded it for the other book.
    std::ostringstream report;
    // With false the report only lists; with true it also clears.
    ReportCache(other, false, report);
    EXPECT_NE(report.str().find("kept: version 1, 1 packages"), std::string::npos) << report.str();
    EXPECT_NE(report.str().find("package MainScene "), std::string::npos) << report.str();
    EXPECT_NE(report.str().find("0 packages of other catalogues"), std::string::npos)
        << report.str();
    std::ostringstream cleared;
    ReportCache(settings, true, cleared);
    // This catalogue no longer owns the package, so only its kept catalogue goes and the package
    // is counted as foreign.
    EXPECT_NE(cleared.str().find("cleared 0 packages and the catalogue"), std::string::npos)
        << cleared.str();
    EXPECT_NE(cleared.str().find("not kept"), std::string::npos) << cleared.str();
    EXPECT_NE(cleared.str().find("1 packages of other catalogues"), std::string::npos)
        << cleared.str();
    std::ostringstream clearedOther;
    ReportCache(other, true, clearedOther);
    EXPECT_NE(clearedOther.str().find("cleared 1 package and"), std::string::npos)
        << clearedOther.str();
    // Once the owning catalogue is cleared, neither the archive nor the unpacked files remain.
    EXPECT_EQ(CountFiles(dir / "cache/packages") + CountFiles(dir / "cache/unpacked"), 0u);
}

} // namespace
} // namespace folio::remote
