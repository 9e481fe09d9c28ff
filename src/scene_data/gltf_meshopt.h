// EXT_meshopt_compression: buffer views whose bytes are meshoptimizer streams in another buffer.
#pragma once

#include <string>
#include <vector>

namespace tinygltf {
class Model;
}

namespace folio::scene_data {

// A compressed file's fallback buffers name no data, which the reader would refuse: in the
// file's bytes (.gltf text or .glb), each gets a one-byte data URI instead, and
// DecodeMeshoptViews sizes it. False when the JSON does not parse (the reader then says why).
bool EmptyFallbackBuffers(std::vector<unsigned char>& file, bool binary);

// Decodes every compressed view into its own buffer (allocated for a fallback buffer without
// data). Fails, naming the view, on a stream that is cut, lies about its size or does not decode.
bool DecodeMeshoptViews(tinygltf::Model& model, std::string& why);

} // namespace folio::scene_data
