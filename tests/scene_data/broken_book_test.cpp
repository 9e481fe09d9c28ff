// Each broken book gives its exact messages, all of them, and `folio check` exits 2.
#include "app/commands.h"
#include "book_folder.h"
#include "scene_data/book.h"
#include "scene_data/json_lines.h"

#include <gtest/gtest.h>
#include <sstream>

namespace folio::test {
namespace {

// One faulty book and the full list of errors that reading it must give. The list is compared as a
// whole, so a case fails on a missing error, an extra one, a changed word or a different order.
struct BrokenCase {
    // Used as the test's name suffix, so it must be unique among the cases and hold nothing but
    // letters, digits and underscores.
    const char* name;
    // Keyed by path relative to the book. Most cases leave out book.json and get the default one,
    // whose single scene is scenes/start.json; the cases about book.json itself supply their own.
    std::map<std::string, std::string> files;
    // Must not be empty, because the test also takes front() of it to search the output of
    // RunCommand.
    std::vector<std::string> errors;
};

std::string One(const std::string& component) {
    return SceneWith(R"([{"name": "A", "components": [)" + component + "]}]");
}

// A fuzzer's find: a LIST chunk whose one entry claims 4 GiB.
std::string OverrunningListWav() {
    using namespace std::string_literals;
    // The RIFF header takes 12 bytes and the format chunk 8 + 16, so LIST starts at byte 36, the
    // offset the expected message names. LIST claims 26 bytes: 4 for its type, 4 for the entry's
    // id and 4 for the entry's size leave 14, while that size is all ones. The s suffix is needed
    // because the bytes include zeros, at which a plain C string would end.
    return "RIFF\xd6\x01\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x40\x1f\0\0\x01\0\x08\0"s +
           "LIST\x1a\0\0\0I\xff\xff\xff\xf7\xff\xff\xff"s + std::string(89, '\xff') +
           "NFOISFT\x0e\0\0\0Lavf60.27.100\0data\xde\x2a\x2a\x2a"s;
}

// Expected places follow one rule: a fault in a field points at the opening quote of its key, and
// a fault in an array entry points at the entry itself. With One, the component's brace is at
// column 87. In WrongKind the "text" key is the 18th character of the component, so it lands on
// column 86 + 18 = 104. In NullInAnArrayOfNumbers the error is about weights[1], so its column is
// that of the null and not of "weights".
const std::vector<BrokenCase>& Cases() {
    // Which file a message names depends on where the fault lies. Template and settings faults
    // name the template or settings file, and a template used twice with one fault reports it
    // once. A bad image, sound or model is reported at the scene field that refers to it, with the
    // asset's path inside the message. TruncatedWav shows how numbers are derived: one second is
    // 8000 bytes after a 44-byte header, and keeping 44 + 4000 gives "4000 of 8000 frames". In
    // TemplateContainingItself the error sits in b.json, whose link back to a.json closes the
    // loop.
    static const std::vector<BrokenCase> cases = {
        {"WrongKind",
         {{"scenes/start.json", One(R"({"type": "Text", "text": 5})")}},
         {"scenes/start.json:1:104: error: objects[0]{A}.components[0].text: expected string, got "
          "number"}},
        {"UnknownType",
         {{"scenes/start.json", One(R"({"type": "Nope"})")}},
         {"scenes/start.json:1:88: error: objects[0]{A}.components[0].type: unknown type Nope"}},
        {"UnknownField",
         {{"scenes/start.json", One(R"({"type": "Button", "clicky": true})")}},
         {"scenes/start.json:1:106: error: objects[0]{A}.components[0].clicky: Button has no field "
          "clicky"}},
        {"ReadOnlyField",
         {{"scenes/start.json", One(R"({"type": "AudioSource", "isPlaying": true})")}},
         {"scenes/start.json:1:111: error: objects[0]{A}.components[0].isPlaying: "
          "AudioSource.isPlaying "
          "cannot be "
          "set from data"}},
        {"UnresolvedPath",
         {{"scenes/start.json", One(R"({"type": "Linker", "target": "/A/Missing"})")}},
         {"scenes/start.json:1:106: error: objects[0]{A}.components[0].target: unresolved path "
          "/A/Missing: /A "
          "has no child Missing; it "
          "has no children"}},
        {"PathToObjectWithoutTheComponent",
         {{"scenes/start.json", One(R"({"type": "Linker", "label": "/A"})")}},
         {"scenes/start.json:1:106: error: objects[0]{A}.components[0].label: /A has no Text"}},
        {"ArrayEntryWithoutTheComponent",
         {{"scenes/start.json",
           One(R"({"type": "Button"}, {"type": "Linker", "buttons": ["/A", null, "/A/B"]})")}},
         {"scenes/start.json:1:150: error: objects[0]{A}.components[1].buttons[2]: unresolved path "
          "/A/B: /A "
          "has no child B; it "
          "has no children"}},
        {"PathNotAbsolute",
         {{"scenes/start.json", One(R"({"type": "Linker", "target": "A"})")}},
         {"scenes/start.json:1:106: error: objects[0]{A}.components[0].target: object path must "
          "start with /: "
          "A"}},
        {"MissingFile",
         {{"scenes/start.json", One(R"({"type": "Image", "sprite": "images/none.png"})")}},
         {"scenes/start.json:1:105: error: objects[0]{A}.components[0].sprite: missing file "
          "images/none.png"}},
        {"FileOutsideTheBook",
         {{"scenes/start.json", One(R"({"type": "Image", "sprite": "../x.png"})")}},
         {"scenes/start.json:1:105: error: objects[0]{A}.components[0].sprite: file path leaves "
          "the book: "
          "../x.png"}},
        {"NotAnImage",
         {{"scenes/start.json", One(R"({"type": "Image", "sprite": "images/a.png"})")},
          {"images/a.png", "text"}},
         {"scenes/start.json:1:105: error: objects[0]{A}.components[0].sprite: images/a.png: not "
          "an image "
          "(PNG or "
          "JPEG)"}},
        {"NotAWav",
         {{"scenes/start.json", One(R"({"type": "AudioSource", "clip": "audio/a.wav"})")},
          {"audio/a.wav", "RIFFxxxx"}},
         {"scenes/start.json:1:111: error: objects[0]{A}.components[0].clip: audio/a.wav: not an "
          "audio file "
          "it can "
          "decode"}},
        {"TruncatedWav",
         {{"scenes/start.json", One(R"({"type": "AudioSource", "clip": "audio/a.wav"})")},
          {"audio/a.wav", WavBytes(1.0).substr(0, 44 + 4000)}},
         {"scenes/start.json:1:111: error: objects[0]{A}.components[0].clip: audio/a.wav: "
          "truncated audio: "
          "4000 of "
          "8000 frames decode"}},
        // libsndfile never returns from reading this header: it is refused before.
        {"WavWithAnOverrunningListEntry",
         {{"scenes/start.json", One(R"({"type": "AudioSource", "clip": "audio/a.wav"})")},
          {"audio/a.wav", OverrunningListWav()}},
         {"scenes/start.json:1:111: error: objects[0]{A}.components[0].clip: audio/a.wav: damaged "
          "audio: the "
          "chunk at byte 36 is a LIST holding an entry that runs past its end"}},
        {"NotAVideo",
         {{"scenes/start.json", One(R"({"type": "VideoPlayer", "clip": "video/v.mp4"})")},
          {"video/v.mp4", std::string(3000, 'v')}},
         {"scenes/start.json:1:111: error: objects[0]{A}.components[0].clip: video/v.mp4: not a "
          "media file it "
          "can "
          "read (Invalid data found when processing input)"}},
        {"ClipDescriptorWithoutLength",
         {{"scenes/start.json", One(R"({"type": "AudioSource", "clip": {"name": "hum"}})")}},
         {"scenes/start.json:1:111: error: objects[0]{A}.components[0].clip: a clip descriptor "
          "needs a name "
          "and a "
          "length"}},
        {"ClipDescriptorUnknownKey",
         {{"scenes/start.json",
           One(R"({"type": "AudioSource", "clip": {"name": "hum", "length": 1, "prepareTime": 1}})")}},
         {"scenes/start.json:1:148: error: objects[0]{A}.components[0].clip.prepareTime: unknown "
          "key "
          "prepareTime"}},
        {"ClipDescribedTwiceDifferently",
         {{"scenes/start.json",
           One(R"({"type": "AudioSource", "clip": {"name": "hum", "length": 1}},
                                       {"type": "Linker", "clip": {"name": "hum", "length": 2}})")}},
         {"scenes/start.json:2:59: error: objects[0]{A}.components[1].clip: clip hum is described "
          "elsewhere "
          "with "
          "other times"}},
        {"BadJson",
         {{"scenes/start.json", "{\"objects\": [}"}},
         {"scenes/start.json:1:14: error: bad JSON: unexpected '}': expected a value or ']'\n"
          "    {\"objects\": [}\n"
          "                 ^"}},
        {"NumberTooLarge",
         {{"scenes/start.json", "{\"objects\": [1e999]}"}},
         {"scenes/start.json:1:14: error: bad JSON: number overflow parsing '1e999'\n"
          "    {\"objects\": [1e999]}\n"
          "                 ^"}},
        {"TooDeep",
         {{"scenes/start.json", std::string(100, '[') + std::string(100, ']')}},
         {"scenes/start.json:1:1: error: bad JSON: nested deeper than 64 levels"}},
        {"GltfBufferMissing",
         {{"scenes/start.json", One(R"({"type": "MeshRenderer", "mesh": "models/m.gltf"})")},
          {"models/m.gltf", R"({"asset": {"version": "2.0"},
                               "buffers": [{"byteLength": 12, "uri": "m.bin"}]})"}},
         {"scenes/start.json:1:112: error: objects[0]{A}.components[0].mesh: models/m.gltf: "
          "missing file m.bin"}},
        {"GltfImageMissing",
         {{"scenes/start.json", One(R"({"type": "MeshRenderer", "mesh": "models/m.gltf"})")},
          {"models/m.gltf", R"({"asset": {"version": "2.0"},
                               "images": [{"uri": "textures/skin.png"}]})"}},
         {"scenes/start.json:1:112: error: objects[0]{A}.components[0].mesh: models/m.gltf: "
          "images[0] names a missing file textures/skin.png"}},
        {"ListenerMethodNotRegistered",
         {{"scenes/start.json",
           One(R"({"type": "Button", "onClick": [{"target": "/A", "call": "Button.Nope"}]})")}},
         {"scenes/start.json:1:135: error: objects[0]{A}.components[0].onClick[0].call: Button has "
          "no "
          "registered "
          "method Nope taking "
          "0 arguments"}},
        {"ListenerArgumentCount",
         {{"scenes/start.json",
           One(R"({"type": "Button"}, {"type": "Toggle", "onValueChanged": [{"target": "/A", "call": "Button.Tap"}]})")}},
         {"scenes/start.json:1:162: error: objects[0]{A}.components[1].onValueChanged[0].call: "
          "Button has no "
          "registered method Tap "
          "taking 1 argument (there is Tap())"}},
        {"ListenerTargetWithoutTheType",
         {{"scenes/start.json",
           One(R"({"type": "Button", "onClick": [{"target": "/A", "call": "AudioSource.Play"}]})")}},
         {"scenes/start.json:1:119: error: objects[0]{A}.components[0].onClick[0].target: /A has "
          "no "
          "AudioSource"}},
        {"ListenerEventValueDoesNotConvert",
         {{"scenes/start.json", One(R"({"type": "Text"}, {"type": "Linker", "label": "/A"},
                  {"type": "Toggle", "onValueChanged": [{"target": "/A", "call": "Linker.Name"}]})")}},
         {"scenes/start.json:2:74: error: objects[0]{A}.components[2].onValueChanged[0].call: "
          "Name(string) "
          "cannot "
          "take the bool that "
          "onValueChanged passes"}},
        {"ListenerArgOfTheWrongKind",
         {{"scenes/start.json",
           One(R"({"type": "Linker", "OnCount": [{"target": "/A", "call": "Linker.Receive", "arg": "two"}]})")}},
         {"scenes/start.json:1:161: error: objects[0]{A}.components[0].OnCount[0].arg: expected "
          "int, got "
          "string"}},
        {"SetActiveWithoutBool",
         {{"scenes/start.json",
           One(R"({"type": "Button", "onClick": [{"target": "/A", "call": "SetActive"}]})")}},
         {"scenes/start.json:1:135: error: objects[0]{A}.components[0].onClick[0].call: SetActive "
          "needs a "
          "bool: "
          "onClick passes nothing "
          "and no arg is given"}},
        {"EnumByUnknownName",
         {{"scenes/start.json", One(R"({"type": "Linker", "mood": "Sad"})")}},
         {"scenes/start.json:1:106: error: objects[0]{A}.components[0].mood: unknown Mood value "
          "Sad (one of "
          "Calm, "
          "Angry)"}},
        {"IntGivenFraction",
         {{"scenes/start.json", One(R"({"type": "Linker", "count": 1.5})")}},
         {"scenes/start.json:1:106: error: objects[0]{A}.components[0].count: expected int, got "
          "1.5"}},
        {"VectorOfTwo",
         {{"scenes/start.json", SceneWith(R"([{"name": "A", "position": [1, 2]}])")}},
         {"scenes/start.json:1:72: error: objects[0]{A}.position: expected vector [x, y, z], got "
          "array of "
          "2"}},
        {"RectMembers",
         {{"scenes/start.json",
           SceneWith(R"([{"name": "A", "rect": {"size": [1], "pivot": [0, "x"], "pivto": [0, 0]}},
                         {"name": "B", "rect": [0, 0]}])")}},
         {"scenes/start.json:1:81: error: objects[0]{A}.rect.size: expected [x, y], got array of 1",
          "scenes/start.json:1:94: error: objects[0]{A}.rect.pivot: expected [x, y], got array of "
          "2",
          "scenes/start.json:1:113: error: objects[0]{A}.rect.pivto: unknown key pivto (did you "
          "mean pivot?)",
          "scenes/start.json:2:40: error: objects[1]{B}.rect: expected rect object, got array of "
          "2"}},
        {"TruncatedModels",
         {{"scenes/start.json",
           SceneWith(
               R"([{"name": "A", "components": [{"type": "MeshRenderer", "mesh": "models/empty.glb"}]},
                         {"name": "B", "components": [{"type": "MeshRenderer", "mesh": "models/cut.glb"}]}])")},
          {"models/empty.glb", ""},
          {"models/cut.glb", std::string("glTF\x02\x00\x00\x00\x40\x00\x00\x00", 12)}},
         {"scenes/start.json:1:112: error: objects[0]{A}.components[0].mesh: models/empty.glb: "
          "truncated .glb "
          "file (0 bytes)",
          "scenes/start.json:2:80: error: objects[1]{B}.components[0].mesh: models/cut.glb: "
          "truncated .glb "
          "file (12 bytes)"}},
        {"ColourOfStrings",
         {{"scenes/start.json", One(R"({"type": "Linker", "tint": ["r", "g", "b", "a"]})")}},
         {"scenes/start.json:1:106: error: objects[0]{A}.components[0].tint: expected colour [r, "
          "g, b, a], "
          "got "
          "array of 4"}},
        {"NullInAnArrayOfNumbers",
         {{"scenes/start.json", One(R"({"type": "Linker", "weights": [1, null]})")}},
         {"scenes/start.json:1:121: error: objects[0]{A}.components[0].weights[1]: expected float, "
          "got null"}},
        {"MaterialColourNotAColour",
         {{"scenes/start.json", One(R"({"type": "MeshRenderer", "material": {"_Color": 1}})")}},
         {"scenes/start.json:1:125: error: objects[0]{A}.components[0].material._Color: expected "
          "colour [r, "
          "g, b, "
          "a], got number"}},
        {"ObjectKeysAndNames",
         {{"scenes/start.json", SceneWith(R"([{"active": 1, "chidren": []}, {"name": "a/b"}])")}},
         {"scenes/start.json:1:58: error: objects[0]: object without a name",
          "scenes/start.json:1:59: error: objects[0].active: expected bool, got number",
          "scenes/start.json:1:72: error: objects[0].chidren: unknown key chidren (did you mean "
          "children?)",
          "scenes/start.json:1:89: error: objects[1].name: an object name must be non-empty and "
          "without /"}},
        {"EveryErrorOfAFile",
         {{"scenes/start.json",
           SceneWith(R"([{"name": "A", "components": [{"type": "Text", "text": 1},
                                              {"type": "Button", "interactable": "yes"}],
                                              "children": [{"name": "B", "components": [{"type": "Zip"}]}]}])")}},
         {"scenes/start.json:1:104: error: objects[0]{A}.components[0].text: expected string, got "
          "number",
          "scenes/start.json:2:66: error: objects[0]{A}.components[1].interactable: expected bool, "
          "got "
          "string",
          "scenes/start.json:3:90: error: objects[0]{A}.children[0]{B}.components[0].type: unknown "
          "type "
          "Zip"}},
        {"TemplateMissing",
         {{"scenes/start.json", One(R"({"type": "Linker", "prefab": "templates/none.json"})")}},
         {"scenes/start.json:1:106: error: objects[0]{A}.components[0].prefab: missing file "
          "templates/none.json"}},
        {"TemplateFaultsInTheTemplateFile",
         {{"scenes/start.json", One(R"({"type": "Linker", "prefab": "templates/m.json"},
                                       {"type": "Linker", "prefab": "templates/m.json"})")},
          {"templates/m.json",
           R"({"name": "M", "components": [{"type": "Linker", "target": "/A"}]})"}},
         {"templates/m.json:1:49: error: components[0].target: unresolved path /A: no root object "
          "A; the "
          "roots: M"}},
        {"TemplateContainingItself",
         {{"scenes/start.json", One(R"({"type": "Linker", "prefab": "templates/a.json"})")},
          {"templates/a.json",
           R"({"name": "M", "components": [{"type": "Linker", "prefab": "templates/b.json"}]})"},
          {"templates/b.json",
           R"({"name": "N", "components": [{"type": "Linker", "prefab": "templates/a.json"}]})"}},
         {"templates/b.json:1:49: error: components[0].prefab: template templates/a.json contains "
          "itself"}},
        {"SettingsOfAnUnknownType",
         {{"scenes/start.json", One(R"({"type": "Linker", "settings": "settings/s.json"})")},
          {"settings/s.json", R"({"type": "Nope"})"}},
         {"settings/s.json:1:2: error: type: unknown settings type Nope"}},
        {"SettingsFieldFaults",
         {{"scenes/start.json", One(R"({"type": "Linker", "settings": "settings/s.json"})")},
          {"settings/s.json",
           R"({"type": "TestSettings", "fade": "slow", "colors": [[1, 1, 1]], "extra": 1})"}},
         {"settings/s.json:1:26: error: fade: expected float, got string",
          "settings/s.json:1:53: error: colors[0]: expected colour [r, g, b, a], got array of 3",
          "settings/s.json:1:65: error: extra: TestSettings has no field extra"}},
        {"MisspeltTypeGetsTheNearest",
         {{"scenes/start.json", One(R"({"type": "Buton"})")}},
         {"scenes/start.json:1:88: error: objects[0]{A}.components[0].type: unknown type Buton "
          "(did you "
          "mean Button?)"}},
        {"MisspeltFieldGetsTheNearest",
         {{"scenes/start.json", One(R"({"type": "Button", "interactible": true})")}},
         {"scenes/start.json:1:106: error: objects[0]{A}.components[0].interactible: Button has no "
          "field "
          "interactible (did you mean interactable?)"}},
        {"MisspeltMethodGetsTheNearest",
         {{"scenes/start.json",
           One(R"({"type": "Button", "onClick": [{"target": "/A", "call": "Button.Tpa"}]})")}},
         {"scenes/start.json:1:135: error: objects[0]{A}.components[0].onClick[0].call: Button has "
          "no "
          "registered method Tpa taking 0 arguments (did you mean Tap?)"}},
        {"MisspeltPathGetsTheNearestAndTheChildren",
         {{"scenes/start.json",
           SceneWith(R"([{"name": "A", "children": [{"name": "Seagull"}, {"name": "Ship"}],
                          "components": [{"type": "Linker", "target": "/A/Seagul"}]}])")}},
         {"scenes/start.json:2:61: error: objects[0]{A}.components[0].target: unresolved path "
          "/A/Seagul: "
          "/A has no child Seagul (did you mean /A/Seagull?); its children: Seagull, Ship"}},
        {"PathOfAnUnknownRoot",
         {{"scenes/start.json", One(R"({"type": "Linker", "target": "/B/C"})")}},
         {"scenes/start.json:1:106: error: objects[0]{A}.components[0].target: unresolved path "
          "/B/C: no "
          "root object B; the roots: A"}},
        {"LinesAndNamesOfNestedObjects",
         {{"scenes/start.json", R"({"format": "folio-scene/1", "objects": [
  {"name": "Pages",
   "children": [
     {"name": "Sea"},
     {"name": "Seagull",
      "components": [
        {"type": "Text",
         "text": 5}]}]}]})"}},
         {"scenes/start.json:8:10: error: "
          "objects[0]{Pages}.children[1]{Seagull}.components[0].text: "
          "expected string, got number"}},
        {"BookWithoutItsStartScene",
         {{"book.json",
           R"({"format": "folio-book/1", "startScene": "Main", "scenes": {"Start": "scenes/start.json"}})"},
          {"scenes/start.json", SceneWith("[]")}},
         {"book.json:1:28: error: startScene: no scene named Main in scenes"}},
        {"BookSceneFileMissing",
         {{"book.json",
           R"({"format": "folio-book/1", "startScene": "Start", "scenes": {"Start": "scenes/x.json"}})"}},
         {"book.json:1:62: error: scenes.Start: missing file scenes/x.json"}},
        {"BookOfAnotherFormat",
         {{"book.json", R"({"format": "folio-book/2", "version": 3, "startScene": "Start",
                            "scenes": {"Start": "scenes/start.json"}})"},
          {"scenes/start.json", SceneWith("[]")}},
         {"book.json:1:2: error: format: expected \"folio-book/1\", got \"folio-book/2\"",
          "book.json:1:28: error: version: expected string, got number"}},
        {"BookContentSettings",
         {{"book.json", R"({"format": "folio-book/1", "startScene": "Start",
                            "scenes": {"Start": "scenes/start.json"},
                            "content": {"catalog": "c.json", "publicKeys": ["k", 3],
                                        "deadline": -1, "lowSpeedLimit": "fast", "ca": 1}})"},
          {"scenes/start.json", SceneWith("[]")}},
         {"book.json:3:82: error: content.publicKeys[1]: expected string, got number",
          "book.json:4:41: error: content.deadline: expected a non-negative number, got -1",
          "book.json:4:57: error: content.lowSpeedLimit: expected a non-negative number, got "
          "string",
          "book.json:4:82: error: content.ca: expected string, got number"}},
    };
    // The list is a function-local static, so it is built once, on the first call, and the
    // reference stays valid for later callers.
    return cases;
}

class BrokenBook : public ::testing::TestWithParam<BrokenCase> {};

// Runs each book through three entry points: the reader directly, then the check command, then the
// run command. The reader gives the exact list; the commands show that the same faults stop a
// user.
TEST_P(BrokenBook, ReportsEveryFaultExactlyAndCheckExitsTwo) {
    BookFolder folder(GetParam().files);
    scene_data::Issues issues;
    // The return value is left alone here because the errors collected in `issues` are what the
    // case describes.
    scene_data::ReadBook(folder.Path(), issues);
    // Comparing whole vectors also guards against follow-on errors: a fault that sets off a
    // second, misleading message fails the case even when the first message is right.
    EXPECT_EQ(issues.ErrorTexts(), GetParam().errors);

    std::ostringstream out, err;
    // The output is attached to the assertion, so a wrong exit code shows what the command did
    // report.
    EXPECT_EQ(app::CheckCommand({folder.Path().string()}, out, err), 2) << out.str();
    // Fresh streams keep the text of the check command out of the search below.
    std::ostringstream run, runErr;
    EXPECT_EQ(app::RunCommand({folder.Path().string()}, run, runErr), 2);
    // The run command reports on its error stream, whereas the check command's report goes to the
    // first one. Just the first expected error is looked for, as a fragment, so other text may
    // surround it.
    EXPECT_NE(runErr.str().find(GetParam().errors.front()), std::string::npos) << runErr.str();
}

// Gives each case its own test, named after the case, so one can be run or seen to fail alone. Two
// cases with the same name would be refused by GoogleTest.
INSTANTIATE_TEST_SUITE_P(Reader, BrokenBook, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BrokenBookFolder, NoBookJson) {
    // BookFolder adds a default book.json when none is given, so the file is first supplied empty
    // and then removed to get a folder that has none. The map type is spelled out to make clear
    // which argument the braces build.
    BookFolder folder(std::map<std::string, std::string>{{"book.json", ""}});
    std::filesystem::remove(folder.Path() / "book.json");
    scene_data::Issues issues;
    // With no book.json there is nothing to read from, so this is a false return and not just a
    // recorded issue.
    EXPECT_FALSE(scene_data::ReadBook(folder.Path(), issues));
    // This has to stop the test on a mismatch, since the next line indexes the first error.
    ASSERT_EQ(issues.ErrorTexts().size(), 1u);
    // A search backwards from position 0 can match at the very start or not at all, so this is a
    // "starts with" test. The message has no line or column, as there is no text to point into,
    // and whatever follows "missing file" is left open.
    EXPECT_EQ(issues.ErrorTexts()[0].rfind("book.json: error: missing file", 0), 0u);
}

// The 300 letters of the name already use up the limit, and the JSON around them takes the scene
// over it. The default book.json has to stay under the same 300 bytes, or the one expected error
// would not be the scene's.
TEST(BrokenBookFolder, AFileOverTheLimitNamesTheLimit) {
    BookFolder folder(
        {{"scenes/start.json", SceneWith(R"([{"name": ")" + std::string(300, 'x') + R"("}])")}});
    scene_data::Issues issues;
    scene_data::ReadOptions options;
    // Lowered for this call alone, so a small file can reach the limit.
    options.maxFileBytes = 300;
    scene_data::ReadBook(folder.Path(), issues, options);
    // The place is the scenes.Start entry in book.json, the line that names the file, and not a
    // place in the scene file that was too large to read. The message gives the limit in force,
    // which shows that the option was used.
    EXPECT_EQ(issues.ErrorTexts(),
              std::vector<std::string>{"book.json:2:42: error: scenes.Start: file too large: "
                                       "scenes/start.json is over the limit of 300 bytes"});
}

// Covers what makes mapping a path to a place hard: nested arrays across lines, a key written with
// an escape, a key that itself contains a dot, a multi-byte letter and a path that does not exist.
TEST(JsonLines, FindKeysIndicesAndEscapedNames) {
    // Columns count characters, so the two-byte letter before "e" counts once.
    std::string text = "{\"a\": [1,\n [2,\n  {\"b\\u0021\": 3}]],\n\"c.d\": {\"\u00e9\": 0, \"e\": "
                       "null},\n\"f\": \"x\\\"\\n\"}";
    // "b!" is asked for in decoded form, though the text spells it with an escape. "c.d.e" has to
    // be matched against the key "c.d", so splitting the path at each dot would miss it. The paths
    // are not in text order and one comes twice: answers must follow the order of the request,
    // with duplicates answered each time.
    std::vector<scene_data::TextPlace> places =
        scene_data::PlacesOf(text, {"a", "a[1][1].b!", "c.d.e", "f", "g", "a[0]", "a[1][1].b!"});
    // Turned into pairs because they already have the equality that EXPECT_EQ needs.
    std::vector<std::pair<int, int>> got;
    for (auto& p : places)
        got.emplace_back(p.line, p.column);
    // Lines and columns count from 1, and {0, 0} stands for "g", which is not in the text. "a" is
    // at column 2, the quote of its key, while a[0] is at column 8, the value itself. For "c.d.e"
    // the fourth line has 16 characters before the quote of "e"; counting bytes would give 18
    // instead of 17.
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{
                       {1, 2}, {3, 4}, {4, 17}, {5, 1}, {0, 0}, {1, 8}, {3, 4}}));
}

// Messages add the object's name in braces after an index to help the reader, but the JSON has no
// such part, so it must be dropped before a path is looked up in the text.
TEST(JsonLines, ObjectNamesAreNotPartOfTheTextPath) {
    // The second name is "Sea}gull", so ending a name at its first closing brace would leave
    // "gull}" behind in the path.
    EXPECT_EQ(scene_data::PlainPath("objects[3]{Pages}.children[1]{Sea}gull}.name"),
              "objects[3].children[1].name");
    // Here the braces follow a key and not an index, so they belong to the key and must stay.
    EXPECT_EQ(scene_data::PlainPath("settings.a{b}"), "settings.a{b}");
}

} // namespace
} // namespace folio::test

namespace folio::test {
namespace {

// An idle animation is optional (the clicker tests for it); the links it uses untested are not.
TEST(BrokenBookWarnings, EmptyRequiredLinksWarnAndLeaveTheExitStatusClean) {
    // None of the component's links is given. One is still in reach here because both unnamed
    // namespaces in this source file are the same one.
    BookFolder folder({{"scenes/start.json", One(R"({"type": "ImageClicker"})")}});
    std::ostringstream out, err;
    // Warnings alone must not fail a check, so a book with unset links still exits with 0.
    EXPECT_EQ(app::CheckCommand({folder.Path().string()}, out, err), 0) << out.str();
    std::string text = out.str();
    // Each required link gets a warning of its own. They share column 87, the component's opening
    // brace, because a field that isn't there has no key to point at.
    for (const char* link : {"targetTransform", "button", "audioSource"})
        EXPECT_NE(text.find("scenes/start.json:1:87: warning: objects[0]{A}.components[0]: "
                            "ImageClicker." +
                            std::string(link) + " must be set"),
                  std::string::npos)
            << link << "\n"
            << text;
    // Searches the whole report, so any mention of the optional link fails the test, whatever the
    // wording around it.
    EXPECT_EQ(text.find("targetAnimation"), std::string::npos) << text;
}

// Mixes one error with warnings to show that both kinds reach the JSON report and that the counts
// agree with the list: the number given as text is the error, and the three unset links of the
// clicker are the warnings.
TEST(BrokenBookWarnings, FormatJsonGivesToolsEveryIssueWithItsPlace) {
    BookFolder folder({{"scenes/start.json", One(R"({"type": "Text", "text": 5},
                                                    {"type": "ImageClicker"})")}});
    std::ostringstream out, err;
    // The one error decides the exit code, even though warnings outnumber it.
    EXPECT_EQ(app::CheckCommand({folder.Path().string(), "--format", "json"}, out, err), 2);
    // Parsing the whole of `out` also proves that nothing but JSON was written to it. It has to
    // happen before the last call below, which is given the same stream.
    auto report = scene_data::Json::parse(out.str());
    EXPECT_EQ(report["errors"], 1);
    EXPECT_EQ(report["warnings"], 3);
    // One error and three warnings make four. The check stops the test on a mismatch, because the
    // lines after it index into the array.
    ASSERT_EQ(report["issues"].size(), 4u);
    // Compares the whole object, so an added or renamed key fails as well. The parts that the text
    // format runs together in one line are separate values here, and line and column are numbers,
    // not strings.
    EXPECT_EQ(report["issues"][0], (scene_data::Json{{"file", "scenes/start.json"},
                                                     {"line", 1},
                                                     {"column", 104},
                                                     {"severity", "error"},
                                                     {"path", "objects[0]{A}.components[0].text"},
                                                     {"message", "expected string, got number"}}));
    // The error comes first in the list and the warnings follow it.
    EXPECT_EQ(report["issues"][1]["severity"], "warning");
    // An unknown format name gives 2 as well, so the exit code by itself does not tell a bad
    // option from a broken book.
    EXPECT_EQ(app::CheckCommand({folder.Path().string(), "--format", "xml"}, out, err), 2);
}

} // namespace
} // namespace folio::test
