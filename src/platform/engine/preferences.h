// Preferences: the persistent key-to-integer store. Saving replaces the stored text whole (a file
// written aside, flushed and renamed over the old one; the page's localStorage in the browser),
// so a crash at any moment leaves the old or the new content.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace folio {

class Preferences {
public:
    Preferences() = default; // in memory only
    // Reads `file` if it exists. A corrupt file is moved aside (its name + ".corrupt") and reported
    // in `error`; the store then starts empty.
    bool Open(std::filesystem::path file, std::string& error);

    bool HasKey(const std::string& key) const { return values.count(key) != 0; }
    int GetInt(const std::string& key, int fallback = 0) const;
    void SetInt(const std::string& key, int value) {
        values[key] = value;
        dirty = true;
    }
    void DeleteKey(const std::string& key) { dirty |= values.erase(key) != 0; }
    // Writes to the backing file, if any. Returns false and says why on failure.
    bool Save(std::string* error = nullptr);
    bool Dirty() const { return dirty; }
    const std::map<std::string, int>& All() const { return values; }
    const std::filesystem::path& File() const { return file; }

private:
    std::filesystem::path file;
    std::map<std::string, int> values;
    bool dirty = false;
};

} // namespace folio
