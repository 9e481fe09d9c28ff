/*
 * Decides which font draws each character and keeps the fonts at one size. FaceFor tries the
 * primary, then its remembered choices, then the fallbacks already open, and last the source,
 * whose file LoadFallback opens. Index 0 is the primary and index n is fallbacks[n - 1], so
 * fallbacks are only appended and an index handed out stays good.
 */
#include "ui/font_set.h"

#include <cstdio>

namespace folio::ui {

FontSet::FontSet(Font& p, std::unique_ptr<FontSource> s) : primary(p), source(std::move(s)) {}

FontSet* FontSet::Default() {
    static std::unique_ptr<FontSet> set =
        Font::Default() ? std::make_unique<FontSet>(*Font::Default(), MakeHostFontSource())
                        : nullptr;
    return set.get();
}

int FontSet::FaceFor(char32_t codepoint) {
    if (primary.Has(codepoint))
        return 0;
    auto it = chosen.find(codepoint);
    if (it != chosen.end())
        return it->second;
    int index = kNone;
    // A fallback already open usually draws the rest of its script: ask the host only when not.
    for (size_t i = 0; i < fallbacks.size() && index == kNone; ++i)
        if (fallbacks[i]->Has(codepoint))
            index = static_cast<int>(i) + 1;
    if (index == kNone && source)
        if (auto file = source->Covering(codepoint))
            index = LoadFallback(*file);
    // kNone is remembered as well, so a character without a font costs one search.
    chosen.emplace(codepoint, index);
    return index;
}

int FontSet::LoadFallback(const FontFile& file) {
    // Both vectors grow together, so a match at position 0 gives index 1.
    for (size_t i = 0; i < fallbackFiles.size(); ++i)
        if (fallbackFiles[i] == file)
            return static_cast<int>(i) + 1;
    auto font = std::make_unique<Font>();
    std::string error;
    if (!font->Load(file.path, error, file.faceIndex)) {
        std::fprintf(stderr, "folio: %s\n", error.c_str());
        return kNone;
    }
    // A fallback opened after the set was sized has to catch up; before that it keeps the size
    // Load gave it.
    if (pixelSize > 0)
        font->SetPixelSize(pixelSize);
    fallbacks.push_back(std::move(font));
    fallbackFiles.push_back(file);
    return static_cast<int>(fallbacks.size());
}

void FontSet::SetPixelSize(int pixels) {
    pixelSize = pixels;
    primary.SetPixelSize(pixels);
    for (auto& f : fallbacks)
        f->SetPixelSize(pixels);
}

} // namespace folio::ui
