// The debug log: lines kept in order; a sink (the `folio` command, a test) sees each as it comes.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace folio {

class DebugLog {
public:
    void Write(std::string line);
    const std::vector<std::string>& Lines() const { return lines; }
    size_t Count(const std::string& line) const;
    void Clear() { lines.clear(); }
    std::function<void(const std::string&)> sink;

private:
    std::vector<std::string> lines;
};

} // namespace folio
