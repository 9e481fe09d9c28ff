#include "app/run_services.h"

namespace folio::app {

std::unique_ptr<RemoteContent> CreateRemoteContent(const scene_data::Book&, const RunOptions&,
                                                   World&, std::string&) {
    return nullptr;
}

std::function<void()> CreateCameraFeed(const scene_data::Book&, const RunOptions& options, World&,
                                       std::string& error) {
    if (!options.camera.empty())
        error = "--camera: no camera feed in this build yet";
    return {};
}

} // namespace folio::app
