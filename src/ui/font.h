// One typeface, loaded once: FreeType for the glyph pictures, HarfBuzz for shaping.
#pragma once

#include <string>

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct hb_font_t;

namespace folio::ui {

class Font {
public:
    Font() = default;
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool Load(const std::string& file, std::string& error, int faceIndex = 0);
    bool Has(char32_t codepoint) const;
    // The sans-serif face that ships with Debian (fonts-dejavu-core); null when it is missing.
    static Font* Default();

    // Sizes the face; later shaping and rendering use this size.
    void SetPixelSize(int pixels);
    int PixelSize() const { return pixelSize; }
    FT_FaceRec_* Face() const { return face; }
    hb_font_t* Shaper() const { return shaper; }

private:
    FT_LibraryRec_* library = nullptr;
    FT_FaceRec_* face = nullptr;
    hb_font_t* shaper = nullptr;
    int pixelSize = 0;
};

} // namespace folio::ui
