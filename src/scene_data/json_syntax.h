// Plain-words diagnosis of a JSON text the parser refused: where the first fault is and what it is
// ("missing comma after ...", "trailing comma", "unclosed string"), with the line and a caret.
// Runs only after a failed parse, so it costs nothing on good files.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace folio::scene_data {

struct JsonFault {
    size_t offset = 0; // byte where the fault is
    std::string message;
};

std::optional<JsonFault> FindJsonFault(std::string_view text);

struct TextPlace {
    int line = 0;   // 1-based
    int column = 0; // 1-based, in characters (UTF-8 code points)
};

TextPlace PlaceOf(std::string_view text, size_t offset);

// The line holding `offset`, indented, and a caret under it on the next line; a long line is cut
// to a window around the caret.
std::string Excerpt(std::string_view text, size_t offset);

} // namespace folio::scene_data
