#include "app/run_services.h"

#include "app/camera_feed.h"
#include "app/content_system.h"

namespace folio::app {

std::unique_ptr<RemoteContent> CreateRemoteContent(const scene_data::Book& book,
                                                   const RunOptions& options, World& world,
                                                   std::function<void(const std::string&)> trace,
                                                   std::function<void(const std::string&)> report,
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
                                           std::move(trace), std::move(report));
}

std::function<void()> CreateCameraFeed(const scene_data::Book&, const RunOptions& options,
                                       World& world, std::string& error) {
    if (options.camera.empty()) {
        if (!options.calibration.empty())
            error = "--calibration needs --camera";
        return {};
    }
    tracking::TrackerSettings settings;
    if (!options.calibration.empty()) {
        tracking::CameraModel calibration;
        if (!tracking::ReadCalibration(options.calibration, calibration, error))
            return {};
        settings.calibration = calibration;
    }
    if (!options.cacheDir.empty())
        settings.cacheDir = std::filesystem::path(options.cacheDir) / "targets";
    auto feed = std::make_shared<CameraFeed>(world, options.camera, std::move(settings));
    if (!feed->Opened()) {
        error = feed->OpenError();
        return {};
    }
    return [feed] { feed->InputPhase(); };
}

} // namespace folio::app
