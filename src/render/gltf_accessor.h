// Accessor data as the renderer's numbers: floats (normalised integers scaled to 0..1 or -1..1,
// other integers as they are, as quantized meshes store them) and triangle indices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tinygltf {
class Model;
}

namespace folio::render {

// The accessor's elements, `components` floats each (fewer in the file: zeros). False when the
// accessor is missing or reaches past its buffer.
bool ReadFloats(const tinygltf::Model& m, int accessor, int components, std::vector<float>& out);

// Every component of every element, in order.
bool ReadAllFloats(const tinygltf::Model& m, int accessor, std::vector<float>& out);

bool ReadIndices(const tinygltf::Model& m, int accessor, size_t vertexCount,
                 std::vector<uint32_t>& out, std::string& why);

} // namespace folio::render
