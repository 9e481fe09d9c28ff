/*
 * Reads one scene of an unpacked package under that package's lock and returns the built scene, or
 * a null scene with the texts of its faults.
 */
#include "app/package_scene_read.h"

#include "scene_data/json_lines.h"

namespace folio::app {

PackageSceneRead ReadPackageScene(std::shared_ptr<PackageReader> package,
                                  const std::filesystem::path& scenePath, const std::string& key) {
    std::lock_guard lock(package->mutex);
    scene_data::BookReader& reader = package->reader;
    PackageSceneRead read;
    read.folder = reader.Root();
    scene_data::Issues issues;
    std::string relative = std::filesystem::relative(scenePath, reader.Root()).generic_string();
    auto scene = reader.ReadScene(relative, "manifest.json", "scenes." + key, issues);
    if (scene && !issues.HasErrors()) {
        read.scene = std::move(scene);
        return read;
    }
    // Lines are looked up while the file names are still relative to the package root; the prefix,
    // which turns `manifest.json` into `KEY/manifest.json`, must come after.
    scene_data::AddLines(issues, reader.Root(), reader.Options().maxFileBytes);
    issues.PrefixFiles(key + "/");
    read.errors = issues.ErrorTexts();
    return read;
}

} // namespace folio::app
