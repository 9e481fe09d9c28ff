/*
 * Writes a glTF file with a chosen number of triangles, probes it into a Mesh and checks that
 * WarnHeavyGltfModels warns only above its triangle and image limits.
 */
#include "gltf_writer.h"
#include "scene_data/gltf_file.h"
#include "scene_data/gltf_size_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace folio::render {
namespace {

// A triangle drawn `count` times over (indices only, so the file stays small).
Mesh Probe(size_t count) {
    auto dir = std::filesystem::temp_directory_path() /
               ("folio_heavy_models_" + std::to_string(::getpid()));
    GltfWriter w;
    int pos = w.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    std::vector<uint16_t> indices;
    // The indices repeat 0, 1, 2, so even 100001 triangles, with 300003 indices, need only three
    // vertices and fit 16-bit values.
    for (size_t i = 0; i < count * 3; ++i)
        indices.push_back(uint16_t(i % 3));
    int idx = w.Shorts(indices, "SCALAR");
    w.Write(dir / "heavy.gltf", "\"meshes\": [{\"primitives\": [{\"attributes\": {\"POSITION\": " +
                                    std::to_string(pos) + "}, \"indices\": " + std::to_string(idx) +
                                    "}]}]");
    Mesh mesh;
    mesh.name = "models/heavy.gltf";
    std::string why;
    EXPECT_TRUE(scene_data::ProbeGltf(dir / "heavy.gltf", dir, why, &mesh)) << why;
    // The folder can go now because the test uses only what the probe stored in the mesh.
    std::filesystem::remove_all(dir);
    return mesh;
}

TEST(RenderHeavyModel, CheckWarnsPastTheTriangleAndImageLimits) {
    struct Case {
        size_t triangles;
        int imageSide;
        size_t warnings;
    };
    // Exactly 100000 triangles and a side of 4096 are still accepted; one more of either gives one
    // warning.
    for (Case c : {Case{100000, 4096, 0}, Case{100001, 4096, 1}, Case{3, 4097, 1}}) {
        auto mesh = std::make_shared<Mesh>(Probe(c.triangles));
        EXPECT_EQ(mesh->triangles, c.triangles);
        mesh->imageSide = c.imageSide; // a picture that large would not be a small fixture
        scene_data::Issues issues;
        scene_data::WarnHeavyGltfModels({{"mesh", mesh}}, issues);
        EXPECT_EQ(issues.WarningCount(), c.warnings) << c.triangles << " " << c.imageSide;
    }
}

} // namespace
} // namespace folio::render
