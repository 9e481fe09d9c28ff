/*
 * Carries text from C++ to functions the page may set on its Module object, and falls back to the
 * browser console where they are absent. A LineStream gathers characters in its Buffer and passes
 * each finished line to the sink it was given, which may be one of the calls here.
 */
#include "web/page_calls.h"

#include <emscripten.h>

namespace folio::web {

namespace {

// clang-format off
EM_JS(void, CallFolioReport, (const char* level, const char* text), {
    var l = UTF8ToString(level), t = UTF8ToString(text);
    if (Module["folioReport"]) Module["folioReport"](l, t);
    else if (l == "error") console.error(t);
    else console.warn(t);
});

EM_JS(void, CallFolioEvent, (const char* text), {
    var t = UTF8ToString(text);
    if (Module["folioEvent"]) Module["folioEvent"](t);
    else console.log(t);
});
EM_JS(int, ModuleHasCanvas, (), {
    return Module["canvas"] ? 1 : 0;
});
// clang-format on

} // namespace

void ReportToPage(const std::string& line) {
    bool warning = line.find("warning: ") != std::string::npos;
    CallFolioReport(warning ? "warning" : "error", line.c_str());
}

void EventToPage(const std::string& line) {
    CallFolioEvent(line.c_str());
}

bool HasCanvas() {
    return ModuleHasCanvas() != 0;
}

LineStream::LineStream(std::function<void(const std::string&)> sink) : std::ostream(&buffer) {
    buffer.sink = std::move(sink);
}

void LineStream::Flush() {
    if (!buffer.line.empty())
        buffer.sink(buffer.line);
    buffer.line.clear();
}

// Buffer sets up no put area, so each written character arrives here: "ab\nc" sends "ab" and keeps
// "c" until Flush.
int LineStream::Buffer::overflow(int c) {
    if (c == traits_type::eof())
        return traits_type::not_eof(c);
    if (c == '\n') {
        sink(line);
        line.clear();
    } else {
        line.push_back(char(c));
    }
    return c;
}

} // namespace folio::web
