/*
 * Turns a package's manifest.json into its list of scenes, or into an error text for the first
 * rule it breaks. ReadPackageManifest loads the file and passes the text to ParsePackageManifest,
 * which callers already holding the text can use directly. Checks run from the text inwards: size,
 * JSON shape, format, scene count, then each scene's path and its file on disk. The first failure
 * ends the parse, so a partly filled scene list is never returned.
 */
#include "remote/package_manifest.h"

#include "remote/safe_path.h"

#include <fstream>
#include <nlohmann/json.hpp>

namespace folio::remote {
namespace {

using nlohmann::ordered_json;

ManifestRead Failure(std::string error) {
    return {std::nullopt, std::move(error)};
}

} // namespace

const PackageScene* PackageManifest::FindScene(const std::string& name) const {
    for (const auto& scene : scenes) {
        if (scene.name == name) {
            return &scene;
        }
    }
    return nullptr;
}

ManifestRead ReadPackageManifest(const std::filesystem::path& packageDir, const std::string& key) {
    std::ifstream in(packageDir / kManifestFile, std::ios::binary);
    if (!in) {
        return Failure("package has no manifest.json");
    }
    // Asks for one byte over the limit: an oversized file then yields 1048577 bytes and fails the
    // parser's size check, without the rest being read.
    std::string text(kMaxManifestBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    return ParsePackageManifest(text, packageDir, key);
}

ManifestRead ParsePackageManifest(const std::string& text, const std::filesystem::path& packageDir,
                                  const std::string& key) {
    if (text.size() > kMaxManifestBytes) {
        return Failure("manifest.json: larger than " + std::to_string(kMaxManifestBytes) +
                       " bytes");
    }
    // With exceptions off, malformed text gives a discarded value. The ordered type keeps the
    // scenes as written, which the first-scene check below depends on.
    ordered_json document = ordered_json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        return Failure("manifest.json is not a JSON object");
    }
    auto format = document.find("format");
    if (format == document.end() || *format != kPackageFormat) {
        return Failure(std::string("manifest.json: format is not ") + kPackageFormat);
    }
    auto scenes = document.find("scenes");
    if (scenes == document.end() || !scenes->is_object() || scenes->empty()) {
        return Failure("manifest.json: scenes missing, not an object, or empty");
    }
    if (scenes->size() > kMaxPackageScenes) {
        return Failure("manifest.json: scenes: more than " + std::to_string(kMaxPackageScenes));
    }
    PackageManifest manifest;
    std::error_code error;
    for (const auto& [name, path] : scenes->items()) {
        auto safe = path.is_string() ? SafeRelativePath(path.get<std::string>()) : std::nullopt;
        if (!safe) {
            return Failure("manifest.json: scenes." + name +
                           ": not a relative path inside the package");
        }
        // The error_code overload makes a failed lookup count as a missing file instead of
        // throwing.
        if (!std::filesystem::is_regular_file(packageDir / *safe, error)) {
            return Failure("manifest.json: scenes." + name + ": " + *safe +
                           " is not in the package");
        }
        manifest.scenes.push_back({name, *safe});
    }
    // front() has an element here, since an empty scenes object was refused above.
    if (!key.empty() && manifest.scenes.front().name != key) {
        return Failure("manifest.json: the first scene is " + manifest.scenes.front().name +
                       ", not the package key " + key);
    }
    return {std::move(manifest), {}};
}

} // namespace folio::remote
