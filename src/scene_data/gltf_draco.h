// KHR_draco_mesh_compression: primitives whose attributes and indices are one Draco mesh in a
// buffer view.
#pragma once

#include <string>

namespace tinygltf {
class Model;
}

namespace folio::scene_data {

// Decodes each compressed primitive (Debian's libdraco) into a new buffer that its accessors
// then read as floats and 32-bit indices. Fails, naming the primitive, on a mesh that is cut,
// does not decode or does not match its accessors.
bool DecodeDracoPrimitives(tinygltf::Model& model, std::string& why);

} // namespace folio::scene_data
