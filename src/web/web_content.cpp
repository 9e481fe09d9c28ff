#include "web/web_content.h"

#include "app/content_system.h"
#include "app/run_services.h"

#include <emscripten.h>

namespace folio::web {
namespace {

// The page runs one book; its content system, for the pump between frames.
app::ContentSystem* pumped = nullptr;
bool pumpRunning = false;

// Writes what the cache gained to the browser's storage soon (see folio-fetch.js).
EM_JS(void, folio_cache_changed, (), {
    if (Module.folioCacheChanged)
        Module.folioCacheChanged();
});

// Frames alone would set the download's pace: between them, while the content system is busy,
// a timer moves it on (a few milliseconds at a time), and looks again now and then when idle.
EM_JS(void, folio_start_content_pump, (), {
    function Pump() {
        const busy = Module._folio_content_advance();
        setTimeout(Pump, busy ? 0 : 100);
    }
    setTimeout(Pump, 0);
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
    auto content = std::make_unique<app::ContentSystem>(
        world, std::move(settings), std::move(readOptions), std::move(trace), std::move(report));
    if (!pumpRunning)
        folio_start_content_pump();
    pumpRunning = true;
    pumped = content.get();
    return content;
}

void StopWebContent(const RemoteContent* content) {
    if (content == pumped)
        pumped = nullptr;
}

} // namespace folio::web

extern "C" EMSCRIPTEN_KEEPALIVE int folio_content_advance() {
    using folio::web::pumped;
    if (!pumped || !pumped->Busy())
        return 0;
    pumped->Advance();
    return 1;
}
