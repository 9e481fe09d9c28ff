// The `folio` subcommands this folder provides. Each returns the process exit status.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace folio::app {

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int CheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int TypesCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// `folio new NAME`: a small working book to start from; an existing NAME is refused.
int NewCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int SchemaCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// `folio pack`: the scenes of every package are read with the book's rules before anything is
// packed.
int PackCommand(const std::vector<std::string>& args);
// Shows (and with --clear removes) what the remote-content cache keeps for a book.
int CacheCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// Rates target images; a book folder among the arguments stands for all of its target images.
int TargetsCommand(const std::vector<std::string>& args, std::ostream& err);
// Writes a static site that runs a book in the browser.
int WebCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace folio::app
