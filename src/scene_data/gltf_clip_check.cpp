/*
 * Looks through every scene and every loaded template for Animation components whose clip has no
 * tracks of its own. Such a clip is only a name, which is sought among the animations of the glTF
 * meshes on the same node and below it. An error listing what those meshes have is added when none
 * of them has it. Templates come from the reader's cache, so the check covers what was loaded
 * before it runs.
 */
#include "scene_data/gltf_clip_check.h"

#include "platform/engine/animation_clip.h"
#include "platform/engine/template.h"
#include "platform/engine/type_registry.h"
#include "scene_data/book_reader.h"

namespace folio::scene_data {

namespace {

// The first field of this name that holds an asset decides: the result is null if that asset is
// not a T.
template <class T> std::shared_ptr<T> AssetField(const ComponentEntry& entry, const char* field) {
    for (const FieldAssignment& f : entry.fields)
        if (f.field && f.field->name == field)
            if (auto* a = f.value.As<std::shared_ptr<Asset>>())
                return std::dynamic_pointer_cast<T>(*a);
    return nullptr;
}

// The raw pointers stay good only as long as the nodes, whose fields share ownership of the
// meshes.
void GltfMeshes(const TemplateNode& node, std::vector<const Mesh*>& out) {
    for (const ComponentEntry& c : node.components)
        if (c.type && c.type->name == "MeshRenderer")
            if (auto mesh = AssetField<Mesh>(c, "mesh"); mesh && mesh->primitive.empty())
                out.push_back(mesh.get());
    for (const TemplateNode& child : node.children)
        GltfMeshes(child, out);
}

// An animation without a name is shown by its index, so "walk" followed by an unnamed one gives
// "walk", #1.
std::string Names(const std::vector<std::string>& names) {
    std::string s;
    for (size_t i = 0; i < names.size(); ++i) {
        s += i ? ", " : "";
        s += names[i].empty() ? "#" + std::to_string(i) : "\"" + names[i] + "\"";
    }
    return s;
}

void CheckClip(const std::string& file, const TemplateNode& node, const AnimationClip& clip,
               const std::string& where, Issues& issues) {
    std::vector<const Mesh*> meshes;
    GltfMeshes(node, meshes);
    if (meshes.empty())
        return;
    std::string has;
    for (const Mesh* m : meshes) {
        // One mesh that has the animation is enough, even if others below the node lack it.
        if (FindGltfAnimation(m->animations, clip.name) != kNoGltfAnimation)
            return;
        has += (has.empty() ? "" : "; ") + m->name + " has " +
               (m->animations.empty() ? "no animations" : Names(m->animations));
    }
    issues.Error(file, where,
                 (clip.name.empty() ? std::string("no animation to play")
                                    : "no animation \"" + clip.name + "\"") +
                     " in the model: " + has);
}

void CheckNode(const std::string& file, const TemplateNode& node, const std::string& where,
               Issues& issues) {
    std::string self = NamedPath(where, node.name);
    for (size_t i = 0; i < node.components.size(); ++i) {
        const ComponentEntry& c = node.components[i];
        if (!c.type || c.type->name != "Animation")
            continue;
        if (auto clip = AssetField<AnimationClip>(c, "clip"); clip && !clip->HasTracks())
            CheckClip(file, node, *clip,
                      JoinPath(IndexPath(JoinPath(self, "components"), i), "clip"), issues);
    }
    for (size_t i = 0; i < node.children.size(); ++i)
        CheckNode(file, node.children[i], IndexPath(JoinPath(self, "children"), i), issues);
}

} // namespace

void CheckGltfClips(const Book& book, Issues& issues) {
    for (const auto& scene : book.scenes)
        for (size_t i = 0; i < scene->roots.size(); ++i)
            CheckNode(scene->file, scene->roots[i], IndexPath("objects", i), issues);
    // The cast gives null for a faulty asset's null entry and for other kinds of asset, so both
    // are skipped.
    for (const auto& [key, asset] : book.reader->Loaded())
        if (auto t = std::dynamic_pointer_cast<Template>(asset))
            CheckNode(t->name, t->root, "", issues);
}

} // namespace folio::scene_data
