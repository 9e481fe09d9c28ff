// The shortest decimal text that reads back as the same float: what std::to_chars(float) gives,
// which the browser toolchain's libc++ 13 lacks for floating point.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace folio {

inline std::string ShortestDecimal(float f) {
    char text[32];
    // The correctly rounded text of each length in turn: the first that reads back is the
    // shortest, and the nearest of its length. Nine digits always read back.
    for (int digits = 1; digits < 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, double(f));
        if (std::strtof(text, nullptr) == f)
            return text;
    }
    std::snprintf(text, sizeof text, "%.9g", double(f));
    return text;
}

} // namespace folio
