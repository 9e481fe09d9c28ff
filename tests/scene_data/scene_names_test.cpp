// Scene names in scene data are checked against the book's scenes and its packages' keys.
#include "app/commands.h"
#include "book_folder.h"

#include <gtest/gtest.h>
#include <sstream>

namespace folio::test {
namespace {

// Writes a small book to a folder, runs the check command on it in process and looks for
// scene-name errors in its output. The names that count as known come from two places: the scenes
// of book.json and the keys in the package manifest under content-src. Each parameter supplies
// components to place in the start scene and the error they should cause. A separate test covers a
// book whose catalogue is a web address.
const char* const kBookWithContent =
    R"({"format": "folio-book/1", "startScene": "Start", "scenes": {"Start": "scenes/start.json"},
        "content": {"catalog": "content/catalog.json"}})";
const char* const kManifest =
    R"({"format": "folio-package/1", "scenes": {"MainScene": "scenes/main.json", "Extra": "scenes/extra.json"}})";

// Takes the inside of a JSON array, so several components are passed separated by commas. They
// land on the second object, A, hence objects[1]{A} in the expected paths; Loader comes first so
// that a listener can target /Loader.
std::string Objects(const std::string& components) {
    return SceneWith(R"([{"name": "Loader", "components": [{"type": "StartSceneAddressLoader",
                         "isAutoStartLoadScene": false}]},
                         {"name": "A", "components": [)" +
                     components + "]}]");
}

struct NameCase {
    // Becomes the suffix of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    std::string components;
    std::string error; // empty: clean
};

class SceneNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(SceneNames, UnknownNamesAreErrorsWithTheNearestKnownOne) {
    BookFolder folder({{"book.json", kBookWithContent},
                       {"scenes/start.json", Objects(GetParam().components)},
                       {"content-src/MainScene/manifest.json", kManifest},
                       {"content-src/MainScene/scenes/main.json", SceneWith("[]")},
                       {"content-src/MainScene/scenes/extra.json", SceneWith("[]")}});
    std::ostringstream out, err;
    int code = app::CheckCommand({folder.Path().string()}, out, err);
    // A clean case only requires that no scene name is reported; other findings and the exit code
    // are not looked at.
    if (GetParam().error.empty()) {
        EXPECT_EQ(out.str().find("unknown scene"), std::string::npos) << out.str();
        return;
    }
    EXPECT_EQ(code, 2) << out.str();
    // The expected text is searched for inside the output, so a case may leave out the file
    // position or the start of the path.
    EXPECT_NE(out.str().find(GetParam().error), std::string::npos) << out.str();
}

const std::string kUnknown = ": neither a scene of book.json nor a package of the book's content";

// The listener case also fixes a position, 4:85, the start of the "arg" key. It depends on the
// layout of the raw strings: Objects contributes two line breaks and the case one, and the
// indentation counts towards the column. Reindenting either can move the expected place.
INSTANTIATE_TEST_SUITE_P(
    Check, SceneNames,
    ::testing::Values(
        NameCase{"BuiltInScene", R"({"type": "LoadSceneButton", "NameLoadScene": "Strat"})",
                 "objects[1]{A}.components[0].NameLoadScene: unknown scene Strat" + kUnknown +
                     " (did you mean Start?)"},
        NameCase{"PackageKey", R"({"type": "NameSceneAddress", "nameScene": "MainScen"})",
                 "components[0].nameScene: unknown scene MainScen" + kUnknown +
                     " (did you mean MainScene?)"},
        NameCase{"AnEntryOfTheCoverNames",
                 R"({"type": "StartSelectionBookName", "nameScenes": ["MainScene", "Nope"]})",
                 "components[0].nameScenes[1]: unknown scene Nope" + kUnknown},
        NameCase{"ALoadListenersArgument",
                 R"({"type": "Button", "onClick": [
                      {"target": "/Loader", "call": "StartSceneAddressLoader.Load", "arg": "Extar"}]})",
                 "scenes/start.json:4:85: error: objects[1]{A}.components[0].onClick[0].arg: "
                 "unknown scene Extar" +
                     kUnknown + " (did you mean Extra?)"},
        NameCase{"KnownNames",
                 R"({"type": "LoadSceneButton", "NameLoadScene": "Start"},
                    {"type": "NameSceneAddress", "nameScene": "Extra"},
                    {"type": "StartSelectionBookName", "nameScenes": ["MainScene", "Start"]})",
                 ""}),
    [](const auto& info) { return std::string(info.param.name); });

// With the catalogue on a server and no sources here, the packages are not known.
TEST(SceneNamesUnknowable, ACatalogueOnAServerLeavesNamesUnchecked) {
    // Unlike the book above, this one has no content-src folder, so there is no manifest to read
    // package keys from.
    BookFolder folder(
        {{"book.json",
          R"({"format": "folio-book/1", "startScene": "Start", "scenes": {"Start": "scenes/start.json"},
              "content": {"catalog": "https://example.org/catalog.json"}})"},
         {"scenes/start.json", Objects(R"({"type": "NameSceneAddress", "nameScene": "Any"})")}});
    std::ostringstream out, err;
    // "Any" is not a scene of book.json either, so exit code 0 shows that the name was let
    // through. The code covers the whole book, so the rest of it must pass the check too.
    EXPECT_EQ(app::CheckCommand({folder.Path().string()}, out, err), 0) << out.str();
}

} // namespace
} // namespace folio::test
