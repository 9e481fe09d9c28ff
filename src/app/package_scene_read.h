// Reading a fetched package's scene: files, probes and every asset the scene names. It touches
// no world, so it runs off the main thread while frames go on.
#pragma once

#include "scene_data/book_reader.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace folio::app {

// One reader per unpacked package for the whole run, as the book has one: a scene loaded again
// shares the assets of its first load instead of holding a copy of each. One read at a time.
struct PackageReader {
    PackageReader(std::filesystem::path folder, scene_data::ReadOptions options)
        : reader(std::move(folder), std::move(options)) {}
    std::mutex mutex;
    scene_data::BookReader reader;
};

struct PackageSceneRead {
    std::filesystem::path folder;                 // the unpacked package
    std::shared_ptr<scene_data::SceneData> scene; // null: the scene does not build
    // `KEY/file:line: json-path: message`, one per fault.
    std::vector<std::string> errors;
};

PackageSceneRead ReadPackageScene(std::shared_ptr<PackageReader> package,
                                  const std::filesystem::path& scenePath, const std::string& key);

// A package's scene on its way: read on a thread of its own on the desktop; in the browser, read
// once the page has decoded the package's sounds and films' sound tracks.
class PendingSceneRead {
public:
    virtual ~PendingSceneRead() = default;
    virtual bool Ready() = 0;
    virtual PackageSceneRead Take() = 0; // once, when Ready()
};

std::unique_ptr<PendingSceneRead> StartPackageSceneRead(std::shared_ptr<PackageReader> package,
                                                        const std::filesystem::path& scenePath,
                                                        const std::string& key);

} // namespace folio::app
