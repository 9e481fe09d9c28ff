/*
 * Parses the serve command line, then blocks in FileServer::Run on one folder. Bad arguments
 * return 2, a failed Run 1, and help or a normal end 0. The signal handlers reach the server, a
 * local of ServeCommand, through a file-level pointer, which is set before they are installed.
 */
#include "remote/command_args.h"
#include "remote/commands.h"
#include "remote/file_server.h"

#include <csignal>
#include <iostream>

namespace folio::remote {
namespace {

constexpr const char* kServeUsage =
    "usage: folio serve DIR [--port N] [--host 127.0.0.1] [--no-isolation]\n"
    "  Serves DIR over HTTP (byte ranges included) until interrupted. Default port 8000.\n"
    "  Every answer carries its MIME type and lets pages of any origin read it. A site from\n"
    "  `folio web` is served cross-origin isolated (COOP same-origin, COEP require-corp), so its\n"
    "  runtime may use threads; --no-isolation leaves those two headers off.\n";

FileServer* running = nullptr;

void StopOnSignal(int) {
    if (running != nullptr) {
        running->Stop();
    }
}

} // namespace

int ServeCommand(const std::vector<std::string>& args) {
    FileServer::Headers headers;
    std::vector<std::string> valued;
    for (auto& word : args) {
        if (word == "--no-isolation") {
            headers.crossOriginIsolation = false;
        } else {
            valued.push_back(word);
        }
    }
    // The loop above has already taken out --no-isolation, which has no value; Parse is told only
    // of the two options that do.
    auto parsed = CommandArgs::Parse(valued, {"--port", "--host"});
    if (parsed.help) {
        std::cout << kServeUsage;
        return 0;
    }
    if (!parsed.error.empty() || parsed.positional.size() != 1) {
        std::cerr << "folio serve: "
                  << (parsed.error.empty() ? "one folder is needed" : parsed.error) << "\n"
                  << kServeUsage;
        return 2;
    }
    int port = 8000;
    try {
        port = std::stoi(parsed.Option("--port").value_or("8000"));
    } catch (const std::exception&) {
        // stoi throws on text such as abc and on numbers too big for int; -1 then fails the range
        // check, so both get the same message as 70000.
        port = -1;
    }
    if (port < 0 || port > 65535) {
        std::cerr << "folio serve: --port needs a number from 0 to 65535\n";
        return 2;
    }
    std::string host = parsed.Option("--host").value_or("127.0.0.1");
    FileServer server(headers);
    running = &server;
    std::signal(SIGINT, StopOnSignal);
    std::signal(SIGTERM, StopOnSignal);
    // Port 0 passes the check above, so the callback prints the port Run reports, not the one
    // requested.
    bool ok = server.Run(parsed.positional[0], host, port, [&](int bound) {
        std::cout << "serving " << parsed.positional[0] << " at http://" << host << ":" << bound
                  << "/" << std::endl;
    });
    // The handlers stay installed, so a later signal must find null here rather than a destroyed
    // server.
    running = nullptr;
    if (!ok) {
        std::cerr << "folio serve: cannot listen on " << host << ":" << port << "\n";
        return 1;
    }
    return 0;
}

} // namespace folio::remote
