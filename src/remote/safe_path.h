#pragma once

#include <optional>
#include <string>

namespace folio::remote {

// The normalised form of an archive member path, or nullopt when it is absolute, climbs with
// "..", holds a drive letter, a backslash or a NUL, or names nothing.
std::optional<std::string> SafeRelativePath(const std::string& path);

} // namespace folio::remote
