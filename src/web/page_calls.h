// What the runtime tells the page: error and warning lines (Module.folioReport) and trace lines
// (Module.folioEvent); and streams that hand each finished line to one of them.
#pragma once

#include <functional>
#include <ostream>
#include <streambuf>
#include <string>

namespace folio::web {

// "error" or "warning" by the line's own wording, as `folio check` prints them.
void ReportToPage(const std::string& line);
void EventToPage(const std::string& line);
// The page gave the module a canvas to draw on.
bool HasCanvas();

// A stream whose every line, without its newline, goes to `sink`.
class LineStream : public std::ostream {
public:
    explicit LineStream(std::function<void(const std::string&)> sink);
    // What is left of the last line, if it had no newline.
    void Flush();

private:
    class Buffer : public std::streambuf {
    public:
        std::function<void(const std::string&)> sink;
        std::string line;

    protected:
        int overflow(int c) override;
    };
    Buffer buffer;
};

} // namespace folio::web
