// `folio new NAME [--template book|page]`: a small working book to start from, which passes
// `folio check`, plays its session script and packs as made. Its pictures and sound are made
// here, so the book owes nothing to files outside it.
#include "app/commands.h"
#include "footage/procedural_image.h"
#include "render/image_io.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <opencv2/imgproc.hpp>

namespace folio::app {

namespace {

namespace fs = std::filesystem;

const char* const kNewHelp = R"(usage: folio new NAME [--template book|page]

Makes the folder NAME holding a book that passes `folio check`, plays its session
script (`folio run NAME --script NAME/sessions/tour.session`) and packs again after
a change (`folio pack NAME/content-src --out NAME/content`). Its files name their
JSON Schema in NAME/schema/, so editors complete and check them.

templates:
  book   (default) a cover with its model; a page with a model, a picture that
         enlarges with its narration, a printed button with a sound; a canvas
         with a button that loads the remote page of content-src/
  page   a cover and one page with a model, no remote content

An existing NAME is refused: nothing is written over it.

exit status: 0 made, 2 bad usage or NAME exists or cannot be written
)";

// The @...@ marks are filled in by MakeBook. @CONTENT@ follows a finished member directly, so its
// replacement is either empty or starts with a comma.
const char* const kBookJson = R"({
  "$schema": "schema/book.schema.json",
  "format": "folio-book/1",
  "name": "@NAME@",
  "version": "1.0",
  "startScene": "StartScene",
  "scenes": {"StartScene": "scenes/start.json"}@CONTENT@
}
)";

// The cover lies flat: +X to the image's right, +Z to its top edge, +Y out of the page.
const char* const kStartScene = R"({
  "$schema": "../schema/scene.schema.json",
  "format": "folio-scene/1",
  "name": "StartScene",
  "objects": [
    {"name": "Camera", "components": [{"type": "Camera"}]},
    {
      "name": "Cover",
      "components": [
        {"type": "ImageTarget", "image": "images/cover.png", "width": 0.2},
        {"type": "TargetEventRelay",
         "OnTargetFound": [{"target": "/UI/Hint", "call": "SetActive", "arg": false}],
         "OnTargetLost": [{"target": "/UI/Hint", "call": "SetActive", "arg": true}]}
      ],
      "children": [
        {"name": "Model", "position": [0, 0.03, 0], "scale": [0.06, 0.06, 0.06],
         "components": [{"type": "MeshRenderer", "mesh": "cube", "material": {"_Color": [0.9, 0.5, 0.2, 1]}},
                        {"type": "AutoRotate", "targetTransform": "/Cover/Model", "dir": [0, 1, 0], "speedRotate": 45}]}
      ]
    },
    {
      "name": "Page",
      "components": [
        {"type": "ImageTarget", "image": "images/page.png", "width": 0.2},
        {"type": "TargetEventRelay"}@PRINTED_ACTIVATOR@
      ],
      "children": [
        {"name": "Model", "position": [0.05, 0.03, -0.05], "scale": [0.04, 0.04, 0.04],
         "components": [{"type": "MeshRenderer", "mesh": "sphere", "material": {"_Color": [0.2, 0.6, 0.9, 1]}}]}@PAGE_CHILDREN@
      ]
    },
    {
      "name": "UI",
      "components": [{"type": "Canvas", "referenceResolution": [1280, 720]}],
      "children": [
        {"name": "Hint", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "position": [0, 20], "size": [0, 60]},
         "components": [{"type": "Text", "text": "Point the camera at the cover", "fontSize": 32, "alignment": "MiddleCenter"}]}@UI_CHILDREN@
      ]
    }@OBJECTS@
  ]
}
)";

// A sprite stands in its own XY plane: its home, turned [90, 0, 0], lays it flat on the page the
// right way up, and so does the forward parent it grows under. Its Collider takes clicks, which
// tap its Button.
const char* const kPageChildren = R"(,
        {"name": "Home", "position": [-0.05, 0.001, 0.03], "rotation": [90, 0, 0],
         "children": [
           {"name": "Picture",
            "components": [{"type": "SpriteRenderer", "sprite": "images/picture.png", "size": [0.06, 0.045]},
                           {"type": "Collider"},
                           {"type": "Button"},
                           {"type": "Button3DClick", "OnClick": [{"target": "/Page/Home/Picture", "call": "Button.Tap"}]}]}
         ]},
        {"name": "Forward", "position": [0, 0.05, 0], "rotation": [90, 0, 0]},
        {"name": "PrintedButton",
         "components": [{"type": "ArVirtualButton", "buttonName": "Bell", "area": [0.65, 0.69, 0.95, 0.84]},
                        {"type": "VirtualButton", "stateClickButton": "VIRTUAL_CLICK"},
                        {"type": "AudioClipVirtualButton", "audioClip": "audio/bell.wav"}]})";

// Starts with a comma because it follows the last entry of the page's component list. Left empty,
// the list is still valid JSON; the other inserts work the same way.
const char* const kPrintedActivator = R"(,
        {"type": "ArVirtualButtonActivator"})";

// The button calls `/Loader`, which kObjects adds, so the two inserts must be used together.
const char* const kUiChildren = R"(,
        {"name": "Load", "rect": {"anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "position": [-20, -20], "size": [220, 60]},
         "components": [{"type": "Image", "color": [0.15, 0.3, 0.6, 1]}, {"type": "Button",
           "onClick": [{"target": "/Loader", "call": "StartSceneAddressLoader.Load", "arg": "RemotePage"}]}],
         "children": [{"name": "Label", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1]},
                       "components": [{"type": "Text", "text": "Next page", "fontSize": 28, "color": [1, 1, 1, 1], "alignment": "MiddleCenter"}]}]})";

// These objects name others by path: `/Page/Home/Picture` and `/Page/Forward` come from
// kPageChildren, and the sound and settings files are written by MakeBook. A renamed object or
// file must be changed in each of these places.
const char* const kObjects = R"(,
    {"name": "Narration", "components": [{"type": "AudioSource", "playOnAwake": false, "clip": "audio/narration.wav"}]},
    {"name": "Clicker",
     "components": [{"type": "ImageClicker", "targetTransform": "/Page/Home/Picture", "button": "/Page/Home/Picture",
                     "audioSource": "/Narration", "transformForward": "/Page/Forward"}]},
    {"name": "Bell", "components": [{"type": "AudioSource", "playOnAwake": false},
                                    {"type": "VirtualButtonEventManager", "audioSourceVB": "/Bell", "setting": "settings/buttons.json"}]},
    {"name": "Loader", "components": [{"type": "StartSceneAddressLoader", "isAutoStartLoadScene": false, "SceneName": "RemotePage"}]})";

// Written to settings/buttons.json, the path that the VirtualButtonEventManager in kObjects gives.
const char* const kSettings = R"({
  "$schema": "../schema/settings.schema.json",
  "type": "VirtualButtonSetting",
  "timeFede": 0.5,
  "timeActive": 0.5,
  "timeWaitReaction": 0.2,
  "colors": [[1, 0.8, 0.2, 1]]
}
)";

// The scene name here is the key that the loader in kObjects asks for and that the session
// expects, so they must stay equal. The path is relative to the package folder.
const char* const kManifest =
    R"({"format": "folio-package/1", "scenes": {"RemotePage": "scenes/remote_page.json"}}
)";

// The schema path climbs three levels because the file lies in content-src/RemotePage/scenes/,
// while the schema folder is at the top of the book.
const char* const kRemoteScene = R"({
  "$schema": "../../../schema/scene.schema.json",
  "format": "folio-scene/1",
  "name": "RemotePage",
  "objects": [
    {"name": "RemoteModel", "position": [0, 0, 1], "scale": [0.3, 0.3, 0.3],
     "components": [{"type": "MeshRenderer", "mesh": "cylinder", "material": {"_Color": [0.3, 0.8, 0.4, 1]}}]}
  ]
}
)";

// Follows the wiring of the full book: finding the cover runs the SetActive call that hides the
// hint, and tapping Load brings in RemotePage, whose root object is RemoteModel. The last steps
// need the packed catalogue, and every path must match an object in the scene texts above.
const char* const kBookSession =
    R"(# Found covers, a click on the picture, a press of the printed button, a tap of the canvas button.
at 0.1 found /Cover
at 0.2 expect /UI/Hint inactive
at 0.3 found /Page
at 0.4 click /Page/Home/Picture
at 0.5 expect event /Clicker ImageClicker.OnClick count 1
at 0.6 press /Page/PrintedButton
at 1.0 expect event /Page/PrintedButton VirtualButton.OnClick count 1
at 1.1 release /Page/PrintedButton
at 1.2 tap /UI/Load
at 1.5 expect scene RemotePage active
at 1.5 expect /RemoteModel exists
at 1.6 end
)";

// Uses only objects that kStartScene has without its inserts, so it suits the smaller template.
const char* const kPageSession = R"(# The cover hides the hint; the page shows its model.
at 0.1 found /Cover
at 0.2 expect /UI/Hint inactive
at 0.3 found /Page
at 0.4 expect /Page/Model active
at 0.5 end
)";

// Replaces every occurrence. The search goes on behind the inserted text, so a value that contains
// the key cannot make it loop; with an empty value it goes on from the same spot, where the key is
// now gone.
std::string Replaced(std::string text, const std::string& key, const std::string& value) {
    for (size_t at = 0; (at = text.find(key, at)) != std::string::npos; at += value.size())
        text.replace(at, key.size(), value);
    return text;
}

// An error in making the folder is not reported by itself: the file then fails to open and the
// stream test below catches it. Binary mode keeps the bytes as given, which the WAV data passed
// through here needs.
bool WriteText(const fs::path& file, const std::string& text, std::string& why) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary);
    out << text;
    if (!out)
        why = "cannot write " + file.string();
    return static_cast<bool>(out);
}

bool WriteImage(const fs::path& file, const cv::Mat& bgr, std::string& why) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    cv::Mat rgba;
    // OpenCV keeps colour as blue, green, red, while the PNG writer is handed RGBA. A grey image
    // has one channel and needs its own conversion code. The result is newly allocated, so its
    // rows lie without gaps and can be passed as one block.
    cv::cvtColor(bgr, rgba, bgr.channels() == 1 ? cv::COLOR_GRAY2RGBA : cv::COLOR_BGR2RGBA);
    return render::WritePng(file.string(), rgba.cols, rgba.rows, rgba.data, why);
}

// 16-bit mono PCM: a tone of `hz` for `seconds`, faded in and out.
std::string ToneWav(double hz, double seconds) {
    // The frame count is rounded down; one second gives 22050 frames, which is 44100 bytes of
    // samples.
    const uint32_t rate = 22050, frames = uint32_t(seconds * rate);
    // Writes the low byte first, as WAV requires: le(22050, 4), or 0x5622, gives the bytes 22 56
    // 00 00.
    auto le = [](uint32_t v, int bytes) {
        std::string s;
        for (int i = 0; i < bytes; ++i)
            s += char((v >> (8 * i)) & 0xFF);
        return s;
    };
    std::string data;
    for (uint32_t i = 0; i < frames; ++i) {
        // The volume rises from 0 to full in the first 1/20 second and falls likewise at the end:
        // at t = 0.01 the factor is 0.2. Without this the sudden start and stop would be heard as
        // clicks.
        double t = double(i) / rate, fade = std::min(1.0, std::min(t, seconds - t) * 20);
        // The peak of 8000 is about a quarter of the 16-bit range. Going through uint16_t keeps
        // the bit pattern of negative samples, so -1 is written as FF FF.
        data += le(uint16_t(int16_t(std::lround(8000 * fade * std::sin(2 * M_PI * hz * t)))), 2);
    }
    // The 36 counts the header bytes after the RIFF size: 4 for "WAVE", 24 for the format chunk
    // and 8 for the head of the data chunk. One second of sound thus gives 44136. The format
    // fields are PCM, one channel, the rate, bytes per second, bytes per frame and bits per
    // sample.
    return "RIFF" + le(36 + uint32_t(data.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) +
           le(1, 2) + le(rate, 4) + le(rate * 2, 4) + le(2, 2) + le(16, 2) + "data" +
           le(uint32_t(data.size()), 4) + data;
}

// Writes all files of the book except its schema and its packed content, which NewCommand adds.
// With `full`, all the inserts go in together, since they refer to each other; without it, they
// are all left empty.
bool MakeBook(const fs::path& dir, bool full, std::string& why) {
    std::string name = dir.filename().string();
    // The catalogue named here does not exist yet: it appears when NewCommand packs content-src/
    // into content/.
    std::string content = full ? ",\n  \"content\": {\"catalog\": \"content/catalog.json\"}" : "";
    std::string scene = Replaced(kStartScene, "@PAGE_CHILDREN@", full ? kPageChildren : "");
    scene = Replaced(scene, "@PRINTED_ACTIVATOR@", full ? kPrintedActivator : "");
    scene = Replaced(scene, "@UI_CHILDREN@", full ? kUiChildren : "");
    scene = Replaced(scene, "@OBJECTS@", full ? kObjects : "");
    // The chain stops at the first file that fails, so `why` names that one. Files written before
    // it stay on disk.
    bool ok = WriteText(dir / "book.json",
                        Replaced(Replaced(kBookJson, "@NAME@", name), "@CONTENT@", content), why) &&
              WriteText(dir / "scenes/start.json", scene, why) &&
              WriteText(dir / "sessions/tour.session", full ? kBookSession : kPageSession, why) &&
              WriteImage(dir / "images/cover.png", tracking::MakeCoverImage(7), why) &&
              WriteImage(dir / "images/page.png", tracking::MakePageImage(8), why);
    if (!ok || !full)
        return ok;
    // The files that only the inserts refer to, then the source of the remote package, which is
    // input for PackCommand and not read through book.json.
    return WriteImage(dir / "images/picture.png", tracking::MakePageImage(9, {320, 240}), why) &&
           WriteText(dir / "audio/narration.wav", ToneWav(440, 1.0), why) &&
           WriteText(dir / "audio/bell.wav", ToneWav(880, 0.3), why) &&
           WriteText(dir / "settings/buttons.json", kSettings, why) &&
           WriteText(dir / "content-src/RemotePage/manifest.json", kManifest, why) &&
           WriteText(dir / "content-src/RemotePage/scenes/remote_page.json", kRemoteScene, why);
}

} // namespace

// The steps depend on their order: the arguments and the free NAME are settled before anything is
// written, the book's files come before the schema, and packing comes last because it reads the
// content-src/ folder just made. Each failure ends with status 2.
int NewCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
        out << kNewHelp;
        return 0;
    }
    std::string name, kind = "book";
    for (size_t i = 0; i < args.size(); ++i) {
        // A `--template` with no value after it fails this test and, as it starts with a dash, the
        // next one too, so it ends in the usage message. Given twice, the later value wins.
        if (args[i] == "--template" && i + 1 < args.size())
            kind = args[++i];
        else if (name.empty() && !args[i].starts_with("-"))
            name = args[i];
        else {
            // An empty name is the sign of bad usage for the test below; an unknown option or a
            // second name ends up here.
            name.clear();
            break;
        }
    }
    if (name.empty() || (kind != "book" && kind != "page")) {
        err << "folio new: expected NAME [--template book|page]\n\n" << kNewHelp;
        return 2;
    }
    fs::path dir = name;
    std::error_code ec;
    // A path that cannot be examined counts as taken too. For a path that is simply absent, `ec`
    // stays clear and the work goes on.
    if (fs::exists(dir, ec) || ec) {
        err << "folio new: " << name << " already exists: nothing written\n";
        return 2;
    }
    std::string why;
    // The schema is written only after MakeBook has succeeded, into the folder that the "$schema"
    // lines of the files point to.
    if (!MakeBook(dir, kind == "book", why) ||
        SchemaCommand({"--out", (dir / "schema").string()}, out, err) != 0) {
        err << "folio new: " << why << '\n';
        return 2;
    }
    // Packed now, so the remote page loads from the catalogue as it will from a server.
    if (kind == "book" &&
        PackCommand({(dir / "content-src").string(), "--out", (dir / "content").string()}) != 0) {
        // The folder made so far is left in place, so another run with the same NAME is refused
        // until it is removed.
        err << "folio new: cannot pack " << (dir / "content-src").string() << '\n';
        return 2;
    }
    out << "made " << name << ": try `folio check " << name << "` and `folio run " << name
        << " --script " << name << "/sessions/tour.session`\n";
    return 0;
}

} // namespace folio::app
