/*
 * Collects materials, meshes, nodes and animations in memory, then turns them into one binary glTF
 * file. Adding a material, mesh or node returns its position in its own list, and meshes, nodes,
 * channels and roots refer to each other by these positions, so the lists are written in the order
 * they were filled. WriteGlb passes pictures, vertex data and key frames through a BinaryBuilder,
 * which packs the bytes and hands back view or accessor numbers for the JSON. The JSON is turned
 * into text only once the binary part has its final length.
 */
#include "gltf_writer.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

namespace folio::demo {

using nlohmann::json;

namespace {

constexpr int kFloat = 5126, kUint32 = 5125;
constexpr int kArrayBuffer = 34962, kElementArrayBuffer = 34963;

// Accumulates the binary chunk and the views and accessors that point into it.
struct BinaryBuilder {
    std::vector<uint8_t> bytes;
    json views = json::array();
    json accessors = json::array();

    int View(const void* data, size_t size, int target) {
        // Starts each view on a multiple of four, which float and uint32 accessors need, because a
        // picture can end at any byte. After 5 bytes, three zeros follow and the next view begins
        // at 8.
        while (bytes.size() % 4)
            bytes.push_back(0);
        json view = {{"buffer", 0}, {"byteOffset", bytes.size()}, {"byteLength", size}};
        if (target)
            view["target"] = target;
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
        views.push_back(view);
        return int(views.size()) - 1;
    }

    // Stores `count` elements of `width` floats and returns the accessor's number. `width` also
    // picks the type name, so it must be 1 to 4. Three VEC3 positions take 3 * 3 * 4 = 36 bytes.
    int Accessor(const float* data, size_t count, int width, int target, bool bounds) {
        static const char* kTypes[] = {"", "SCALAR", "VEC2", "VEC3", "VEC4"};
        int view = View(data, count * width * sizeof(float), target);
        json a = {{"bufferView", view},
                  {"componentType", kFloat},
                  {"count", count},
                  {"type", kTypes[width]}};
        if (bounds) {
            std::vector<float> lo(width, std::numeric_limits<float>::max());
            // lowest() is the most negative float; min() is the smallest positive one and would
            // give a wrong maximum for all-negative data.
            std::vector<float> hi(width, std::numeric_limits<float>::lowest());
            for (size_t i = 0; i < count; ++i)
                for (int k = 0; k < width; ++k) {
                    lo[k] = std::min(lo[k], data[i * width + k]);
                    hi[k] = std::max(hi[k], data[i * width + k]);
                }
            a["min"] = lo;
            a["max"] = hi;
        }
        accessors.push_back(a);
        return int(accessors.size()) - 1;
    }

    int Indices(const std::vector<uint32_t>& indices) {
        int view = View(indices.data(), indices.size() * 4, kElementArrayBuffer);
        accessors.push_back({{"bufferView", view},
                             {"componentType", kUint32},
                             {"count", indices.size()},
                             {"type", "SCALAR"}});
        return int(accessors.size()) - 1;
    }
};

json NodeJson(const NodeData& n) {
    json j = {{"name", n.name}};
    // Values equal to the glTF defaults are left out, and so is an empty child list, which the
    // format does not allow.
    if (n.translation != Vec3{0, 0, 0})
        j["translation"] = n.translation;
    if (n.rotation != Vec4{0, 0, 0, 1})
        j["rotation"] = n.rotation;
    if (n.mesh >= 0)
        j["mesh"] = n.mesh;
    if (!n.children.empty())
        j["children"] = n.children;
    return j;
}

void Put32(std::ofstream& out, uint32_t v) {
    out.write(reinterpret_cast<const char*>(&v), 4);
}

} // namespace

// The vertex count is taken before anything is added, as it is the shift for the new indices: with
// 4 vertices already here, the triangle 0, 1, 2 becomes 4, 5, 6.
void MeshData::Append(const MeshData& other) {
    uint32_t base = uint32_t(positions.size());
    positions.insert(positions.end(), other.positions.begin(), other.positions.end());
    normals.insert(normals.end(), other.normals.begin(), other.normals.end());
    uvs.insert(uvs.end(), other.uvs.begin(), other.uvs.end());
    for (uint32_t i : other.indices)
        indices.push_back(base + i);
}

int GltfWriter::AddMaterial(MaterialData material) {
    materials.push_back(std::move(material));
    return int(materials.size()) - 1;
}

int GltfWriter::AddMesh(std::string name, const MeshData& mesh, int material) {
    meshes.push_back({std::move(name), mesh, material});
    return int(meshes.size()) - 1;
}

int GltfWriter::AddNode(NodeData node) {
    nodes.push_back(std::move(node));
    return int(nodes.size()) - 1;
}

bool GltfWriter::WriteGlb(const std::filesystem::path& file) const {
    BinaryBuilder bin;
    json doc = {{"asset", {{"version", "2.0"}, {"generator", "folio make_demo_assets"}}}};
    json images = json::array(), textures = json::array(), mats = json::array();
    for (const MaterialData& m : materials) {
        json pbr = {
            {"baseColorFactor", m.baseColor}, {"metallicFactor", 0.0}, {"roughnessFactor", 0.8}};
        if (!m.png.empty()) {
            // Target 0 makes View leave the field out, since picture bytes are neither vertices
            // nor indices.
            int view = bin.View(m.png.data(), m.png.size(), 0);
            images.push_back({{"bufferView", view}, {"mimeType", "image/png"}});
            textures.push_back({{"source", images.size() - 1}, {"sampler", 0}});
            pbr["baseColorTexture"] = {{"index", textures.size() - 1}};
        }
        json mat = {{"name", m.name}, {"pbrMetallicRoughness", pbr}};
        // A glTF material is opaque by default and its alpha ignored, so a translucent one has to
        // ask for blending.
        if (m.baseColor[3] < 1)
            mat["alphaMode"] = "BLEND";
        mats.push_back(mat);
    }
    json meshList = json::array();
    for (const MeshEntry& m : meshes) {
        json attributes = {
            {"POSITION",
             bin.Accessor(&m.data.positions[0][0], m.data.positions.size(), 3, kArrayBuffer, true)},
            {"NORMAL",
             bin.Accessor(&m.data.normals[0][0], m.data.normals.size(), 3, kArrayBuffer, false)},
            {"TEXCOORD_0",
             bin.Accessor(&m.data.uvs[0][0], m.data.uvs.size(), 2, kArrayBuffer, false)}};
        json prim = {{"attributes", attributes},
                     {"indices", bin.Indices(m.data.indices)},
                     {"material", m.material}};
        meshList.push_back({{"name", m.name}, {"primitives", json::array({prim})}});
    }
    json anims = json::array();
    for (const AnimationData& a : animations) {
        json channels = json::array(), samplers = json::array();
        for (const ChannelData& c : a.channels) {
            // The output is counted by the number of times, so a rotation channel with 2 times
            // must hold 8 floats and a translation channel 6.
            int width = c.path == "rotation" ? 4 : 3;
            int input = bin.Accessor(c.times.data(), c.times.size(), 1, 0, true);
            int output = bin.Accessor(c.values.data(), c.times.size(), width, 0, false);
            samplers.push_back({{"input", input}, {"output", output}, {"interpolation", "LINEAR"}});
            // Sampler numbers are local to their animation and start again at 0 for the next one.
            channels.push_back({{"sampler", samplers.size() - 1},
                                {"target", {{"node", c.node}, {"path", c.path}}}});
        }
        anims.push_back({{"name", a.name}, {"channels", channels}, {"samplers", samplers}});
    }
    json nodeList = json::array();
    for (const NodeData& n : nodes)
        nodeList.push_back(NodeJson(n));

    doc["scene"] = 0;
    doc["scenes"] = json::array({{{"nodes", roots}}});
    doc["nodes"] = nodeList;
    doc["meshes"] = meshList;
    doc["materials"] = mats;
    if (!images.empty()) {
        doc["images"] = images;
        doc["textures"] = textures;
        doc["samplers"] = json::array({{{"magFilter", 9729}, {"minFilter", 9987}}});
    }
    if (!anims.empty())
        doc["animations"] = anims;
    doc["accessors"] = bin.accessors;
    doc["bufferViews"] = bin.views;
    std::vector<uint8_t> payload = bin.bytes;
    // Padding comes before the length goes into the JSON, so that the buffer and chunk lengths
    // agree.
    while (payload.size() % 4)
        payload.push_back(0);
    doc["buffers"] = json::array({{{"byteLength", payload.size()}}});

    std::string text = doc.dump();
    // Spaces keep the padded chunk valid JSON, which zeros would not.
    while (text.size() % 4)
        text.push_back(' ');
    std::ofstream out(file, std::ios::binary);
    Put32(out, 0x46546C67); // "glTF"
    Put32(out, 2);
    // The whole file: a 12-byte header, then two chunks with 8 bytes of header each. With 100
    // bytes of text and 40 of payload this is 168.
    Put32(out, uint32_t(12 + 8 + text.size() + 8 + payload.size()));
    Put32(out, uint32_t(text.size()));
    Put32(out, 0x4E4F534A); // "JSON"
    out.write(text.data(), std::streamsize(text.size()));
    Put32(out, uint32_t(payload.size()));
    Put32(out, 0x004E4942); // "BIN\0"
    out.write(reinterpret_cast<const char*>(payload.data()), std::streamsize(payload.size()));
    return bool(out);
}

} // namespace folio::demo
