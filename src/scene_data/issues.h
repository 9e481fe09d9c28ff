// What reading a book found wrong: `file:line:col: error|warning: json-path: message`, errors and
// warnings in the order met, in the form editors jump to.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace folio::scene_data {

struct Issue {
    std::string file; // book-relative, e.g. "scenes/start.json"
    // JSON path, e.g. "objects[0]{Cover}.components[1].SceneName"; empty: the whole file. An
    // object's name follows its index in braces.
    std::string where;
    std::string message;
    bool warning = false;
    int line = 0;   // of `where` in the file; 0: not known
    int column = 0; // 1-based, in characters; 0: not known
    // The source line and a caret under the column, shown after the message.
    std::string excerpt;
    std::string Text() const;
};

class Issues {
public:
    Issue& Error(std::string file, std::string where, std::string message);
    Issue& Warn(std::string file, std::string where, std::string message);
    bool HasErrors() const { return errorCount != 0; }
    size_t ErrorCount() const { return errorCount; }
    size_t WarningCount() const { return items.size() - errorCount; }
    const std::vector<Issue>& All() const { return items; }
    std::vector<std::string> ErrorTexts() const;
    // The issues added since the last call, for a pass that fills in their lines.
    std::span<Issue> TakeUnlocated();
    // Every file name gains `prefix` (issues of a package read from its own folder).
    void PrefixFiles(const std::string& prefix);
    void Append(const Issues& other);

private:
    Issue& Add(std::string file, std::string where, std::string message, bool warning);
    std::vector<Issue> items;
    size_t errorCount = 0;
    size_t located = 0;
};

// "objects[0]" + "components" -> "objects[0].components"
std::string JoinPath(const std::string& base, const std::string& key);
std::string IndexPath(const std::string& base, size_t index);
// "objects[0]" + "Cover" -> "objects[0]{Cover}": the path of a named object.
std::string NamedPath(const std::string& base, const std::string& name);

} // namespace folio::scene_data
