/*
 * Tests how meshes and pictures get into memory: generated primitive shapes, glTF files read from
 * sample book folders, and sprites cached by a library. The model loaders fill an object passed in
 * and return false on failure; the glTF one also gives a text, which the tests print or search.
 * The cache test rewrites one picture file to tell a fresh read from a stored one.
 */
#include "platform/engine/assets.h"
#include "render/gltf_model.h"
#include "render/image_io.h"
#include "render/model_library.h"
#include "render/primitives.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace folio::render {
namespace {

Mesh BookMesh(const std::string& rel) {
    Mesh m;
    m.name = rel;
    m.root = FOLIO_RENDER_BOOK;
    m.file = std::string(FOLIO_RENDER_BOOK) + "/" + rel;
    return m;
}

TEST(RenderModel, PrimitivesSpanOneCentredAndQuadFacesUp) {
    for (const char* name : {"cube", "sphere", "cylinder"}) {
        // A new model for each shape keeps the bounds of one out of the next.
        ModelData m;
        ASSERT_TRUE(MakePrimitive(name, m)) << name;
        EXPECT_NEAR(m.bounds.min.x, -0.5f, 1e-5) << name;
        EXPECT_NEAR(m.bounds.max.y, 0.5f, 1e-5) << name;
        EXPECT_NEAR(m.bounds.max.z, 0.5f, 1e-5) << name;
    }
    ModelData quad;
    ASSERT_TRUE(MakePrimitive("quad", quad));
    EXPECT_EQ(quad.bounds.min.y, 0);
    EXPECT_EQ(quad.bounds.max.y, 0);
    // The image's top row (v = 0) lies along +Z.
    for (const Vertex& v : quad.geometries[0].vertices)
        EXPECT_EQ(v.v == 0, v.pz > 0);
    ModelData none;
    EXPECT_FALSE(MakePrimitive("pyramid", none));
}

TEST(RenderModel, GltfIsMirroredIntoEngineAxesWithItsTextureAndClip) {
    ModelData m;
    std::string why;
    ASSERT_TRUE(LoadGltfModel(BookMesh("models/plate.gltf"), m, why)) << why;
    ASSERT_EQ(m.images.size(), 1u);
    EXPECT_EQ(m.images[0].width, 8);
    EXPECT_NEAR(m.bounds.min.x, -0.05f, 1e-6);
    EXPECT_NEAR(m.bounds.max.x, 0.05f, 1e-6);
    int slide = m.FindAnimation("slide");
    // Stops here if the clip is missing, since a negative index would then be used on the vector.
    ASSERT_GE(slide, 0);
    EXPECT_FLOAT_EQ(m.animations[size_t(slide)].length, 1);
    std::vector<Matrix4> matrices;
    std::vector<Node> scratch;
    // glTF +x is the engine's -x; half-way through the clip, and again one loop later.
    for (double t : {0.5, 1.5}) {
        // The clip lasts 1 second, so 1.5 wraps to 0.5 and both times must give -0.025.
        m.NodeMatrices(slide, t, matrices, scratch);
        ASSERT_EQ(matrices.size(), 2u);
        EXPECT_NEAR(matrices[1].Translation().x, -0.025f, 1e-6) << t;
    }
    // Index -1 selects no clip, so the node stands at its rest position instead of -0.025.
    m.NodeMatrices(-1, 0.5, matrices, scratch);
    EXPECT_NEAR(matrices[1].Translation().x, 0, 1e-6);
}

TEST(RenderModel, GltfFaultsAreNamed) {
    struct Case {
        const char* file;
        const char* message;
    };
    for (Case c :
         {Case{"models/broken.gltf", ""}, Case{"models/escape.gltf", "outside the book"}}) {
        ModelData m;
        std::string why;
        Mesh mesh = BookMesh(c.file);
        mesh.root = FOLIO_RENDER_BROKEN_BOOK;
        mesh.file = std::string(FOLIO_RENDER_BROKEN_BOOK) + "/" + c.file;
        EXPECT_FALSE(LoadGltfModel(mesh, m, why)) << c.file;
        // Searching for an empty message succeeds at position 0, so broken.gltf only has to fail,
        // while escape.gltf must also give its reason.
        EXPECT_NE(why.find(c.message), std::string::npos) << c.file << ": " << why;
    }
}

// A book read anew has new asset objects, which may sit where old ones were: after Clear, the
// same Sprite object reads its file again instead of getting the old picture.
TEST(RenderModel, ClearedLibraryReadsFilesAgain) {
    auto file = std::filesystem::temp_directory_path() / "folio_library_clear.png";
    auto paint = [&](uint8_t red) {
        std::vector<uint8_t> rgba = {red, 0, 0, 255};
        std::string why;
        ASSERT_TRUE(WritePng(file.string(), 1, 1, rgba.data(), why)) << why;
    };
    Sprite sprite;
    sprite.name = "folio_library_clear.png";
    sprite.file = file.string();
    ModelLibrary library;
    paint(10);
    // Fatal, because the next lines dereference the picture.
    ASSERT_NE(library.Image(sprite), nullptr);
    EXPECT_EQ(library.Image(sprite)->rgba[0], 10);
    paint(200);
    EXPECT_EQ(library.Image(sprite)->rgba[0], 10) << "read once while the book stands";
    library.Clear();
    // The value 200 was already on disk before Clear, so only a new read can return it here.
    EXPECT_EQ(library.Image(sprite)->rgba[0], 200);
    std::filesystem::remove(file);
}

} // namespace
} // namespace folio::render
