/*
 * Opens one font file and keeps a FreeType face and a HarfBuzz font made from it, so glyph
 * pictures and shaping work from the same face at the same size.
 */
#include "ui/font.h"

#include "ui/font_source.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <cstdio>
#include <hb-ft.h>
#include <hb.h>

namespace folio::ui {

// The shaper holds a reference to the face, and the face lives inside the library, so they go in
// that order. The tests cover a Load that stopped halfway.
Font::~Font() {
    if (shaper)
        hb_font_destroy(shaper);
    if (face)
        FT_Done_Face(face);
    if (library)
        FT_Done_FreeType(library);
}

bool Font::Load(const std::string& file, std::string& error, int faceIndex) {
    if (FT_Init_FreeType(&library)) {
        error = "FreeType did not start";
        return false;
    }
    if (FT_New_Face(library, file.c_str(), faceIndex, &face)) {
        face = nullptr;
        error = file + ": not a font FreeType can read";
        return false;
    }
    SetPixelSize(16);
    shaper = hb_ft_font_create_referenced(face);
    return true;
}

// The initialiser runs once, so a failed load is remembered as null and not tried again.
Font* Font::Default() {
    static Font* font = [] {
        static Font f;
        std::string error;
        if (!f.Load(HostPrimaryFontPath(), error)) {
            std::fprintf(stderr, "folio: %s (install fonts-dejavu-core)\n", error.c_str());
            return static_cast<Font*>(nullptr);
        }
        return &f;
    }();
    return font;
}

bool Font::Has(char32_t codepoint) const {
    return face && FT_Get_Char_Index(face, codepoint) != 0;
}

void Font::SetPixelSize(int pixels) {
    if (pixels == pixelSize)
        return;
    pixelSize = pixels;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
    // HarfBuzz took its scale from the face earlier; without this call advances would stay at the
    // old size.
    if (shaper)
        hb_ft_font_changed(shaper);
}

} // namespace folio::ui
