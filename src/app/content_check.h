// A book's remote content as `folio check` sees it: the package sources under content-src/ and
// the packages its catalogue lists, read with the same rules as the book's own scenes.
#pragma once

#include "remote/package_manifest.h"
#include "scene_data/book.h"
#include "scene_data/issues.h"

#include <filesystem>
#include <string>

namespace folio::app {

// Where a book keeps the folders that `folio pack` turns into packages.
inline constexpr const char* kContentSources = "content-src";

struct KnownScenes;

// Every scene of one package folder, and what those scenes name; faults and required links that
// are empty go to `issues`, their files named `prefix` + the package-relative path. With `known`,
// the scene names they give are checked too.
void CheckPackageScenes(const std::filesystem::path& folder,
                        const remote::PackageManifest& manifest, const std::string& prefix,
                        const scene_data::ReadOptions& options, scene_data::Issues& issues,
                        const KnownScenes* known = nullptr);

// Warnings for links that must be set, in every scene and template `reader` has read.
void CheckRequiredLinksOf(const std::vector<std::shared_ptr<const scene_data::SceneData>>& scenes,
                          const scene_data::BookReader& reader, scene_data::Issues& issues);

// content-src/*: each folder's manifest and scenes.
void CheckContentSources(const scene_data::Book& book, scene_data::Issues& issues);

// A local catalogue (content.catalog): its entries, and each listed package unpacked and read.
// A catalogue that is missing is a warning naming how to make it.
void CheckCatalogue(const scene_data::Book& book, scene_data::Issues& issues);

// The warning alone, for runs: empty when the catalogue is a URL or present.
std::string MissingCatalogueWarning(const scene_data::Book& book);

} // namespace folio::app
