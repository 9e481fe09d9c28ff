/*
 * Gives issues their line and column by scanning the JSON text again. New issues are grouped by
 * file so that each file is read once, and the object names are stripped from their paths. A
 * single scan then looks for all the paths of a file: it builds the path of each value as it goes,
 * compares it with the wanted ones and stops early when the last is found. The paths it builds
 * must be spelled exactly as JoinPath and IndexPath spell them, or nothing matches.
 */
#include "scene_data/json_lines.h"

#include "scene_data/json_io.h"

#include <cstdint>
#include <map>
#include <unordered_map>

namespace folio::scene_data {

namespace {

// Bounds the recursion on its own, since the scan reads the file afresh and does not rely on an
// earlier nesting check.
constexpr int kMaxScanDepth = 256;

// Encodes one code point in one to four bytes: U+00E9 is below 0x800 and gives 0xC3 0xA9.
void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Walks a JSON text, keeping the path of the value it stands at; never fails, stops at garbage.
class Scanner {
public:
    Scanner(std::string_view t, const std::unordered_map<std::string, size_t>& w,
            std::vector<TextPlace>& l)
        : text(t), wanted(w), lines(l), left(w.size()) {}

    void Run() { Value(0); }

private:
    // The scan also ends once no wanted path is left, so an issue near the top of a large file
    // costs little.
    bool Done() const { return left == 0 || i >= text.size(); }

    void SkipSpace() {
        while (i < text.size()) {
            char c = text[i];
            // Lines are counted here alone, which suffices because valid JSON has no raw newline
            // inside a string.
            if (c == '\n') {
                ++line;
                lineStart = i + 1;
            } else if (c != ' ' && c != '\t' && c != '\r')
                return;
            ++i;
        }
    }

    // The first mark of a path wins. A member's key is marked before its value, so the place is
    // the key's, and of duplicate keys the first one counts. `at` must lie on the current line,
    // because the column is counted from `lineStart`.
    void Mark(size_t at) {
        auto it = wanted.find(path);
        if (it != wanted.end() && lines[it->second].line == 0) {
            int column = 1;
            // UTF-8 continuation bytes are left out, so the column counts characters and not
            // bytes.
            for (size_t k = lineStart; k < at; ++k)
                column += (static_cast<unsigned char>(text[k]) & 0xC0) != 0x80;
            lines[it->second] = {line, column};
            --left;
        }
    }

    // Takes up to four characters; one that is not a hex digit counts as 0, so the scan goes on.
    unsigned Hex4() {
        unsigned v = 0;
        for (int k = 0; k < 4 && i < text.size(); ++k, ++i) {
            char c = text[i];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= unsigned(c - 'A' + 10);
        }
        return v;
    }

    // At the opening quote; leaves `out` with the decoded text.
    void String(std::string* out) {
        ++i;
        while (i < text.size() && text[i] != '"') {
            char c = text[i++];
            if (c != '\\') {
                if (out)
                    *out += c;
                continue;
            }
            if (i >= text.size())
                return;
            char e = text[i++];
            if (!out)
                continue;
            switch (e) {
            case 'n':
                *out += '\n';
                break;
            case 't':
                *out += '\t';
                break;
            case 'r':
                *out += '\r';
                break;
            case 'b':
                *out += '\b';
                break;
            case 'f':
                *out += '\f';
                break;
            case 'u': {
                uint32_t code = Hex4();
                // Characters above U+FFFF come as two escapes: D83D and DE00 give 0x10000 + (0x3D
                // << 10) + 0x200 = 0x1F600.
                if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i] == '\\' &&
                    text[i + 1] == 'u') {
                    i += 2;
                    uint32_t low = Hex4();
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                AppendUtf8(*out, code);
                break;
            }
            // The quote, the backslash and the slash stand for themselves.
            default:
                *out += e;
            }
        }
        ++i;
    }

    void Value(int depth) {
        SkipSpace();
        // Past the depth limit nothing is consumed, so the enclosing levels find no comma or
        // closer and return as well.
        if (Done() || depth > kMaxScanDepth)
            return;
        Mark(i);
        char c = text[i];
        if (c == '{')
            Object(depth);
        else if (c == '[')
            Array(depth);
        else if (c == '"')
            String(nullptr);
        else
            while (i < text.size() &&
                   std::string_view(",]} \t\r\n").find(text[i]) == std::string_view::npos)
                ++i;
    }

    void Object(int depth) {
        ++i;
        // Each level appends its step to the shared `path` and cuts it back to this length, which
        // saves a new string for each value.
        size_t keep = path.size();
        for (;;) {
            SkipSpace();
            if (Done() || text[i] != '"') {
                if (i < text.size() && text[i] == '}')
                    ++i;
                return;
            }
            std::string key;
            size_t keyStart = i;
            String(&key);
            // No dot before a key at the top: "objects", then "objects[0].name".
            if (keep != 0)
                path += '.';
            path += key;
            // This must come before the next SkipSpace, which may cross a newline and move
            // `lineStart` past the key.
            Mark(keyStart);
            SkipSpace();
            // Returning here leaves the key on `path`; the enclosing level, if there is one, cuts
            // it off with its own resize.
            if (Done() || text[i] != ':')
                return;
            ++i;
            Value(depth + 1);
            path.resize(keep);
            SkipSpace();
            if (Done() || text[i] != ',') {
                if (i < text.size() && text[i] == '}')
                    ++i;
                return;
            }
            ++i;
        }
    }

    void Array(int depth) {
        ++i;
        size_t keep = path.size();
        for (size_t index = 0;; ++index) {
            SkipSpace();
            if (Done())
                return;
            // Tested before an index is appended, so an empty array yields no "[0]".
            if (text[i] == ']') {
                ++i;
                return;
            }
            path += "[" + std::to_string(index) + "]";
            Value(depth + 1);
            path.resize(keep);
            SkipSpace();
            if (Done() || text[i] != ',') {
                if (i < text.size() && text[i] == ']')
                    ++i;
                return;
            }
            ++i;
        }
    }

    std::string_view text;
    const std::unordered_map<std::string, size_t>& wanted;
    std::vector<TextPlace>& lines;
    // Wanted paths not yet found; Mark lowers it once for each.
    size_t left;
    size_t i = 0;
    size_t lineStart = 0;
    int line = 1;
    std::string path;
};

// A fault of a whole JSON file points at its start; a picture's or a sound's has no line.
bool IsJsonFile(const std::string& file) {
    return file.size() >= 5 && file.compare(file.size() - 5, 5, ".json") == 0;
}

} // namespace

// Drops the `{name}` after an index, as NamedPath adds it. In "a[0]{x}y}.b" the first closing
// brace is followed by "y" and so belongs to the name; the second stands before a dot and ends it,
// which gives "a[0].b". A brace with no such end is kept as text.
std::string PlainPath(std::string_view where) {
    std::string out;
    for (size_t i = 0; i < where.size(); ++i) {
        if (where[i] == '{' && i > 0 && where[i - 1] == ']') {
            // A name may hold braces itself: it ends at the brace before a step or the end.
            size_t end = i + 1;
            while (end < where.size() &&
                   !(where[end] == '}' &&
                     (end + 1 == where.size() || where[end + 1] == '.' || where[end + 1] == '[')))
                ++end;
            if (end < where.size()) {
                i = end;
                continue;
            }
        }
        out += where[i];
    }
    return out;
}

std::vector<TextPlace> PlacesOf(std::string_view text, const std::vector<std::string>& paths) {
    // Each distinct path is looked for once; repeats share its line.
    std::unordered_map<std::string, size_t> wanted;
    // emplace ignores a repeat, so the numbers run without gaps: a, b, a become 0 and 1, and the
    // answer still has three places.
    for (auto& p : paths)
        wanted.emplace(p, wanted.size());
    std::vector<TextPlace> distinct(wanted.size());
    if (!wanted.empty())
        Scanner(text, wanted, distinct).Run();
    std::vector<TextPlace> lines;
    for (auto& p : paths)
        lines.push_back(distinct[wanted[p]]);
    return lines;
}

void AddLines(Issues& issues, const std::filesystem::path& root, size_t maxBytes) {
    std::map<std::string, std::vector<Issue*>> byFile;
    // An issue that already has a line, such as a parse fault, keeps it.
    for (Issue& issue : issues.TakeUnlocated())
        if (issue.line == 0 && (!issue.where.empty() || IsJsonFile(issue.file)))
            byFile[issue.file].push_back(&issue);
    for (auto& [file, list] : byFile) {
        std::string text;
        if (ReadFileBounded(root / file, maxBytes, text) != FileRead::Ok)
            continue;
        std::vector<std::string> paths;
        for (Issue* issue : list)
            paths.push_back(PlainPath(issue->where));
        std::vector<TextPlace> places = PlacesOf(text, paths);
        for (size_t i = 0; i < list.size(); ++i) {
            // An empty path would match the first value, which may stand below blank lines; the
            // start of the file is wanted instead.
            if (list[i]->where.empty())
                places[i] = {1, 1};
            list[i]->line = places[i].line;
            list[i]->column = places[i].column;
        }
    }
}

} // namespace folio::scene_data
