/*
 * Helps messages name what was probably meant. Nearest filters candidates by length, scores the
 * rest with Distance and keeps the best; DidYouMean wraps that result as a hint, and NameList
 * joins names up to a limit.
 */
#include "scene_data/suggest.h"

#include <algorithm>
#include <cctype>

namespace folio::scene_data {

namespace {

char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Optimal string alignment distance, case-insensitive.
size_t Distance(std::string_view a, std::string_view b) {
    // Three rows replace the full table, because a swap of neighbours reaches back two rows. prev2
    // is read only from i = 2, when it holds row 0, so it needs no setup.
    std::vector<size_t> prev2(b.size() + 1), prev(b.size() + 1), cur(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        prev[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        cur[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t cost = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
            if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) &&
                Lower(a[i - 2]) == Lower(b[j - 1]))
                cur[j] = std::min(cur[j], prev2[j - 2] + 1);
        }
        // After the swaps prev holds the row just finished, and cur an old one to overwrite.
        prev2.swap(prev);
        prev.swap(cur);
    }
    return prev[b.size()];
}

} // namespace

std::string Nearest(std::string_view wrong, const std::vector<std::string>& candidates) {
    // A third of the letters may be wrong, at least one, at most three.
    size_t allowed = std::clamp<size_t>(wrong.size() / 3, 1, 3);
    std::string best;
    size_t bestDistance = allowed + 1;
    for (auto& c : candidates) {
        // Lengths that differ by more than allowed already cost too many edits, so Distance is
        // skipped.
        if (c == wrong || c.size() > wrong.size() + allowed || wrong.size() > c.size() + allowed)
            continue;
        size_t d = Distance(wrong, c);
        // A one-letter name is never a one-letter slip.
        if (d < bestDistance && d < wrong.size()) {
            // The comparison is strict, so the first candidate wins a tie.
            best = c;
            bestDistance = d;
        }
    }
    return best;
}

std::string DidYouMean(std::string_view wrong, const std::vector<std::string>& candidates) {
    std::string n = Nearest(wrong, candidates);
    return n.empty() ? std::string() : " (did you mean " + n + "?)";
}

std::string NameList(const std::vector<std::string>& names, size_t limit) {
    std::string s;
    for (size_t i = 0; i < names.size() && i < limit; ++i)
        s += (i ? ", " : "") + names[i];
    if (names.size() > limit)
        s += " …and " + std::to_string(names.size() - limit) + " more";
    return s;
}

} // namespace folio::scene_data
