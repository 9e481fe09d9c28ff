/*
 * Feeds broken glTF files to LoadGltfModel and checks that each is refused with a message naming
 * the faulty part. One test writes small skinned triangles with GltfWriter, varying one part per
 * case. The other copies compressed models from the motion book and alters one piece of their
 * JSON. Both put their files in one temporary folder, which also serves as the root of the meshes
 * they load. The first test ends by drawing one of its files through ModelLibrary to count the
 * reports.
 */
#include "gltf_writer.h"
#include "platform/engine/assets.h"
#include "render/gltf_model.h"
#include "render/model_library.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace folio::render {
namespace {

// The process id in the name keeps test processes running at the same time out of each other's
// folder. Removal takes an error_code so that a failure cannot throw out of the destructor.
struct TempBook {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("folio_bad_models_" + std::to_string(::getpid()));
    TempBook() { std::filesystem::create_directories(dir); }
    ~TempBook() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// The folder is made on the first call and removed when the process exits, so files written by one
// case stay there for later ones.
const std::filesystem::path& Book() {
    static const TempBook book;
    return book.dir;
}

// A triangle skinned to two joints; `joints`, `weights`, the skin's joint list and the
// material's members vary by case.
std::string WriteModel(const char* name, const std::vector<uint16_t>& joints,
                       const std::vector<float>& weights, const std::string& skinJoints,
                       const std::string& material, const std::string& extra) {
    GltfWriter w;
    int pos = w.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    int j = w.Shorts(joints, "VEC4");
    int wt = w.Floats(weights, "VEC4");
    std::string file = (Book() / name).string();
    // Node 0 draws the mesh, and node 1 is the parent of node 2, so "[1, 2]" is a valid joint
    // list. `extra` is pasted straight after the materials array and must begin with a comma
    // unless it is empty.
    w.Write(file, "\"scenes\": [{\"nodes\": [0, 1]}], \"nodes\": [{\"mesh\": 0, \"skin\": 0}, "
                  "{\"children\": [2]}, {}], \"skins\": [{\"joints\": " +
                      skinJoints +
                      "}], \"meshes\": [{\"primitives\": [{\"attributes\": {\"POSITION\": " +
                      std::to_string(pos) + ", \"JOINTS_0\": " + std::to_string(j) +
                      ", \"WEIGHTS_0\": " + std::to_string(wt) +
                      "}, \"material\": 0}]}], \"materials\": [" + material + "]" + extra);
    return file;
}

// `why` receives the loader's message, which the tests compare; the loaded model itself is
// dropped.
bool Load(const std::string& file, std::string& why) {
    Mesh mesh;
    mesh.root = Book().string();
    mesh.file = file;
    ModelData m;
    return LoadGltfModel(mesh, m, why);
}

TEST(RenderBadModel, FaultsNameTheirJsonPath) {
    // Four numbers per vertex, three vertices. In this valid pair each vertex's weights sum to 1:
    // 1, then 0.5 + 0.5, then 0.25 + 0.75.
    const std::vector<uint16_t> joints{0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0};
    const std::vector<float> weights{1, 0, 0, 0, 0.5f, 0.5f, 0, 0, 0.25f, 0.75f, 0, 0};
    std::string many = "[1";
    // One joint is already in the list, so 299 more make the 300 that the message reports.
    for (int i = 0; i < 299; ++i)
        many += ", 2";
    many += "]";
    // JSON has no literal for NaN, so the offset carries it as a string.
    const std::string transform = "{\"pbrMetallicRoughness\": {\"baseColorTexture\": {\"index\": "
                                  "0, \"extensions\": {\"KHR_texture_transform\": {\"offset\": "
                                  "[0, \"NaN\"]}}}}}";
    struct Case {
        const char* name;
        std::vector<uint16_t> joints;
        std::vector<float> weights;
        std::string skinJoints, material, extra;
        const char* message; // empty: the file loads
    };
    // Each bad row breaks one rule and keeps the others. In sum.gltf vertex 1 has 0.25 + 0.25 =
    // 0.5. In negative.gltf it has 1.5 - 0.5 = 1, so the sum is right and only the sign is wrong.
    // In past.gltf it names joint 2 where the skin has joints 0 and 1. The last two rows differ
    // only in whether the extension is also required, which decides between refusal and loading.
    const Case cases[] = {
        {"good.gltf", joints, weights, "[1, 2]", "{}", "", ""},
        {"past.gltf",
         {0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0},
         weights,
         "[1, 2]",
         "{}",
         "",
         "meshes[0].primitives[0].attributes.JOINTS_0: vertex 1 names joint 2 of a skin with 2 "
         "joints"},
        {"sum.gltf",
         joints,
         {1, 0, 0, 0, 0.25f, 0.25f, 0, 0, 1, 0, 0, 0},
         "[1, 2]",
         "{}",
         "",
         "meshes[0].primitives[0].attributes.WEIGHTS_0: vertex 1's weights sum to 0.5"},
        {"negative.gltf",
         joints,
         {1, 0, 0, 0, 1.5f, -0.5f, 0, 0, 1, 0, 0, 0},
         "[1, 2]",
         "{}",
         "",
         "WEIGHTS_0: vertex 1 has a weight that is negative"},
        {"node.gltf", joints, weights, "[1, 7]", "{}", "",
         "skins[0].joints[1] names a missing node"},
        {"many.gltf", joints, weights, many, "{}", "", "skins[0] has 300 joints"},
        {"nan.gltf", joints, weights, "[1, 2]", transform, "",
         "materials[0].pbrMetallicRoughness.baseColorTexture.extensions.KHR_texture_transform."
         "offset is not a finite number"},
        {"required.gltf", joints, weights, "[1, 2]", "{}",
         ", \"extensionsUsed\": [\"KHR_materials_sheen\"], \"extensionsRequired\": "
         "[\"KHR_materials_sheen\"]",
         "requires KHR_materials_sheen"},
        {"used.gltf", joints, weights, "[1, 2]", "{}",
         ", \"extensionsUsed\": [\"KHR_materials_sheen\"]", ""},
    };
    for (const Case& c : cases) {
        std::string file =
            WriteModel(c.name, c.joints, c.weights, c.skinJoints, c.material, c.extra);
        std::string why;
        bool ok = Load(file, why);
        // An empty message means the load must succeed. The search below then finds the empty
        // string in whatever `why` holds, so it adds no demand for those rows.
        EXPECT_EQ(ok, !*c.message) << c.name << ": " << why;
        EXPECT_NE(why.find(c.message), std::string::npos) << c.name << ": " << why;
    }
    // An extension the file only uses: drawn without it, and said once however often it draws.
    ModelLibrary library;
    std::vector<std::string> said;
    library.onError = [&](const std::string& m) { said.push_back(m); };
    Mesh mesh;
    mesh.name = "used.gltf";
    mesh.root = Book().string();
    mesh.file = (Book() / "used.gltf").string();
    // Loads the file that the loop above left in the folder. The second Get must succeed as well
    // without adding a second report.
    EXPECT_NE(library.Get(mesh), nullptr);
    EXPECT_NE(library.Get(mesh), nullptr);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0],
              "used.gltf: drawn without KHR_materials_sheen, which Folio does not support");
}

// A compressed model of the motion book with one number of its compressed data changed.
TEST(RenderBadModel, CompressedDataThatLiesIsRefused) {
    // This text and the one below must match the book's files character for character, spaces and
    // line breaks included. If those models are exported again, the search in the loop fails until
    // both are updated.
    const std::string meshopt = "{\"buffer\":0,\"byteOffset\":0,\"byteLength\":81,"
                                "\"byteStride\":8,\"mode\":\"ATTRIBUTES\",\"count\":12}";
    const std::string draco = "\"byteOffset\": 0,\n      \"byteLength\": 292";
    struct Case {
        const char* model;
        const std::string& from;
        std::string to;
        const char* message;
    };
    const std::string view = "bufferViews[0].extensions.EXT_meshopt_compression: ";
    const std::string mesh = "meshes[0].primitives[0].extensions.KHR_draco_mesh_compression: ";
    // The first row claims 9999 bytes, and the second cuts 81 to 40. The third asks for 13 * 8 =
    // 104 bytes where 12 * 8 = 96 were described. The fourth has a stride of 6, while the
    // ATTRIBUTES mode needs a multiple of 4.
    const Case cases[] = {
        {"tile_meshopt", meshopt,
         "{\"buffer\":0,\"byteOffset\":0,\"byteLength\":9999,\"byteStride\":8,\"mode\":"
         "\"ATTRIBUTES\",\"count\":12}",
         "the compressed data reaches past the end of its buffer"},
        {"tile_meshopt", meshopt,
         "{\"buffer\":0,\"byteOffset\":0,\"byteLength\":40,\"byteStride\":8,\"mode\":"
         "\"ATTRIBUTES\",\"count\":12}",
         "the compressed data is cut or does not decode"},
        {"tile_meshopt", meshopt,
         "{\"buffer\":0,\"byteOffset\":0,\"byteLength\":81,\"byteStride\":8,\"mode\":"
         "\"ATTRIBUTES\",\"count\":13}",
         "its count and stride do not fit the buffer view"},
        {"tile_meshopt", meshopt,
         "{\"buffer\":0,\"byteOffset\":0,\"byteLength\":81,\"byteStride\":6,\"mode\":"
         "\"ATTRIBUTES\",\"count\":12}",
         "not a valid compressed stream description"},
        {"arm_draco", draco, "\"byteOffset\": 0, \"byteLength\": 150",
         "the compressed mesh is cut or does not decode"},
        {"arm_draco", draco, "\"byteOffset\": 0, \"byteLength\": 9999",
         "the compressed mesh reaches past the end of its buffer"},
    };
    for (const Case& c : cases) {
        std::string dir = std::string(FOLIO_RENDER_MOTION_BOOK) + "/models/" + c.model;
        std::ifstream in(dir + ".gltf");
        std::stringstream text;
        text << in.rdbuf();
        std::string changed = text.str();
        ASSERT_NE(changed.find(c.from), std::string::npos) << c.model;
        // Only the first match is replaced, and the expected messages name index 0 accordingly.
        changed.replace(changed.find(c.from), c.from.size(), c.to);
        // Several cases use the same model, so the copy from an earlier case has to be
        // overwritten.
        std::filesystem::copy_file(dir + ".bin", Book() / (std::string(c.model) + ".bin"),
                                   std::filesystem::copy_options::overwrite_existing);
        std::string file = (Book() / (std::string(c.model) + ".gltf")).string();
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before Load reads it.
        std::ofstream(file) << changed;
        std::string why;
        EXPECT_FALSE(Load(file, why)) << c.to;
        // Character 5 tells the models apart: "tile_meshopt" has 'm' there and "arm_draco" has
        // 'r'. The whole message is compared, not just a part of it.
        EXPECT_EQ(why, (c.model[5] == 'm' ? view : mesh) + c.message) << c.to;
    }
}

} // namespace
} // namespace folio::render
