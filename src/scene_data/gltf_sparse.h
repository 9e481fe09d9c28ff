// glTF's sparse accessors: elements replaced by (index, value) pairs on top of the accessor's
// own data, or of zeros when it has none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tinygltf {
class Model;
struct Accessor;
} // namespace tinygltf

namespace folio::scene_data {

struct SparseData {
    std::vector<uint32_t> indices;         // the elements replaced, each below the accessor's count
    const unsigned char* values = nullptr; // their new values, packed, one element each
};

// The substitutions of a sparse accessor; false with `why` (naming `what`) when a view reaches
// past its buffer or an index past the accessor's elements.
bool ReadSparse(const tinygltf::Model& m, const tinygltf::Accessor& a, const std::string& what,
                SparseData& out, std::string& why);

} // namespace folio::scene_data
