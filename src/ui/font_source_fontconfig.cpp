// The desktop's fonts through fontconfig, read the first time a character needs a fallback.
#include "ui/font_source.h"

#include <fontconfig/fontconfig.h>

namespace folio::ui {

namespace {

// The character set stays owned by the pattern, so nothing is released here. A pattern that lacks
// either property counts as not drawing the character.
bool Draws(FcPattern* font, char32_t codepoint) {
    FcCharSet* chars = nullptr;
    FcBool scalable = FcFalse;
    return FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) == FcResultMatch &&
           FcCharSetHasChar(chars, codepoint) &&
           FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable;
}

// Holds its own fontconfig configuration, loaded by the first Covering and reused by later ones.
class FontconfigSource : public FontSource {
public:
    ~FontconfigSource() override {
        if (config)
            FcConfigDestroy(config);
    }

    std::optional<FontFile> Covering(char32_t codepoint) override {
        // A failed load leaves config null, so the next call tries again.
        if (!config && !(config = FcInitLoadConfigAndFonts()))
            return std::nullopt;
        FcPattern* want = FcPatternCreate();
        FcCharSet* chars = FcCharSetCreate();
        FcCharSetAddChar(chars, codepoint);
        FcPatternAddCharSet(want, FC_CHARSET, chars);
        FcPatternAddString(want, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
        // FcFontSort expects both substitutions to have been applied to the pattern first.
        FcConfigSubstitute(config, want, FcMatchPattern);
        FcDefaultSubstitute(want);
        FcResult result;
        // Sorted by closeness to sans-serif; the best that has the character wins.
        FcFontSet* fonts = FcFontSort(config, want, FcFalse, nullptr, &result);
        std::optional<FontFile> found;
        // The character set in the pattern only influences the order, so each candidate is still
        // checked with Draws.
        for (int i = 0; fonts && i < fonts->nfont && !found; ++i) {
            FcChar8* file = nullptr;
            int index = 0;
            if (Draws(fonts->fonts[i], codepoint) &&
                FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch) {
                // Without an index property the value stays 0, the first face in the file.
                FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
                // The path belongs to the font set; FontFile copies it into its own string before
                // the set is destroyed below.
                found = FontFile{reinterpret_cast<const char*>(file), index};
            }
        }
        if (fonts)
            FcFontSetDestroy(fonts);
        // The pattern keeps its own hold on the character set, so ours is released separately.
        FcCharSetDestroy(chars);
        FcPatternDestroy(want);
        return found;
    }

private:
    FcConfig* config = nullptr;
};

} // namespace

std::unique_ptr<FontSource> MakeHostFontSource() {
    return std::make_unique<FontconfigSource>();
}

const char* HostPrimaryFontPath() {
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

} // namespace folio::ui
