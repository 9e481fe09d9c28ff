#include "app/run_services.h"

#include "app/content_system.h"

namespace folio::app {

std::unique_ptr<RemoteContent> CreateRemoteContent(const scene_data::Book& book,
                                                   const RunOptions& options, World& world,
                                                   std::function<void(const std::string&)> trace,
                                                   std::string&) {
    if (book.contentCatalog.empty())
        return nullptr;
    remote::ContentSettings settings;
    const std::string& catalog = book.contentCatalog;
    bool isUrl = catalog.find("://") != std::string::npos;
    settings.catalogUrl =
        isUrl ? catalog
              : std::filesystem::absolute(book.root / catalog).lexically_normal().string();
    settings.cacheDir = options.cacheDir;
    settings.publicKey = book.contentPublicKey;
    settings.throttleBytesPerSecond = options.throttleBytesPerSecond;
    settings.trace = trace;
    scene_data::ReadOptions readOptions =
        book.reader ? book.reader->Options() : scene_data::ReadOptions{};
    return std::make_unique<ContentSystem>(world, std::move(settings), std::move(readOptions),
                                           std::move(trace));
}

std::function<void()> CreateCameraFeed(const scene_data::Book&, const RunOptions& options, World&,
                                       std::string& error) {
    if (!options.camera.empty())
        error = "--camera: no camera feed in this build yet";
    return {};
}

} // namespace folio::app
