// The site's icon (the browser's tab, a phone's home screen): the book's cover.
#pragma once

#include <filesystem>
#include <string>

namespace folio::app {

// Writes `file` (PNG, square): the first cover image of the book's start scene, fitted whole on a
// transparent square, or a plain square in the page's colour when the scene has none. False with
// `error` set when it cannot be written.
bool WriteWebIcon(const std::filesystem::path& book, const std::filesystem::path& file,
                  std::string& error);

} // namespace folio::app
