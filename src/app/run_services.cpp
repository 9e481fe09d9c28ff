/*
 * Builds the two optional services of a run from the book and the command line. Each factory
 * returns an empty result when its service was not asked for; otherwise it fills a settings object
 * and moves it into the new service. The camera feed is also tested for an open source before it
 * is handed out as a callable.
 */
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
    settings.cacheDir = options.cacheDir;
    ApplyBookContent(book, settings);
    // Options are written after ApplyBookContent so that they win over the book's own values.
    settings.throttleBytesPerSecond = options.throttleBytesPerSecond;
    if (!options.caFile.empty())
        settings.caFile = std::filesystem::absolute(options.caFile).string();
    // Copies only an option that was given: if settings hold 20 and the option is unset, 20 stays;
    // if the option is 5, it becomes 5.
    auto take = [](const std::optional<double>& from, double& to) {
        if (from)
            to = *from;
    };
    take(options.connectTimeout, settings.connectTimeoutSeconds);
    take(options.stallTimeout, settings.stallTimeoutSeconds);
    take(options.lowSpeedLimit, settings.lowSpeedBytesPerSecond);
    take(options.lowSpeedWindow, settings.lowSpeedWindowSeconds);
    take(options.deadline, settings.deadlineSeconds);
    // Copied here, because the same function is moved into ContentSystem below.
    settings.trace = trace;
    scene_data::ReadOptions readOptions =
        book.reader ? book.reader->Options() : scene_data::ReadOptions{};
    return std::make_unique<ContentSystem>(world, std::move(settings), std::move(readOptions),
                                           std::move(trace), std::move(report));
}

std::function<void()> CreateCameraFeed(const scene_data::Book&, const RunOptions& options,
                                       World& world, std::string& error,
                                       std::function<void(const tracking::Frame&)> onPicture,
                                       std::function<void()> onStill, bool realTime) {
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
    // Shared, because std::function needs a copyable callable. The returned lambda holds the feed,
    // which lives until the last copy of that callable is gone.
    auto feed = std::make_shared<CameraFeed>(world, options.camera, std::move(settings), realTime);
    if (!feed->Opened()) {
        error = feed->OpenError();
        return {};
    }
    // Set only once the source is open, so neither callback can run during construction.
    feed->onPicture = std::move(onPicture);
    feed->onStill = std::move(onStill);
    return [feed] { feed->InputPhase(); };
}

} // namespace folio::app
