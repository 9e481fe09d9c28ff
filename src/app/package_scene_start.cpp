// Reading the scene probes every file it names: off the main thread, so frames go on.
#include "app/package_scene_read.h"

#include <chrono>
#include <future>

namespace folio::app {
namespace {

// Destroying it waits for a read still running; the read holds its own share of its reader.
class ThreadRead : public PendingSceneRead {
public:
    explicit ThreadRead(std::future<PackageSceneRead> f) : result(std::move(f)) {}
    bool Ready() override {
        return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    PackageSceneRead Take() override { return result.get(); }

private:
    std::future<PackageSceneRead> result;
};

} // namespace

std::unique_ptr<PendingSceneRead> StartPackageSceneRead(std::shared_ptr<PackageReader> package,
                                                        const std::filesystem::path& scenePath,
                                                        const std::string& key) {
    return std::make_unique<ThreadRead>(
        std::async(std::launch::async, ReadPackageScene, std::move(package), scenePath, key));
}

} // namespace folio::app
