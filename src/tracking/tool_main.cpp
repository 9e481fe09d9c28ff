// folio-tracking: the tracker's commands on their own, until the `folio` command dispatches
// to them.
#include "footage/footage_command.h"
#include "tracking/commands.h"

#include <iostream>
#include <string>
#include <vector>

// Passes the arguments after the command name on and returns that command's result as the exit
// code. Asking for help exits with 0; a missing or unknown command prints the same usage but exits
// with 2.
int main(int argc, char** argv) {
    const std::vector<std::string> all(argv + 1, argv + argc);
    const std::string command = all.empty() ? "" : all.front();
    // With no arguments there is no first element to skip.
    const std::vector<std::string> rest(all.begin() + (all.empty() ? 0 : 1), all.end());
    if (command == "track") {
        return folio::tracking::TrackCommand(rest);
    }
    if (command == "targets") {
        return folio::tracking::TargetsCommand(rest);
    }
    if (command == "footage") {
        return folio::tracking::FootageCommand(rest);
    }
    std::cerr << "usage: folio-tracking track|targets|footage ... (--help for each)\n";
    return command == "--help" || command == "-h" ? 0 : 2;
}
