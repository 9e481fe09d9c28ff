// `folio web`'s offline half: the web app manifest (installable, the cover as its icon) and the
// list the service worker keeps, so a book opened once opens again without a network.
#pragma once

#include <filesystem>
#include <string>

namespace folio::app {

// Written into the site beside the page; an earlier output's copies are folio web's own.
inline constexpr const char* kOfflineFiles[] = {"manifest.webmanifest", "offline.json"};

// The book's cover, book-relative: the image of the start scene's first ImageTarget; empty when
// there is none.
std::string BookCoverImage(const std::filesystem::path& book);

// Writes SITE/manifest.webmanifest and SITE/offline.json (every file of the site, under a
// version that changes with any of them). Call after the rest of the site is written.
bool WriteOfflineFiles(const std::filesystem::path& book, const std::filesystem::path& site,
                       std::string& error);

} // namespace folio::app
