// Files a book names are relative to the book folder and stay inside it.
#pragma once

#include <optional>
#include <string>

namespace folio::scene_data {

// The normalised relative path ("images/a.png"), or none with `why` set: empty, absolute,
// leaving the book ("..") or with a backslash.
std::optional<std::string> NormaliseBookPath(const std::string& path, std::string& why);

} // namespace folio::scene_data
