// `folio web BOOK --out DIR`: a static site that runs the book in a browser.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace folio::app {

// One file of the page itself (index.html, its script and style), built into folio.
struct SiteFile {
    const char* name;
    const unsigned char* bytes;
    size_t size;
};
// The page's files, generated from src/web/site at build time.
const std::vector<SiteFile>& SiteFiles();

} // namespace folio::app
