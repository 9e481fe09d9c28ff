/*
 * Checks the outer shape of a YAML text line by line, without parsing its values, and returns a
 * message for the first line that breaks it. The scan moves through three states: before the root
 * line, inside the root map and past the end marker. The root's indent, taken from the first
 * content line, decides which later lines still belong to the document.
 */
#include "tracking/yaml_layout.h"

#include <algorithm>

namespace folio::tracking {
namespace {

// The line as OpenCV's reader sees it: leading spaces skipped, nothing after a '\r', and a
// line that then starts with '#' is a comment.
struct YamlLine {
    std::string_view content;
    size_t indent = 0;
    bool Blank() const { return content.empty() || content[0] == '#'; }
};

// The indent counts from the start of `line` even when `from` skips a marker, so "--- a: 1" read
// from 3 gives indent 4.
YamlLine Significant(std::string_view line, size_t from) {
    const size_t start = line.find_first_not_of(' ', from);
    if (start == std::string_view::npos)
        return {{}, line.size()};
    std::string_view content = line.substr(start);
    content = content.substr(0, content.find('\r'));
    return {content, start};
}

std::string AtLine(int number, const char* what) {
    return "line " + std::to_string(number) + ": " + what;
}

constexpr const char* kAfterEnd = "text after the end of the YAML document";

} // namespace

std::string YamlLayoutProblem(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    if (!text.starts_with("%YAML"))
        return {};
    bool started = false; // past the "---" marker
    bool ended = false;   // past the "..." marker
    size_t rootIndent = std::string_view::npos;
    int number = 0;
    // With `<=`, a text ending in a newline gets one more, empty line; `at` then passes the size
    // and the loop ends.
    for (size_t at = 0; at <= text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        YamlLine l = Significant(line, 0);
        if (l.Blank())
            continue;
        if (ended)
            return AtLine(number, kAfterEnd);
        if (rootIndent == std::string_view::npos) {
            if (!started && l.content[0] == '%')
                continue; // a directive
            if (!started && l.content.starts_with("---")) {
                started = true;
                l = Significant(line, l.indent + 3);
                if (l.Blank())
                    continue;
            }
            const char first = l.content[0];
            // This also sees what follows "---" on the same line, since `l` was re-read past the
            // marker.
            if (first == '{' || first == '[' || first == '!')
                return AtLine(number, "the document must be a block-style map");
            if (!l.content.starts_with("...")) {
                rootIndent = l.indent;
                continue;
            }
        } else if (l.indent < rootIndent) {
            // A line shallower than the root cannot belong to the map, so it counts as trailing
            // text.
            return AtLine(number, kAfterEnd);
        } else if (l.indent > rootIndent || !l.content.starts_with("...")) {
            continue;
        }
        // "..." ends the document; OpenCV then reads on from just past it.
        ended = true;
        if (!Significant(l.content, 3).Blank())
            return AtLine(number, kAfterEnd);
    }
    return {};
}

} // namespace folio::tracking
