/*
 * Collects errors and warnings in one list and formats them as text. Errors are also tallied
 * apart, and the warning count is the list's size less that tally, so code that adds an error must
 * raise it too. A second mark, `located`, separates the issues already handed out for line lookup
 * from the newer ones.
 */
#include "scene_data/issues.h"

namespace folio::scene_data {

std::string Issue::Text() const {
    std::string s = file;
    // With a known line an unknown column prints as 1, as in `a.json:7:1`; without a line neither
    // is printed.
    if (line > 0)
        s += ":" + std::to_string(line) + ":" + std::to_string(column > 0 ? column : 1);
    s += warning ? ": warning: " : ": error: ";
    if (!where.empty())
        s += where + ": ";
    s += message;
    if (!excerpt.empty())
        s += "\n" + excerpt;
    return s;
}

// The reference points into the vector, so it holds only until the next issue is added.
Issue& Issues::Add(std::string file, std::string where, std::string message, bool warning) {
    Issue& issue = items.emplace_back();
    issue.file = std::move(file);
    issue.where = std::move(where);
    issue.message = std::move(message);
    issue.warning = warning;
    return issue;
}

Issue& Issues::Error(std::string file, std::string where, std::string message) {
    ++errorCount;
    return Add(std::move(file), std::move(where), std::move(message), false);
}

Issue& Issues::Warn(std::string file, std::string where, std::string message) {
    return Add(std::move(file), std::move(where), std::move(message), true);
}

std::vector<std::string> Issues::ErrorTexts() const {
    std::vector<std::string> r;
    for (auto& i : items)
        if (!i.warning)
            r.push_back(i.Text());
    return r;
}

// The span is a view for editing in place; adding an issue may reallocate the list and leave it
// dangling.
std::span<Issue> Issues::TakeUnlocated() {
    std::span<Issue> fresh(items.data() + located, items.size() - located);
    located = items.size();
    return fresh;
}

void Issues::PrefixFiles(const std::string& prefix) {
    for (auto& i : items)
        i.file = prefix + i.file;
}

// `located` stays put, so the next TakeUnlocated hands out the appended issues too.
void Issues::Append(const Issues& other) {
    for (auto& i : other.items) {
        items.push_back(i);
        if (!i.warning)
            ++errorCount;
    }
}

std::string JoinPath(const std::string& base, const std::string& key) {
    return base.empty() ? key : base + "." + key;
}

std::string IndexPath(const std::string& base, size_t index) {
    return base + "[" + std::to_string(index) + "]";
}

std::string NamedPath(const std::string& base, const std::string& name) {
    return base.empty() || name.empty() ? base : base + "{" + name + "}";
}

} // namespace folio::scene_data
