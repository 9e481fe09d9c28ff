// A JSON typo is named in plain words at the place an editor jumps to, with the line and a caret.
#include "scene_data/json_io.h"

#include <gtest/gtest.h>

namespace folio::test {
namespace {

// Feeds broken JSON texts to ParseJson and compares the reported message, line and column with a
// table, then checks how the faulty line is printed. Each table row is parsed with a fresh issue
// list, so one row's fault cannot leak into the next. The second test covers the excerpt: the
// caret's alignment under a tab and the shortening of a long line.
struct SyntaxCase {
    const char* text;
    const char* message; // after "bad JSON: "
    // Line and column both count from 1.
    int line;
    int column;
};

// The place depends on the fault. A missing comma is put just past the value before it, even when
// the next key is on another line: in the first row "A" ends at column 12, so the fault is at
// 1:13. A trailing comma is marked at the comma itself, and an unclosed array, object or string at
// its opening character.
const SyntaxCase kCases[] = {
    {"{\"name\": \"A\"\n \"active\": true}", "missing comma after \"name\": \"A\"", 1, 13},
    {"[1, 2 3]", "missing comma after 2", 1, 6},
    {"{\"a\": [1, 2,]}", "trailing comma: nothing follows it before ']'", 1, 12},
    {"{\"a\": 1,\n}", "trailing comma: nothing follows it before '}'", 1, 8},
    {"{\"a\": \"open\n}", "unclosed string", 1, 7},
    {"{\"a\" 1}", "missing colon after key \"a\"", 1, 6},
    {"{\"a\": }", "missing value after key \"a\"", 1, 7},
    {"{\"a\": [1, 2}", "unexpected '}' in an array: expected ',' or ']'", 1, 12},
    {"{\"a\": [1,\n  2", "unclosed array: '[' has no matching ']'", 1, 7},
    {"{\n  \"a\": {\"b\": 1}", "unclosed object: '{' has no matching '}'", 1, 1},
    {"{name: 1}", "a key takes double quotes", 1, 2},
    {"{\"a\": 'x'}", "a string takes double quotes, not single", 1, 7},
    {"{\"a\": yes}",
     "unknown word yes: a string takes double quotes; literals are true, false, null", 1, 7},
    {"{\"a\": \"c:\\d\"}", "bad escape \\d: a backslash in a string is written \\\\", 1, 10},
    {"{\"a\": 01}", "a number cannot start with 0", 1, 7},
    {"{} {}", "text after the end of the JSON document", 1, 4},
    {"  ", "empty file: expected a JSON value", 1, 1},
    // Columns count characters: the Cyrillic name is six characters of two bytes each.
    {"{\"имяимя\": 1 \"b\": 2}", "missing comma after \"имяимя\": 1", 1, 13},
};

TEST(JsonSyntax, EachFaultIsNamedAtItsPlace) {
    for (const SyntaxCase& c : kCases) {
        scene_data::Issues issues;
        scene_data::Json j;
        EXPECT_FALSE(scene_data::ParseJson(c.text, "a.json", j, issues)) << c.text;
        // Exactly one issue is required, so a fault must not set off follow-up errors. This check
        // is fatal because the next line indexes the list.
        ASSERT_EQ(issues.All().size(), 1u) << c.text;
        const scene_data::Issue& issue = issues.All()[0];
        EXPECT_EQ(issue.message, std::string("bad JSON: ") + c.message) << c.text;
        EXPECT_EQ(issue.line, c.line) << c.text;
        EXPECT_EQ(issue.column, c.column) << c.text;
    }
}

TEST(JsonSyntax, TheLineIsShownWithACaretAndALongLineIsCut) {
    scene_data::Issues issues;
    scene_data::Json j;
    scene_data::ParseJson("{\"a\": 1,\n\t\"b\": 2 \"c\": 3}", "scenes/a.json", j, issues);
    // The caret line repeats the tab of the source line, so the two align at any tab width. The
    // tab and six spaces cover columns 1 to 7, which puts the caret at column 8.
    EXPECT_EQ(issues.All()[0].Text(),
              "scenes/a.json:2:8: error: bad JSON: missing comma after \"b\": 2\n"
              "    \t\"b\": 2 \"c\": 3}\n"
              "    \t      ^");

    // The fault is at column 102, after the bracket and the hundred digits. The excerpt keeps the
    // 50 characters before it and replaces the rest with "...", so the caret is indented by 4 + 3
    // + 50.
    std::string longLine = "[" + std::string(100, '1') + " 2]";
    scene_data::Issues cut;
    scene_data::ParseJson(longLine, "a.json", j, cut);
    EXPECT_EQ(cut.All()[0].excerpt,
              "    ..." + std::string(50, '1') + " 2]\n" + "       " + std::string(50, ' ') + "^");
}

} // namespace
} // namespace folio::test
