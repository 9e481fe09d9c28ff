// `folio footage`: takes the arguments after its name, handles --help, and returns the process
// exit code (0 ok, 1 failure, 2 bad usage).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace folio::tracking {

// folio footage PATH.json --out DIR|FILE.avi: renders synthetic footage and its truth.
int FootageCommand(const std::vector<std::string>& args);
int FootageCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace folio::tracking
