/*
 * Turns script text into a list of commands, one a line. ParseSessionScript cuts the lines, strips
 * comments and gives each to a new LineParser, which splits it into tokens and moves a cursor over
 * them while the function for that command fills a SessionCommand. A mistake is thrown as
 * LineError and caught per line, so one pass can report mistakes in many lines. Types, fields and
 * methods are looked up here, so bad names show before the session starts, while object paths stay
 * text until their command runs.
 */
#include "app/session_script.h"

#include "scene_data/book_reader.h"
#include "scene_data/suggest.h"
#include "scene_data/value_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>

namespace folio::app {

using scene_data::Json;

namespace {

// Measured on the raw line, comment included.
constexpr size_t kMaxLineLength = 64 * 1024;
// Small enough that the int line counter cannot overflow before reading stops.
constexpr size_t kMaxLines = 1'000'000;

// The offset lets a parser go back to the line and take all text from a token on, as a JSON value
// may hold blanks and so be spread over several tokens.
struct Token {
    std::string text; // unquoted
    size_t begin = 0; // offset in the line
    // Tells "log" in quotes from the keyword log, as text is the same for both.
    bool quoted = false;
};

// Marks a mistake in the script; other exceptions pass through ParseSessionScript.
struct LineError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Cuts a `#` comment that is not inside a string.
std::string StripComment(const std::string& line) {
    // An escaped quote does not close a string: in `"a\"#b" # note` only the second # starts a
    // comment.
    bool inString = false, escaped = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            // Any quote opens a string here, even in the middle of a token, so the # in ["a#b"] is
            // kept although Tokenize sees no quoted token there.
            inString = true;
        } else if (c == '#') {
            return line.substr(0, i);
        }
    }
    return line;
}

std::string Trim(const std::string& s) {
    // Counting \r as a blank lets a script with Windows line ends parse the same.
    size_t b = s.find_first_not_of(" \t\r");
    // An all-blank string needs its own exit, as substr would throw for a start of npos.
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Splits on blanks; a token that begins with a quote is a JSON string.
std::vector<Token> Tokenize(const std::string& line) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        Token t;
        t.begin = i;
        if (line[i] == '"') {
            // Looks for the closing quote and steps over escaped ones; reaching the end of the
            // line means there is none.
            size_t j = i + 1;
            bool escaped = false;
            for (; j < line.size(); ++j) {
                if (escaped)
                    escaped = false;
                else if (line[j] == '\\')
                    escaped = true;
                else if (line[j] == '"')
                    break;
            }
            if (j >= line.size())
                throw LineError("unterminated string");
            try {
                // The slice includes both quotes, so the JSON parser undoes the escapes.
                t.text = Json::parse(line.substr(i, j - i + 1)).get<std::string>();
            } catch (const std::exception&) {
                throw LineError("bad string " + line.substr(i, j - i + 1));
            }
            t.quoted = true;
            // No blank is needed after a closing quote: "a"b makes two tokens, a and b.
            i = j + 1;
        } else {
            // Only a blank ends an unquoted token, so [1, 2] becomes the two tokens [1, and 2].
            // Rest recovers such a value from the line.
            size_t j = i;
            while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r')
                ++j;
            t.text = line.substr(i, j - i);
            i = j;
        }
        tokens.push_back(std::move(t));
    }
    return tokens;
}

// Parses a single line. pos is the cursor: Next takes a token and moves on, Rest reads all that is
// left without moving, and Done demands that nothing is left. The line is held by reference, so
// the string must live as long as the parser.
class LineParser {
public:
    LineParser(const std::string& l, scene_data::BookReader* a, const std::string& where)
        : line(l), tokens(Tokenize(l)), assets(a), location(where) {}

    void Parse(SessionCommand& c) {
        // With at least three tokens, tokens[1] and tokens[2] can be read below without a test.
        if (tokens.size() < 3 || tokens[0].text != "at" || tokens[0].quoted)
            throw LineError("expected `at TIME COMMAND`");
        c.time = ParseTime(tokens[1].text);
        // The command as written, without its time, is what the trace and the failure messages
        // show.
        c.text = Trim(line.substr(tokens[2].begin));
        pos = 2;
        std::string word = Next("a command");
        if (word == "expect")
            ParseExpect(c);
        else if (word == "dump")
            ObjectCommand(c, CommandKind::Dump);
        else if (word == "screenshot")
            ParseScreenshot(c);
        else
            ParseInput(word, c);
    }

private:
    // The whole token must be a number: for 1.5s, stod reads 3 of 4 characters and the time is
    // refused. If stod throws, used stays 0. That equals the size of an empty quoted token, and
    // there the starting value of -1 makes the test fail.
    static double ParseTime(const std::string& s) {
        size_t used = 0;
        double t = -1;
        try {
            t = std::stod(s, &used);
        } catch (const std::exception&) {
        }
        if (used != s.size() || !std::isfinite(t) || t < 0 || t > 1e7)
            throw LineError("bad time " + s);
        return t;
    }

    // The argument names what is missing in the error. The reference stays valid, as tokens does
    // not change after construction.
    const std::string& Next(const char* what) {
        if (pos >= tokens.size())
            throw LineError(std::string("missing ") + what);
        return tokens[pos++].text;
    }
    std::string Path() {
        std::string p = Next("object path");
        // A lone slash is refused too, since a path needs at least one name.
        if (p.size() < 2 || p[0] != '/')
            throw LineError("expected object path /Root/Child, got " + p);
        return p;
    }
    // Ends a command of fixed form, so that a stray word is an error and not passed over.
    void Done() {
        if (pos < tokens.size())
            throw LineError("unexpected " + tokens[pos].text);
    }
    // Everything after the tokens read so far.
    std::string Rest() {
        return pos < tokens.size() ? Trim(line.substr(tokens[pos].begin)) : std::string();
    }
    int64_t Integer(const std::string& s, const char* what) {
        size_t used = 0;
        long long v = 0;
        try {
            v = std::stoll(s, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        // An empty token needs its own test, as used is 0 after a failure and would equal its
        // size. For 12.5, stoll stops at the point with 2 of 4 characters read, so fractions are
        // refused.
        if (used != s.size() || s.empty())
            throw LineError(std::string("expected ") + what + ", got " + s);
        return v;
    }
    static Json ParseJsonValue(const std::string& text) {
        if (text.empty())
            throw LineError("missing value");
        try {
            // The parser takes the text as one value, so words after it are an error and commands
            // that end in a value need no Done.
            return Json::parse(text);
        } catch (const std::exception&) {
            throw LineError("bad JSON value " + text);
        }
    }
    // Finds a registered type of any category but Settings; those are left out of the suggestions
    // too. A caller that needs a real component must test the category itself, as `enable` does.
    // Callers store the address of the result in the command.
    const TypeInfo& ComponentType(const std::string& name) {
        const TypeInfo* t = TypeRegistry::Instance().Find(name);
        if (!t || t->category == TypeCategory::Settings) {
            std::vector<std::string> names;
            for (const TypeInfo* x : TypeRegistry::Instance().All())
                if (x->category != TypeCategory::Settings)
                    names.push_back(x->name);
            throw LineError("unknown type " + name + scene_data::DidYouMean(name, names));
        }
        return *t;
    }
    FieldAccess Access(const std::string& text) {
        FieldAccess a;
        std::string error;
        if (!ParseFieldAccess(text, a, error))
            throw LineError(error);
        return a;
    }
    // Reads the text as the type of its target, so a value that does not fit is an error while
    // parsing and not in the middle of a session.
    Value ReadValue(const FieldType& type, const std::string& text) {
        Json j = ParseJsonValue(text);
        scene_data::Issues issues;
        scene_data::ValueReader reader(assets, issues, location, scene_data::ReferenceMode::Free);
        Value v;
        if (!reader.Read(type, j, "", v)) {
            // Only the first issue is shown. front() needs at least one, so the reader must have
            // left an issue whenever it returns false.
            const auto& first = issues.All().front();
            // An issue from another file keeps its own position. One from this line gives just the
            // message, as ParseSessionScript puts file and line in front.
            if (first.file != location)
                throw LineError(first.Text());
            throw LineError(first.where.empty() ? first.message
                                                : first.where + ": " + first.message);
        }
        return v;
    }

    void ObjectCommand(SessionCommand& c, CommandKind kind) {
        c.kind = kind;
        c.path = Path();
        Done();
    }

    void ParseInput(const std::string& word, SessionCommand& c) {
        if (word == "found")
            return ParseFound(c);
        if (word == "up")
            return ParseUp(c);
        // Commands made of a word and a path differ only in kind, so they share a table. A word
        // added here also belongs in SessionCommandWords, or it will not be suggested.
        static const std::map<std::string, CommandKind> objectCommands = {
            {"down", CommandKind::PointerDown},  {"lost", CommandKind::Lost},
            {"press", CommandKind::Press},       {"release", CommandKind::Release},
            {"tap", CommandKind::Tap},           {"click", CommandKind::Click},
            {"activate", CommandKind::Activate}, {"deactivate", CommandKind::Deactivate},
            {"destroy", CommandKind::Destroy},
        };
        if (auto it = objectCommands.find(word); it != objectCommands.end())
            return ObjectCommand(c, it->second);
        if (word == "end") {
            c.kind = CommandKind::End;
            return Done();
        }
        if (word == "reach")
            return ParseReach(c);
        if (word == "pointer")
            return ParsePointer(c);
        if (word == "set")
            return ParseSet(c);
        if (word == "call")
            return ParseCall(c);
        if (word == "enable" || word == "disable") {
            c.kind = word == "enable" ? CommandKind::Enable : CommandKind::Disable;
            c.path = Path();
            c.type = &ComponentType(Next("type"));
            // The runner fetches the object's component of this type and calls SetEnabled on it,
            // so other categories that ComponentType lets through are refused. The added d turns
            // the word into enabled or disabled.
            if (c.type->category != TypeCategory::Component)
                throw LineError(c.type->name + " cannot be " + word + "d");
            return Done();
        }
        if (word == "prefs") {
            c.name = Next("key");
            std::string v = Next("value or delete");
            if (v == "delete")
                c.kind = CommandKind::PrefsDelete;
            else {
                c.kind = CommandKind::Prefs;
                c.number = Integer(v, "an integer");
                // The runner casts the number to int, which would change a value such as
                // 2147483648, so the range is tested while it still has 64 bits.
                if (c.number < INT32_MIN || c.number > INT32_MAX)
                    throw LineError("prefs value out of range");
            }
            return Done();
        }
        throw LineError("unknown command " + word +
                        scene_data::DidYouMean(word, SessionCommandWords()));
    }

    // Tested as a double, then narrowed to float. Sizes above 1e6 are refused, as are infinity and
    // NaN, which stod accepts as words.
    float Number(const char* what) {
        std::string s = Next(what);
        size_t used = 0;
        double v = 0;
        try {
            v = std::stod(s, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used != s.size() || !std::isfinite(v) || std::fabs(v) > 1e6)
            throw LineError(std::string("expected ") + what + ", got " + s);
        return static_cast<float>(v);
    }

    void ParseFound(SessionCommand& c) {
        c.kind = CommandKind::Found;
        c.path = Path();
        // The pose is optional, so a bare path is a complete command.
        if (pos == tokens.size())
            return;
        if (Next("pose") != "pose")
            throw LineError("expected `found PATH [pose X Y Z RX RY RZ]`");
        c.hasPose = true;
        // Braces evaluate their elements from left to right, so the calls take X, Y and Z in that
        // order. Arguments of an ordinary function call would have no fixed order.
        c.posePosition = {Number("X"), Number("Y"), Number("Z")};
        c.poseEuler = {Number("RX"), Number("RY"), Number("RZ")};
        Done();
    }

    void ParseUp(SessionCommand& c) {
        c.kind = CommandKind::PointerUp;
        // The bare word leaves the path empty, which the runner takes as lifting the pointer over
        // no object. In quotes it goes to Path and is refused.
        if (pos < tokens.size() && tokens[pos].text == "none" && !tokens[pos].quoted)
            ++pos;
        else
            c.path = Path();
        Done();
    }

    void ParsePointer(SessionCommand& c) {
        c.kind = CommandKind::Pointer;
        std::string half = Next("down or up");
        if (half != "down" && half != "up")
            throw LineError("expected down or up, got " + half);
        c.pointerDown = half == "down";
        c.x = Coordinate(Next("x"));
        c.y = Coordinate(Next("y"));
        Done();
    }
    // Negative values are allowed, unlike in PixelCoordinate, so a pointer may lie outside the
    // picture. Starting from NAN makes an empty quoted token fail, where used and the size are
    // both 0.
    static double Coordinate(const std::string& s) {
        size_t used = 0;
        double v = NAN;
        try {
            v = std::stod(s, &used);
        } catch (const std::exception&) {
        }
        if (used != s.size() || !std::isfinite(v) || std::fabs(v) > 1e6)
            throw LineError("expected a screen coordinate in pixels, got " + s);
        return v;
    }

    void ParseReach(SessionCommand& c) {
        c.kind = CommandKind::Reach;
        std::string v = Next("none, carrier or lan");
        if (v == "none")
            c.reach = NetworkReachability::NotReachable;
        else if (v == "carrier")
            c.reach = NetworkReachability::ReachableViaCarrierDataNetwork;
        else if (v == "lan")
            c.reach = NetworkReachability::ReachableViaLocalAreaNetwork;
        else
            throw LineError("expected none, carrier or lan, got " + v);
        Done();
    }

    void ParseSet(SessionCommand& c) {
        c.kind = CommandKind::Set;
        c.path = Path();
        c.access = Access(Next("Type.field"));
        // Refused while parsing, so that a field without a setter does not stop the session
        // halfway.
        if (!c.access.field->writable || !c.access.field->set)
            throw LineError(c.access.type->name + "." + c.access.field->name + " is read-only");
        // The value is all that follows on the line, so it may contain blanks.
        c.value = ReadValue(c.access.leaf, Rest());
        c.hasValue = true;
    }

    void ParseCall(SessionCommand& c) {
        c.kind = CommandKind::Call;
        c.path = Path();
        std::string call = Next("Type.Method");
        // The first dot divides type and method.
        auto dot = call.find('.');
        if (dot == std::string::npos)
            throw LineError("expected Type.Method, got " + call);
        c.type = &ComponentType(call.substr(0, dot));
        std::string method = call.substr(dot + 1);
        // Whether text follows decides if a method with no parameter or with one is looked for. An
        // array counts as one argument, and more than one cannot be given.
        std::string rest = Rest();
        c.method = c.type->FindMethod(method, rest.empty() ? 0 : 1);
        if (!c.method) {
            std::vector<std::string> names;
            for (auto& m : c.type->methods)
                names.push_back(m.name);
            throw LineError(c.type->name + " has no registered method " + method + " taking " +
                            (rest.empty() ? "no argument" : "1 argument") +
                            scene_data::DidYouMean(method, names));
        }
        if (!rest.empty()) {
            // params[0] exists, as the lookup asked for a method with one parameter.
            c.value = ReadValue(c.method->params[0], rest);
            c.hasValue = true;
        }
    }

    void ParseExpect(SessionCommand& c) {
        std::string first = Next("what to expect");
        // Here and below, tokens[pos - 1] is the word just read. A keyword in quotes matches none
        // of these tests and ends in Path, which refuses it for lack of a slash.
        if (first == "log" && !tokens[pos - 1].quoted)
            return ParseExpectLog(c);
        if (first == "event" && !tokens[pos - 1].quoted)
            return ParseExpectEvent(c);
        if (first == "prefs" && !tokens[pos - 1].quoted)
            return ParseExpectPrefs(c);
        if (first == "pixel" && !tokens[pos - 1].quoted)
            return ParseExpectPixel(c);
        if (first == "bounds" && !tokens[pos - 1].quoted) {
            c.kind = CommandKind::ExpectBounds;
            c.path = Path();
            return ParseNearList(c, 4, "[x0, y0, x1, y1]");
        }
        if (first == "visible" && !tokens[pos - 1].quoted) {
            c.kind = CommandKind::ExpectVisible;
            c.path = Path();
            // Without a share, the object must be seen in full.
            c.expected = 1.0;
            if (pos < tokens.size()) {
                float share = Number("the share seen, 0 to 1");
                if (share < 0 || share > 1)
                    throw LineError("the share seen is 0 to 1, got " + tokens[pos - 1].text);
                c.expected = double(share);
            }
            return Done();
        }
        if (first == "triangles" && !tokens[pos - 1].quoted) {
            c.kind = CommandKind::ExpectTriangles;
            c.path = Path();
            // ParseComparison also accepts other operators and arrays, so the form is narrowed
            // after the call. It uses the rest of the line, so no Done follows.
            ParseComparison(c);
            if (c.comparison != Comparison::Near || !c.expected.is_number())
                throw LineError("expected `~= COUNT TOLERANCE`");
            return;
        }
        if (first == "scene" && !tokens[pos - 1].quoted) {
            c.kind = CommandKind::ExpectScene;
            c.name = Next("scene name");
            if (Next("active") != "active")
                throw LineError("expected `expect scene NAME active`");
            return Done();
        }
        // No keyword matched, so the cursor steps back and the same token is read again as an
        // object path.
        --pos;
        c.path = Path();
        std::string what =
            Next("exists, absent, active, inactive, children, has, lacks or Type.field");
        static const std::map<std::string, CommandKind> states = {
            {"exists", CommandKind::ExpectExists},
            {"absent", CommandKind::ExpectAbsent},
            {"active", CommandKind::ExpectActive},
            {"inactive", CommandKind::ExpectInactive}};
        if (auto it = states.find(what); it != states.end()) {
            c.kind = it->second;
            return Done();
        }
        if (what == "children") {
            c.kind = CommandKind::ExpectChildren;
            c.number = Integer(Next("a count"), "a count");
            return Done();
        }
        if (what == "has" || what == "lacks") {
            c.kind = what == "has" ? CommandKind::ExpectHas : CommandKind::ExpectLacks;
            c.type = &ComponentType(Next("type"));
            return Done();
        }
        // Any other word must name a field, so a mistyped state such as `exist` ends in the error
        // for a bad field access.
        c.kind = CommandKind::ExpectField;
        c.access = Access(what);
        ParseComparison(c);
    }

    // Reads an operator and then everything up to the end of the line. The value is taken with
    // Rest, so pos stays in front of it and a call of Done afterwards would throw.
    void ParseComparison(SessionCommand& c) {
        std::string op = Next("==, != or ~=");
        if (op == "==")
            c.comparison = Comparison::Equal;
        else if (op == "!=")
            c.comparison = Comparison::NotEqual;
        else if (op == "~=")
            c.comparison = Comparison::Near;
        else
            throw LineError("expected ==, != or ~=, got " + op);
        std::string rest = Rest();
        if (c.comparison != Comparison::Near) {
            c.expected = ParseJsonValue(rest);
            return;
        }
        // The tolerance is the last word, as the value may hold blanks itself: `[1, 2] 0.5` is
        // split into [1, 2] and 0.5.
        auto blank = rest.find_last_of(" \t");
        if (blank == std::string::npos)
            throw LineError("expected `~= VALUE TOLERANCE`");
        std::string tol = rest.substr(blank + 1);
        size_t used = 0;
        try {
            c.tolerance = std::stod(tol, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        // A tolerance of 0 is allowed. Infinity is not, since each finite number would then pass.
        if (used != tol.size() || !(c.tolerance >= 0) || !std::isfinite(c.tolerance))
            throw LineError("bad tolerance " + tol);
        c.expected = ParseJsonValue(Trim(rest.substr(0, blank)));
        // JsonNear handles only numbers and arrays, so other values are refused here. An empty
        // array is refused too, as it would compare nothing, and so is a nested one.
        bool numeric = c.expected.is_number();
        if (c.expected.is_array()) {
            numeric = !c.expected.empty();
            for (auto& e : c.expected)
                numeric &= e.is_number();
        }
        if (!numeric)
            throw LineError("~= compares numbers, vectors and colours");
    }

    void ParseScreenshot(SessionCommand& c) {
        c.kind = CommandKind::Screenshot;
        c.name = Next("file name");
        // Five characters leave at least one in front of .png. The size is tested first, since
        // size() - 4 would wrap around for a shorter name.
        if (c.name.size() < 5 || c.name.compare(c.name.size() - 4, 4, ".png") != 0)
            throw LineError("expected `screenshot FILE.png`, got " + c.name);
        Done();
    }

    // The runner turns the result into an int and tests only the upper ends, so negative values
    // must be stopped here. The cap of 1e5 fits an int.
    double PixelCoordinate(const std::string& s) {
        size_t used = 0;
        double v = -1;
        try {
            v = std::stod(s, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used != s.size() || !std::isfinite(v) || v < 0 || v > 1e5)
            throw LineError("expected a pixel coordinate, got " + s);
        return v;
    }

    void ParseExpectPixel(SessionCommand& c) {
        c.kind = CommandKind::ExpectPixel;
        c.x = PixelCoordinate(Next("X"));
        c.y = PixelCoordinate(Next("Y"));
        ParseNearList(c, 4, "[r, g, b, a]");
    }

    // `~= [n, ...] TOLERANCE` with exactly `count` numbers.
    void ParseNearList(SessionCommand& c, size_t count, const char* shape) {
        ParseComparison(c);
        // ParseComparison has made sure that the elements are numbers; operator and length are
        // left to test.
        if (c.comparison != Comparison::Near || !c.expected.is_array() ||
            c.expected.size() != count)
            throw LineError(std::string("expected `~= ") + shape + " TOLERANCE`");
    }

    void ParseExpectLog(SessionCommand& c) {
        c.kind = CommandKind::ExpectLog;
        // Quotes are required, so the text may hold blanks and # and has a clear end before
        // `count`.
        if (pos >= tokens.size() || !tokens[pos].quoted)
            throw LineError("expected `expect log \"TEXT\" count N`");
        c.name = Next("text");
        ParseCount(c);
    }

    // Calls Done itself, so it must come last in a command.
    void ParseCount(SessionCommand& c) {
        if (Next("count") != "count")
            throw LineError("expected count N");
        c.number = Integer(Next("a count"), "a count");
        if (c.number < 0)
            throw LineError("a count cannot be negative");
        Done();
    }

    void ParseExpectEvent(SessionCommand& c) {
        // A leading slash means an event of one object, otherwise a class event. The token is only
        // looked at, so Path or Next can still take it.
        if (pos < tokens.size() && !tokens[pos].text.empty() && tokens[pos].text[0] == '/') {
            c.kind = CommandKind::ExpectEvent;
            c.path = Path();
            c.access = Access(Next("Type.Event"));
            // The runner reads the count from the field of the component it finds and does not
            // follow steps, so an access with steps is refused.
            if (c.access.field->type.kind != FieldKind::Event || !c.access.steps.empty())
                throw LineError(c.access.type->name + "." + c.access.field->name +
                                " is not a bound event");
            return ParseCount(c);
        }
        c.kind = CommandKind::ExpectClassEvent;
        std::string name = Next("Type.ClassEvent");
        // The loop does not stop at a match, so of two events with the same name the last one
        // counts.
        for (const ClassEventBase* e : ClassEventBase::All())
            if (name == e->Name())
                c.classEvent = e;
        if (!c.classEvent)
            throw LineError("unknown class event " + name);
        c.name = name;
        ParseCount(c);
    }

    void ParseExpectPrefs(SessionCommand& c) {
        c.name = Next("key");
        std::string op = Next("== or absent");
        if (op == "absent") {
            c.kind = CommandKind::ExpectPrefsAbsent;
            return Done();
        }
        if (op != "==")
            throw LineError("expected `expect prefs KEY == N` or `expect prefs KEY absent`");
        c.kind = CommandKind::ExpectPrefs;
        c.number = Integer(Next("a value"), "an integer");
        Done();
    }

    const std::string& line;
    std::vector<Token> tokens;
    scene_data::BookReader* assets;
    std::string location;
    size_t pos = 0;
};

} // namespace

// The words offered when a command is unknown. The list is kept by hand, apart from the tests in
// Parse and ParseInput, so a new command needs an entry here as well.
const std::vector<std::string>& SessionCommandWords() {
    static const std::vector<std::string> words = {
        "found",   "lost",  "press", "release", "tap",      "click",      "down",   "up",
        "pointer", "reach", "set",   "call",    "activate", "deactivate", "enable", "disable",
        "destroy", "prefs", "end",   "expect",  "dump",     "screenshot"};
    return words;
}

// Looks at each command, as a script need not be in order of time. Without commands the result is
// 0.
double SessionScript::LastTime() const {
    double t = 0;
    for (auto& c : commands)
        t = std::max(t, c.time);
    return t;
}

// Adds to out.commands and errors without clearing them, so errors must be empty on entry for the
// result to speak of this text alone. Lines that parsed are in out even when the result is false.
bool ParseSessionScript(const std::string& file, const std::string& text,
                        scene_data::BookReader* assets, SessionScript& out,
                        std::vector<std::string>& errors) {
    out.file = file;
    size_t start = 0;
    int lineNo = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        // The last line may lack a newline; start then lands past the end and the loop stops.
        if (nl == std::string::npos)
            nl = text.size();
        std::string raw = text.substr(start, nl - start);
        start = nl + 1;
        // Blank and comment lines count too, so the numbers match those in an editor.
        ++lineNo;
        std::string where = file + ":" + std::to_string(lineNo);
        // Ends the reading, while the errors below cost only their own line.
        if (static_cast<size_t>(lineNo) > kMaxLines) {
            errors.push_back(where + ": too many lines");
            break;
        }
        if (raw.size() > kMaxLineLength) {
            errors.push_back(where + ": line too long");
            continue;
        }
        if (raw.find('\0') != std::string::npos) {
            errors.push_back(where + ": NUL byte in line");
            continue;
        }
        // The comment goes first, so that blanks in front of the # are trimmed as well.
        std::string line = Trim(StripComment(raw));
        if (line.empty())
            continue;
        SessionCommand c;
        c.line = lineNo;
        // The constructor already tokenizes and can throw, so it belongs inside the try. A command
        // is added only after Parse returns, so a half-filled one is dropped.
        try {
            LineParser(line, assets, where).Parse(c);
            out.commands.push_back(std::move(c));
        } catch (const LineError& e) {
            errors.push_back(where + ": " + e.what());
        }
    }
    return errors.empty();
}

} // namespace folio::app
