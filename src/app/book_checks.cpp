/*
 * Checks a book that has already been read and adds what it finds to the caller's issues. The
 * canvas and target checks share one walk over the component trees of scenes and loaded templates,
 * which hands each typed component to a callback with its file and JSON path. The audio check goes
 * through the reader's loaded assets instead. Templates and clips are seen only once the reader
 * has loaded them, so the scenes must be read first. Target rating also needs a rater installed
 * beforehand.
 */
#include "app/book_checks.h"

#include "platform/engine/assets.h"
#include "platform/engine/template.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>

namespace folio::app {

namespace {

// A score of exactly 50 passes; 49 is warned about.
constexpr int kMinTargetScore = 50;

// Shared by the whole process and null until SetTargetRater is called; while null,
// CheckTargetRatings does nothing.
TargetRater targetRater = nullptr;
constexpr float kMaxResolution = 16384;

using ComponentVisit = std::function<void(const ComponentEntry&, const std::string& where)>;

// Goes depth first, a node's own components before its children, extending the JSON path at each
// level.
void Visit(const TemplateNode& node, const std::string& where, const ComponentVisit& visit) {
    std::string self = scene_data::NamedPath(where, node.name);
    // Entries without a type are skipped but still counted, so the index in the path stays the
    // entry's position in the list.
    for (size_t i = 0; i < node.components.size(); ++i)
        if (node.components[i].type)
            visit(node.components[i],
                  scene_data::IndexPath(scene_data::JoinPath(self, "components"), i));
    for (size_t i = 0; i < node.children.size(); ++i)
        Visit(node.children[i], scene_data::IndexPath(scene_data::JoinPath(self, "children"), i),
              visit);
}

using FileComponentVisit =
    std::function<void(const std::string& file, const ComponentEntry&, const std::string& where)>;

// Every component of the scenes and of the templates `reader` read, with its file and JSON path.
void VisitScenes(const std::vector<std::shared_ptr<const scene_data::SceneData>>& scenes,
                 const scene_data::BookReader& reader, const FileComponentVisit& visit) {
    // Callbacks capture by reference, which is sound because Visit calls them before it returns.
    for (auto& scene : scenes)
        for (size_t i = 0; i < scene->roots.size(); ++i)
            Visit(scene->roots[i], scene_data::IndexPath("objects", i),
                  [&](const ComponentEntry& c, const std::string& w) { visit(scene->file, c, w); });
    // A template is walked once per loaded entry, not at each place that uses it. Its root is the
    // top of its own file, so the path starts empty.
    for (auto& [key, asset] : reader.Loaded())
        if (auto t = std::dynamic_pointer_cast<Template>(asset))
            Visit(t->root, "",
                  [&](const ComponentEntry& c, const std::string& w) { visit(t->name, c, w); });
}

void VisitBook(const scene_data::Book& book, const FileComponentVisit& visit) {
    VisitScenes(book.scenes, *book.reader, visit);
}

// Finds a field the data assigned explicitly, so null means it was left out, which the default
// stored in a component could not tell. The pointer leads into entry.fields and lasts no longer
// than that.
const FieldAssignment* Assigned(const ComponentEntry& entry, const char* field) {
    for (auto& f : entry.fields)
        if (f.field && f.field->name == field)
            return &f;
    return nullptr;
}

// A value that is neither a double nor an integer becomes NaN, which UsableSize then rejects.
double Number(const Value& v) {
    if (auto* d = v.As<double>())
        return *d;
    if (auto* i = v.As<int64_t>())
        return static_cast<double>(*i);
    return std::nan("");
}

// Needs exactly two sides, each 1..16384: [1280, 720] passes, while [1280, 0] and [1280] fail.
bool UsableSize(const Value::Array& sides) {
    return sides.size() == 2 && std::all_of(sides.begin(), sides.end(), [](const Value& side) {
               double d = Number(side);
               return std::isfinite(d) && d >= 1 && d <= kMaxResolution;
           });
}

// "[1280, 0]": the numbers as written, not as the float fields store them.
std::string Sides(const Value::Array& sides) {
    std::string s = "[";
    for (const Value& side : sides) {
        char text[32];
        // %g keeps six significant digits, so 1234567 shows as 1.23457e+06, and a side that is no
        // number shows as nan.
        std::snprintf(text, sizeof text, "%g", Number(side));
        s += (s.size() > 1 ? ", " : "") + std::string(text);
    }
    return s + "]";
}

std::string Lower(std::string s) {
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // above 0x7F can be as plain char.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

} // namespace

void CheckCanvasResolutions(const std::vector<std::shared_ptr<const scene_data::SceneData>>& scenes,
                            const scene_data::BookReader& reader, scene_data::Issues& issues) {
    VisitScenes(
        scenes, reader,
        [&](const std::string& file, const ComponentEntry& c, const std::string& w) {
            if (c.type->name != "Canvas")
                return;
            // A missing assignment gets a warning and an unusable array an error; a value that is
            // not an array raises nothing here.
            const FieldAssignment* r = Assigned(c, "referenceResolution");
            if (!r)
                issues.Warn(
                    file, w,
                    "Canvas.referenceResolution is not set: the canvas is laid out as if made "
                    "at 1080x1920; give the size its UI was made at, e.g. [1280, 720]");
            else if (auto* sides = r->value.As<Value::Array>(); sides && !UsableSize(*sides))
                issues.Error(file, scene_data::JoinPath(w, "referenceResolution"),
                             "expected [width, height] in pixels, each 1.." +
                                 std::to_string(int(kMaxResolution)) + ", got " + Sides(*sides));
        });
}

void CheckCanvasResolutions(const scene_data::Book& book, scene_data::Issues& issues) {
    CheckCanvasResolutions(book.scenes, *book.reader, issues);
}

// Passing null switches the rating check off again.
void SetTargetRater(TargetRater rater) {
    targetRater = rater;
}

bool HasTargetRater() {
    return targetRater != nullptr;
}

void CheckTargetRatings(const scene_data::Book& book, scene_data::Issues& issues) {
    if (!targetRater)
        return;
    // Scores are kept per image file for this call, so a picture used by several targets is rated
    // once, yet each use gets its own warning.
    std::map<std::string, TargetScore> rated;
    VisitBook(book, [&](const std::string& file, const ComponentEntry& c, const std::string& w) {
        if (c.type->name != "ImageTarget")
            return;
        const FieldAssignment* image = Assigned(c, "image");
        // No assignment, a null asset or an asset without a file leaves nothing to rate.
        auto* asset = image ? image->value.As<std::shared_ptr<Asset>>() : nullptr;
        if (!asset || !*asset || (*asset)->file.empty())
            return;
        // try_emplace adds an empty score only for a new file, and fresh tells whether the rater
        // still has to fill it.
        auto [it, fresh] = rated.try_emplace((*asset)->file);
        if (fresh)
            it->second = targetRater((*asset)->file);
        const TargetScore& r = it->second;
        // An image the rater could not read is passed over without a warning from this check.
        if (!r.readable || r.score >= kMinTargetScore)
            return;
        issues.Warn(file, scene_data::JoinPath(w, "image"),
                    (*asset)->name + " rates " + std::to_string(r.score) +
                        " of 100 as a target and will track poorly: " +
                        (r.reason.empty() ? "low score" : r.reason) +
                        " (`folio targets` rates every target of a book)");
    });
}

std::string AudioFormatOfBytes(std::string_view h) {
    // RIFF also begins other formats, so WAVE at offset 8 is required too. The length is tested
    // first because substr throws when its start lies past the end; starting at 0 it merely
    // shortens.
    if (h.size() >= 12 && h.substr(0, 4) == "RIFF" && h.substr(8, 4) == "WAVE")
        return "WAV";
    if (h.substr(0, 4) == "OggS")
        return "Ogg";
    if (h.substr(0, 4) == "fLaC")
        return "FLAC";
    if (h.size() >= 8 && h.substr(4, 4) == "ftyp")
        return "MP4";
    // Either an ID3 tag or a frame sync of eleven set bits: in FF FB, FB & E0 is E0, so it
    // matches.
    if (h.substr(0, 3) == "ID3" || (h.size() >= 2 && static_cast<unsigned char>(h[0]) == 0xFF &&
                                    (static_cast<unsigned char>(h[1]) & 0xE0) == 0xE0))
        return "MP3";
    return "";
}

std::string AudioFormatOfName(const std::string& fileName) {
    static const std::map<std::string, std::string> byExtension = {
        {".wav", "WAV"}, {".ogg", "Ogg"}, {".opus", "Ogg"}, {".oga", "Ogg"}, {".flac", "FLAC"},
        {".m4a", "MP4"}, {".mp4", "MP4"}, {".aac", "MP4"},  {".mp3", "MP3"}};
    // Case is ignored, so Song.OGG gives Ogg; an extension not in the table gives an empty string.
    auto it = byExtension.find(Lower(std::filesystem::path(fileName).extension().string()));
    return it == byExtension.end() ? "" : it->second;
}

void CheckAudioSignatures(const scene_data::Book& book, scene_data::Issues& issues) {
    for (auto& [key, asset] : book.reader->Loaded()) {
        auto clip = std::dynamic_pointer_cast<AudioClip>(asset);
        if (!clip || clip->file.empty())
            continue;
        std::string named = AudioFormatOfName(clip->file);
        std::ifstream in(clip->file, std::ios::binary);
        std::string head(12, '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        // Cut to the bytes really read: a file that is short or will not open must not be judged
        // by the zero padding.
        head.resize(static_cast<size_t>(in.gcount()));
        std::string held = AudioFormatOfBytes(head);
        // An unknown name or unknown content is no mismatch. A .wav file starting with OggS is:
        // named is WAV, held is Ogg.
        if (named.empty() || held.empty() || named == held)
            continue;
        issues.Warn(clip->name, "",
                    "holds " + held + " audio, not the " + named +
                        " its name says: give it the extension of its format");
    }
}

} // namespace folio::app
