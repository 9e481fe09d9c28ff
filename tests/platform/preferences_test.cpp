/*
 * Exercises the preferences store against real files: a round trip through two stores, the refusal
 * of unusable content, and saves cut off by a kill. The fixture gives a test its own folder and
 * deletes it afterwards, so the cases share no state on disk.
 */
#include "platform/engine/preferences.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

namespace folio {
namespace {

namespace fs = std::filesystem;

struct PrefsFixture : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        // The process id and test name keep test processes that run side by side apart. A folder
        // left by an earlier process with the same id is cleared first.
        dir = fs::temp_directory_path() /
              ("folio-prefs-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(PrefsFixture, SavedValuesReadBackInANewStore) {
    std::string error;
    Preferences a;
    ASSERT_TRUE(a.Open(dir / "prefs.json", error));
    a.SetInt("INDEX_PAGE_PLAYER", 3);
    a.SetInt("MainScene", 0);
    ASSERT_TRUE(a.Save(&error)) << error;
    Preferences b;
    ASSERT_TRUE(b.Open(dir / "prefs.json", error));
    EXPECT_EQ(b.GetInt("INDEX_PAGE_PLAYER"), 3);
    // A stored 0 still counts as a present key.
    EXPECT_TRUE(b.HasKey("MainScene"));
    EXPECT_FALSE(b.HasKey("Other"));
}

TEST_F(PrefsFixture, ACorruptFileIsReportedAndKeptAside) {
    // Values outside int would read back as other numbers.
    for (const char* text : {"{\"a\": 1, ", "{\"a\": 4294967296}", "{\"a\": -2147483649}",
                             "{\"a\": 18446744073709551615}", "{\"a\": 1.5}"}) {
        // The temporary stream closes at the end of this statement, so the text is on file before
        // Open reads it. Cut to 32 bits, 4294967296 would read as 0 and -2147483649 as 2147483647.
        std::ofstream(dir / "prefs.json") << text;
        Preferences p;
        std::string error;
        EXPECT_FALSE(p.Open(dir / "prefs.json", error)) << text;
        EXPECT_NE(error.find("not a preferences file"), std::string::npos);
        EXPECT_TRUE(fs::exists(dir / "prefs.json.corrupt"));
        EXPECT_TRUE(p.All().empty());
        // Removed so that the next round's existence check cannot pass on this round's copy.
        fs::remove(dir / "prefs.json.corrupt");
    }
}

TEST_F(PrefsFixture, KillingAProcessInTheMiddleOfSavesNeverLeavesAnUnreadableFile) {
    const fs::path file = dir / "prefs.json";
    // The delay before the kill grows from 2 ms to 30.5 ms, so the signal lands at different
    // points of the save loop. The file stays between rounds.
    for (int round = 0; round < 20; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Preferences p;
            std::string error;
            p.Open(file, error);
            // The child must never leave this loop, or it would go on running the test program as
            // a second copy.
            for (int i = 0;; ++i) {
                for (int k = 0; k < 50; ++k)
                    p.SetInt("key" + std::to_string(k), i);
                p.Save();
            }
        }
        ::usleep(static_cast<useconds_t>(2000 + round * 1500));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // An early kill can come before the first save has produced a file.
        if (!fs::exists(file))
            continue;
        std::ifstream in(file);
        // With exceptions off, a parse error yields a discarded value, which is not an object and
        // fails the assertion.
        auto json = nlohmann::json::parse(in, nullptr, false);
        ASSERT_TRUE(json.is_object()) << "round " << round;
    }
}

} // namespace
} // namespace folio
