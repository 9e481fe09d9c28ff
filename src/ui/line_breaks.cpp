/*
 * Runs libunibreak over UTF-32 text and reduces its result for each character to the three
 * BreakAfter cases.
 */
#include "ui/line_breaks.h"

#include <linebreak.h>
#include <mutex>

namespace folio::ui {

void LineBreaks(std::u32string_view text, std::vector<BreakAfter>& breaks) {
    static std::once_flag started;
    std::call_once(started, init_linebreak);
    // Reused between calls to save allocations, so two calls must not run at once.
    static std::vector<char> raw;
    raw.resize(text.size());
    set_linebreaks_utf32(reinterpret_cast<const utf32_t*>(text.data()), text.size(), nullptr,
                         raw.data());
    breaks.resize(text.size());
    // Other results, such as a forbidden break, become Never.
    for (size_t i = 0; i < text.size(); ++i)
        breaks[i] = raw[i] == LINEBREAK_MUSTBREAK    ? BreakAfter::Must
                    : raw[i] == LINEBREAK_ALLOWBREAK ? BreakAfter::Allowed
                                                     : BreakAfter::Never;
}

} // namespace folio::ui
