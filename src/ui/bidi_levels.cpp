/*
 * Resolves which way each character of a paragraph reads, then orders a line's runs as they appear
 * from left to right. The two steps share no state: the second takes one level per run, not per
 * character, so the caller cuts the line into runs in between.
 */
#include "ui/bidi_levels.h"

#include <algorithm>
#include <fribidi.h>

namespace folio::ui {

int BidiLevels(std::u32string_view paragraph, std::vector<uint8_t>& levels) {
    // Kept between calls to reuse their capacity, so two threads must not be in here at once.
    static std::vector<FriBidiCharType> types;
    static std::vector<FriBidiBracketType> brackets;
    static std::vector<FriBidiLevel> resolved;
    auto n = static_cast<FriBidiStrIndex>(paragraph.size());
    const auto* text = reinterpret_cast<const FriBidiChar*>(paragraph.data());
    types.resize(paragraph.size());
    brackets.resize(paragraph.size());
    resolved.resize(paragraph.size());
    fribidi_get_bidi_types(text, n, types.data());
    fribidi_get_bracket_types(text, n, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;
    // Zeroed first, so the failure return below still leaves one level per character.
    levels.assign(paragraph.size(), 0);
    if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction,
                                             resolved.data()))
        return 0; // out of memory: left to right, as before
    std::copy(resolved.begin(), resolved.end(), levels.begin());
    return FRIBIDI_IS_RTL(direction) ? 1 : 0;
}

void VisualOrder(std::span<const uint8_t> runLevels, std::vector<int>& order) {
    order.resize(runLevels.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    if (runLevels.empty())
        return;
    int highest = *std::max_element(runLevels.begin(), runLevels.end());
    int lowestOdd = 255;
    for (uint8_t l : runLevels)
        if (l % 2)
            lowestOdd = std::min<int>(lowestOdd, l);
    // Levels {0,1,2,2,1}: level 2 gives 0 1 3 2 4, level 1 then gives 0 4 2 3 1. With no odd
    // level, lowestOdd stays 255 and nothing moves.
    for (int level = highest; level >= lowestOdd; --level) {
        for (size_t i = 0; i < order.size();) {
            if (runLevels[order[i]] < level) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < order.size() && runLevels[order[end]] >= level)
                ++end;
            std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i),
                         order.begin() + static_cast<std::ptrdiff_t>(end));
            i = end;
        }
    }
}

} // namespace folio::ui
