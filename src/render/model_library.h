// Every model a run draws, read once: the primitives and the book's glTF files. A file that
// cannot be read is reported once, naming it, and then draws nothing.
#pragma once

#include "render/detail_levels.h"
#include "render/model_data.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace folio {
struct Mesh;
struct Sprite;
} // namespace folio

namespace folio::render {

class ModelLibrary {
public:
    ModelLibrary();
    // Null for a mesh that cannot be drawn.
    const ModelData* Get(const Mesh& mesh);
    // The decoded pixels of a book image; null after a fault.
    const ImageData* Image(const Sprite& sprite);
    // The quad a page image or a video is drawn on (XZ plane, facing +Y).
    const ModelData& Quad() const { return quad; }
    // The quad of a sprite: 1 x 1 in its XY plane, facing -Z, its top toward +Y.
    const ModelData& SpriteQuad() const { return spriteQuad; }
    // Drops every model and image read so far: the next use reads its file again. Needed when
    // the book is read anew, as its assets are then new objects, possibly where old ones were.
    void Clear();

    std::function<void(const std::string&)> onError;
    // A model with more triangles gets coarser levels of detail when it is read.
    size_t triangleBudget = kDefaultTriangleBudget;

private:
    void Report(const std::string& message);

    ModelData quad;
    ModelData spriteQuad;
    std::unordered_map<const Mesh*, std::unique_ptr<ModelData>> models;
    std::unordered_map<const Sprite*, std::unique_ptr<ImageData>> images;
};

} // namespace folio::render
