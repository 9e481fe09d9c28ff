#include "web/web_content.h"

#include "app/content_system.h"
#include "app/run_services.h"

#include <emscripten.h>

namespace folio::web {
namespace {

// Writes what the cache gained to the browser's storage soon (see folio-fetch.js).
EM_JS(void, folio_cache_changed, (), {
    if (Module.folioCacheChanged)
        Module.folioCacheChanged();
});

} // namespace

std::unique_ptr<RemoteContent> StartWebContent(const scene_data::Book& book, World& world,
                                               std::function<void(const std::string&)> trace,
                                               std::function<void(const std::string&)> report) {
    if (book.contentCatalog.empty())
        return nullptr;
    remote::ContentSettings settings;
    app::ApplyBookContent(book, settings);
    settings.cacheDir = kCacheFolder;
    settings.trace = [trace](const std::string& line) {
        if (trace)
            trace(line);
        folio_cache_changed();
    };
    scene_data::ReadOptions readOptions =
        book.reader ? book.reader->Options() : scene_data::ReadOptions{};
    return std::make_unique<app::ContentSystem>(world, std::move(settings), std::move(readOptions),
                                                std::move(trace), std::move(report));
}

} // namespace folio::web
