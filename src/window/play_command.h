// `folio play BOOK`: the book in a window in real time.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace folio::window {

int PlayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace folio::window
