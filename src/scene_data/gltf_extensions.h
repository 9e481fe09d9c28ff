// The glTF extensions Folio reads. A file that requires any other one cannot be drawn as its
// author meant; one that only uses another draws without it.
#pragma once

#include <string>
#include <vector>

namespace tinygltf {
class Model;
}

namespace folio::scene_data {

// Compressed files name data the reader would refuse (meshopt fallback buffers without data,
// Draco indices without a buffer view): in the file's bytes (.gltf text or .glb), each gets a
// placeholder that PrepareGltfExtensions replaces. Leaves bytes it cannot parse as they are.
void AcceptCompressedData(std::vector<unsigned char>& file, bool binary);

// Fails, naming it, on an extension the file requires and Folio lacks; then decodes the
// compressed buffer views and meshes, so that accessors read as plain data afterwards.
bool PrepareGltfExtensions(tinygltf::Model& model, std::string& why);

// Extensions the file uses that Folio draws without.
std::vector<std::string> IgnoredGltfExtensions(const tinygltf::Model& model);

} // namespace folio::scene_data
