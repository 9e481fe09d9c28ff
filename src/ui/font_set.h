// The book's font and the fallbacks that draw what it lacks: each file loaded once, each
// character's choice remembered.
#pragma once

#include "ui/font.h"
#include "ui/font_source.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace folio::ui {

class FontSet {
public:
    FontSet(Font& primary, std::unique_ptr<FontSource> source);
    // DejaVu Sans with the host's fonts behind it; null when DejaVu is missing.
    static FontSet* Default();

    static constexpr int kNone = -1;
    // The index of the first font that draws `codepoint` (0: the primary); kNone when none does.
    int FaceFor(char32_t codepoint);
    Font& At(int index) { return index <= 0 ? primary : *fallbacks[index - 1]; }
    Font& Primary() { return primary; }
    void SetPixelSize(int pixels);

private:
    int LoadFallback(const FontFile& file);

    Font& primary;
    std::unique_ptr<FontSource> source;
    std::vector<std::unique_ptr<Font>> fallbacks;
    std::vector<FontFile> fallbackFiles;
    std::unordered_map<char32_t, int> chosen;
    int pixelSize = 0;
};

} // namespace folio::ui
