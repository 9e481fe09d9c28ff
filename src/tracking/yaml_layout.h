// A guard in front of OpenCV's YAML reader. OpenCV 4.6 loops forever when text after the first
// YAML document starts with '-' but not "---", and its flow-style or tagged top levels can hide
// where that document ends. A calibration file is one block-style document, so anything else is
// refused before OpenCV reads it.
#pragma once

#include <string>
#include <string_view>

namespace folio::tracking {

// Empty when `text` is not YAML (after a BOM, it does not start with "%YAML") or holds one
// block-style document; otherwise "line N: what is wrong".
std::string YamlLayoutProblem(std::string_view text);

} // namespace folio::tracking
