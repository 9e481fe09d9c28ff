/*
 * Appends a part's joint matrices and morph weights to the plan's shared arrays and records where
 * they start. The item keeps offsets and not pointers, because later parts can make those arrays
 * reallocate. DrawnBounds then gives culling-free users such as depth and detail choice one box
 * for deformed and rigid parts alike.
 */
#include "render/deform_plan.h"

#include "render/skinning.h"

namespace folio::render {

void PoseDeformedPart(const ModelData& model, const Part& part, const Node& sampled,
                      const std::vector<Matrix4>& nodeMatrices, const Matrix4& cameraFromObject,
                      DrawItem& item, FramePlan& plan) {
    const Geometry& g = model.geometries[size_t(part.geometry)];
    bool skinned = part.skin >= 0 && size_t(part.skin) < model.skins.size();
    bool morphed = !g.targets.empty();
    // Zero counts and empty bounds mark a rigid part; DrawnBounds relies on this to fall back to
    // the geometry's box.
    item.deform = DrawDeform{};
    if (!skinned && !morphed)
        return;
    if (skinned) {
        const Skin& skin = model.skins[size_t(part.skin)];
        item.deform.jointStart = uint32_t(plan.joints.size());
        item.deform.jointCount = uint32_t(skin.joints.size());
        AppendJointMatrices(skin, nodeMatrices, plan.joints);
        // The palette already carries the node transforms, so keeping the node's matrix here would
        // apply them twice.
        item.cameraFromLocal = cameraFromObject;
    }
    if (morphed) {
        // The node's weights, else the mesh's own.
        const std::vector<float>& w = sampled.weights.empty() ? g.targetWeights : sampled.weights;
        item.deform.weightStart = uint32_t(plan.morphWeights.size());
        item.deform.weightCount = uint32_t(w.size());
        plan.morphWeights.insert(plan.morphWeights.end(), w.begin(), w.end());
    }
    // Taken only after both appends, which may move the storage.
    const Matrix4* joints = skinned ? &plan.joints[item.deform.jointStart] : nullptr;
    const float* weights = morphed ? plan.morphWeights.data() + item.deform.weightStart : nullptr;
    item.deform.bounds =
        DeformedBounds(g, weights, item.deform.weightCount, joints, item.deform.jointCount);
}

const Bounds& DrawnBounds(const DrawItem& item) {
    return item.deform.bounds.Empty() ? item.model->geometries[size_t(item.geometry)].bounds
                                      : item.deform.bounds;
}

} // namespace folio::render
