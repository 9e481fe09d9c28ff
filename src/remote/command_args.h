#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace folio::remote {

// "--name value" options and positional words; unknown options are usage errors.
struct CommandArgs {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
    bool help = false;
    std::string error;

    static CommandArgs Parse(const std::vector<std::string>& args,
                             const std::set<std::string>& known);
    std::optional<std::string> Option(const std::string& name) const;
};

} // namespace folio::remote
