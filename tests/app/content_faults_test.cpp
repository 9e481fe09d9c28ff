// A remote scene with a misspelt method and a bad path: `folio check` reports it in the content
// sources and in the packed package, `folio pack` refuses it, and `folio run` explains why it
// does not load, each fault as `file:line: json-path: message`.
#include "app/commands.h"
#include "app_test_util.h"
#include "remote/commands.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <sstream>

namespace folio::test {
namespace {

// Runs the folio commands over a private copy of the book broken_remote and searches their
// captured text for the same two faults. The fixture first packs the book's sources, so the check,
// pack and run tests start with both a source tree and a packed package. Each expected fault
// begins at the scene file, and each test puts its own folder in front of it. The last test skips
// the fixture and covers a book with neither sources nor a catalogue.
const char* const kMethodFault =
    "scenes/main.json:14:56: error: "
    "objects[0]{Pages}.children[0]{Seagull}.components[1].onClick[0].call: "
    "AudioSource has no registered method Plya taking 0 arguments (did you mean Play?)";
const char* const kPathFault =
    "scenes/main.json:27:14: error: objects[1]{Hint}.components[0].onClick[0].target: unresolved "
    "path "
    "/Pages/Seagul: /Pages has no child Seagul (did you mean /Pages/Seagull?); its children: "
    "Seagull, Ship";

// The book with its content packed as it is, faults and all, the way an older folio packed it.
class BrokenRemote : public ::testing::Test {
protected:
    // Packs through remote::PackCommand because app::PackCommand returns 1 for these same sources,
    // as the refusal test expects; this one must return 0.
    void SetUp() override {
        book = folder.Copy("broken_remote");
        std::ostringstream quiet;
        auto* old = std::cout.rdbuf(quiet.rdbuf());
        int code = remote::PackCommand(
            {(book / "content-src").string(), "--out", (book / "content").string()});
        // Restored before the assertion, which returns from SetUp on failure: std::cout would
        // otherwise keep pointing into the destroyed `quiet`.
        std::cout.rdbuf(old);
        ASSERT_EQ(code, 0);
    }
    ScratchBooks folder;
    std::filesystem::path book;
};

TEST_F(BrokenRemote, CheckReportsTheSourcesAndThePackedPackage) {
    std::ostringstream out, err;
    EXPECT_EQ(app::CheckCommand({book.string()}, out, err), 2);
    std::string text = out.str();
    std::string package; // named by its hash
    // The folder is MainScene- plus a hash, so it is found by its start; rfind with position 0
    // matches only there.
    for (auto& entry : std::filesystem::directory_iterator(book / "content"))
        if (entry.path().filename().string().rfind("MainScene-", 0) == 0)
            package = "content/" + entry.path().filename().string() + "/";
    ASSERT_FALSE(package.empty());
    for (const std::string& prefix : {std::string("content-src/MainScene/"), package}) {
        EXPECT_NE(text.find(prefix + kMethodFault), std::string::npos) << prefix << "\n" << text;
        EXPECT_NE(text.find(prefix + kPathFault), std::string::npos) << prefix << "\n" << text;
    }
    // Two faults, each found in the sources and again in the package: 2 × 2 = 4.
    EXPECT_NE(text.find(": 4 error(s)"), std::string::npos) << text;
}

TEST_F(BrokenRemote, PackRefusesWithEveryFaultAndWritesNothing) {
    // A folder that SetUp did not fill: `content` already holds packed files, so checking there
    // for absent output would prove nothing.
    std::filesystem::path out = book / "fresh";
    std::ostringstream err;
    auto* old = std::cerr.rdbuf(err.rdbuf());
    int code = app::PackCommand({(book / "content-src").string(), "--out", out.string()});
    std::cerr.rdbuf(old);
    EXPECT_EQ(code, 1);
    std::string prefix = (book / "content-src" / "MainScene").generic_string() + "/";
    EXPECT_NE(err.str().find(prefix + kMethodFault), std::string::npos) << err.str();
    EXPECT_NE(err.str().find(prefix + kPathFault), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(out / "catalog.json"));
    EXPECT_FALSE(std::filesystem::exists(out / "MainScene.tar.gz"));
}

TEST_F(BrokenRemote, RunExplainsTheFailedLoadWithoutATrace) {
    std::ostringstream out, err;
    // The cache lies inside the scratch book, so no package from an earlier run can be reused and
    // it goes away with the folder.
    app::RunCommand({book.string(), "--until", "3", "--cache", (book / "cache").string()}, out,
                    err);
    std::string text = err.str();
    EXPECT_NE(text.find("folio: remote: the scene of package MainScene does not build:"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(std::string("MainScene/") + kMethodFault), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("MainScene/") + kPathFault), std::string::npos) << text;
}

TEST(MissingCatalogue, CheckAndRunWarnWithThePathAndHowToMakeIt) {
    ScratchBooks folder;
    auto book = folder.Copy("broken_remote");
    // Without the sources there are no faults left to count, so the check returns 0 and only the
    // warning remains.
    std::filesystem::remove_all(book / "content-src");
    std::string warning = "the catalogue " + (book / "content/catalog.json").generic_string() +
                          " does not exist: no remote scene can load; make it with `folio pack " +
                          book.generic_string() + "/SRC --out " + book.generic_string() +
                          "/content`";
    std::ostringstream out, err;
    EXPECT_EQ(app::CheckCommand({book.string()}, out, err), 0);
    EXPECT_NE(out.str().find("book.json:7:15: warning: content.catalog: " + warning),
              std::string::npos)
        << out.str();
    std::ostringstream runOut, runErr;
    app::RunCommand({book.string(), "--until", "0.1"}, runOut, runErr);
    // Position 0 requires the warning to be the first thing `run` writes to its error stream.
    EXPECT_EQ(runErr.str().find("folio: warning: " + warning), 0u) << runErr.str();
}

} // namespace
} // namespace folio::test
