// Where the preferences' text is kept, per host: a file beside the run (preferences_store_file.cpp)
// or the page's localStorage, under the file's name (preferences_store_web.cpp).
#pragma once

#include <filesystem>
#include <string>

namespace folio::preferences_store {

// False when nothing is stored under `name`.
bool Read(const std::filesystem::path& name, std::string& text);
// Replaces the stored text whole: a crash at any moment leaves the old or the new. False with
// `what` set on failure.
bool Write(const std::filesystem::path& name, const std::string& text, std::string& what);
// Keeps a text that could not be read under a name of its own, which it returns.
std::string SetAside(const std::filesystem::path& name);

} // namespace folio::preferences_store
