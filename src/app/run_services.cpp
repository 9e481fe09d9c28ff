#include "app/run_services.h"

#include "app/camera_feed.h"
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

std::function<void()> CreateCameraFeed(const scene_data::Book&, const RunOptions& options,
                                       World& world, std::string&,
                                       std::function<void(const tracking::Frame&)> onPicture) {
    if (options.camera.empty())
        return {};
    tracking::TrackerSettings settings;
    if (!options.cacheDir.empty())
        settings.cacheDir = std::filesystem::path(options.cacheDir) / "targets";
    auto feed = std::make_shared<CameraFeed>(world, options.camera, std::move(settings));
    feed->onPicture = std::move(onPicture);
    return [feed] { feed->InputPhase(); };
}

} // namespace folio::app
