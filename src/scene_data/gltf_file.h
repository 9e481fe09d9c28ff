// glTF 2.0 files of a book (.gltf with its buffers and images, or .glb), read so that nothing the
// file names can reach outside the book folder and no path is expanded by a shell.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tinygltf {
class Model;
}

namespace folio {
struct Mesh;
}

namespace folio::scene_data {

// Reads the file, its buffers and its images (decoded). False with `why` on any fault.
bool ReadGltf(const std::filesystem::path& file, const std::filesystem::path& root,
              tinygltf::Model& out, std::string& why);

// The accessor exists and every element it names lies inside its buffer; `what` names it in `why`.
bool CheckAccessor(const tinygltf::Model& model, int index, const std::string& what,
                   std::string& why);

// Triangle meshes with positions, and every accessor inside its buffer.
bool CheckGltfMeshes(const tinygltf::Model& model, std::string& why);

// Reads the file and checks that it draws: triangle meshes with positions, in-range indices.
// `mesh`, if given, receives its animations' names, its triangles and its largest image side.
bool ProbeGltf(const std::filesystem::path& file, const std::filesystem::path& root,
               std::string& why, Mesh* mesh = nullptr);

} // namespace folio::scene_data
