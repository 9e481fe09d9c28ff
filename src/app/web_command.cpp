// `folio web`: the book is checked as `folio check` checks it, then written beside the page and the
// runtime as a folder any static host can serve.
#include "app/web_command.h"

#include "app/commands.h"
#include "app/web_icon.h"
#include "app/web_offline.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <system_error>

#ifdef FOLIO_HAS_UI
#include "ui/font.h"
#include "ui/font_source.h"
#include "ui/utf8_decode.h"
#endif

#ifndef FOLIO_WEB_RUNTIME_DIR
// Has to be a string literal: kWebHelp joins it to its neighbours by literal concatenation, and
// WebCommand takes it as the runtime folder when --runtime is not given.
#define FOLIO_WEB_RUNTIME_DIR ""
#endif

namespace folio::app {
namespace {

namespace fs = std::filesystem;

constexpr const char* kWebHelp =
    "usage: folio web BOOK --out DIR [--runtime DIR]\n"
    "  Writes a static site that runs BOOK in a browser: index.html and the page's script and\n"
    "  style, the runtime (folio-web.js, folio-web.wasm) and the book's files under DIR/book/,\n"
    "  listed in DIR/book/files.json, and the fonts its texts need under DIR/fonts/. The book is\n"
    "  checked first; a book with errors is refused. manifest.webmanifest (the cover as its icon)\n"
    "  makes the book installable; folio-sw.js keeps the files offline.json lists, so a book\n"
    "  opened once opens again without a network.\n"
    "  DIR must be new, empty, or an earlier output of folio web (which is replaced).\n"
    "  --runtime DIR  the folder holding folio-web.js and folio-web.wasm (default: the web build\n"
    "                 configured with folio, " FOLIO_WEB_RUNTIME_DIR ")\n"
    "  Try it with `folio serve DIR` and open http://127.0.0.1:8000/ in a browser.\n";

// Written first into every output, so that a later run knows the folder as its own.
constexpr const char* kMarker = ".folio-web";
constexpr const char* kIcon = "icon.png";
constexpr const char* kRuntimeFiles[] = {"folio-web.js", "folio-web.wasm"};
// Present only in a threaded build of the runtime.
constexpr const char* kOptionalRuntimeFiles[] = {"folio-web.worker.js"};

// An empty string means "not given": ParseWebOptions tells a first book from a second one, and a
// missing --out, by emptiness alone.
struct WebOptions {
    std::string book, out, runtime;
    bool help = false;
};

// Walks the words once, from left to right. A help flag does not end the walk, so `--help --foo`
// still fails on the unknown option; it only waives the demand for a book and --out at the end. On
// false, `error` holds the text that WebCommand prints above the help.
bool ParseWebOptions(const std::vector<std::string>& args, WebOptions& options,
                     std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "--help" || word == "-h") {
            options.help = true;
        } else if (word == "--out" || word == "--runtime") {
            // The next word is the folder, as it stands. Testing here keeps the ++i below within
            // the arguments when the option is the last word.
            if (i + 1 >= args.size()) {
                error = word + " needs a folder";
                return false;
            }
            (word == "--out" ? options.out : options.runtime) = args[++i];
        } else if (word.rfind("--", 0) == 0) {
            error = "unknown option " + word;
            return false;
        } else if (options.book.empty()) {
            options.book = word;
        } else {
            error = "one book is needed, not " + word;
            return false;
        }
    }
    if (!options.help && (options.book.empty() || options.out.empty())) {
        error = options.book.empty() ? "a book folder is needed" : "--out DIR is needed";
        return false;
    }
    return true;
}

// The top-level names a site may hold. PrepareOut deletes an earlier output only if each entry is
// in this set, so any new file or folder written at the top of the site must be added here, or the
// next run will refuse its own output.
std::set<std::string> OwnNames() {
    std::set<std::string> names = {kMarker, kIcon, "book", "fonts"};
    for (auto& file : SiteFiles())
        names.insert(file.name);
    for (auto* file : kRuntimeFiles)
        names.insert(file);
    for (auto* file : kOptionalRuntimeFiles)
        names.insert(file);
    for (auto* file : kOfflineFiles)
        names.insert(file);
    return names;
}

// Empties an earlier output; refuses a folder that holds anything folio web did not write.
bool PrepareOut(const fs::path& out, std::string& error) {
    // The error_code overloads turn a failure into text for the caller instead of an exception.
    std::error_code code;
    if (!fs::exists(out, code)) {
        fs::create_directories(out, code);
        if (code)
            error = "cannot make " + out.string() + ": " + code.message();
        return !code;
    }
    if (!fs::is_directory(out, code)) {
        error = out.string() + " is not a folder";
        return false;
    }
    // The names are gathered before anything is removed: the whole folder is judged first, and
    // nothing is deleted while a directory iterator is still walking it.
    std::vector<fs::path> entries;
    for (auto& entry : fs::directory_iterator(out, code))
        entries.push_back(entry.path());
    if (entries.empty())
        return true;
    auto own = OwnNames();
    // The marker and the names are both needed. Without the marker even a lone index.html is
    // refused; with it, a single notes.txt beside the site refuses the folder, and as this loop
    // ends before the removal starts, nothing has been touched by then.
    bool earlier = fs::is_regular_file(out / kMarker, code);
    for (auto& entry : entries) {
        if (!earlier || !own.count(entry.filename().string())) {
            error = out.string() + " holds " + entry.filename().string() +
                    ", which folio web did not write; give a new or empty folder";
            return false;
        }
    }
    for (auto& entry : entries) {
        fs::remove_all(entry, code);
        if (code) {
            error = "cannot remove " + entry.string() + ": " + code.message();
            return false;
        }
    }
    return true;
}

bool WriteBytes(const fs::path& path, const void* bytes, size_t size, std::string& error) {
    std::ofstream file(path, std::ios::binary);
    file.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    // Closing flushes the buffered bytes, so a write that fails late, as on a full disk, shows in
    // the stream state tested below. A file that could not be opened ends in the same test, since
    // writing to a failed stream does nothing.
    file.close();
    if (!file)
        error = "cannot write " + path.string();
    return static_cast<bool>(file);
}

bool CopyOne(const fs::path& from, const fs::path& to, std::string& error) {
    std::error_code code;
    // Makes the folders on the way, so callers can pass nested targets such as book/art/a.png;
    // folders that already exist are no error.
    fs::create_directories(to.parent_path(), code);
    if (!code)
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, code);
    if (code)
        error = "cannot copy " + from.string() + " to " + to.string() + ": " + code.message();
    return !code;
}

// True if any part of the path starts with a dot: `.git/config` and `art/.cache/x` are hidden,
// `art/a.png` is not. Pass a path relative to the book, or a dot folder above the book would hide
// all of it.
bool IsHidden(const fs::path& relative) {
    return std::any_of(relative.begin(), relative.end(),
                       [](const fs::path& part) { return part.string().rfind('.', 0) == 0; });
}

// Every file of the book (hidden ones left out) under OUT/book, and their list in files.json:
// the page writes exactly these into the runtime's file system.
bool CopyBook(const fs::path& book, const fs::path& out, size_t& count, std::string& error) {
    nlohmann::json files = nlohmann::json::array();
    std::vector<fs::path> paths;
    std::error_code code;
    for (auto& entry : fs::recursive_directory_iterator(book, code)) {
        auto relative = entry.path().lexically_relative(book);
        if (entry.is_regular_file() && !IsHidden(relative))
            paths.push_back(relative);
    }
    if (code) {
        error = "cannot read " + book.string() + ": " + code.message();
        return false;
    }
    // Directory iteration has no fixed order; sorting gives the same files.json for the same book
    // on each run.
    std::sort(paths.begin(), paths.end());
    for (auto& relative : paths) {
        if (!CopyOne(book / relative, out / "book" / relative, error))
            return false;
        // generic_string writes forward slashes on every platform, so the list does not depend on
        // where the site was made.
        files.push_back(
            {{"path", relative.generic_string()}, {"size", fs::file_size(book / relative, code)}});
    }
    std::string list =
        nlohmann::json{{"format", "folio-web-files/1"}, {"files", files}}.dump(1) + "\n";
    count = paths.size();
    return WriteBytes(out / "book/files.json", list.data(), list.size(), error);
}

// The page has no fonts of its own: DejaVu Sans, and for each character of the book's JSON that
// it lacks the font this machine would draw it with, go under OUT/fonts, listed in files.json
// (the page writes them into the runtime's /fonts/).
bool CopyFonts(const fs::path& book, const fs::path& out, std::string& error) {
    // Without FOLIO_HAS_UI this stays empty, and the site gets a fonts/files.json with an empty
    // list.
    std::vector<fs::path> fonts;
#ifdef FOLIO_HAS_UI
    ui::Font* primary = ui::Font::Default();
    if (!primary) {
        error = std::string("no ") + ui::HostPrimaryFontPath() + " to ship with the page";
        return false;
    }
    fonts.push_back(ui::HostPrimaryFontPath());
    auto source = ui::MakeHostFontSource();
    // Characters already looked up, shared by all files of the book, so a character the primary
    // font lacks costs one search however often it occurs, whether or not a font was found.
    std::set<char32_t> asked;
    std::error_code code;
    for (auto& entry : fs::recursive_directory_iterator(book, code)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json" ||
            IsHidden(entry.path().lexically_relative(book)))
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::u32string text;
        // The text is decoded without parsing the JSON, so keys count as well as values.
        ui::DecodeUtf8(bytes, text);
        for (char32_t c : text) {
            // The insert comes last on purpose: ASCII and characters the primary font has stop
            // before it, and only the lacking ones enter the set.
            if (c < 0x80 || primary->Has(c) || !asked.insert(c).second)
                continue;
            // One font often covers many of the characters, so its path is added once. A character
            // that no font covers is passed over without an error.
            if (auto found = source->Covering(c))
                if (std::find(fonts.begin(), fonts.end(), found->path) == fonts.end())
                    fonts.push_back(found->path);
        }
    }
#endif
    // Needed even when no font is copied, because files.json is written here in any case. The code
    // is not tested: if the folder cannot be made, that write fails and reports it.
    std::error_code made;
    fs::create_directories(out / "fonts", made);
    nlohmann::json files = nlohmann::json::array();
    // The second font gets 11-, the third 12-. Starting there keeps the numbers two digits wide up
    // to 99, so sorting by text agrees with sorting by number, where 10- would come before 2-. The
    // number also keeps apart fonts of the same file name from different folders.
    for (size_t i = 0; i < fonts.size(); ++i) {
        // Numbered so the page's name order is the order found; the book's font keeps its name.
        std::string name = i == 0 ? fonts[i].filename().string()
                                  : std::to_string(10 + i) + "-" + fonts[i].filename().string();
        if (!CopyOne(fonts[i], out / "fonts" / name, error))
            return false;
        files.push_back(name);
    }
    std::string list =
        nlohmann::json{{"format", "folio-web-fonts/1"}, {"files", files}}.dump(1) + "\n";
    return WriteBytes(out / "fonts/files.json", list.data(), list.size(), error);
}

// Resolves links and dots first, and weakly_canonical allows a path that does not exist yet. For
// the folder /a/book, /a/book/site gives `site` and is inside, /a/book itself gives `.` and counts
// as inside, /a/site gives `../site` and is not. An empty result means the two share no root.
bool Inside(const fs::path& path, const fs::path& folder) {
    auto relative = fs::weakly_canonical(path).lexically_relative(fs::weakly_canonical(folder));
    return !relative.empty() && *relative.begin() != "..";
}

} // namespace

// Whatever can refuse the run comes before PrepareOut, the first step that deletes, so a book that
// cannot run or a missing runtime leaves an earlier site as it was. Returns 2 for bad usage, a
// book that cannot run or a site inside the book, 1 for a missing runtime file or a failed write,
// and 0 when done.
int WebCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    WebOptions options;
    std::string error;
    if (!ParseWebOptions(args, options, error)) {
        err << "folio web: " << error << "\n\n" << kWebHelp;
        return 2;
    }
    if (options.help) {
        out << kWebHelp;
        return 0;
    }
    // The check's output is held back so that it can go to `err`, and only when there is something
    // to tell: a result of 2 stops the run, a result of 1 is printed and the run goes on.
    std::ostringstream checkOut, checkErr;
    int checked = CheckCommand({options.book}, checkOut, checkErr);
    if (checked == 2 || !fs::is_directory(options.book)) {
        err << checkErr.str() << checkOut.str() << "folio web: " << options.book
            << " cannot run; nothing was written\n";
        return 2;
    }
    if (checked == 1)
        err << checkOut.str();

    fs::path runtime = options.runtime.empty() ? FOLIO_WEB_RUNTIME_DIR : options.runtime;
    for (auto* file : kRuntimeFiles) {
        if (!fs::is_regular_file(runtime / file)) {
            err << "folio web: no " << file << " in " << runtime.string()
                << ": build the web runtime first (bash scripts/web-deps.sh, then cmake --preset "
                   "web and cmake --build --preset web), or name its folder with --runtime DIR\n";
            return 1;
        }
    }
    fs::path site = options.out;
    // A site inside the book would be walked by CopyBook as part of the book it is copying.
    if (Inside(site, options.book)) {
        err << "folio web: " << site.string() << " is inside the book; write the site elsewhere\n";
        return 2;
    }
    // From here each step runs only while `ok` holds, so `error` keeps the first failure. The
    // marker follows at once, so a site left half written by a later failure can still be replaced
    // by the next run. Its 10 bytes are the nine characters of `folio web` and the newline,
    // without the closing zero.
    bool ok = PrepareOut(site, error) && WriteBytes(site / kMarker, "folio web\n", 10, error);
    for (auto& file : SiteFiles())
        ok = ok && WriteBytes(site / file.name, file.bytes, file.size, error);
    for (auto* file : kRuntimeFiles)
        ok = ok && CopyOne(runtime / file, site / file, error);
    // A missing file passes here; only one that exists and cannot be copied is an error.
    for (auto* file : kOptionalRuntimeFiles)
        ok = ok && (!fs::exists(runtime / file) || CopyOne(runtime / file, site / file, error));
    size_t count = 0;
    ok = ok && CopyBook(options.book, site, count, error) && CopyFonts(options.book, site, error) &&
         WriteWebIcon(options.book, site / kIcon, error);
    // Last: the offline list names every file of the site, the icon too.
    ok = ok && WriteOfflineFiles(options.book, site, error);
    if (!ok) {
        err << "folio web: " << error << "\n";
        return 1;
    }
    out << "wrote " << site.string() << ": the page, the runtime and " << count
        << " book files\nserve it with: folio serve " << site.string() << "\n";
    return 0;
}

} // namespace folio::app
