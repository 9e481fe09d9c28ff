// UTF-8 to code points; a malformed byte reads as U+FFFD so that it still shows.
#pragma once

#include <string>
#include <string_view>

namespace folio::ui {

void DecodeUtf8(std::string_view text, std::u32string& out);

} // namespace folio::ui
