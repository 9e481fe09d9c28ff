/*
 * Unpacks glTF accessors into flat arrays of floats or 32-bit indices. Float reads check the
 * accessor, decode its buffer view element by element, then lay any sparse replacements over the
 * result. Plain index accessors are read as integers straight from the buffer, while sparse or
 * viewless ones go through the float path and are converted back. Both index paths refuse a value
 * at or past the vertex count and give the reason; float reads report failure only by returning
 * false.
 */
#include "render/gltf_accessor.h"

#include "scene_data/gltf_file.h"
#include "scene_data/gltf_sparse.h"

#include <algorithm>
#include <cstring>
#include <tiny_gltf.h>

namespace folio::render {

namespace {

// Copies the bytes because p may not be aligned for T, where a cast and dereference would be
// undefined.
template <typename T> float Load(const unsigned char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return float(v);
}

// Normalized integers map to 0..1 or -1..1. The signed range has one extra negative value, so byte
// -128 gives about -1.008 and is clamped to -1. An unlisted component type reads as 0.
float Element(const unsigned char* p, int componentType, bool normalized) {
    switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
        return Load<float>(p);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return normalized ? Load<uint8_t>(p) / 255.0f : Load<uint8_t>(p);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        return normalized ? Load<uint16_t>(p) / 65535.0f : Load<uint16_t>(p);
    case TINYGLTF_COMPONENT_TYPE_BYTE:
        return normalized ? std::max(Load<int8_t>(p) / 127.0f, -1.0f) : Load<int8_t>(p);
    case TINYGLTF_COMPONENT_TYPE_SHORT:
        return normalized ? std::max(Load<int16_t>(p) / 32767.0f, -1.0f) : Load<int16_t>(p);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        return Load<uint32_t>(p);
    default:
        return 0;
    }
}

} // namespace

namespace {

// Indices up to 2^24 are exact as floats, more vertices than a primitive of a book has.
bool SparseIndices(const tinygltf::Model& m, int index, size_t vertexCount,
                   std::vector<uint32_t>& out, std::string& why) {
    std::vector<float> values;
    if (!ReadFloats(m, index, 1, values)) {
        why = "unreadable sparse indices";
        return false;
    }
    out.resize(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        // Written as a negated range test so that NaN, which fails both comparisons, is refused as
        // well.
        if (!(values[i] >= 0 && values[i] < float(vertexCount))) {
            why = "an index reaches past the vertices";
            return false;
        }
        out[i] = uint32_t(values[i]);
    }
    return true;
}

} // namespace

bool ReadFloats(const tinygltf::Model& m, int index, int components, std::vector<float>& out) {
    std::string why;
    if (!scene_data::CheckAccessor(m, index, "accessor", why))
        return false;
    const auto& a = m.accessors[size_t(index)];
    int size = tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType));
    int n = tinygltf::GetNumComponentsInType(uint32_t(a.type));
    size_t stride = size_t(size * n), used = size_t(std::min(n, components));
    // The zeros stand wherever nothing is written: an accessor without a buffer view, or
    // components the type lacks. Reading a VEC3 as 4 components leaves each fourth value 0;
    // reading a VEC4 as 3 skips its fourth.
    out.assign(a.count * size_t(components), 0.0f);
    if (a.bufferView >= 0) {
        const auto& view = m.bufferViews[size_t(a.bufferView)];
        // A zero byteStride means tightly packed, so float VEC3 elements then sit 12 bytes apart.
        if (view.byteStride)
            stride = view.byteStride;
        const unsigned char* base =
            m.buffers[size_t(view.buffer)].data.data() + view.byteOffset + a.byteOffset;
        for (size_t i = 0; i < a.count; ++i)
            for (size_t c = 0; c < used; ++c)
                out[i * size_t(components) + c] =
                    Element(base + i * stride + c * size_t(size), a.componentType, a.normalized);
    }
    if (!a.sparse.isSparse)
        return true;
    scene_data::SparseData sparse;
    if (!scene_data::ReadSparse(m, a, "accessor", sparse, why))
        return false;
    // Runs after the dense pass because it overwrites those elements. Replacement values are
    // packed, so they step by element size, not by the view's stride.
    for (size_t k = 0; k < sparse.indices.size(); ++k)
        for (size_t c = 0; c < used; ++c)
            out[sparse.indices[k] * size_t(components) + c] =
                Element(sparse.values + k * size_t(size * n) + c * size_t(size), a.componentType,
                        a.normalized);
    return true;
}

bool ReadAllFloats(const tinygltf::Model& m, int index, std::vector<float>& out) {
    if (index < 0 || index >= int(m.accessors.size()))
        return false;
    int n = tinygltf::GetNumComponentsInType(uint32_t(m.accessors[size_t(index)].type));
    return n > 0 && ReadFloats(m, index, n, out);
}

bool ReadIndices(const tinygltf::Model& m, int index, size_t vertexCount,
                 std::vector<uint32_t>& out, std::string& why) {
    const auto& a = m.accessors[size_t(index)];
    // The direct read below needs a buffer view and knows nothing of replacements; ReadFloats
    // handles both cases.
    if (a.bufferView < 0 || a.sparse.isSparse)
        return SparseIndices(m, index, vertexCount, out, why);
    const auto& view = m.bufferViews[size_t(a.bufferView)];
    const unsigned char* base =
        m.buffers[size_t(view.buffer)].data.data() + view.byteOffset + a.byteOffset;
    int size = tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType));
    size_t stride = view.byteStride ? view.byteStride : size_t(size);
    out.resize(a.count);
    for (size_t i = 0; i < a.count; ++i) {
        const unsigned char* p = base + i * stride;
        uint32_t v = 0;
        if (size == 1)
            v = *p;
        else if (size == 2) {
            uint16_t s;
            std::memcpy(&s, p, 2);
            v = s;
        } else
            std::memcpy(&v, p, 4);
        // On failure out keeps its full size but is only partly filled, so callers must discard
        // it.
        if (v >= vertexCount) {
            why = "an index reaches past the vertices";
            return false;
        }
        out[i] = v;
    }
    return true;
}

} // namespace folio::render
