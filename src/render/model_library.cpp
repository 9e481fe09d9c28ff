/*
 * Reads models and images on first request and keeps them by the address of the asset asked for. A
 * failure is kept as a null entry, so later requests return null without trying or reporting
 * again. The pointers handed out survive growth of the maps, since each entry owns its object on
 * the heap, but end with Clear.
 */
#include "render/model_library.h"

#include "platform/engine/assets.h"
#include "render/gltf_model.h"
#include "render/image_io.h"
#include "render/primitives.h"

namespace folio::render {

ModelLibrary::ModelLibrary() {
    MakePrimitive("quad", quad);
    spriteQuad = quad;
    for (Vertex& v : spriteQuad.geometries[0].vertices) {
        // (x, 0, z) facing +Y becomes (x, z, 0) facing -Z.
        v.py = v.pz;
        // Only after py has taken its value.
        v.pz = 0;
        v.ny = 0;
        v.nz = -1;
    }
    // Add only ever grows a box, so the one left from the XZ quad must go first.
    spriteQuad.geometries[0].bounds = Bounds{};
    for (const Vertex& v : spriteQuad.geometries[0].vertices)
        spriteQuad.geometries[0].bounds.Add({v.px, v.py, v.pz});
    spriteQuad.ComputeBounds();
}

void ModelLibrary::Report(const std::string& message) {
    if (onError)
        onError(message);
}

void ModelLibrary::Clear() {
    models.clear();
    images.clear();
}

const ModelData* ModelLibrary::Get(const Mesh& mesh) {
    auto it = models.find(&mesh);
    if (it != models.end())
        return it->second.get();
    auto model = std::make_unique<ModelData>();
    std::string why;
    bool ok = mesh.primitive.empty() ? LoadGltfModel(mesh, *model, why)
                                     : MakePrimitive(mesh.primitive, *model);
    if (!ok) {
        Report(mesh.name + ": " + (why.empty() ? "unknown primitive" : why));
        model.reset();
    } else {
        // Uses the budget of this moment; a later change does not touch models already read.
        MakeDetailLevels(*model, triangleBudget);
    }
    // A failed model is null by now, so its list must not be read.
    for (const std::string& name : ok ? model->ignoredExtensions : std::vector<std::string>{})
        Report(mesh.name + ": drawn without " + name + ", which Folio does not support");
    return (models[&mesh] = std::move(model)).get();
}

const ImageData* ModelLibrary::Image(const Sprite& sprite) {
    auto it = images.find(&sprite);
    if (it != images.end())
        return it->second.get();
    auto image = std::make_unique<ImageData>();
    std::string why;
    if (sprite.file.empty()) {
        Report(sprite.name + ": no image file to draw");
        image.reset();
    } else if (!DecodeImageFile(sprite.file, *image, why)) {
        Report(sprite.name + ": " + why);
        image.reset();
    }
    return (images[&sprite] = std::move(image)).get();
}

} // namespace folio::render
