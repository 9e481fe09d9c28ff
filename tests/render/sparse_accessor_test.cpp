/*
 * Writes a small glTF file with sparse accessors, loads it through LoadGltfModel, and checks both
 * the patched geometry and the messages for bad input. Load builds the buffer views and accessors,
 * then hands back the loader's result along with the model and the reason for a failure. The two
 * tests steer it through the index and the number of value bytes they pass.
 */
#include "gltf_writer.h"
#include "platform/engine/assets.h"
#include "render/gltf_model.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace folio::render {
namespace {

// The process id keeps test processes that run side by side out of each other's folder. Load
// deletes the folder after each call, so nothing carries over between cases.
const std::filesystem::path kDir =
    std::filesystem::temp_directory_path() / ("folio_sparse_" + std::to_string(::getpid()));

// A triangle whose positions are replaced at `index` by `value`, over its own data, and one
// morph target that holds nothing but a sparse offset of `index` (no buffer view of its own).
// `valueBytes` cuts the values short.
bool Load(uint16_t index, size_t valueBytes, ModelData& m, std::string& why) {
    GltfWriter w;
    std::vector<float> base{0, 0, 0, 1, 0, 0, 0, 1, 0};
    int baseView = w.View(base.data(), base.size() * 4);
    // The sparse count is 1, so just the first entry is used as an index; the zero pads the view
    // to four bytes.
    uint16_t indices[2] = {index, 0};
    int indexView = w.View(indices, 4);
    float value[3] = {0, 3, 0}, offset[3] = {0, 0, 2};
    int valueView = w.View(value, std::min<size_t>(valueBytes, 12));
    int offsetView = w.View(offset, 12);
    auto sparse = [&](int values) {
        return ", \"sparse\": {\"count\": 1, \"indices\": {\"bufferView\": " +
               std::to_string(indexView) + ", \"componentType\": 5123}, \"values\": " +
               "{\"bufferView\": " + std::to_string(values) + "}}}";
    };
    int pos = w.Accessor("{\"bufferView\": " + std::to_string(baseView) +
                         ", \"componentType\": 5126, \"count\": 3, \"type\": \"VEC3\"" +
                         sparse(valueView));
    // With no buffer view the base is all zeros, so elements the sparse part skips must read as
    // zero offsets.
    int target = w.Accessor("{\"componentType\": 5126, \"count\": 3, \"type\": \"VEC3\"" +
                            sparse(offsetView));
    w.Write(kDir / "sparse.gltf",
            "\"nodes\": [{\"mesh\": 0}], \"meshes\": [{\"primitives\": [{\"attributes\": "
            "{\"POSITION\": " +
                std::to_string(pos) + "}, \"targets\": [{\"POSITION\": " + std::to_string(target) +
                "}]}], \"weights\": [1]}]");
    Mesh mesh;
    mesh.root = kDir.string();
    mesh.file = (kDir / "sparse.gltf").string();
    bool ok = LoadGltfModel(mesh, m, why);
    std::filesystem::remove_all(kDir);
    return ok;
}

TEST(RenderSparseAccessor, ReplacesElementsOverDataAndOverZeros) {
    ModelData m;
    std::string why;
    ASSERT_TRUE(Load(2, 12, m, why)) << why;
    const Geometry& g = m.geometries[0];
    EXPECT_FLOAT_EQ(g.vertices[1].px, -1); // untouched, mirrored into the engine's axes
    EXPECT_FLOAT_EQ(g.vertices[2].py, 3);  // replaced
    // The base's largest y is 1, so a 3 here shows that the bounds include the replaced value.
    EXPECT_FLOAT_EQ(g.bounds.max.y, 3);
    ASSERT_EQ(g.targets.size(), 1u);
    ASSERT_EQ(g.targets[0].positions.size(), 3u);
    EXPECT_FLOAT_EQ(g.targets[0].positions[2].z, 2);
    EXPECT_FLOAT_EQ(g.targets[0].positions[0].z, 0);
}

TEST(RenderSparseAccessor, FaultsAreNamed) {
    struct Case {
        uint16_t index;
        size_t valueBytes;
        const char* message;
    };
    // Three elements have indices 0 to 2, so 3 is the first bad one. The second case keeps a good
    // index but supplies 8 of the 12 bytes a VEC3 of floats takes.
    for (Case c : {Case{3, 12, ".sparse.indices: 3 is past the 3 elements"},
                   Case{2, 8, ".sparse reaches past the end of its buffer"}}) {
        ModelData m;
        std::string why;
        EXPECT_FALSE(Load(c.index, c.valueBytes, m, why)) << c.message;
        EXPECT_NE(why.find(c.message), std::string::npos) << why;
    }
}

} // namespace
} // namespace folio::render
