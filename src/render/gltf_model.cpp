/*
 * Converts a glTF file, parsed by tinygltf, into flat lists of images, nodes, parts, geometries
 * and animations that refer to one another by index. LoadGltfModel reads and checks the file, then
 * a Builder fills the lists in dependency order: images before the parts that show them, nodes
 * before the animations that move them. Positions, normals, translations and rotations are
 * mirrored as they are read, so nothing later has to convert them. A broken node tree or
 * unreadable geometry fails the load with a reason, while a faulty optional attribute or animation
 * channel is replaced by zeros or skipped.
 */
#include "render/gltf_model.h"

#include "platform/engine/assets.h"
#include "scene_data/gltf_file.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <tiny_gltf.h>

namespace folio::render {

namespace {

// glTF is right-handed; mirroring x makes it the engine's left-handed frame.
Vector3 Mirror(Vector3 v) {
    return {-v.x, v.y, v.z};
}
Quaternion Mirror(Quaternion q) {
    // Mirroring x reverses turns about y and z but not about x. A quarter turn about z, (0, 0,
    // 0.707, 0.707), becomes (0, 0, -0.707, 0.707).
    return {q.x, -q.y, -q.z, q.w};
}

// Integers are scaled to 0..1 or -1..1 and floats pass unchanged. Component types not listed read
// as 0.
float Normalised(const unsigned char* p, int componentType) {
    switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT: {
        float f;
        // Copied rather than cast, because the bytes need not be aligned for a float.
        std::memcpy(&f, p, 4);
        return f;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return float(*p) / 255.0f;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return float(v) / 65535.0f;
    }
    case TINYGLTF_COMPONENT_TYPE_BYTE:
        // The lowest value would fall just outside the range: -128 / 127 is -1.008, so it is held
        // at -1.
        return std::max(float(int8_t(*p)) / 127.0f, -1.0f);
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
        int16_t v;
        std::memcpy(&v, p, 2);
        return std::max(float(v) / 32767.0f, -1.0f);
    }
    default:
        return 0;
    }
}

// The accessor's elements as floats, `components` per element (fewer in the file: zeros).
bool ReadFloats(const tinygltf::Model& m, int index, int components, std::vector<float>& out) {
    // The checker's reason is dropped here; callers set their own message or do without the data.
    std::string why;
    if (!scene_data::CheckAccessor(m, index, "accessor", why))
        return false;
    const auto& a = m.accessors[size_t(index)];
    // glTF allows an accessor without a buffer view, but here it counts as unreadable.
    if (a.bufferView < 0)
        return false;
    const auto& view = m.bufferViews[size_t(a.bufferView)];
    const auto& buffer = m.buffers[size_t(view.buffer)];
    int size = tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType));
    int n = tinygltf::GetNumComponentsInType(uint32_t(a.type));
    if (size <= 0 || n <= 0)
        return false;
    // A stride of 0 means the elements are packed: three floats are 12 bytes apart. Otherwise
    // other attributes may lie between them.
    size_t stride = view.byteStride ? view.byteStride : size_t(size * n);
    out.assign(a.count * size_t(components), 0.0f);
    const unsigned char* base = buffer.data.data() + view.byteOffset + a.byteOffset;
    // The smaller count bounds the copy, so a four-component element read as three loses its last
    // value instead of running into the next element.
    for (size_t i = 0; i < a.count; ++i)
        for (int c = 0; c < std::min(n, components); ++c)
            out[i * size_t(components) + size_t(c)] =
                Normalised(base + i * stride + size_t(c * size), a.componentType);
    return true;
}

// Neither the accessor nor its buffer view is tested here, so both must be valid before the call.
// On failure `out` is left partly filled.
bool ReadIndices(const tinygltf::Model& m, int index, size_t vertexCount,
                 std::vector<uint32_t>& out, std::string& why) {
    const auto& a = m.accessors[size_t(index)];
    const auto& view = m.bufferViews[size_t(a.bufferView)];
    const unsigned char* base =
        m.buffers[size_t(view.buffer)].data.data() + view.byteOffset + a.byteOffset;
    int size = tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType));
    size_t stride = view.byteStride ? view.byteStride : size_t(size);
    out.resize(a.count);
    for (size_t i = 0; i < a.count; ++i) {
        const unsigned char* p = base + i * stride;
        uint32_t v = 0;
        // One-, two- and four-byte indices are all widened to 32 bits, the one index type the
        // renderer draws with.
        if (size == 1)
            v = *p;
        else if (size == 2) {
            uint16_t s;
            std::memcpy(&s, p, 2);
            v = s;
        } else
            std::memcpy(&v, p, 4);
        // With 24 vertices the highest index allowed is 23; a higher one would make the draw read
        // outside the vertex buffer.
        if (v >= vertexCount) {
            why = "an index reaches past the vertices";
            return false;
        }
        out[i] = v;
    }
    return true;
}

bool ReadGeometry(const tinygltf::Model& m, const tinygltf::Primitive& prim, Geometry& g,
                  std::string& why) {
    std::vector<float> pos, normal, uv;
    // Positions are required and set the vertex count that the other attributes must match. The
    // attribute must exist, since at() throws when it does not.
    if (!ReadFloats(m, prim.attributes.at("POSITION"), 3, pos)) {
        why = "unreadable positions";
        return false;
    }
    size_t count = pos.size() / 3;
    // An attribute that is absent, unreadable or of the wrong length becomes zeros, so the mesh
    // still loads and the loop below can index it freely.
    auto attr = [&](const char* name, int comps, std::vector<float>& out) {
        auto it = prim.attributes.find(name);
        if (it == prim.attributes.end() || !ReadFloats(m, it->second, comps, out) ||
            out.size() != count * size_t(comps))
            out.assign(count * size_t(comps), 0.0f);
    };
    attr("NORMAL", 3, normal);
    attr("TEXCOORD_0", 2, uv);
    g.vertices.resize(count);
    for (size_t i = 0; i < count; ++i) {
        Vector3 p = Mirror(Vector3{pos[i * 3], pos[i * 3 + 1], pos[i * 3 + 2]});
        Vector3 n = Mirror(Vector3{normal[i * 3], normal[i * 3 + 1], normal[i * 3 + 2]});
        g.vertices[i] = {p.x, p.y, p.z, n.x, n.y, n.z, uv[i * 2], uv[i * 2 + 1]};
        // Added after mirroring, so the bounds are in the same frame as the stored vertices.
        g.bounds.Add(p);
    }
    if (prim.indices >= 0)
        return ReadIndices(m, prim.indices, count, g.indices, why);
    // Without indices the vertices form triangles in file order and an incomplete last one is
    // dropped: 10 vertices give 9 indices.
    g.indices.resize(count - count % 3);
    for (size_t i = 0; i < g.indices.size(); ++i)
        g.indices[i] = uint32_t(i);
    return true;
}

void ReadImage(const tinygltf::Image& in, ImageData& out) {
    out.width = in.width;
    out.height = in.height;
    size_t pixels = size_t(in.width) * size_t(in.height);
    int comps = std::max(in.component, 1);
    // Starting from 255 makes channels the file lacks, and pixels past the end of short data,
    // white and opaque.
    out.rgba.assign(pixels * 4, 255);
    bool wide = in.bits == 16;
    for (size_t i = 0; i < pixels; ++i) {
        for (int c = 0; c < 4; ++c) {
            // For grey with alpha, red, green and blue read channel 0 and alpha reads channel 1.
            // For plain grey, channel 1 does not exist, so alpha keeps its 255.
            int from = comps >= 3 ? c : (c < 3 ? 0 : 1); // grey (+alpha) spreads to rgb
            if (from >= comps)
                continue;
            // Of a 16-bit sample only the second byte, the high one in little-endian order, is
            // kept. Channel 1 of pixel 2 in a four-channel image starts at (2 * 4 + 1) * 2 = 18,
            // so byte 19 is used.
            size_t at = (i * size_t(comps) + size_t(from)) * (wide ? 2 : 1);
            if (at + (wide ? 1 : 0) >= in.image.size())
                continue;
            out.rgba[i * 4 + size_t(c)] = wide ? in.image[at + 1] : in.image[at];
        }
        // A single pixel that is not fully opaque marks the whole image.
        if (out.rgba[i * 4 + 3] != 255)
            out.translucent = true;
    }
}

// Serves one model: the maps start empty and fill as nodes and meshes are met. `out` must start
// empty too, since a part stores the file's image number as its index into out.images.
class Builder {
public:
    Builder(const tinygltf::Model& m, ModelData& out) : m(m), out(out) {}

    bool Build(std::string& why) {
        // Images are read first because ReadMaterial checks texture sources against how many there
        // are. One entry is added per file image, so the numbers stay equal.
        for (const auto& image : m.images)
            ReadImage(image, out.images.emplace_back());
        std::vector<int> roots;
        // Without a default scene the first one is used. When that number matches no scene, the
        // nodes that are nobody's child become the roots.
        int scene = m.defaultScene >= 0 ? m.defaultScene : 0;
        if (scene < int(m.scenes.size()))
            roots = m.scenes[size_t(scene)].nodes;
        else
            roots = RootNodes();
        for (int r : roots)
            if (!AddNode(r, -1, 0, why))
                return false;
        // Channels find their nodes through nodeMap, which is complete only after the tree has
        // been walked.
        for (const auto& a : m.animations)
            AddAnimation(a);
        out.ComputeBounds();
        return true;
    }

private:
    // Child numbers out of range are passed over here and reported by AddNode. Nodes that form a
    // closed ring have no root and are left out.
    std::vector<int> RootNodes() const {
        std::vector<bool> child(m.nodes.size());
        for (const auto& n : m.nodes)
            for (int c : n.children)
                if (c >= 0 && c < int(child.size()))
                    child[size_t(c)] = true;
        std::vector<int> roots;
        for (size_t i = 0; i < child.size(); ++i)
            if (!child[i])
                roots.push_back(int(i));
        return roots;
    }

    // Adds the node and then its children, so a parent's index is lower than those of its
    // children. A node reached twice, through a cycle or two parents, fails the load, and the
    // depth limit bounds the recursion.
    bool AddNode(int index, int parent, int depth, std::string& why) {
        if (index < 0 || index >= int(m.nodes.size()) || depth > 64 || nodeMap.count(index)) {
            why = "the node tree is broken or cyclic";
            return false;
        }
        const auto& src = m.nodes[size_t(index)];
        // The index the node will have once it is pushed; nothing may add to out.nodes in between.
        int self = int(out.nodes.size());
        nodeMap[index] = self;
        Node node;
        node.parent = parent;
        // A matrix takes the place of separate translation, rotation and scale. Parts the file
        // does not give keep the Node defaults.
        if (src.matrix.size() == 16) {
            Decompose(src.matrix, node);
        } else {
            if (src.translation.size() == 3)
                node.translation =
                    Mirror(Vector3{float(src.translation[0]), float(src.translation[1]),
                                   float(src.translation[2])});
            if (src.rotation.size() == 4)
                node.rotation = Mirror(Quaternion{float(src.rotation[0]), float(src.rotation[1]),
                                                  float(src.rotation[2]), float(src.rotation[3])})
                                    .Normalized();
            if (src.scale.size() == 3)
                node.scale = {float(src.scale[0]), float(src.scale[1]), float(src.scale[2])};
        }
        // A mesh number out of range leaves the node without parts, but its children still hang
        // from it.
        if (src.mesh >= 0 && src.mesh < int(m.meshes.size()) && !AddParts(src.mesh, node, why))
            return false;
        out.nodes.push_back(std::move(node));
        for (int c : src.children)
            if (!AddNode(c, self, depth + 1, why))
                return false;
        return true;
    }

    // A matrix node as translation, rotation and scale (no shear in files that draw sensibly).
    static void Decompose(const std::vector<double>& mat, Node& node) {
        // The matrix is column-major: three axis columns, then the translation. A column's length
        // is the scale along that axis, so (0, 2, 0) gives 2.
        Vector3 cx{float(mat[0]), float(mat[1]), float(mat[2])};
        Vector3 cy{float(mat[4]), float(mat[5]), float(mat[6])};
        Vector3 cz{float(mat[8]), float(mat[9]), float(mat[10])};
        node.translation = Mirror(Vector3{float(mat[12]), float(mat[13]), float(mat[14])});
        node.scale = {cx.Length(), cy.Length(), cz.Length()};
        // A flattened axis has no direction to divide out, so the rotation keeps its default while
        // translation and scale stand.
        if (node.scale.x <= 0 || node.scale.y <= 0 || node.scale.z <= 0)
            return;
        // Two axes settle the rotation. Mirroring x leaves the local y and z axes in place, so
        // mirroring their images is enough; the x column would need a further sign change.
        Quaternion q =
            Quaternion::LookRotation(Mirror(cz / node.scale.z), Mirror(cy / node.scale.y));
        node.rotation = q;
    }

    // Geometry is shared between nodes that use the same mesh, but parts are made for each node.
    // Two nodes with a mesh of 3 primitives give 3 geometries and 6 parts.
    bool AddParts(int mesh, Node& node, std::string& why) {
        const auto& src = m.meshes[size_t(mesh)];
        for (size_t p = 0; p < src.primitives.size(); ++p) {
            const auto& prim = src.primitives[p];
            auto key = std::make_pair(mesh, int(p));
            auto it = geometryMap.find(key);
            int geometry;
            if (it != geometryMap.end()) {
                geometry = it->second;
            } else {
                Geometry g;
                if (!ReadGeometry(m, prim, g, why)) {
                    why = "meshes[" + std::to_string(mesh) + "]: " + why;
                    return false;
                }
                geometry = int(out.geometries.size());
                out.geometries.push_back(std::move(g));
                geometryMap[key] = geometry;
            }
            Part part;
            part.geometry = geometry;
            part.doubleSided = false; // glTF's default
            if (prim.material >= 0 && prim.material < int(m.materials.size()))
                ReadMaterial(m.materials[size_t(prim.material)], part);
            node.parts.push_back(int(out.parts.size()));
            out.parts.push_back(part);
        }
        return true;
    }

    // The texture number leads to an image number, and if either is out of range the part keeps
    // its default image. Alpha modes other than BLEND count as not blended.
    void ReadMaterial(const tinygltf::Material& mat, Part& part) const {
        const auto& f = mat.pbrMetallicRoughness.baseColorFactor;
        if (f.size() == 4)
            part.baseColor = {float(f[0]), float(f[1]), float(f[2]), float(f[3])};
        int tex = mat.pbrMetallicRoughness.baseColorTexture.index;
        if (tex >= 0 && tex < int(m.textures.size())) {
            int source = m.textures[size_t(tex)].source;
            if (source >= 0 && source < int(out.images.size()))
                part.image = source;
        }
        part.blended = mat.alphaMode == "BLEND";
        part.doubleSided = mat.doubleSided;
    }

    // A channel that cannot be used is skipped, but the animation is added even when none is left,
    // so animation numbers stay those of the file.
    void AddAnimation(const tinygltf::Animation& a) {
        NodeAnimation anim;
        anim.name = a.name;
        for (const auto& ch : a.channels) {
            // Nodes outside the loaded scene are not in the map, so their channels are dropped.
            auto node = nodeMap.find(ch.target_node);
            if (node == nodeMap.end() || ch.sampler < 0 || ch.sampler >= int(a.samplers.size()))
                continue;
            Channel c;
            c.node = node->second;
            int width;
            if (ch.target_path == "translation")
                c.path = Channel::Path::Translation, width = 3;
            else if (ch.target_path == "rotation")
                c.path = Channel::Path::Rotation, width = 4;
            else if (ch.target_path == "scale")
                c.path = Channel::Path::Scale, width = 3;
            else
                continue;
            const auto& s = a.samplers[size_t(ch.sampler)];
            c.step = s.interpolation == "STEP";
            std::vector<float> values;
            if (!ReadFloats(m, s.input, 1, c.times) || !ReadFloats(m, s.output, width, values))
                continue;
            bool cubic = s.interpolation == "CUBICSPLINE";
            size_t keys = c.times.size();
            // Five rotation keys need 20 floats, or 60 as a cubic spline. Times must rise or stay
            // equal, because the last one is taken as the channel's end.
            if (values.size() != keys * size_t(width) * (cubic ? 3 : 1) || keys == 0 ||
                !std::is_sorted(c.times.begin(), c.times.end()))
                continue;
            c.values.resize(keys * size_t(width));
            // For key 2 of a cubic translation the value starts at float (3 * 2 + 1) * 3 = 21,
            // after two whole keys and one in-tangent.
            for (size_t k = 0; k < keys; ++k) {
                // A cubic spline key is in-tangent, value, out-tangent: the value is enough.
                const float* v = &values[(cubic ? 3 * k + 1 : k) * size_t(width)];
                float* o = &c.values[k * size_t(width)];
                std::copy(v, v + width, o);
                // The same sign changes as Mirror makes. Scale has no direction and stays as it
                // is.
                if (c.path == Channel::Path::Translation)
                    o[0] = -o[0];
                else if (c.path == Channel::Path::Rotation)
                    o[1] = -o[1], o[2] = -o[2];
            }
            // The animation lasts as long as its longest kept channel.
            anim.length = std::max(anim.length, c.times.back());
            anim.channels.push_back(std::move(c));
        }
        out.animations.push_back(std::move(anim));
    }

    const tinygltf::Model& m;
    ModelData& out;
    // From file node to index in out.nodes; AddNode also uses it to notice a node it has already
    // visited.
    std::map<int, int> nodeMap;
    // From mesh and primitive number to index in out.geometries.
    std::map<std::pair<int, int>, int> geometryMap;
};

} // namespace

// An empty root means files the model refers to are looked for beside it. If reading or checking
// fails, `out` is untouched; if building fails, it holds a partial model that must not be used.
bool LoadGltfModel(const Mesh& mesh, ModelData& out, std::string& why) {
    tinygltf::Model model;
    if (!scene_data::ReadGltf(mesh.file,
                              mesh.root.empty() ? std::filesystem::path(mesh.file).parent_path()
                                                : std::filesystem::path(mesh.root),
                              model, why) ||
        !scene_data::CheckGltfMeshes(model, why))
        return false;
    out = ModelData{};
    return Builder(model, out).Build(why);
}

} // namespace folio::render
