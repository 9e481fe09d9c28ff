// The lighthouse keeper: a skinned figure in a sea coat and cap with a "Wave" animation (the
// right arm raised, the hand waving, the head tilting toward it).
#pragma once

#include <filesystem>

namespace folio::demo {

bool WriteKeeper(const std::filesystem::path& file);

} // namespace folio::demo
