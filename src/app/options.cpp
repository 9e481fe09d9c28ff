/*
 * Turns the argument lists of `folio run` and `folio check` into RunOptions and CheckOptions, and
 * holds the help text of each. Both parsers build a table from option name to a setter that checks
 * one value and stores it, then hand the table to Walk, which goes through the arguments once and
 * picks out the BOOK. Setters write straight into the caller's struct, so after a false result it
 * may be partly filled and only the error text is of use. Rules that join several options run
 * after the walk, so the order of options on the line does not matter to them.
 */
#include "app/options.h"

#include <cmath>
#include <functional>
#include <map>

namespace folio::app {

// The defaults in this text are written by hand and must follow the code: 1/60, 4 and 200000 are
// initial values in RunOptions, 1280x720 is set at the end of ParseRunOptions, and the 600 s and
// the one second after the last script line come from Limit() in run_command.cpp.
const char* const kRunHelp = R"(usage: folio run BOOK [options]
       folio run --commands

Plays a book headless from its start scene. `--commands` lists the first word of every
session-script command, one a line (docs/making-books.md describes each).

options:
  --script FILE      session script: input and checks (`at T COMMAND` lines); the run
                     ends at `end` or one second after the last line
  --dt S             frame time in seconds (default 1/60)
  --until T          stop after the frame that reaches book time T (default: when the
                     book quits, at most 600 s without a script)
  --seed N           seed of the application's random numbers (default 0)
  --prefs FILE       Preferences file, read at start and saved at a clean end
  --online MODE      internet reachability at start: none, carrier or lan (default lan)
  --trace KINDS      comma list of kinds, one line per record, `TIME FRAME KIND DETAILS`:
                       log      the debug log (printed anyway; traced it carries the time)
                       events   every raise of a bound event, with its value
                       class    class events raised in each frame
                       objects  objects created and destroyed
                       input    the script's and the camera's input commands
                       remote   the content system's look-ups, loads and failure reasons
  --cache DIR        remote-content cache folder
  --throttle N       remote-content download limit, bytes per second (0: none)
  --ca FILE          PEM certificate authority trusted for https content
  --connect-timeout S, --stall-timeout S, --deadline S
                     remote-content limits in seconds: connecting, no data at all, one
                     package over every mirror and retry (0: none)
  --low-speed N, --low-speed-window S
                     a transfer slower than N bytes per second over S seconds fails
  --camera SRC       camera (/dev/videoN), video file or image folder to track instead of
                     scripted found/lost; a source that cannot be opened stops the run
  --max-file-mib N   largest scene, template or settings file read (default 64)
  --audio-out FILE   write the mixed sound to a WAV file (48 kHz stereo float); a clip
                     started at time T sounds from sample T*48000
  --render WxH       draw every frame offscreen at W x H pixels (for `screenshot`,
                     `expect pixel`, `expect bounds` and `expect visible`)
  --record FILE.mp4  write the drawn frames as a video at 1/dt frames per second
                     (implies --render, 1280x720 unless given)
  --msaa 0|4         samples per pixel of the drawn frame (default 4)
  --triangle-budget N
                     a model of more triangles is drawn in less detail where it is small
                     on screen (default 200000)
  --calibration FILE the camera's intrinsics for --camera, OpenCV's YAML camera model
                     (camera_matrix, image_width, image_height); without it a 60 degree
                     horizontal view with the principal point at the picture's centre
  -h, --help         this help

Faults of a remote scene that does not build are printed as `file:line: json-path:
message`, with the package key as the first folder.

exit status: 0 every check held, 1 a check failed, 2 bad book, script, options or
camera source
)";

// `text` is the default because CheckOptions::json starts false. An option added here needs a
// setter in ParseCheckOptions or, if it takes no value, a branch beside `--targets`.
const char* const kCheckHelp =
    R"(usage: folio check BOOK [--targets] [--format text|json] [--max-file-mib N]

Reads every scene, template and settings file of a book without running it, the
package sources in BOOK/content-src/ and the packages a local catalogue lists
(unpacked and read like the book's own scenes), and reports each fault as
`file:line:col: error|warning: json-path: message`, the form editors jump to.
Links that must be set but are empty, and a catalogue that does not exist yet,
are warnings.

options:
  --targets          also rate each ImageTarget's picture for tracking and warn
                     below 50 of 100, with the reason (as `folio targets` does)
  --format F         text (default), or json: one object with an "issues" array
                     of {file, line, column, severity, path, message} for tools
  --max-file-mib N   largest scene, template or settings file read (default 64)
  -h, --help         this help

exit status: 0 no errors (warnings do not count), 2 errors
)";

namespace {

using Setter = std::function<bool(const std::string& value, std::string& error)>;

// Accepts a string only if the whole of it is one finite number. `out` may have been written even
// when the result is false.
bool Number(const std::string& s, double& out) {
    size_t used = 0;
    try {
        // stod throws on an empty string, on text that is no number and on a value out of range
        // such as 1e999; all of these become a plain false.
        out = std::stod(s, &used);
    } catch (const std::exception&) {
        return false;
    }
    // stod stops at the first character it cannot use, so "10s" gives 10 with `used` 2 of 3 and is
    // refused. It also reads "inf" and "nan", which isfinite turns away.
    return used == s.size() && std::isfinite(out);
}

// Walks the arguments: `--name value`, `--name=value`, flags, and one positional BOOK.
bool Walk(const std::vector<std::string>& args, const std::map<std::string, Setter>& valued,
          bool& help, std::string& book, std::string& error) {
    // `help` and `book` are only ever set here, not cleared, and `error` has to be empty on entry,
    // because a setter's own message is told from none by that.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Help does not end the walk: a bad option further on still makes the whole line fail.
        if (a == "-h" || a == "--help") {
            help = true;
            continue;
        }
        // A lone "-" has size 1 and so counts as the BOOK, not as an option.
        if (a.size() > 1 && a[0] == '-') {
            std::string name = a, value;
            bool inline_ = false;
            // Only the first '=' splits, so `--script=a=b` gives the name `--script` and the value
            // "a=b". `--script=` gives an empty value, which is passed on to the setter and
            // refused there.
            if (auto eq = a.find('='); eq != std::string::npos) {
                name = a.substr(0, eq);
                value = a.substr(eq + 1);
                inline_ = true;
            }
            auto it = valued.find(name);
            if (it == valued.end()) {
                error = "unknown option " + name;
                return false;
            }
            if (!inline_) {
                if (i + 1 >= args.size()) {
                    error = name + " needs a value";
                    return false;
                }
                // The next argument is taken whatever it looks like, even if it starts with '-',
                // and the increment keeps the loop from reading it again as an option or the BOOK.
                value = args[++i];
            }
            if (!it->second(value, error)) {
                // A setter that explained itself keeps its message; the others return a bare false
                // and get this general one.
                if (error.empty())
                    error = "bad value for " + name + ": " + value;
                return false;
            }
            continue;
        }
        if (!book.empty()) {
            error = "unexpected argument " + a;
            return false;
        }
        book = a;
    }
    // Help may be asked for without a BOOK, so the caller must look at `help` before it uses
    // `book`.
    if (book.empty() && !help) {
        error = "missing BOOK";
        return false;
    }
    return true;
}

// Takes a size in MiB, fractions included, and stores bytes: "1.5" becomes 1.5 * 1048576 =
// 1572864. The upper bound of 4096 keeps the result at 2^32 bytes or less.
bool MebiBytes(const std::string& v, size_t& out) {
    double n;
    if (!Number(v, n) || n <= 0 || n > 4096)
        return false;
    out = static_cast<size_t>(n * double(1u << 20));
    return true;
}

// The returned setter keeps a reference to `out`, so the options struct must outlive the table.
// Zero is a valid value and differs from an unset optional, which leaves the choice to the book's
// settings or the defaults.
Setter Limit(std::optional<double>& out) {
    return [&out](const std::string& v, std::string&) {
        double n;
        if (!Number(v, n) || n < 0 || n > 1e15)
            return false;
        out = n;
        return true;
    };
}

} // namespace

// Splits at the first 'x': "1280x720" gives 1280 and 720, while "1280x720x3" fails because its
// second part still holds a letter. Width and height count only when the result is true, since the
// width may be stored before the height is refused.
bool ParseSize(const std::string& text, int& width, int& height) {
    auto x = text.find('x');
    if (x == std::string::npos)
        return false;
    auto side = [](const std::string& s, int& out) {
        // With digits only and at most five of them, stoi sees no more than 99999 and can neither
        // throw nor overflow.
        if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos)
            return false;
        out = std::stoi(s);
        return out >= 16 && out <= 8192;
    };
    return side(text.substr(0, x), width) && side(text.substr(x + 1), height);
}

bool ParseRunOptions(const std::vector<std::string>& args, RunOptions& o, std::string& error) {
    // The text setters assign first and then test for empty, so an empty value is refused. All
    // setters capture `o` by reference and are used only within this call.
    std::map<std::string, Setter> valued = {
        {"--script", [&](const std::string& v, std::string&) { return !(o.script = v).empty(); }},
        {"--dt", [&](const std::string& v,
                     std::string&) { return Number(v, o.dt) && o.dt > 0 && o.dt <= 1; }},
        {"--until",
         [&](const std::string& v, std::string&) {
             double t;
             if (!Number(v, t) || t < 0 || t > 1e7)
                 return false;
             o.until = t;
             return true;
         }},
        {"--seed",
         [&](const std::string& v, std::string&) {
             // The seed does not go through Number because a double cannot hold every 64-bit
             // integer.
             size_t used = 0;
             try {
                 o.seed = std::stoull(v, &used);
             } catch (const std::exception&) {
                 return false;
             }
             // stoull accepts "-1" and wraps it to 18446744073709551615, hence the look at the
             // first character. Reading v[0] is fine here, as an empty string has already thrown.
             return used == v.size() && v[0] != '-';
         }},
        {"--prefs", [&](const std::string& v, std::string&) { return !(o.prefs = v).empty(); }},
        {"--online",
         [&](const std::string& v, std::string&) {
             if (v == "none")
                 o.online = NetworkReachability::NotReachable;
             else if (v == "carrier")
                 o.online = NetworkReachability::ReachableViaCarrierDataNetwork;
             else if (v == "lan")
                 o.online = NetworkReachability::ReachableViaLocalAreaNetwork;
             else
                 return false;
             return true;
         }},
        {"--trace", [&](const std::string& v, std::string& e) { return o.trace.Parse(v, e); }},
        {"--cache", [&](const std::string& v, std::string&) { return !(o.cacheDir = v).empty(); }},
        {"--throttle",
         [&](const std::string& v, std::string&) {
             double n;
             if (!Number(v, n) || n < 0 || n > 1e15)
                 return false;
             // The cast drops a fraction: 1500.9 becomes 1500 bytes per second.
             o.throttleBytesPerSecond = static_cast<long>(n);
             return true;
         }},
        {"--ca", [&](const std::string& v, std::string&) { return !(o.caFile = v).empty(); }},
        {"--connect-timeout", Limit(o.connectTimeout)},
        {"--stall-timeout", Limit(o.stallTimeout)},
        {"--low-speed", Limit(o.lowSpeedLimit)},
        {"--low-speed-window", Limit(o.lowSpeedWindow)},
        {"--deadline", Limit(o.deadline)},
        {"--camera", [&](const std::string& v, std::string&) { return !(o.camera = v).empty(); }},
        {"--audio-out",
         [&](const std::string& v, std::string&) { return !(o.audioOut = v).empty(); }},
        {"--max-file-mib",
         [&](const std::string& v, std::string&) { return MebiBytes(v, o.maxFileBytes); }},
        {"--render", [&](const std::string& v,
                         std::string&) { return ParseSize(v, o.renderWidth, o.renderHeight); }},
        {"--record", [&](const std::string& v, std::string&) { return !(o.record = v).empty(); }},
        {"--msaa",
         [&](const std::string& v, std::string&) {
             // -1 marks any text but "0" and "4", so "04" or "2" is refused by the next line.
             o.msaa = v == "0" ? 0 : v == "4" ? 4 : -1;
             return o.msaa >= 0;
         }},
        {"--calibration",
         [&](const std::string& v, std::string&) { return !(o.calibration = v).empty(); }},
        {"--triangle-budget",
         [&](const std::string& v, std::string&) {
             double n;
             // Only whole numbers pass, but in any notation stod reads: "2e5" is 200000 and "1.5"
             // fails. Up to 1e12 a double still holds each integer exactly.
             if (!Number(v, n) || n < 1 || n > 1e12 || n != std::floor(n))
                 return false;
             o.triangleBudget = size_t(n);
             return true;
         }},
    };
    if (!Walk(args, valued, o.help, o.book, error))
        return false;
    // A width of 0 means no `--render` was given, since ParseSize accepts nothing below 16. With
    // `--render 640x360 --record a.mp4` the video keeps 640x360, whichever option comes first.
    if (!o.record.empty() && o.renderWidth == 0) {
        o.renderWidth = 1280;
        o.renderHeight = 720;
    }
    return true;
}

bool ParseCheckOptions(const std::vector<std::string>& args, CheckOptions& o, std::string& error) {
    std::map<std::string, Setter> valued = {
        {"--max-file-mib",
         [&](const std::string& v, std::string&) { return MebiBytes(v, o.maxFileBytes); }},
        {"--format",
         [&](const std::string& v, std::string& why) {
             // When the option is repeated the last one wins, because each call sets `json` anew.
             o.json = v == "json";
             if (v != "json" && v != "text")
                 why = "--format takes text or json, not " + v;
             return v == "json" || v == "text";
         }},
    };
    // Walk knows only options with a value, so the flag is taken out beforehand wherever it
    // stands. In `BOOK --format --targets` this leaves `--format` last, and the error is that it
    // needs a value.
    std::vector<std::string> rest;
    for (const std::string& a : args)
        if (a == "--targets")
            o.targets = true;
        else
            rest.push_back(a);
    return Walk(rest, valued, o.help, o.book, error);
}

} // namespace folio::app
