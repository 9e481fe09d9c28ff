/*
 * Looks for characters that would have no glyph on screen. It walks the object tree of every scene
 * and every loaded template, picks the string field "text" of each Text component, and warns with
 * the file and the path of that field. In a build without the UI the walk is replaced by an empty
 * function, so callers need no condition of their own.
 */
#include "app/glyph_check.h"

#ifdef FOLIO_HAS_UI
#include "ui/font_set.h"
#include "ui/missing_glyphs.h"

#include <cstdio>
#endif

namespace folio::app {

#ifdef FOLIO_HAS_UI

namespace {

std::string CodeName(char32_t c) {
    // Room for "U+", eight hex digits and the terminator. Short codes are padded to four digits:
    // 0xE9 gives U+00E9, 0x1F600 gives U+1F600.
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

// The text as the message quotes it, on one line: its start when long.
std::string Quoted(const std::string& text) {
    // Counted in bytes, not characters.
    constexpr size_t kShown = 40;
    size_t cut = text.size();
    if (cut > kShown) {
        cut = kShown;
        // A byte of the form 10xxxxxx continues a UTF-8 character. If a two-byte character fills
        // bytes 39 and 40, text[40] is such a byte, so the cut moves back to 39 and the character
        // is left out whole.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut; // not inside a character
    }
    std::string quoted = "\"";
    for (char c : text.substr(0, cut)) {
        // A line break is shown as \n and other control characters as a space. The test c >= 0
        // lets UTF-8 bytes through, which are negative where char is signed.
        if (c == '\n')
            quoted += "\\n";
        else
            quoted += c >= 0 && c < 0x20 ? ' ' : c;
    }
    return quoted + (cut < text.size() ? "…\"" : "\"");
}

void CheckText(const std::string& file, const ComponentEntry& entry, const std::string& where,
               ui::FontSet& fonts, scene_data::Issues& issues) {
    // Shared by all calls, so the check must stay on one thread.
    static std::vector<char32_t> missing;
    // An entry with no field description, another name or no string value leaves `text` null and
    // is passed over.
    for (auto& f : entry.fields) {
        const std::string* text =
            f.field && f.field->name == "text" ? f.value.As<std::string>() : nullptr;
        if (!text)
            continue;
        ui::MissingGlyphs(fonts, *text, missing);
        for (char32_t c : missing)
            issues.Warn(file, scene_data::JoinPath(where, "text"),
                        "no installed font draws " + CodeName(c) + " in the text " + Quoted(*text));
    }
}

void CheckNode(const std::string& file, const TemplateNode& node, const std::string& where,
               ui::FontSet& fonts, scene_data::Issues& issues) {
    std::string self = scene_data::NamedPath(where, node.name);
    for (size_t i = 0; i < node.components.size(); ++i)
        if (node.components[i].type && node.components[i].type->name == "Text")
            CheckText(file, node.components[i],
                      scene_data::IndexPath(scene_data::JoinPath(self, "components"), i), fonts,
                      issues);
    for (size_t i = 0; i < node.children.size(); ++i)
        CheckNode(file, node.children[i],
                  scene_data::IndexPath(scene_data::JoinPath(self, "children"), i), fonts, issues);
}

} // namespace

void CheckGlyphsOf(const std::vector<std::shared_ptr<const scene_data::SceneData>>& scenes,
                   const scene_data::BookReader& reader, scene_data::Issues& issues) {
    ui::FontSet* fonts = ui::FontSet::Default();
    if (!fonts)
        return; // no book font at all: a run says so
    for (auto& scene : scenes)
        for (size_t i = 0; i < scene->roots.size(); ++i)
            CheckNode(scene->file, scene->roots[i], scene_data::IndexPath("objects", i), *fonts,
                      issues);
    // The reader holds assets of other kinds too, which the cast skips. A template has a single
    // root, so its path starts empty and its name stands where a scene gives its file.
    for (auto& [key, asset] : reader.Loaded())
        if (auto t = std::dynamic_pointer_cast<Template>(asset))
            CheckNode(t->name, t->root, "", *fonts, issues);
}

#else

void CheckGlyphsOf(const std::vector<std::shared_ptr<const scene_data::SceneData>>&,
                   const scene_data::BookReader&, scene_data::Issues&) {}

#endif

void CheckGlyphs(const scene_data::Book& book, scene_data::Issues& issues) {
    CheckGlyphsOf(book.scenes, *book.reader, issues);
}

} // namespace folio::app
