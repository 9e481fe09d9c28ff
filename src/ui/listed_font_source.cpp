/*
 * Searches the listed fonts in order and opens each one only when the search reaches it, so an
 * early match leaves later files unopened.
 */
#include "ui/listed_font_source.h"

#include <cstdio>

namespace folio::ui {

ListedFontSource::ListedFontSource(std::vector<FontFile> f)
    : files(std::move(f)), opened(files.size()), tried(files.size(), false) {}

std::optional<FontFile> ListedFontSource::Covering(char32_t codepoint) {
    for (size_t i = 0; i < files.size(); ++i) {
        if (!tried[i]) {
            // Marked before loading, so an unreadable file is reported once and skipped from then
            // on.
            tried[i] = true;
            auto font = std::make_unique<Font>();
            std::string error;
            if (font->Load(files[i].path, error, files[i].faceIndex))
                opened[i] = std::move(font);
            else
                std::fprintf(stderr, "folio: %s\n", error.c_str());
        }
        if (opened[i] && opened[i]->Has(codepoint))
            return files[i];
    }
    return std::nullopt;
}

} // namespace folio::ui
