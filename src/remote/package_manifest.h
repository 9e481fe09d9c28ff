#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace folio::remote {

inline constexpr const char* kPackageFormat = "folio-package/1";
inline constexpr const char* kManifestFile = "manifest.json";
inline constexpr size_t kMaxManifestBytes = 1u << 20;
inline constexpr size_t kMaxPackageScenes = 1024;

struct PackageScene {
    std::string name;
    std::string path; // relative to the package folder
};

struct PackageManifest {
    std::vector<PackageScene> scenes; // as written; the key's own scene first

    const PackageScene* FindScene(const std::string& name) const;
};

struct ManifestRead {
    std::optional<PackageManifest> manifest;
    std::string error;
};

// Reads packageDir/manifest.json and checks that every scene file is inside the folder and that
// the first scene is `key` (when key is not empty).
ManifestRead ReadPackageManifest(const std::filesystem::path& packageDir, const std::string& key);
// As ReadPackageManifest, with the manifest's text already read.
ManifestRead ParsePackageManifest(const std::string& text, const std::filesystem::path& packageDir,
                                  const std::string& key);

} // namespace folio::remote
