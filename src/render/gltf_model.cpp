/*
 * Loads a glTF file and builds a ModelData from it in the engine's mirrored axes. LoadGltfModel
 * reads and checks the file, then Builder converts images, the node tree with its parts, skins and
 * animations, in that order. Nodes come before skins and animations because AddNode fills nodeMap,
 * through which those two translate glTF node numbers. Broken trees, geometry or materials fail
 * the load, while an unusable animation channel is just left out.
 */
#include "render/gltf_model.h"

#include "platform/engine/assets.h"
#include "render/gltf_accessor.h"
#include "render/gltf_geometry.h"
#include "render/gltf_material.h"
#include "render/skinning.h"
#include "render/tangents.h"
#include "scene_data/gltf_extensions.h"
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
// Mirroring x keeps turns about x and reverses those about y and z: a quarter turn about y, (0,
// 0.707, 0, 0.707), becomes (0, -0.707, 0, 0.707).
Quaternion Mirror(Quaternion q) {
    return {q.x, -q.y, -q.z, q.w};
}
// S * m * S with S = diag(-1, 1, 1, 1).
Matrix4 Mirror(const float* m) {
    Matrix4 out;
    // Elements are column-major. Those in row 0 or column 0 change sign, but not the corner in
    // both: m[0] stays, while m[12], the x translation, is negated.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            out.m[c * 4 + r] = (r == 0) != (c == 0) ? -m[c * 4 + r] : m[c * 4 + r];
    return out;
}

// A key's value mirrored as its path needs (tangents of cubic keys as well).
void MirrorKey(Channel::Path path, float* v) {
    // Scale and morph weights have no side to them, so they pass unchanged.
    if (path == Channel::Path::Translation)
        v[0] = -v[0];
    else if (path == Channel::Path::Rotation)
        v[1] = -v[1], v[2] = -v[2];
}

// Converts an image of one to four components, 8 or 16 bits each, to 8-bit RGBA and notes whether
// any pixel is less than opaque.
void ReadImage(const tinygltf::Image& in, ImageData& out) {
    out.width = in.width;
    out.height = in.height;
    size_t pixels = size_t(in.width) * size_t(in.height);
    int comps = std::max(in.component, 1);
    // Starting at 255 gives images without alpha an opaque one, and is also what remains where the
    // pixel data ends early.
    out.rgba.assign(pixels * 4, 255);
    bool wide = in.bits == 16;
    for (size_t i = 0; i < pixels; ++i) {
        for (int c = 0; c < 4; ++c) {
            int from = comps >= 3 ? c : (c < 3 ? 0 : 1); // grey (+alpha) spreads to rgb
            if (from >= comps)
                continue;
            // The byte offset of the component: pixel 2, component 1 of a four-component 16-bit
            // image is at (2 * 4 + 1) * 2 = 18.
            size_t at = (i * size_t(comps) + size_t(from)) * (wide ? 2 : 1);
            if (at + (wide ? 1 : 0) >= in.image.size())
                continue;
            // The second byte of a 16-bit component is its high one in little-endian order, so
            // 0x80FF becomes 0x80.
            out.rgba[i * 4 + size_t(c)] = wide ? in.image[at + 1] : in.image[at];
        }
        if (out.rgba[i * 4 + 3] != 255)
            out.translucent = true;
    }
}

// Holds the state of one conversion. It keeps references to the model and the output, so both must
// outlive it, and its maps grow with the output, so it serves for one Build.
class Builder {
public:
    Builder(const tinygltf::Model& m, ModelData& out) : m(m), out(out) {}

    bool Build(std::string& why) {
        // Images keep their order and number, because materials refer to them by glTF image index.
        for (const auto& image : m.images)
            ReadImage(image, out.images.emplace_back());
        std::vector<int> roots;
        // A file that names no default scene uses its first; one without scenes starts from the
        // nodes that are nobody's child.
        int scene = m.defaultScene >= 0 ? m.defaultScene : 0;
        if (scene < int(m.scenes.size()))
            roots = m.scenes[size_t(scene)].nodes;
        else
            roots = RootNodes();
        for (int r : roots)
            if (!AddNode(r, -1, 0, why))
                return false;
        for (const auto& skin : m.skins)
            AddSkin(skin);
        for (const auto& a : m.animations)
            AddAnimation(a);
        out.ComputeBounds();
        return true;
    }

private:
    // Child numbers out of range are skipped here; AddNode refuses them when it reaches their
    // parent. Nodes that only form a cycle have no root among them and are not found.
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

    // Adds a node and then, recursively, its children. An index already in nodeMap means a cycle
    // or a second parent, and both are refused. The depth limit bounds the recursion.
    bool AddNode(int index, int parent, int depth, std::string& why) {
        if (index < 0 || index >= int(m.nodes.size()) || depth > 64 || nodeMap.count(index)) {
            why = "the node tree is broken or cyclic";
            return false;
        }
        const auto& src = m.nodes[size_t(index)];
        // The node is pushed only after its parts are read. Its index can be taken now because
        // nothing in between adds to out.nodes. Children follow later, so a parent's index is
        // always lower than theirs.
        int self = int(out.nodes.size());
        nodeMap[index] = self;
        Node node;
        node.parent = parent;
        // A matrix takes the place of separate translation, rotation and scale, which are then not
        // read.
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
        if (src.mesh >= 0 && src.mesh < int(m.meshes.size())) {
            // One weight per morph target, whether or not the file lists them.
            const auto& mesh = m.meshes[size_t(src.mesh)];
            // Weights on the node take precedence over the mesh's own.
            const auto& w = src.weights.empty() ? mesh.weights : src.weights;
            size_t targets = 0;
            for (const auto& prim : mesh.primitives)
                targets = std::max(targets, prim.targets.size());
            // Cut or padded to the largest target count among the primitives: with two targets,
            // {0.2, 0.4, 0.6} becomes {0.2, 0.4} and {0.2} becomes {0.2, 0}.
            node.weights.assign(w.begin(), w.begin() + long(std::min(w.size(), targets)));
            node.weights.resize(targets, 0.0f);
        }
        // Set before AddParts, which gives it to the skinned parts of this node.
        skin = src.skin >= 0 && src.skin < int(m.skins.size()) ? src.skin : -1;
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
        // The matrix is column-major: the first three columns are the scaled axes and elements 12
        // to 14 the translation.
        Vector3 cx{float(mat[0]), float(mat[1]), float(mat[2])};
        Vector3 cy{float(mat[4]), float(mat[5]), float(mat[6])};
        Vector3 cz{float(mat[8]), float(mat[9]), float(mat[10])};
        node.translation = Mirror(Vector3{float(mat[12]), float(mat[13]), float(mat[14])});
        node.scale = {cx.Length(), cy.Length(), cz.Length()};
        // A collapsed axis has no direction and would divide by zero below, so the rotation stays
        // at its default.
        if (node.scale.x <= 0 || node.scale.y <= 0 || node.scale.z <= 0)
            return;
        // The y and z axes are enough to fix the rotation, and both mirror as plain vectors. The x
        // axis would need a further change of sign, because it lies along the mirrored direction.
        Quaternion q =
            Quaternion::LookRotation(Mirror(cz / node.scale.z), Mirror(cy / node.scale.y));
        node.rotation = q;
    }

    // Adds one part per primitive. The geometry is shared by all nodes that use the mesh, while
    // each part has its own material and skin.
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
                if (!ReadGltfGeometry(m, prim, src.weights, g, why)) {
                    why = "meshes[" + std::to_string(mesh) + "]: " + why;
                    return false;
                }
                // Computed before the geometry is moved into the output.
                ComputeDeformBounds(g);
                geometry = int(out.geometries.size());
                out.geometries.push_back(std::move(g));
                geometryMap[key] = geometry;
            }
            Part part;
            part.geometry = geometry;
            if (!ReadGltfMaterial(m, prim.material, part.material, why))
                return false;
            Geometry& g = out.geometries[size_t(geometry)];
            // Only a normal map needs tangents, so this waits for the material. Tangents from the
            // file or an earlier part are kept.
            if (part.material.normalTexture.Present() && g.tangents.empty())
                GenerateTangents(g);
            if (!g.joints.empty())
                part.skin = skin;
            // The index the part is about to get, so this comes before the push.
            node.parts.push_back(int(out.parts.size()));
            out.parts.push_back(part);
        }
        return true;
    }

    // Adds one skin for each in the file, so the skin numbers stored in parts stay valid. A joint
    // whose node is outside the loaded scene becomes -1 and keeps its place.
    void AddSkin(const tinygltf::Skin& in) {
        Skin& skin = out.skins.emplace_back();
        for (int j : in.joints) {
            auto it = nodeMap.find(j);
            skin.joints.push_back(it == nodeMap.end() ? -1 : it->second);
        }
        std::vector<float> matrices;
        if (in.inverseBindMatrices >= 0 && !ReadFloats(m, in.inverseBindMatrices, 16, matrices))
            matrices.clear();
        skin.inverseBind.resize(skin.joints.size());
        // Joints without a full matrix keep the default one: with three joints and 32 floats, only
        // the first two are read.
        for (size_t j = 0; j < skin.joints.size() && (j + 1) * 16 <= matrices.size(); ++j)
            skin.inverseBind[j] = Mirror(&matrices[j * 16]);
    }

    // Channels that cannot be played are skipped, but the animation is added even if none is left,
    // which keeps animations and animationNames in step.
    void AddAnimation(const tinygltf::Animation& a) {
        NodeAnimation anim;
        anim.name = a.name;
        for (const auto& ch : a.channels) {
            auto node = nodeMap.find(ch.target_node);
            if (node == nodeMap.end() || ch.sampler < 0 || ch.sampler >= int(a.samplers.size()))
                continue;
            Channel c;
            c.node = node->second;
            if (ch.target_path == "translation")
                c.path = Channel::Path::Translation, c.width = 3;
            else if (ch.target_path == "rotation")
                c.path = Channel::Path::Rotation, c.width = 4;
            else if (ch.target_path == "scale")
                c.path = Channel::Path::Scale, c.width = 3;
            else if (ch.target_path == "weights")
                c.path = Channel::Path::Weights,
                c.width = int(out.nodes[size_t(c.node)].weights.size());
            else
                continue;
            const auto& s = a.samplers[size_t(ch.sampler)];
            c.interpolation = s.interpolation == "STEP" ? Channel::Interpolation::Step
                              : s.interpolation == "CUBICSPLINE"
                                  ? Channel::Interpolation::CubicSpline
                                  : Channel::Interpolation::Linear;
            // A width of 0 is a weights channel on a node without morph targets. The output is
            // read whole because weight keys are stored as single numbers, not as elements of
            // c.width.
            if (c.width == 0 || !ReadFloats(m, s.input, 1, c.times) ||
                !ReadAllFloats(m, s.output, c.values))
                continue;
            size_t keys = c.times.size();
            // A cubic key holds an incoming tangent, the value and an outgoing tangent, so five
            // cubic rotation keys need 5 * 4 * 3 = 60 floats.
            size_t per =
                size_t(c.width) * (c.interpolation == Channel::Interpolation::CubicSpline ? 3 : 1);
            if (c.values.size() != keys * per || keys == 0 ||
                !std::is_sorted(c.times.begin(), c.times.end()))
                continue;
            // Steps by width, not by key, so it also reaches the tangents of cubic keys.
            for (size_t k = 0; k < c.values.size(); k += size_t(c.width))
                MirrorKey(c.path, &c.values[k]);
            // The animation lasts until the latest final key among the channels kept.
            anim.length = std::max(anim.length, c.times.back());
            anim.channels.push_back(std::move(c));
        }
        out.animationNames.push_back(anim.name);
        out.animations.push_back(std::move(anim));
    }

    const tinygltf::Model& m;
    ModelData& out;
    // From glTF node index to index in out.nodes; it also marks the nodes already visited.
    std::map<int, int> nodeMap;
    // From mesh and primitive number to index in out.geometries.
    std::map<std::pair<int, int>, int> geometryMap;
    int skin = -1; // of the node whose parts are being added
};

} // namespace

// When reading or checking fails, `out` is left untouched. When building fails, it holds what was
// converted so far.
bool LoadGltfModel(const Mesh& mesh, ModelData& out, std::string& why) {
    tinygltf::Model model;
    // With no root given, the file's own directory is used.
    if (!scene_data::ReadGltf(mesh.file,
                              mesh.root.empty() ? std::filesystem::path(mesh.file).parent_path()
                                                : std::filesystem::path(mesh.root),
                              model, why) ||
        !scene_data::CheckGltfMeshes(model, why))
        return false;
    out = ModelData{};
    out.ignoredExtensions = scene_data::IgnoredGltfExtensions(model);
    return Builder(model, out).Build(why);
}

} // namespace folio::render
