// The tracker's subcommands of `folio`. Each takes the arguments after its own name, handles
// --help, and returns the process exit code (0 ok, 1 failure, 2 bad usage).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace folio::tracking {

// folio track SRC --target IMAGE [--target IMAGE ...] [--draw DIR]: one JSON line per frame.
int TrackCommand(const std::vector<std::string>& args);
// folio targets BOOK|IMAGE|DIR ...: rates target images and names the poor ones.
int TargetsCommand(const std::vector<std::string>& args);

int TrackCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int TargetsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace folio::tracking
