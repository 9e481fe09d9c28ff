// The demo's 3D models, built from lathed, lofted and extruded shapes and written as .glb files.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

namespace folio::demo {

struct Model {
    const char* path; // relative to the book folder
    std::function<bool(const std::filesystem::path&)> write;
};

std::vector<Model> Models();

} // namespace folio::demo
