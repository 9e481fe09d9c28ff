/*
 * Decodes a Draco stream into a mesh behind plain C functions, so that a caller can find them by
 * name and needs no draco type. FolioDracoDecode hands over a mesh that the caller must give back
 * to FolioDracoFree. In between, the caller sizes its arrays from the point and face counts, and
 * the attribute and index readers fill them without checking their length.
 */
#include "scene_data/draco_module.h"

#include <draco/compression/decode.h>

struct FolioDracoMesh {
    std::unique_ptr<draco::Mesh> mesh;
};

extern "C" {

FolioDracoMesh* FolioDracoDecode(const char* bytes, size_t size) {
    draco::DecoderBuffer in;
    in.Init(bytes, size);
    draco::Decoder decoder;
    auto decoded = decoder.DecodeMeshFromBuffer(&in);
    if (!decoded.ok() || !decoded.value())
        return nullptr;
    return new FolioDracoMesh{std::move(decoded).value()};
}

void FolioDracoFree(FolioDracoMesh* mesh) {
    delete mesh;
}

uint32_t FolioDracoPoints(const FolioDracoMesh* mesh) {
    return mesh->mesh->num_points();
}

uint32_t FolioDracoFaces(const FolioDracoMesh* mesh) {
    return mesh->mesh->num_faces();
}

int FolioDracoAttribute(const FolioDracoMesh* mesh, uint32_t uniqueId, int components, float* out) {
    const draco::PointAttribute* att = mesh->mesh->GetAttributeByUniqueId(uniqueId);
    if (!att || components <= 0 || components > 16)
        return 0;
    // Stored as any byte the stream gives, which is no valid bool to read back.
    if (att->data_type() == draco::DT_BOOL)
        return -1;
    // Several points may share one stored value, so mapped_index leads from the point to its
    // value.
    for (uint32_t i = 0; i < mesh->mesh->num_points(); ++i)
        if (!att->ConvertValue<float>(att->mapped_index(draco::PointIndex(i)), int8_t(components),
                                      out + size_t(i) * size_t(components)))
            return 0;
    return 1;
}

void FolioDracoIndices(const FolioDracoMesh* mesh, uint32_t* out) {
    for (draco::FaceIndex f(0); f < mesh->mesh->num_faces(); ++f)
        for (draco::PointIndex p : mesh->mesh->face(f))
            *out++ = p.value();
}
}
