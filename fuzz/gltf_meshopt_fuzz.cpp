// Any bytes as one EXT_meshopt_compression stream: the first eight choose its mode, filter,
// stride and count, the rest are the compressed data, decoded as a model's buffer view is.
#include "scene_data/gltf_meshopt.h"

#include <cstdint>
#include <tiny_gltf.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8)
        return 0;
    static const char* const kModes[] = {"ATTRIBUTES", "TRIANGLES", "INDICES"};
    static const char* const kFilters[] = {"NONE", "OCTAHEDRAL", "QUATERNION", "EXPONENTIAL"};
    // Stride is 1..256, never 0, and count 0..65535 with its low byte first.
    size_t stride = size_t(data[2]) + 1, count = size_t(data[3]) | size_t(data[4]) << 8;
    tinygltf::Model m;
    m.buffers.resize(2);
    m.buffers[0].data.assign(data + 8, data + size);
    // Buffer 1 holds no bytes and is only marked as the fallback: the view points at it, while the
    // extension takes its compressed bytes from buffer 0.
    tinygltf::Value::Object fallback{{"fallback", tinygltf::Value(true)}};
    m.buffers[1].extensions["EXT_meshopt_compression"] = tinygltf::Value(fallback);
    tinygltf::BufferView& view = m.bufferViews.emplace_back();
    view.buffer = 1;
    // Up to 255 bytes more than the decoded size: stride 16, count 10 and a sixth byte of 3 give
    // 163.
    view.byteLength = stride * count + data[5];
    // The offset of 0..3 and a length one short, exact or one over test the range checks: for 108
    // input bytes, buffer 0 holds 100 and the length is 99, 100 or 101.
    tinygltf::Value::Object stream{
        {"buffer", tinygltf::Value(0)},
        {"byteOffset", tinygltf::Value(int(data[6] % 4))},
        {"byteLength", tinygltf::Value(int(size - 8 + data[7] % 3) - 1)},
        {"byteStride", tinygltf::Value(int(stride))},
        {"count", tinygltf::Value(int(count))},
        {"mode", tinygltf::Value(std::string(kModes[data[0] % 3]))},
        {"filter", tinygltf::Value(std::string(kFilters[data[1] % 4]))},
    };
    view.extensions["EXT_meshopt_compression"] = tinygltf::Value(stream);
    std::string why;
    folio::scene_data::DecodeMeshoptViews(m, why);
    return 0;
}
