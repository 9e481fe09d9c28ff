// folio: plays and checks book folders; dispatches the remote-content and tracker commands.
//
// Built twice: `folio-engine` runs every command itself; `folio` runs the commands that only read
// files and hands the ones that play, track or serve to folio-engine, so that a check or `--help`
// does not load the tracker's, the renderer's and the decoders' libraries.
#include "app/commands.h"

#ifdef FOLIO_HAS_REMOTE_COMMANDS
#include "remote/commands.h"
#endif
#include "app/book_checks.h"
#if defined(FOLIO_HAS_TRACKING_COMMANDS) && !defined(FOLIO_ENGINE_PATH)
#include "footage/footage_command.h"
#include "tracking/commands.h"
#include "tracking/target_rating.h"
#endif
#if defined(FOLIO_HAS_WINDOW) && !defined(FOLIO_ENGINE_PATH)
#include "window/play_command.h"
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Args = std::vector<std::string>;

// One row of the command table, used both for dispatch and for the usage text.
struct Subcommand {
    const char* name;
    const char* summary;
    // Empty for a command that folio-engine runs.
    std::function<int(const Args&)> run;
};

#ifdef FOLIO_ENGINE_PATH
// The argument is dropped by the preprocessor, so this program needs neither the declaration nor
// the library of the function named in it. PlayCommand, for instance, is not even included here.
#define FOLIO_ENGINE_COMMAND(call) nullptr
#else
// The call is pasted into the lambda body, so it must refer to the arguments as `a`.
#define FOLIO_ENGINE_COMMAND(call) [](const Args& a) { return call; }
#endif

// The rows depend on the features built in, and their order is the order of the usage text. A new
// command that needs the engine's libraries must be wrapped in FOLIO_ENGINE_COMMAND, or `folio`
// would have to link them.
std::vector<Subcommand> Subcommands() {
    std::vector<Subcommand> s = {
        {"run", "play a book headless, driven and checked by a session script",
         FOLIO_ENGINE_COMMAND(folio::app::RunCommand(a, std::cout, std::cerr))},
        {"check", "read a book's files without running it and report their faults",
         [](const Args& a) { return folio::app::CheckCommand(a, std::cout, std::cerr); }},
        {"new", "make a small working book to start from",
         FOLIO_ENGINE_COMMAND(folio::app::NewCommand(a, std::cout, std::cerr))},
        {"types", "list the registered types, or one type's fields, events and methods",
         [](const Args& a) { return folio::app::TypesCommand(a, std::cout, std::cerr); }},
        {"schema", "write JSON Schema of a book's files for editors",
         [](const Args& a) { return folio::app::SchemaCommand(a, std::cout, std::cerr); }},
        {"cache", "show or clear what the content cache keeps for a book",
         [](const Args& a) { return folio::app::CacheCommand(a, std::cout, std::cerr); }},
        {"web", "write a static site that runs a book in the browser",
         [](const Args& a) { return folio::app::WebCommand(a, std::cout, std::cerr); }},
    };
#ifdef FOLIO_HAS_WINDOW
    s.push_back({"play", "play a book in a window in real time, with mouse and keys",
                 FOLIO_ENGINE_COMMAND(folio::window::PlayCommand(a, std::cout, std::cerr))});
#endif
#ifdef FOLIO_HAS_REMOTE_COMMANDS
    s.push_back({"pack", "check and build scene packages and their catalogue",
                 [](const Args& a) { return folio::app::PackCommand(a); }});
    s.push_back({"serve", "serve a folder of packages over HTTP",
                 FOLIO_ENGINE_COMMAND(folio::remote::ServeCommand(a))});
    // Already has the signature that `run` wants, so it needs no lambda; it runs in whichever
    // program was started.
    s.push_back({"keygen", "make a key pair for signing catalogues", folio::remote::KeygenCommand});
#endif
#ifdef FOLIO_HAS_TRACKING_COMMANDS
    s.push_back({"track", "track target images in a video or camera",
                 FOLIO_ENGINE_COMMAND(folio::tracking::TrackCommand(a))});
    s.push_back({"targets", "rate a book's target images",
                 FOLIO_ENGINE_COMMAND(folio::app::TargetsCommand(a, std::cerr))});
    s.push_back({"footage", "render synthetic footage of target images",
                 FOLIO_ENGINE_COMMAND(folio::tracking::FootageCommand(a))});
#endif
    return s;
}

void Usage(std::ostream& out) {
    out << "usage: folio COMMAND [ARGS]\n\ncommands:\n";
    for (auto& c : Subcommands()) {
        std::string name = c.name;
        // Pads names to a column of ten: "check" gets five spaces, "targets" three. Capping the
        // length at 9 leaves at least one space after a longer name and keeps the unsigned
        // subtraction from wrapping.
        out << "  " << name << std::string(10 - std::min<size_t>(name.size(), 9), ' ') << c.summary
            << '\n';
    }
    out << "\n`folio COMMAND --help` describes one command.\n";
}

// The engine's path is fixed when folio is built; the arguments pass on unchanged.
[[maybe_unused]] int RunInEngine(char** argv) {
#ifdef FOLIO_ENGINE_PATH
    // A successful execv replaces the process without running its exit code, so text still
    // buffered in std::cout would be lost.
    std::cout.flush();
    // Returns only on failure, which is why the message below needs no test.
    execv(FOLIO_ENGINE_PATH, argv);
    std::cerr << "folio: cannot start " << FOLIO_ENGINE_PATH << ": " << std::strerror(errno)
              << '\n';
#else
    (void)argv;
#endif
    // The status a shell gives for a command it cannot find.
    return 127;
}

#if defined(FOLIO_HAS_TRACKING_COMMANDS) && !defined(FOLIO_ENGINE_PATH)
// Copies the tracker's rating into the app's own type, so the check can use it without knowing the
// tracker's types.
folio::app::TargetScore RateWithTracker(const std::string& imageFile) {
    folio::tracking::TargetRating r = folio::tracking::RateTarget(imageFile);
    return {r.readable, r.score, r.reason};
}
#endif

} // namespace

int main(int argc, char** argv) {
    Args args(argv + 1, argv + argc);
    // A missing command is an error: usage goes to stderr with status 2, while a request for help
    // prints it to stdout with status 0.
    if (args.empty()) {
        Usage(std::cerr);
        return 2;
    }
    if (args[0] == "-h" || args[0] == "--help" || args[0] == "help") {
        Usage(std::cout);
        return 0;
    }
#if defined(FOLIO_HAS_TRACKING_COMMANDS) && !defined(FOLIO_ENGINE_PATH)
    // Must come before the dispatch below, which asks HasTargetRater.
    folio::app::SetTargetRater(RateWithTracker);
#endif
    for (auto& c : Subcommands()) {
        if (args[0] != c.name)
            continue;
        // Rating targets needs the tracker, which only the engine loads.
        bool rates = args[0] == "check" && !folio::app::HasTargetRater() &&
                     std::find(args.begin(), args.end(), "--targets") != args.end();
        // An empty `run` marks an engine command. `folio check BOOK --targets` goes the same way
        // although check has a function here; in an engine with the tracker the rater is set, so
        // `rates` is false there and the check runs.
        if (!c.run || rates)
            return RunInEngine(argv);
        // Commands get their arguments without their own name.
        return c.run(Args(args.begin() + 1, args.end()));
    }
    // Also reached by a command whose feature was not built in, since it has no row in the table.
    std::cerr << "folio: unknown command " << args[0] << "\n\n";
    Usage(std::cerr);
    return 2;
}
