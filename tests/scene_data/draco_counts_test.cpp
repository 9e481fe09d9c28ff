// A compressed primitive whose Draco stream declares counts its accessors or its size cannot back
// is refused by name before the decoder allocates for them.
#include "scene_data/gltf_draco.h"

#include <gtest/gtest.h>
#include <tiny_gltf.h>

namespace folio::scene_data {
namespace {

// Builds small Draco streams byte by byte and checks the exact text with which
// DecodeDracoPrimitives refuses each. The stream builders take the counts to declare, while Decode
// wraps the result in a minimal glTF model whose accessors carry counts of their own. A case can
// therefore set the declared counts against the accessors or against the length of the stream.
// Some messages quote that length, so adding or dropping a byte in a builder changes the expected
// text.
std::string Varint(uint32_t v) {
    std::string out;
    // Low seven bits go first and a set high bit says more follow: 100000000 becomes 80 C2 D7 2F,
    // while 0 still takes one byte.
    for (; v >= 0x80; v >>= 7)
        out += char((v & 0x7f) | 0x80);
    return out + char(v);
}

// "DRACO", version 2.2, a triangle mesh, the method and the flags.
std::string Header(int method, bool metadata = false) {
    // The flags are two bytes, low one first, so 0x80 in the second sets bit 15, which announces
    // metadata ahead of the mesh data. The header is 11 bytes.
    return std::string("DRACO\x02\x02\x01", 8) + char(method) + '\0' + char(metadata ? 0x80 : 0);
}

// The face count is written again as the symbol count, with no split symbols. For 3 vertices and
// 100000000 faces the length is 11 + 1 + 1 + 4 + 1 + 4 + 1 + 16 = 39 bytes, the number its message
// quotes.
std::string Edgebreaker(uint32_t vertices, uint32_t faces) {
    return Header(1) + '\0' + Varint(vertices) + Varint(faces) + '\0' + Varint(faces) + Varint(0) +
           std::string(16, '\0');
}

// Nine zero bytes per face keep the stream long enough for its faces, so a disagreement with the
// accessors is reported instead of the size.
std::string Sequential(uint32_t faces, uint32_t points) {
    return Header(0) + Varint(faces) + Varint(points) + '\1' + std::string(9 * faces, '\0');
}

// One primitive: POSITION of `points`, indices of `indices`, compressed as `stream`.
std::string Decode(const std::string& stream, size_t points, size_t indices) {
    tinygltf::Model m;
    m.buffers.resize(1);
    m.buffers[0].data.assign(stream.begin(), stream.end());
    m.bufferViews.resize(1);
    m.bufferViews[0].buffer = 0;
    m.bufferViews[0].byteLength = stream.size();
    m.accessors.resize(2);
    m.accessors[0].type = TINYGLTF_TYPE_VEC3;
    m.accessors[0].count = points;
    m.accessors[1].type = TINYGLTF_TYPE_SCALAR;
    m.accessors[1].count = indices;
    tinygltf::Primitive& prim = m.meshes.emplace_back().primitives.emplace_back();
    prim.attributes = {{"POSITION", 0}};
    prim.indices = 1;
    tinygltf::Value::Object ids{{"POSITION", tinygltf::Value(0)}};
    prim.extensions["KHR_draco_mesh_compression"] = tinygltf::Value(tinygltf::Value::Object{
        {"bufferView", tinygltf::Value(0)}, {"attributes", tinygltf::Value(ids)}});
    std::string why;
    // Not fatal, so the reason still goes back to the caller, whose comparison prints the case's
    // label.
    EXPECT_FALSE(DecodeDracoPrimitives(m, why));
    return why;
}

TEST(DracoCounts, StreamsThatDeclareWhatTheGltfCannotHoldAreRefused) {
    struct Case {
        const char* what;
        std::string stream;
        size_t points, indices;
        std::string message;
    };
    // Metadata, then a hundred million faces: the counts are found past it.
    std::string metadata = Header(1, true) + Varint(1) + Varint(7) + Varint(1) + "\x01k" +
                           Varint(2) + "vv" + Varint(1) + "\x01s" + Varint(0) + Varint(0) +
                           Varint(0) + Varint(0) + Edgebreaker(3, 100000000).substr(11);
    // Each stream should fail on one check only: Sequential(2, 4) comes with 6 indices, which
    // match its 2 faces, so the point count is what is refused.
    const Case cases[] = {
        {"far more faces than bytes", Edgebreaker(3, 100000000), 3, 3,
         "the compressed mesh declares 100000000 faces, more than its 39 bytes can hold"},
        {"metadata first", metadata, 3, 3,
         "the compressed mesh declares 100000000 faces, more than its 54 bytes can hold"},
        {"faces the indices do not hold", Edgebreaker(3, 2), 3, 3,
         "the compressed mesh declares 2 faces, its indices accessor 3 indices"},
        {"points the accessor does not hold", Sequential(2, 4), 3, 6,
         "the compressed mesh declares 4 points, POSITION's accessor 3"},
        {"not Draco", "GLTFDATA", 3, 3, "not a Draco stream"},
        {"a point cloud", std::string("DRACO\x02\x02\x00\x00\x00\x00", 11), 3, 3,
         "the Draco stream holds no triangle mesh"},
        {"an unknown method", Header(5) + "\x01\x03", 3, 3,
         "the Draco stream's encoding method 5 is unknown"},
        {"cut inside the counts", Header(1) + "\x00\x83", 3, 3,
         "the compressed mesh is cut or does not decode"},
        {"cut inside the metadata", Header(0, true) + Varint(1) + Varint(0) + Varint(3) + "\x05k",
         3, 3, "the compressed mesh is cut or does not decode"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.stream, c.points, c.indices),
                  "meshes[0].primitives[0].extensions.KHR_draco_mesh_compression: " + c.message)
            << c.what;
}

} // namespace
} // namespace folio::scene_data
