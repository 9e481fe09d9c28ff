// Any bytes as a KHR_draco_mesh_compression primitive's mesh: position, normal and indices
// accessors of the counts the first four bytes give, decoded as a model's primitive is.
#include "scene_data/gltf_draco.h"

#include <cstdint>
#include <tiny_gltf.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first four bytes are read as counts, so shorter input is skipped; exactly four leaves an
    // empty buffer and a view of length 0.
    if (size < 4)
        return 0;
    tinygltf::Model m;
    m.buffers.resize(1);
    m.buffers[0].data.assign(data + 4, data + size);
    tinygltf::BufferView& view = m.bufferViews.emplace_back();
    view.buffer = 0;
    view.byteLength = size - 4;
    for (int type : {TINYGLTF_TYPE_VEC3, TINYGLTF_TYPE_VEC3, TINYGLTF_TYPE_SCALAR}) {
        tinygltf::Accessor& a = m.accessors.emplace_back();
        a.type = type;
        a.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
        // Counts are 16-bit with the low byte first: bytes 0 and 1 serve positions and normals
        // alike, bytes 2 and 3 the indices. Bytes 2c 01 give 0x2c | 1 << 8 = 300.
        a.count = type == TINYGLTF_TYPE_SCALAR ? size_t(data[2] | data[3] << 8)
                                               : size_t(data[0] | data[1] << 8);
    }
    tinygltf::Primitive& prim = m.meshes.emplace_back().primitives.emplace_back();
    prim.attributes = {{"POSITION", 0}, {"NORMAL", 1}};
    prim.indices = 2;
    // These numbers are attribute ids inside the Draco stream, while those in prim.attributes are
    // accessor indices; here the two happen to match.
    tinygltf::Value::Object ids{{"POSITION", tinygltf::Value(0)}, {"NORMAL", tinygltf::Value(1)}};
    tinygltf::Value::Object ext{{"bufferView", tinygltf::Value(0)},
                                {"attributes", tinygltf::Value(ids)}};
    prim.extensions["KHR_draco_mesh_compression"] = tinygltf::Value(ext);
    std::string why;
    // The result and the reason are ignored, as refusing the mesh is a valid outcome.
    folio::scene_data::DecodeDracoPrimitives(m, why);
    return 0;
}
