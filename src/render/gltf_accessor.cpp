#include "render/gltf_accessor.h"

#include "scene_data/gltf_file.h"

#include <algorithm>
#include <cstring>
#include <tiny_gltf.h>

namespace folio::render {

namespace {

template <typename T> float Load(const unsigned char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return float(v);
}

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

bool ReadFloats(const tinygltf::Model& m, int index, int components, std::vector<float>& out) {
    std::string why;
    if (!scene_data::CheckAccessor(m, index, "accessor", why))
        return false;
    const auto& a = m.accessors[size_t(index)];
    const auto& view = m.bufferViews[size_t(a.bufferView)];
    const auto& buffer = m.buffers[size_t(view.buffer)];
    int size = tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType));
    int n = tinygltf::GetNumComponentsInType(uint32_t(a.type));
    size_t stride = view.byteStride ? view.byteStride : size_t(size * n);
    out.assign(a.count * size_t(components), 0.0f);
    const unsigned char* base = buffer.data.data() + view.byteOffset + a.byteOffset;
    for (size_t i = 0; i < a.count; ++i)
        for (int c = 0; c < std::min(n, components); ++c)
            out[i * size_t(components) + size_t(c)] =
                Element(base + i * stride + size_t(c * size), a.componentType, a.normalized);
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
        if (v >= vertexCount) {
            why = "an index reaches past the vertices";
            return false;
        }
        out[i] = v;
    }
    return true;
}

} // namespace folio::render
