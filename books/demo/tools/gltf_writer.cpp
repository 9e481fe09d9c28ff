/*
 * Collects materials, meshes, nodes, skins and animations in memory, then turns them into one
 * binary glTF file. The Add calls that return an int give the item's position in its list, and
 * later items refer to earlier ones by that number. WriteGlb walks the lists and passes vertices,
 * pictures, matrices and key times to a BinaryBuilder, whose returned indices go into the JSON.
 * The JSON text is produced last, because it records the final length of the binary data. Indices
 * are not checked on the way in, so they must be valid by the time WriteGlb runs.
 */
#include "gltf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

namespace folio::demo {

using nlohmann::json;

namespace {

// glTF takes these codes from OpenGL, so the values are fixed by the format.
constexpr int kFloat = 5126, kUint32 = 5125, kUint16 = 5123;
constexpr int kArrayBuffer = 34962, kElementArrayBuffer = 34963;

// Accumulates the binary chunk and the views and accessors that point into it.
struct BinaryBuilder {
    // Views store offsets into this one growing array, so bytes already added must stay where they
    // are.
    std::vector<uint8_t> bytes;
    json views = json::array();
    json accessors = json::array();

    // Copies the data to the end of the buffer and returns the new view's index. A target of 0
    // leaves the key out, which suits data that is neither vertices nor indices.
    int View(const void* data, size_t size, int target) {
        // Starts the view on a multiple of four, as float and 32-bit data need. After three short
        // indices (6 bytes), two zeros are added and the next view starts at 8; the padding
        // belongs to no view's length.
        while (bytes.size() % 4)
            bytes.push_back(0);
        // Built before the copy, while the buffer's size is still the offset at which this view
        // begins.
        json view = {{"buffer", 0}, {"byteOffset", bytes.size()}, {"byteLength", size}};
        if (target)
            view["target"] = target;
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
        views.push_back(view);
        return int(views.size()) - 1;
    }

    // Stores `count` tightly packed elements of `width` floats and returns the accessor's index.
    // The width must be 1 to 4, or 16 for a matrix, since the type table holds nothing else.
    int Accessor(const float* data, size_t count, int width, int target, bool bounds) {
        auto type = [](int w) {
            static const char* kTypes[] = {"", "SCALAR", "VEC2", "VEC3", "VEC4"};
            return w == 16 ? "MAT4" : kTypes[w];
        };
        int view = View(data, count * width * sizeof(float), target);
        json a = {{"bufferView", view},
                  {"componentType", kFloat},
                  {"count", count},
                  {"type", type(width)}};
        if (bounds) {
            // Starting from the opposite extremes lets the first element replace both bounds.
            // lowest() is needed because min() of a float is the smallest positive number, which
            // would give a wrong maximum for negative data.
            std::vector<float> lo(width, std::numeric_limits<float>::max());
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

    // Packs four 16-bit joint numbers, 8 bytes, per vertex. They are positions in the skin's joint
    // list, not node indices.
    int Joints(const std::vector<folio::demo::Joints>& joints) {
        int view = View(joints.data(), joints.size() * sizeof(joints[0]), kArrayBuffer);
        accessors.push_back({{"bufferView", view},
                             {"componentType", kUint16},
                             {"count", joints.size()},
                             {"type", "VEC4"}});
        return int(accessors.size()) - 1;
    }

    // Short indices where the mesh allows them.
    int Indices(const std::vector<uint32_t>& indices) {
        // 65535 itself is excluded because glTF reserves the largest value of an index type. A
        // highest index of 65534 still gives two-byte indices, while 65535 switches the whole mesh
        // to four bytes.
        bool small =
            std::all_of(indices.begin(), indices.end(), [](uint32_t i) { return i < 65535; });
        // The narrowed copy is made in both cases but stored only when `small` holds, so cut-off
        // values do not reach the file.
        std::vector<uint16_t> shorts(indices.begin(), indices.end());
        int view = small ? View(shorts.data(), shorts.size() * 2, kElementArrayBuffer)
                         : View(indices.data(), indices.size() * 4, kElementArrayBuffer);
        accessors.push_back({{"bufferView", view},
                             {"componentType", small ? kUint16 : kUint32},
                             {"count", indices.size()},
                             {"type", "SCALAR"}});
        return int(accessors.size()) - 1;
    }
};

// Leaves out what equals glTF's defaults: no shift, no turn, no children. For mesh and skin, -1
// means none and must not be written, as a glTF index cannot be negative.
json NodeJson(const NodeData& n) {
    json j = {{"name", n.name}};
    if (n.translation != Vec3{0, 0, 0})
        j["translation"] = n.translation;
    if (n.rotation != Vec4{0, 0, 0, 1})
        j["rotation"] = n.rotation;
    if (n.mesh >= 0)
        j["mesh"] = n.mesh;
    if (!n.children.empty())
        j["children"] = n.children;
    if (n.skin >= 0)
        j["skin"] = n.skin;
    return j;
}

// A rigid placement: rotation r (x, y, z, w) then translation t.
struct Rigid {
    Vec4 r{0, 0, 0, 1};
    Vec3 t{0, 0, 0};
};

// Computes v + 2(w(u × v) + u × (u × v)), with u the quaternion's x, y, z. This holds for unit
// quaternions; nothing is normalised here. For q = (0, 1, 0, 0) and v = (0, 0, 1), the cross
// products are (1, 0, 0) and (0, 0, -1), giving (0, 0, -1).
Vec3 Rotate(const Vec4& q, const Vec3& v) {
    Vec3 u{q[0], q[1], q[2]};
    auto cross = [](const Vec3& a, const Vec3& b) {
        return Vec3{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                    a[0] * b[1] - a[1] * b[0]};
    };
    Vec3 c = cross(u, v), cc = cross(u, c);
    return {v[0] + 2 * (q[3] * c[0] + cc[0]), v[1] + 2 * (q[3] * c[1] + cc[1]),
            v[2] + 2 * (q[3] * c[2] + cc[2])};
}

// The product a * b turns by b first and then by a, so a parent's rotation has to be the left
// argument.
Vec4 Multiply(const Vec4& a, const Vec4& b) {
    return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
            a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
            a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
            a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}

// The inverse of a rigid placement as a column-major 4x4 matrix.
std::array<float, 16> InverseMatrix(const Rigid& p) {
    // Negating x, y and z inverts a unit quaternion.
    Vec4 inv{-p.r[0], -p.r[1], -p.r[2], p.r[3]};
    // The turned axes are the columns of the inverse rotation.
    Vec3 x = Rotate(inv, {1, 0, 0}), y = Rotate(inv, {0, 1, 0}), z = Rotate(inv, {0, 0, 1});
    // A placement maps v to Rv + t, so its inverse has the last column -(R⁻¹t). An unturned joint
    // at (0, 0.036, 0) gives (0, -0.036, 0, 1).
    Vec3 t = Rotate(inv, p.t);
    return {x[0], x[1], x[2], 0, y[0], y[1], y[2], 0, z[0], z[1], z[2], 0, -t[0], -t[1], -t[2], 1};
}

// Per-vertex tangents (x, y, z, w) for a normal map: along +u, the bitangent cross(n, t) * w
// pointing up the image, where v shrinks.
std::vector<Vec4> Tangents(const MeshData& m) {
    auto sub = [](Vec3 a, Vec3 b) { return Vec3{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
    auto dot = [](Vec3 a, Vec3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    auto cross = [](Vec3 a, Vec3 b) {
        return Vec3{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                    a[0] * b[1] - a[1] * b[0]};
    };
    // Per-vertex sums over the adjoining triangles, starting at zero: `along` gathers the
    // directions in which u grows, `down` those in which v grows.
    std::vector<Vec3> along(m.positions.size()), down(m.positions.size());
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        uint32_t a = m.indices[i], b = m.indices[i + 1], c = m.indices[i + 2];
        Vec3 e1 = sub(m.positions[b], m.positions[a]), e2 = sub(m.positions[c], m.positions[a]);
        float du1 = m.uvs[b][0] - m.uvs[a][0], dv1 = m.uvs[b][1] - m.uvs[a][1];
        float du2 = m.uvs[c][0] - m.uvs[a][0], dv2 = m.uvs[c][1] - m.uvs[a][1];
        // Twice the triangle's signed area in texture space. Near zero the texture gives no
        // direction and the division below would blow up, so the triangle adds nothing.
        float det = du1 * dv2 - du2 * dv1;
        if (std::fabs(det) < 1e-12f)
            continue;
        for (int k = 0; k < 3; ++k) {
            // Solves e1 = t·du1 + s·dv1 and e2 = t·du2 + s·dv2 for one coordinate. With texture
            // edges (1, 0) and (0, 1), det is 1, t is e1 and s is e2.
            float t = (e1[k] * dv2 - e2[k] * dv1) / det, s = (e2[k] * du1 - e1[k] * du2) / det;
            for (uint32_t v : {a, b, c}) {
                along[v][k] += t;
                down[v][k] += s;
            }
        }
    }
    std::vector<Vec4> out;
    for (size_t i = 0; i < m.positions.size(); ++i) {
        Vec3 n = m.normals[i], t = along[i];
        float d = dot(n, t);
        // Takes out the part along the normal, so the tangent lies in the surface; this relies on
        // unit normals.
        t = {t[0] - n[0] * d, t[1] - n[1] * d, t[2] - n[2] * d};
        float l = std::sqrt(dot(t, t));
        if (l < 1e-12f) { // no direction from the texture: any one across the normal
            // The axis is chosen away from the normal so that the cross product cannot vanish. A
            // normal of (1, 0, 0) uses the y axis and gives (0, 0, -1).
            t = std::fabs(n[0]) < 0.9f ? cross({1, 0, 0}, n) : cross({0, 1, 0}, n);
            l = std::sqrt(dot(t, t));
        }
        // `down` follows growing v, so a cross product running against it already points up the
        // image and keeps w = 1. Otherwise -1 flips it, also when `down` is zero.
        float w = dot(cross(n, t), down[i]) < 0 ? 1.0f : -1.0f;
        out.push_back({t[0] / l, t[1] / l, t[2] / l, w});
    }
    return out;
}

// Copies the integer in the machine's own byte order, which matches GLB's little-endian layout on
// little-endian machines.
void Put32(std::ofstream& out, uint32_t v) {
    out.write(reinterpret_cast<const char*>(&v), 4);
}

} // namespace

// Sizes both lists from the present positions, so it has to run after the vertices are in place.
// An earlier binding is replaced; the three spare slots name joint 0 with weight 0 and have no
// effect.
void MeshData::BindTo(uint16_t joint) {
    joints.assign(positions.size(), {joint, 0, 0, 0});
    weights.assign(positions.size(), {1, 0, 0, 0});
}

void MeshData::Append(const MeshData& other) {
    // Taken before the positions grow. If this mesh has 4 vertices, the other's index 2 becomes 6.
    uint32_t base = uint32_t(positions.size());
    positions.insert(positions.end(), other.positions.begin(), other.positions.end());
    normals.insert(normals.end(), other.normals.begin(), other.normals.end());
    uvs.insert(uvs.end(), other.uvs.begin(), other.uvs.end());
    joints.insert(joints.end(), other.joints.begin(), other.joints.end());
    weights.insert(weights.end(), other.weights.begin(), other.weights.end());
    for (uint32_t i : other.indices)
        indices.push_back(base + i);
}

int GltfWriter::AddMaterial(MaterialData material) {
    materials.push_back(std::move(material));
    return int(materials.size()) - 1;
}

// Keeps its own copy of the mesh, so later changes by the caller do not show. WriteGlb looks up
// the material by this number, so it must name an added one; -1 is not allowed.
int GltfWriter::AddMesh(std::string name, const MeshData& mesh, int material) {
    meshes.push_back({std::move(name), mesh, material});
    return int(meshes.size()) - 1;
}

int GltfWriter::AddNode(NodeData node) {
    nodes.push_back(std::move(node));
    return int(nodes.size()) - 1;
}

// The order of `joints` is what the vertices' joint numbers count in, so it is stored unchanged.
int GltfWriter::AddSkin(std::vector<int> joints) {
    skins.push_back(std::move(joints));
    return int(skins.size()) - 1;
}

// Changes nothing in the writer, so it can be called again. The file is opened only after the
// whole document has been built.
bool GltfWriter::WriteGlb(const std::filesystem::path& file) const {
    BinaryBuilder bin;
    json doc = {{"asset", {{"version", "2.0"}, {"generator", "folio make_demo_assets"}}}};
    json images = json::array(), textures = json::array(), mats = json::array();
    // One texture per distinct picture, however many materials use it.
    std::vector<const std::vector<uint8_t>*> pictures;
    // Compares whole PNG contents, so two materials with equal bytes share one stored picture.
    // `pictures` points into `materials`, which stays unchanged here, and grows in step with
    // `images` and `textures`, so one index fits all three.
    auto texture = [&](const std::vector<uint8_t>& png) {
        size_t index = 0;
        while (index < pictures.size() && *pictures[index] != png)
            ++index;
        if (index == pictures.size()) {
            pictures.push_back(&png);
            int view = bin.View(png.data(), png.size(), 0);
            images.push_back({{"bufferView", view}, {"mimeType", "image/png"}});
            textures.push_back({{"source", images.size() - 1}, {"sampler", 0}});
        }
        return json{{"index", index}};
    };
    for (const MaterialData& m : materials) {
        json pbr = {{"baseColorFactor", m.baseColor},
                    {"metallicFactor", m.metallic},
                    {"roughnessFactor", m.roughness}};
        if (!m.baseColorPng.empty())
            pbr["baseColorTexture"] = texture(m.baseColorPng);
        if (!m.metallicRoughnessPng.empty())
            pbr["metallicRoughnessTexture"] = texture(m.metallicRoughnessPng);
        json mat = {{"name", m.name}, {"pbrMetallicRoughness", pbr}};
        if (!m.normalPng.empty()) {
            mat["normalTexture"] = texture(m.normalPng);
            // The scale goes into this material's own reference, so materials sharing a normal map
            // can differ in strength.
            mat["normalTexture"]["scale"] = m.normalScale;
        }
        if (m.emissive != Vec3{0, 0, 0})
            mat["emissiveFactor"] = m.emissive;
        // Without this key glTF treats the material as opaque. Only the colour factor's alpha
        // decides, not alpha inside the picture.
        if (m.baseColor[3] < 1)
            mat["alphaMode"] = "BLEND";
        if (m.doubleSided)
            mat["doubleSided"] = true;
        mats.push_back(mat);
    }
    json meshList = json::array();
    for (const MeshEntry& m : meshes) {
        // Positions, normals and uvs must not be empty, as the address of their first element is
        // taken. Positions get bounds because glTF demands min and max for them.
        json attributes = {
            {"POSITION",
             bin.Accessor(&m.data.positions[0][0], m.data.positions.size(), 3, kArrayBuffer, true)},
            {"NORMAL",
             bin.Accessor(&m.data.normals[0][0], m.data.normals.size(), 3, kArrayBuffer, false)},
            {"TEXCOORD_0",
             bin.Accessor(&m.data.uvs[0][0], m.data.uvs.size(), 2, kArrayBuffer, false)}};
        // Tangents are of use only to a normal map, so other meshes are spared the 16 bytes per
        // vertex.
        if (!materials[size_t(m.material)].normalPng.empty()) {
            std::vector<Vec4> tangents = Tangents(m.data);
            attributes["TANGENT"] =
                bin.Accessor(&tangents[0][0], tangents.size(), 4, kArrayBuffer, false);
        }
        if (!m.data.joints.empty()) {
            attributes["JOINTS_0"] = bin.Joints(m.data.joints);
            attributes["WEIGHTS_0"] =
                bin.Accessor(&m.data.weights[0][0], m.data.weights.size(), 4, kArrayBuffer, false);
        }
        json prim = {{"attributes", attributes},
                     {"indices", bin.Indices(m.data.indices)},
                     {"material", m.material}};
        json mesh = {{"name", m.name}};
        if (!m.data.targets.empty()) {
            json targets = json::array();
            for (const MorphData& t : m.data.targets)
                targets.push_back({{"POSITION", bin.Accessor(&t.positions[0][0], t.positions.size(),
                                                             3, kArrayBuffer, true)},
                                   {"NORMAL", bin.Accessor(&t.normals[0][0], t.normals.size(), 3,
                                                           kArrayBuffer, false)}});
            prim["targets"] = targets;
            // One zero per target: the mesh shows its base shape until a weight is animated.
            mesh["weights"] = std::vector<float>(m.data.targets.size(), 0.0f);
        }
        mesh["primitives"] = json::array({prim});
        meshList.push_back(mesh);
    }
    json skinList = json::array();
    if (!skins.empty()) {
        // Nodes list their children only, so the upward links are rebuilt here. -1 marks a node
        // without a parent and ends the climb in `rest`.
        std::vector<int> parent(nodes.size(), -1);
        for (size_t i = 0; i < nodes.size(); ++i)
            for (int c : nodes[i].children)
                parent[size_t(c)] = int(i);
        // A joint's rest placement below the skeleton: the nodes above its top joint place the
        // whole figure, so they are left out of the binding.
        auto rest = [&](int node, const std::vector<int>& joints) {
            // Climbs from the joint, placing the result so far inside each parent in turn, and
            // stops at the first node outside the skin. A spine 0.009 above hips at 0.036 ends at
            // 0.045.
            Rigid p;
            for (int n = node; n >= 0 && std::find(joints.begin(), joints.end(), n) != joints.end();
                 n = parent[size_t(n)]) {
                const NodeData& d = nodes[size_t(n)];
                Vec3 moved = Rotate(d.rotation, p.t);
                p.t = {moved[0] + d.translation[0], moved[1] + d.translation[1],
                       moved[2] + d.translation[2]};
                p.r = Multiply(d.rotation, p.r);
            }
            return p;
        };
        for (const std::vector<int>& joints : skins) {
            // Sixteen floats per joint, in the order of the joint list, which is how glTF pairs
            // matrices with joints.
            std::vector<float> matrices;
            for (int j : joints) {
                std::array<float, 16> m = InverseMatrix(rest(j, joints));
                matrices.insert(matrices.end(), m.begin(), m.end());
            }
            int inverse = bin.Accessor(matrices.data(), joints.size(), 16, 0, false);
            skinList.push_back({{"joints", joints}, {"inverseBindMatrices", inverse}});
        }
    }
    json anims = json::array();
    for (const AnimationData& a : animations) {
        json channels = json::array(), samplers = json::array();
        for (const ChannelData& c : a.channels) {
            // glTF requires min and max on key times, hence the bounds.
            int input = bin.Accessor(c.times.data(), c.times.size(), 1, 0, true);
            // Weights are stored as single floats, one per target and time. Other paths count by
            // time, so `values` must hold 4 floats per time for a rotation and 3 otherwise: 11
            // times need 44 floats for a rotation.
            int output = c.path == "weights"
                             ? bin.Accessor(c.values.data(), c.values.size(), 1, 0, false)
                             : bin.Accessor(c.values.data(), c.times.size(),
                                            c.path == "rotation" ? 4 : 3, 0, false);
            // Samplers are numbered within their animation, and the one just added belongs to the
            // channel that follows.
            samplers.push_back({{"input", input}, {"output", output}, {"interpolation", "LINEAR"}});
            channels.push_back({{"sampler", samplers.size() - 1},
                                {"target", {{"node", c.node}, {"path", c.path}}}});
        }
        anims.push_back({{"name", a.name}, {"channels", channels}, {"samplers", samplers}});
    }
    // Keeps the order of AddNode, on which children, roots, joints and channels rely.
    json nodeList = json::array();
    for (const NodeData& n : nodes)
        nodeList.push_back(NodeJson(n));

    doc["scene"] = 0;
    doc["scenes"] = json::array({{{"nodes", roots}}});
    doc["nodes"] = nodeList;
    doc["meshes"] = meshList;
    doc["materials"] = mats;
    // Written only when a picture exists, as glTF does not allow empty lists here. The single
    // sampler is the number 0 that `texture` refers to.
    if (!images.empty()) {
        doc["images"] = images;
        doc["textures"] = textures;
        doc["samplers"] = json::array({{{"magFilter", 9729}, {"minFilter", 9987}}});
    }
    if (!skinList.empty())
        doc["skins"] = skinList;
    if (!anims.empty())
        doc["animations"] = anims;
    doc["accessors"] = bin.accessors;
    doc["bufferViews"] = bin.views;
    // GLB chunks must be a multiple of four long. View pads only before a view, so the last one
    // may end unevenly; the padding has to come before its length goes into the JSON.
    std::vector<uint8_t> payload = bin.bytes;
    while (payload.size() % 4)
        payload.push_back(0);
    doc["buffers"] = json::array({{{"byteLength", payload.size()}}});

    std::string text = doc.dump();
    // Spaces keep the padded text valid JSON, which zero bytes would not.
    while (text.size() % 4)
        text.push_back(' ');
    std::ofstream out(file, std::ios::binary);
    Put32(out, 0x46546C67); // "glTF"
    Put32(out, 2);
    // The total covers the 12-byte file header and an 8-byte heading per chunk: 100 bytes of text
    // and 40 of data give 168.
    Put32(out, uint32_t(12 + 8 + text.size() + 8 + payload.size()));
    Put32(out, uint32_t(text.size()));
    Put32(out, 0x4E4F534A); // "JSON"
    out.write(text.data(), std::streamsize(text.size()));
    Put32(out, uint32_t(payload.size()));
    Put32(out, 0x004E4942); // "BIN\0"
    out.write(reinterpret_cast<const char*>(payload.data()), std::streamsize(payload.size()));
    // False when the file could not be opened, as when its folder is missing, or when a write has
    // failed by now.
    return bool(out);
}

} // namespace folio::demo
