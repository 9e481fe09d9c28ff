// EXT_meshopt_compression: buffer views whose bytes are meshoptimizer streams in another buffer.
#pragma once

#include <string>

namespace tinygltf {
class Model;
}

namespace folio::scene_data {

// Decodes every compressed view into its own buffer (allocated for a fallback buffer without
// data). Fails, naming the view, on a stream that is cut, lies about its size or does not decode.
bool DecodeMeshoptViews(tinygltf::Model& model, std::string& why);

} // namespace folio::scene_data
