// The page's fonts: `folio web` ships DejaVu Sans and the fallbacks the book's texts need under
// the site's fonts/, and the page writes them into /fonts/ before the book starts. They are
// asked in name order, the book's font first.
#include "ui/font_source.h"
#include "ui/listed_font_source.h"

#include <algorithm>
#include <filesystem>

namespace folio::ui {

const char* HostPrimaryFontPath() {
    return "/fonts/DejaVuSans.ttf";
}

std::unique_ptr<FontSource> MakeHostFontSource() {
    namespace fs = std::filesystem;
    std::vector<FontFile> files;
    std::error_code code;
    for (auto& entry : fs::directory_iterator("/fonts", code))
        if (entry.is_regular_file() && entry.path() != HostPrimaryFontPath())
            files.push_back({entry.path().string(), 0});
    std::sort(files.begin(), files.end(),
              [](const FontFile& a, const FontFile& b) { return a.path < b.path; });
    return std::make_unique<ListedFontSource>(std::move(files));
}

} // namespace folio::ui
