/*
 * Explains in plain words why a JSON text was refused, and turns an offset in it into a line, a
 * column and an excerpt with a caret. The walk descends by recursion with one shared position,
 * which each step leaves just past what it accepted. The first fault is recorded and every level
 * then returns false, so no later message replaces it. A text the walk accepts gives no fault,
 * even if the parser refused it for another reason. Offsets count bytes, columns count characters.
 */
#include "scene_data/json_syntax.h"

#include <cctype>

namespace folio::scene_data {

namespace {

// The walk's own bound on recursion, for callers that have not checked the nesting.
constexpr int kMaxDepth = 512;
constexpr size_t kShownValue = 30; // characters of a value quoted in "missing comma after"
constexpr size_t kWindow = 50;     // characters shown each side of a caret on a long line

// In UTF-8 the bytes after a character's first have the form 10xxxxxx; skipping them counts
// characters.
bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::string Shown(std::string_view s) {
    if (s.size() <= kShownValue)
        return std::string(s);
    size_t cut = kShownValue;
    // The limit counts bytes, so the cut may fall inside a character. It moves back until the
    // first byte dropped starts one: if byte 30 is the second half of a character, 29 bytes are
    // kept.
    while (cut > 0 && IsContinuation(s[cut]))
        --cut;
    return std::string(s.substr(0, cut)) + "...";
}

// A recursive walk that stops at the first fault; the parser already refused the text.
class Diagnoser {
public:
    explicit Diagnoser(std::string_view t) : text(t) {}

    std::optional<JsonFault> Run() {
        SkipSpace();
        if (AtEnd())
            return JsonFault{0, "empty file: expected a JSON value"};
        if (!Value(0))
            return fault;
        SkipSpace();
        if (!AtEnd())
            Fail(i, "text after the end of the JSON document");
        return fault;
    }

private:
    bool AtEnd() const { return i >= text.size(); }
    char Peek() const { return text[i]; }

    // Returns false in every case, so that a caller can record the fault and leave in one
    // statement.
    bool Fail(size_t at, std::string message) {
        if (!fault)
            fault = JsonFault{at, std::move(message)};
        return false;
    }

    void SkipSpace() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r'))
            ++i;
    }

    // Tells a forgotten comma from a stray character. Single quotes and bare words count too,
    // since they are likely meant as values.
    static bool StartsValue(char c) {
        return c == '"' || c == '{' || c == '[' || c == '-' || c == '\'' ||
               std::isalnum(static_cast<unsigned char>(c));
    }

    bool Value(int depth) {
        SkipSpace();
        if (AtEnd())
            return Fail(i, "unexpected end of file: expected a value");
        if (depth > kMaxDepth)
            return Fail(i, "nested too deep");
        char c = Peek();
        if (c == '{')
            return Object(depth);
        if (c == '[')
            return Array(depth);
        if (c == '"')
            return String();
        if (c == '-' || std::isdigit(static_cast<unsigned char>(c)))
            return Number();
        if (c == '\'')
            return Fail(i, "a string takes double quotes, not single");
        // The cast matters: passing a negative char to the ctype functions is undefined.
        if (std::isalpha(static_cast<unsigned char>(c)))
            return Word();
        return Fail(i, std::string("unexpected '") + c + "': expected a value");
    }

    bool Word() {
        size_t start = i;
        // The whole run of letters and digits is taken, so "nullx" is reported as one unknown word
        // and not as null with something after it.
        while (!AtEnd() && (std::isalnum(static_cast<unsigned char>(Peek())) || Peek() == '_'))
            ++i;
        std::string_view w = text.substr(start, i - start);
        if (w == "true" || w == "false" || w == "null")
            return true;
        return Fail(start, "unknown word " + Shown(w) +
                               ": a string takes double quotes; literals are true, false, null");
    }

    // Follows JSON's number grammar: an optional minus, digits, then an optional fraction and an
    // optional exponent, each with at least one digit. "1." and "2e+" fail, and the fault points
    // at the number's start.
    bool Number() {
        size_t start = i;
        auto digits = [&] {
            size_t from = i;
            while (!AtEnd() && std::isdigit(static_cast<unsigned char>(Peek())))
                ++i;
            return i > from;
        };
        if (Peek() == '-')
            ++i;
        // "012" and "-01" are refused here, while "0" and "0.5" go on.
        if (!AtEnd() && Peek() == '0' && i + 1 < text.size() &&
            std::isdigit(static_cast<unsigned char>(text[i + 1])))
            return Fail(start, "a number cannot start with 0");
        bool ok = digits();
        if (ok && !AtEnd() && Peek() == '.') {
            ++i;
            ok = digits();
        }
        if (ok && !AtEnd() && (Peek() == 'e' || Peek() == 'E')) {
            ++i;
            if (!AtEnd() && (Peek() == '+' || Peek() == '-'))
                ++i;
            ok = digits();
        }
        if (!ok)
            return Fail(start, "bad number");
        return true;
    }

    bool String() {
        size_t start = i++;
        for (;;) {
            // A raw newline is taken as a missing closing quote, so the fault points at the
            // opening one. This has to come before the test for control characters, which would
            // catch the newline too.
            if (AtEnd() || Peek() == '\n')
                return Fail(start, "unclosed string");
            char c = text[i];
            if (c == '"') {
                ++i;
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20)
                return Fail(i, "a control character in a string: write it as \\n, \\t or \\u00XX");
            if (c != '\\') {
                ++i;
                continue;
            }
            if (i + 1 >= text.size())
                return Fail(start, "unclosed string");
            char e = text[i + 1];
            if (e == 'u') {
                // `i` stands at the backslash, so the four digits are at i + 2 to i + 5 and the
                // whole escape is six bytes long.
                for (size_t k = 2; k < 6; ++k)
                    if (i + k >= text.size() ||
                        !std::isxdigit(static_cast<unsigned char>(text[i + k])))
                        return Fail(i, "bad escape: \\u takes four hex digits");
                i += 6;
                continue;
            }
            if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos)
                return Fail(i, std::string("bad escape \\") + e +
                                   ": a backslash in a string is written \\\\");
            i += 2;
        }
    }

    // After a member or entry: a comma, the closing bracket, or a fault named in plain words.
    // `kind` is "an object" or "an array".
    // False on a fault; `more` tells whether another item follows.
    bool AfterItem(size_t open, char close, const char* kind, size_t itemStart, size_t itemEnd,
                   bool& more) {
        SkipSpace();
        // `kind + 3` skips "an ", which leaves "object" or "array". The fault points at the
        // opening bracket, since the end of the file would not show which one is open.
        if (AtEnd())
            return Fail(open, std::string("unclosed ") + (kind + 3) + ": '" + text[open] +
                                  "' has no matching '" + close + "'");
        if (Peek() == close) {
            ++i;
            more = false;
            return true;
        }
        if (Peek() == ',') {
            // The comma's place is kept, because the closer may be lines below and the fault
            // belongs at the comma.
            size_t comma = i++;
            SkipSpace();
            if (!AtEnd() && Peek() == close)
                return Fail(comma, std::string("trailing comma: nothing follows it before '") +
                                       close + "'");
            // Also reached when the text ends after the comma; the caller's next round reports
            // that.
            more = true;
            return true;
        }
        // Points just behind the finished item, not at the next one: with `"a": 1` on one line and
        // `"b": 2` on the next, the caret stands after the 1.
        if (StartsValue(Peek()))
            return Fail(itemEnd, "missing comma after " +
                                     Shown(text.substr(itemStart, itemEnd - itemStart)));
        return Fail(i, std::string("unexpected '") + Peek() + "' in " + kind +
                           ": expected ',' or '" + close + "'");
    }

    bool Object(int depth) {
        size_t open = i++;
        SkipSpace();
        if (!AtEnd() && Peek() == '}') {
            ++i;
            return true;
        }
        for (bool more = true; more;) {
            SkipSpace();
            if (AtEnd())
                return Fail(open, "unclosed object: '{' has no matching '}'");
            size_t keyStart = i;
            if (Peek() != '"') {
                if (std::isalpha(static_cast<unsigned char>(Peek())) || Peek() == '\'')
                    return Fail(i, "a key takes double quotes");
                return Fail(i, std::string("unexpected '") + Peek() +
                                   "': expected a key in double quotes");
            }
            if (!String())
                return false;
            // The key is taken raw, with its quotes, as it is shown in the messages.
            std::string key(text.substr(keyStart, i - keyStart));
            SkipSpace();
            // At the end of the file there is no character to point at, so the key is marked
            // instead.
            if (AtEnd() || Peek() != ':')
                return Fail(AtEnd() ? keyStart : i, "missing colon after key " + Shown(key));
            ++i;
            SkipSpace();
            // Checked before Value, which would only call the comma or brace unexpected and not
            // name the key.
            if (!AtEnd() && (Peek() == ',' || Peek() == '}'))
                return Fail(i, "missing value after key " + Shown(key));
            if (!Value(depth + 1))
                return false;
            // The item starts at the key, so a missing comma quotes key and value together. `i` is
            // passed by value and still marks the item's end after spaces are skipped.
            if (!AfterItem(open, '}', "an object", keyStart, i, more))
                return false;
        }
        return true;
    }

    bool Array(int depth) {
        size_t open = i++;
        SkipSpace();
        if (!AtEnd() && Peek() == ']') {
            ++i;
            return true;
        }
        for (bool more = true; more;) {
            SkipSpace();
            // Catches `[,1]` and `[1,,2]`; a comma right before the closing bracket was already
            // reported by AfterItem.
            if (!AtEnd() && Peek() == ',')
                return Fail(i, "an empty entry: write null for an entry with no value");
            size_t start = i;
            if (!AtEnd() && Peek() == '}')
                return Fail(i, "unexpected '}': expected a value or ']'");
            if (!Value(depth + 1))
                return false;
            if (!AfterItem(open, ']', "an array", start, i, more))
                return false;
        }
        return true;
    }

    std::string_view text;
    size_t i = 0;
    std::optional<JsonFault> fault;
};

} // namespace

std::optional<JsonFault> FindJsonFault(std::string_view text) {
    return Diagnoser(text).Run();
}

TextPlace PlaceOf(std::string_view text, size_t offset) {
    TextPlace place{1, 1};
    offset = std::min(offset, text.size());
    for (size_t k = 0; k < offset; ++k) {
        if (text[k] == '\n') {
            ++place.line;
            place.column = 1;
        } else if (!IsContinuation(text[k])) {
            ++place.column;
        }
    }
    return place;
}

std::string Excerpt(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    size_t begin = offset;
    while (begin > 0 && text[begin - 1] != '\n')
        --begin;
    size_t end = text.find('\n', offset);
    if (end == std::string_view::npos)
        end = text.size();
    // With CRLF line ends the carriage return is kept out of the excerpt.
    if (end > begin && text[end - 1] == '\r')
        --end;
    // Cut a long line to a window of whole characters around the caret.
    auto back = [&](size_t from, size_t chars) {
        // Steps back over whole characters: one is counted when its first byte is reached, so the
        // window does not start inside it.
        while (from > begin && chars > 0) {
            --from;
            if (!IsContinuation(text[from]))
                --chars;
        }
        return from;
    };
    auto forward = [&](size_t from, size_t chars) {
        while (from < end && chars > 0) {
            ++from;
            while (from < end && IsContinuation(text[from]))
                ++from;
            --chars;
        }
        return from;
    };
    // On a line of 200 ASCII characters with the fault at 120, this shows 70 up to 170 with dots
    // on both sides.
    size_t from = back(offset, kWindow), to = forward(offset, kWindow);
    std::string shown = (from > begin ? "..." : "") + std::string(text.substr(from, to - from)) +
                        (to < end ? "..." : "");
    // Three spaces stand under the leading dots and keep the caret aligned.
    std::string caret = from > begin ? "   " : "";
    // A tab is repeated as a tab, so the caret lines up whatever width tabs are shown at.
    for (size_t k = from; k < offset; ++k)
        if (!IsContinuation(text[k]))
            caret += text[k] == '\t' ? '\t' : ' ';
    return "    " + shown + "\n    " + caret + "^";
}

} // namespace folio::scene_data
