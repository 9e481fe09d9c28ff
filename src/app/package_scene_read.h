// Reading a fetched package's scene: files, probes and every asset the scene names. It touches
// no world, so it runs off the main thread while frames go on.
#pragma once

#include "scene_data/book_reader.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace folio::app {

struct PackageSceneRead {
    std::shared_ptr<scene_data::BookReader> reader; // holds the package's shared assets
    std::shared_ptr<scene_data::SceneData> scene;   // null: the scene does not build
    // `KEY/file:line: json-path: message`, one per fault.
    std::vector<std::string> errors;
};

PackageSceneRead ReadPackageScene(const std::filesystem::path& packageDir,
                                  const std::filesystem::path& scenePath, const std::string& key,
                                  scene_data::ReadOptions options);

} // namespace folio::app
