/*
 * Checks a sparse accessor against its model and yields its indices, widened to 32 bits, with a
 * pointer to the replacement values. The component type and the count are tested first, then both
 * byte ranges, then each index as it is read. The values are not copied: they point into the
 * model's buffer, so the result is usable only while that buffer's data stays in place.
 */
#include "scene_data/gltf_sparse.h"

#include <cstring>
#include <tiny_gltf.h>

namespace folio::scene_data {

namespace {

// `bytes` from `offset` into the view, or null when they do not fit in it and its buffer.
const unsigned char* ViewData(const tinygltf::Model& m, int index, int offset, size_t bytes) {
    // A negative index or offset is refused before a cast to size_t would turn it into a huge
    // number.
    if (index < 0 || index >= int(m.bufferViews.size()) || offset < 0)
        return nullptr;
    const auto& view = m.bufferViews[size_t(index)];
    if (view.buffer < 0 || view.buffer >= int(m.buffers.size()))
        return nullptr;
    size_t size = m.buffers[size_t(view.buffer)].data.size();
    // Each bound first, so that the sums below cannot wrap around.
    if (view.byteLength > size || view.byteOffset > size - view.byteLength ||
        size_t(offset) > view.byteLength || bytes > view.byteLength - size_t(offset))
        return nullptr;
    return m.buffers[size_t(view.buffer)].data.data() + view.byteOffset + size_t(offset);
}

// memcpy, because an index may start at an address that is not aligned for its type.
uint32_t Index(const unsigned char* p, int size) {
    if (size == 1)
        return *p;
    if (size == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

bool ReadSparse(const tinygltf::Model& m, const tinygltf::Accessor& a, const std::string& what,
                SparseData& out, std::string& why) {
    const auto& s = a.sparse;
    int indexType = s.indices.componentType;
    if (indexType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
        indexType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
        indexType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
        why = what + ".sparse.indices: the component type must be an unsigned integer";
        return false;
    }
    // More pairs than elements are refused, which also bounds the size of `out.indices`.
    if (s.count < 1 || size_t(s.count) > a.count) {
        why = what + ".sparse.count: " + std::to_string(s.count) + " for " +
              std::to_string(a.count) + " elements";
        return false;
    }
    size_t count = size_t(s.count);
    int indexSize = tinygltf::GetComponentSizeInBytes(uint32_t(indexType));
    // One whole element: three floats take 3 * 4 = 12 bytes, so 10 pairs need 120 bytes of values.
    size_t element = size_t(tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType)) *
                            tinygltf::GetNumComponentsInType(uint32_t(a.type)));
    const unsigned char* indices =
        ViewData(m, s.indices.bufferView, s.indices.byteOffset, count * size_t(indexSize));
    out.values = ViewData(m, s.values.bufferView, s.values.byteOffset, count * element);
    if (!indices || !out.values) {
        why = what + ".sparse reaches past the end of its buffer";
        return false;
    }
    out.indices.resize(count);
    // A bad index leaves `out` partly filled, so callers must go by the returned value.
    for (size_t k = 0; k < count; ++k) {
        out.indices[k] = Index(indices + k * size_t(indexSize), indexSize);
        if (out.indices[k] >= a.count) {
            why = what + ".sparse.indices: " + std::to_string(out.indices[k]) + " is past the " +
                  std::to_string(a.count) + " elements";
            return false;
        }
    }
    return true;
}

} // namespace folio::scene_data
