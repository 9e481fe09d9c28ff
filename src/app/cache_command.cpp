/*
 * Turns a book folder into content settings and hands them to the cache report, which prints to
 * `out` and clears first when asked. The book is read before the cache is touched, so a book with
 * errors ends the command with status 2 and leaves the cache alone. Help, a finished report and a
 * book without a catalogue all return 0.
 */
#include "app/commands.h"
#include "app/run_services.h"
#include "remote/cache_report.h"
#include "scene_data/book.h"

namespace folio::app {
namespace {

constexpr const char* kCacheHelp = R"(usage: folio cache BOOK [--clear] [--cache DIR]

Shows what the remote-content cache keeps for the book: its catalogue and every package
with its key, size and last use. --clear removes them first (other books' entries stay).
)";

} // namespace

int CacheCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string bookDir;
    std::string cacheDir;
    bool clear = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-h" || args[i] == "--help") {
            out << kCacheHelp;
            return 0;
        } else if (args[i] == "--clear") {
            clear = true;
        } else if (args[i] == "--cache" && i + 1 < args.size()) {
            // A trailing `--cache` with no value misses this branch and is refused below, because
            // it starts with '-'.
            cacheDir = args[++i];
        } else if (args[i].empty() || args[i][0] == '-' || !bookDir.empty()) {
            err << "folio cache: unexpected argument " << args[i] << "\n" << kCacheHelp;
            return 2;
        } else {
            bookDir = args[i];
        }
    }
    if (bookDir.empty()) {
        err << kCacheHelp;
        return 2;
    }
    scene_data::Issues issues;
    auto book = scene_data::ReadBook(bookDir, issues);
    // Warnings alone do not stop the command, and they are not printed.
    if (!book || issues.HasErrors()) {
        for (const auto& text : issues.ErrorTexts())
            err << text << "\n";
        return 2;
    }
    if (book->contentCatalog.empty()) {
        out << bookDir << " has no remote content\n";
        return 0;
    }
    remote::ContentSettings settings;
    ApplyBookContent(*book, settings);
    settings.cacheDir = cacheDir;
    remote::ReportCache(settings, clear, out);
    return 0;
}

} // namespace folio::app
