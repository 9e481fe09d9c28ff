// Builds a frame's plan from the world: which renderers draw, where, with what, in what order.
// Reads the world through its view only; keeps its lists between frames so a steady frame
// allocates nothing.
#pragma once

#include "render/frame_plan.h"
#include "render/model_library.h"

#include <utility>
#include <vector>

namespace folio {
class Camera;
class MeshRenderer;
class VideoPlayer;
class WorldView;
} // namespace folio

namespace folio::render {

class FramePlanner {
public:
    explicit FramePlanner(ModelLibrary& models) : models(models) {}

    // `camera` as the picture is taken; `hasBackground`: a camera picture replaces page images.
    void Build(const WorldView& view, const Intrinsics& camera, bool hasBackground,
               FramePlan& plan);
    // The viewer of objects that are under no image target: the main camera, if any.
    static const Camera* MainCamera(const WorldView& view);

private:
    void AddPages(const WorldView& view, FramePlan& plan);
    void AddMeshes(const WorldView& view, const Camera* viewer, FramePlan& plan);
    void AddSprites(const WorldView& view, const Camera* viewer, FramePlan& plan);
    void AddModel(const ModelData& model, const Matrix4& cameraFromObject,
                  const SurfaceMaterial& material, const TextureSource& texture, bool forceBlend,
                  const GameObject& object, int animation, double time, FramePlan& plan);
    const VideoPlayer* VideoFor(const MeshRenderer& renderer) const;
    DrawItem& Push(std::vector<DrawItem>& list);

    ModelLibrary& models;
    std::vector<Matrix4> nodeMatrices;
    std::vector<Node> nodeScratch;
    std::vector<std::pair<const MeshRenderer*, const VideoPlayer*>> videos;
    uint32_t sequence = 0;
};

} // namespace folio::render
