// "Did you mean": the known name nearest a misspelt one, for messages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace folio::scene_data {

// The candidate closest to `wrong` (edits, swaps of neighbours, case ignored) if it is close
// enough to be a slip; empty otherwise.
std::string Nearest(std::string_view wrong, const std::vector<std::string>& candidates);
// " (did you mean X?)" or "".
std::string DidYouMean(std::string_view wrong, const std::vector<std::string>& candidates);
// "A, B, C" with at most `limit` names, then "…and N more".
std::string NameList(const std::vector<std::string>& names, size_t limit = 12);

} // namespace folio::scene_data
