/*
 * Runs the command line: the first argument picks the command, the rest are passed to it and its
 * return value becomes the exit code, with 2 for a missing or unknown command.
 */
#include "remote/commands.h"

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << "usage: folio-remote pack|serve|keygen ...\n";
        return 2;
    }
    std::string command = args.front();
    args.erase(args.begin());
    if (command == "pack") {
        return folio::remote::PackCommand(args);
    }
    if (command == "serve") {
        return folio::remote::ServeCommand(args);
    }
    if (command == "keygen") {
        return folio::remote::KeygenCommand(args);
    }
    std::cerr << "folio-remote: unknown command " << command << "\n";
    return 2;
}
