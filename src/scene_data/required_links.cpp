/*
 * Warns about links that scene data leaves empty although the component type needs them, using a
 * fixed table of type and field names. The check descends each object tree from its roots, visits
 * the components of an object before its children, and compares each component with the whole
 * table. The JSON path grows along the way, so a warning names the exact place. Nothing in the
 * trees is changed and the findings go only to the issue list.
 */
#include "scene_data/required_links.h"

#include "platform/engine/game_object.h"
#include "platform/engine/type_registry.h"

namespace folio::scene_data {

const std::vector<RequiredLink>& RequiredLinks() {
    static const std::vector<RequiredLink> links = {
        {"StartSelectionBook", "startSceneAddressLoader"},
        {"StartSelectionBookName", "startSceneAddressLoader"},
        {"ProgressController", "startSceneAddressLoader"},
        {"ProgressController", "percentComplete"},
        {"ProgressController", "progressBar"},
        {"PagePlayer", "BackPageButton"},
        {"PagePlayer", "NextPageButton"},
        {"PagePlayer", "LeftNumberPageText"},
        {"PagePlayer", "RightNumberPageText"},
        {"BookBackground", "pagePlayer"},
        {"PagesARTimeActivator", "startObj"},
        {"PagesARTimeActivator", "objectActive", true},
        {"PagesARTimeActivator", "objectDisActive", true},
        {"VideoPlayerControl", "targetVideoPlayer"},
        {"CanvasVideoPlayerControl", "targetVideoPlayer"},
        {"ChromaKeyVideoPlayerControl", "targetVideoPlayer"},
        {"ChromaKeyVideoPlayerControl", "shadowVideoPlayer"},
        {"ImageClicker", "targetTransform"},
        {"ImageClicker", "button"},
        {"ImageClicker", "audioSource"},
        {"ScaleModelClick", "transformTarget"},
        {"DoubleButton", "button"},
        {"DoubleButton", "image"},
        {"AlphaAppearance", "rendererMat"},
        {"AutoRotate", "targetTransform"},
        {"ModelRotationToCamera", "modelTransform"},
        {"Model3DSetActive", "audioSource"},
        {"Model3DSetActive", "GO_Off"},
        {"Model3DSetActive", "GO_1_On"},
        {"Model3DSetActive", "GO_2_On"},
        {"Model3DSetActive", "GO_3_On"},
        {"Model3DSetActive", "GO_4_On"},
    };
    return links;
}

namespace {

// A null result means the data never mentioned the field, which is different from a field present
// with a null value. The pointer refers into the entry, so it lasts only as long as the entry's
// field list is unchanged.
const Value* Assigned(const ComponentEntry& entry, const std::string& field) {
    for (auto& f : entry.fields)
        if (f.field && f.field->name == field)
            return &f.value;
    return nullptr;
}

void CheckComponent(const std::string& file, const ComponentEntry& entry, const std::string& where,
                    Issues& issues) {
    // Type names must match exactly, so a row does not cover types derived from the one it names.
    // A row whose field the registered type lacks is skipped silently.
    for (const RequiredLink& link : RequiredLinks()) {
        if (entry.type->name != link.type || !entry.type->FindField(link.field))
            continue;
        const Value* v = Assigned(entry, link.field);
        std::string name = std::string(link.type) + "." + link.field;
        if (!link.everyEntry) {
            if (!v || v->IsNull())
                issues.Warn(file, where, name + " must be set");
            continue;
        }
        // An absent array gives no warning here, nor does an empty one. With entries [set, null,
        // set] only index 1 is reported, with that index in its path.
        if (auto* entries = v ? v->As<Value::Array>() : nullptr) {
            for (size_t i = 0; i < entries->size(); ++i)
                if ((*entries)[i].IsNull())
                    issues.Warn(file, IndexPath(JoinPath(where, link.field), i),
                                name + " entries must be set");
        }
    }
}

void CheckNode(const std::string& file, const TemplateNode& node, const std::string& where,
               Issues& issues) {
    std::string self = NamedPath(where, node.name);
    // Entries without a type are passed over, because CheckComponent dereferences the type at
    // once.
    for (size_t i = 0; i < node.components.size(); ++i)
        if (node.components[i].type)
            CheckComponent(file, node.components[i], IndexPath(JoinPath(self, "components"), i),
                           issues);
    for (size_t i = 0; i < node.children.size(); ++i)
        CheckNode(file, node.children[i], IndexPath(JoinPath(self, "children"), i), issues);
}

} // namespace

void CheckRequiredLinks(const std::string& file, const std::vector<const TemplateNode*>& roots,
                        const std::string& base, Issues& issues) {
    // The root pointers must not be null. An empty base starts the paths at the object itself,
    // without a root index.
    for (size_t i = 0; i < roots.size(); ++i)
        CheckNode(file, *roots[i], base.empty() ? std::string() : IndexPath(base, i), issues);
}

} // namespace folio::scene_data
