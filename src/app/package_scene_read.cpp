#include "app/package_scene_read.h"

#include "scene_data/json_lines.h"

namespace folio::app {

PackageSceneRead ReadPackageScene(const std::filesystem::path& packageDir,
                                  const std::filesystem::path& scenePath, const std::string& key,
                                  scene_data::ReadOptions options) {
    PackageSceneRead read;
    size_t maxFileBytes = options.maxFileBytes;
    read.reader = std::make_shared<scene_data::BookReader>(packageDir, std::move(options));
    scene_data::Issues issues;
    std::string relative = std::filesystem::relative(scenePath, packageDir).generic_string();
    auto scene = read.reader->ReadScene(relative, "manifest.json", "scenes." + key, issues);
    if (scene && !issues.HasErrors()) {
        read.scene = std::move(scene);
        return read;
    }
    scene_data::AddLines(issues, packageDir, maxFileBytes);
    issues.PrefixFiles(key + "/");
    read.errors = issues.ErrorTexts();
    return read;
}

} // namespace folio::app
