// What reading a book found wrong: `file: json-path: message`, errors and warnings in the order
// met.
#pragma once

#include <string>
#include <vector>

namespace folio::scene_data {

struct Issue {
    std::string file; // book-relative, e.g. "scenes/start.json"
    std::string
        where; // json path, e.g. "objects[0].components[1].SceneName"; empty: the whole file
    std::string message;
    bool warning = false;
    std::string Text() const;
};

class Issues {
public:
    void Error(std::string file, std::string where, std::string message);
    void Warn(std::string file, std::string where, std::string message);
    bool HasErrors() const { return errorCount != 0; }
    size_t ErrorCount() const { return errorCount; }
    size_t WarningCount() const { return items.size() - errorCount; }
    const std::vector<Issue>& All() const { return items; }
    std::vector<std::string> ErrorTexts() const;

private:
    std::vector<Issue> items;
    size_t errorCount = 0;
};

// "objects[0]" + "components" -> "objects[0].components"
std::string JoinPath(const std::string& base, const std::string& key);
std::string IndexPath(const std::string& base, size_t index);

} // namespace folio::scene_data
