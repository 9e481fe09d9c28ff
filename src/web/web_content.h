// The book's content from the server in the page: the same content system as `folio run`, its
// cache in the folder the page keeps in the browser's storage (IndexedDB).
#pragma once

#include "platform/remote/remote_content.h"
#include "scene_data/book.h"

#include <functional>
#include <memory>
#include <string>

namespace folio {
class World;
}

namespace folio::web {

// The folder the page mounts on the browser's storage before the book starts.
inline constexpr const char* kCacheFolder = "/cache/folio";

// Null when the book has no `content.catalog`. `trace` may be empty; `report` gets every failure.
std::unique_ptr<RemoteContent> StartWebContent(const scene_data::Book& book, World& world,
                                               std::function<void(const std::string&)> trace,
                                               std::function<void(const std::string&)> report);
// Before the content system goes: the pump between frames lets it be.
void StopWebContent(const RemoteContent* content);

} // namespace folio::web
