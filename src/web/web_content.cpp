#include "web/web_content.h"

#include "app/content_system.h"
#include "app/run_services.h"

#include <emscripten.h>
#include <vector>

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

// Each load's progress as the book sees it, for the page (folio-fetch.js): a progress bar of
// the page's own, or a test, reads it without a trace of every frame.
EM_JS(void, folio_content_progress, (const char* key, double fraction), {
    if (Module.folioContentProgress)
        Module.folioContentProgress(UTF8ToString(key), fraction);
});

// The content system with the page told of every change of a load's progress.
class ProgressToPage : public RemoteContent {
public:
    explicit ProgressToPage(std::unique_ptr<app::ContentSystem> system)
        : system(std::move(system)) {}

    const app::ContentSystem* System() const { return system.get(); }

    std::shared_ptr<LocationsOperation> LoadResourceLocations(const std::string& key) override {
        return system->LoadResourceLocations(key);
    }
    std::shared_ptr<SceneLoadHandle> LoadScene(const std::string& key, LoadSceneMode mode,
                                               bool activateOnLoad, int priority) override {
        auto handle = system->LoadScene(key, mode, activateOnLoad, priority);
        if (handle)
            watched.push_back({handle, -1});
        return handle;
    }
    void ActivateScene(const LoadedScene& scene) override { system->ActivateScene(scene); }
    void Release(const std::shared_ptr<SceneLoadHandle>& handle) override {
        system->Release(handle);
    }
    void Poll() override {
        system->Poll();
        for (auto& load : watched) {
            float now = load.handle->PercentComplete();
            if (now != load.told && load.handle->IsValid()) {
                load.told = now;
                folio_content_progress(load.handle->Key().c_str(), now);
            }
        }
        std::erase_if(watched,
                      [](const Watched& w) { return w.handle->IsDone() || !w.handle->IsValid(); });
    }
    bool Busy() const override { return system->Busy(); }

private:
    struct Watched {
        std::shared_ptr<SceneLoadHandle> handle;
        float told;
    };
    std::unique_ptr<app::ContentSystem> system;
    std::vector<Watched> watched;
};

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
    return std::make_unique<ProgressToPage>(std::move(content));
}

void StopWebContent(const RemoteContent* content) {
    auto* shown = dynamic_cast<const ProgressToPage*>(content);
    if (shown && shown->System() == pumped)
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
