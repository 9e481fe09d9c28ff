/*
 * Turns each Draco-compressed primitive of a parsed glTF model into plain arrays.
 * DecodeDracoPrimitives gives every such primitive its own PrimitiveDecoder, which compares the
 * counts the stream declares with the accessors, decodes through a module loaded on first use, and
 * gathers the attributes and indices in one new buffer. The primitive's accessors are then pointed
 * at new views of that buffer. The first fault ends the work with false, and by then the model may
 * be partly rewritten, so it should not be used after a failure.
 */
#include "scene_data/gltf_draco.h"

#include "scene_data/draco_module.h"
#include "scene_data/gltf_draco_header.h"

#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <tiny_gltf.h>

namespace folio::scene_data {

namespace {

// A flat regular grid, Draco's best case, comes to about 30 faces a byte: a stream that declares
// many more is refused before the decoder allocates for it.
constexpr uint64_t kMaxFacesPerByte = 256;

// The pointer types are taken from the header's declarations, so a signature changed there changes
// here as well. The module itself must be rebuilt with it, as a lookup by name does not compare
// types.
struct DracoModule {
    decltype(&FolioDracoDecode) decode = nullptr;
    decltype(&FolioDracoFree) free = nullptr;
    decltype(&FolioDracoPoints) points = nullptr;
    decltype(&FolioDracoFaces) faces = nullptr;
    decltype(&FolioDracoAttribute) attribute = nullptr;
    decltype(&FolioDracoIndices) indices = nullptr;
    // A single name that was not found makes the whole module count as not loaded.
    bool Loaded() const { return decode && free && points && faces && attribute && indices; }
};

// Loaded once, privately, from the path fixed when folio was built.
const DracoModule& Draco() {
    // The handle is not closed, because the function pointers must stay valid for the rest of the
    // run.
    static const DracoModule module = [] {
        DracoModule d;
        void* handle = dlopen(FOLIO_DRACO_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        // All pointers stay null here, which Loaded() later reports to Decode.
        if (!handle)
            return d;
        auto at = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
        };
        at(d.decode, "FolioDracoDecode");
        at(d.free, "FolioDracoFree");
        at(d.points, "FolioDracoPoints");
        at(d.faces, "FolioDracoFaces");
        at(d.attribute, "FolioDracoAttribute");
        at(d.indices, "FolioDracoIndices");
        return d;
    }();
    return module;
}

// The mesh was allocated inside the module, so the module's own function must free it. unique_ptr
// calls this only for a mesh that is not null, and one exists only after the module was loaded.
struct MeshFree {
    void operator()(FolioDracoMesh* m) const { Draco().free(m); }
};

// Points the accessor at `bytes` of the new buffer, as tightly packed elements.
void Repoint(tinygltf::Model& m, tinygltf::Accessor& a, int buffer, size_t offset, size_t bytes,
             int componentType) {
    tinygltf::BufferView& view = m.bufferViews.emplace_back();
    view.buffer = buffer;
    view.byteOffset = offset;
    view.byteLength = bytes;
    a.bufferView = int(m.bufferViews.size()) - 1;
    a.byteOffset = 0;
    a.componentType = componentType;
    // glTF does not allow normalised floats or 32-bit indices, and a sparse part left in place
    // would replace some of the decoded elements.
    a.normalized = false;
    a.sparse = {};
}

// Both callers append 4-byte elements, so each array begins at a multiple of 4, as glTF requires
// for floats and 32-bit indices.
template <typename T> void Append(std::vector<unsigned char>& to, const std::vector<T>& values) {
    size_t at = to.size();
    to.resize(at + values.size() * sizeof(T));
    std::memcpy(to.data() + at, values.data(), values.size() * sizeof(T));
}

// Decodes one primitive. It holds the model by reference and keeps the decoded mesh until it is
// destroyed; `where` is the primitive's JSON path and begins each message.
class PrimitiveDecoder {
public:
    PrimitiveDecoder(tinygltf::Model& m, std::string where) : m(m), where(std::move(where)) {}

    bool Decode(tinygltf::Primitive& prim, const tinygltf::Value& ext, std::string& why) {
        if (!ext.IsObject() || !ext.Has("bufferView") || !ext.Get("bufferView").IsInt() ||
            !ext.Has("attributes") || !ext.Get("attributes").IsObject())
            return Fail("not a valid compressed mesh description", why);
        int index = ext.Get("bufferView").GetNumberAsInt();
        if (index < 0 || index >= int(m.bufferViews.size()))
            return Fail("names a missing buffer view", why);
        const tinygltf::BufferView& view = m.bufferViews[size_t(index)];
        if (view.buffer < 0 || view.buffer >= int(m.buffers.size()))
            return Fail("names a missing buffer", why);
        const std::vector<unsigned char>& data = m.buffers[size_t(view.buffer)].data;
        // Subtracting rather than adding keeps the test from overflowing: in a buffer of 100 bytes
        // with an offset of 90, a length of 10 fits and 11 does not.
        if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset)
            return Fail("the compressed mesh reaches past the end of its buffer", why);
        const unsigned char* bytes = data.data() + view.byteOffset;
        // The declared counts are compared first, so a stream that fails here costs neither the
        // loading of the module nor a decode.
        if (!CountsFit(prim, ext.Get("attributes"), bytes, view.byteLength, why))
            return false;
        if (!Draco().Loaded())
            return Fail(std::string("cannot load the Draco decoder ") + FOLIO_DRACO_MODULE_PATH,
                        why);
        mesh.reset(Draco().decode(reinterpret_cast<const char*>(bytes), view.byteLength));
        if (!mesh)
            return Fail("the compressed mesh is cut or does not decode", why);
        // `view`, `data` and `bytes` are not to be used from here on: adding a buffer can move the
        // buffers, and Repoint can move the views.
        int buffer = int(m.buffers.size());
        m.buffers.emplace_back();
        // m.buffers may move as it grows: fill the new buffer last.
        std::vector<unsigned char> out;
        const auto& names = ext.Get("attributes");
        for (const std::string& name : names.Keys())
            if (!Attribute(prim, name, names.Get(name), buffer, out, why))
                return false;
        if (prim.indices >= 0 && !Indices(prim, buffer, out, why))
            return false;
        // The new views name this buffer by its index and have nothing to read until this line.
        // After a fault above they are left over an empty buffer.
        m.buffers[size_t(buffer)].data = std::move(out);
        return true;
    }

private:
    bool Fail(const std::string& message, std::string& why) const {
        why = where + ".extensions.KHR_draco_mesh_compression: " + message;
        return false;
    }

    // The stream's own counts against the accessors and its size.
    bool CountsFit(const tinygltf::Primitive& prim, const tinygltf::Value& names,
                   const unsigned char* bytes, size_t size, std::string& why) const {
        DracoMeshCounts counts;
        std::string problem;
        if (!ReadDracoMeshCounts(bytes, size, counts, problem))
            return Fail(problem, why);
        std::string faces = std::to_string(counts.faces) + " faces";
        // A stream of 10 bytes may declare up to 2560 faces; 2561 are refused.
        if (counts.faces > size * kMaxFacesPerByte)
            return Fail("the compressed mesh declares " + faces + ", more than its " +
                            std::to_string(size) + " bytes can hold",
                        why);
        // The face count is widened first, because three times anything above 1431655765 no longer
        // fits in 32 bits. An index beyond the accessors is left for Indices to report.
        if (prim.indices >= 0 && prim.indices < int(m.accessors.size()) &&
            m.accessors[size_t(prim.indices)].count != uint64_t(counts.faces) * 3)
            return Fail("the compressed mesh declares " + faces + ", its indices accessor " +
                            std::to_string(m.accessors[size_t(prim.indices)].count) + " indices",
                        why);
        if (!counts.exactPoints)
            return true; // its points are checked once decoded
        // A name that the primitive lacks, or whose accessor is missing, is passed over here;
        // Attribute later ignores the first and refuses the second.
        for (const std::string& name : names.Keys()) {
            auto it = prim.attributes.find(name);
            if (it == prim.attributes.end() || it->second < 0 ||
                it->second >= int(m.accessors.size()))
                continue;
            size_t count = m.accessors[size_t(it->second)].count;
            if (count != counts.points)
                return Fail("the compressed mesh declares " + std::to_string(counts.points) +
                                " points, " + name + "'s accessor " + std::to_string(count),
                            why);
        }
        return true;
    }

    bool Attribute(tinygltf::Primitive& prim, const std::string& name, const tinygltf::Value& id,
                   int buffer, std::vector<unsigned char>& out, std::string& why) {
        auto it = prim.attributes.find(name);
        if (it == prim.attributes.end())
            return true; // the file does not ask for it
        if (it->second < 0 || it->second >= int(m.accessors.size()))
            return Fail(name + " names a missing accessor", why);
        tinygltf::Accessor& a = m.accessors[size_t(it->second)];
        int n = tinygltf::GetNumComponentsInType(uint32_t(a.type));
        // The array below is sized from a.count while the module writes one element for each point
        // of the mesh, so unequal counts could make it write past the end.
        if (n <= 0 || a.count != Draco().points(mesh.get()))
            return Fail(name + "'s accessor does not match the compressed mesh", why);
        std::vector<float> values(a.count * size_t(n));
        // An id that is not an integer of 0 or more is treated like an attribute the mesh does not
        // have.
        int got =
            id.IsInt() && id.GetNumberAsInt() >= 0
                ? Draco().attribute(mesh.get(), uint32_t(id.GetNumberAsInt()), n, values.data())
                : 0;
        if (got < 0)
            return Fail("attributes." + name + " holds truth values, which glTF has no type for",
                        why);
        if (got == 0)
            return Fail("attributes." + name + " names no attribute of the compressed mesh", why);
        // The offset is taken before Append grows the buffer. A VEC3 attribute of 100 points adds
        // 100 * 3 * 4 = 1200 bytes, so the next array starts 1200 bytes later.
        size_t at = out.size();
        Append(out, values);
        // The module returns floats whatever type the accessor declared, so the component type has
        // to change with the data.
        Repoint(m, a, buffer, at, values.size() * 4, TINYGLTF_COMPONENT_TYPE_FLOAT);
        return true;
    }

    bool Indices(tinygltf::Primitive& prim, int buffer, std::vector<unsigned char>& out,
                 std::string& why) {
        if (prim.indices >= int(m.accessors.size()))
            return Fail("indices names a missing accessor", why);
        tinygltf::Accessor& a = m.accessors[size_t(prim.indices)];
        // The module writes three indices for each face without knowing the array's size: 12 faces
        // need a count of exactly 36.
        if (a.count != size_t(Draco().faces(mesh.get())) * 3)
            return Fail("its indices accessor does not match the compressed mesh", why);
        std::vector<uint32_t> values(a.count);
        Draco().indices(mesh.get(), values.data());
        size_t at = out.size();
        Append(out, values);
        Repoint(m, a, buffer, at, values.size() * 4, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT);
        return true;
    }

    tinygltf::Model& m;
    std::string where;
    // Null until Decode has filled it; Attribute and Indices rely on it.
    std::unique_ptr<FolioDracoMesh, MeshFree> mesh;
};

} // namespace

bool DecodeDracoPrimitives(tinygltf::Model& m, std::string& why) {
    for (size_t i = 0; i < m.meshes.size(); ++i)
        for (size_t p = 0; p < m.meshes[i].primitives.size(); ++p) {
            // This reference stays valid during decoding, which adds buffers and views but no
            // meshes or primitives.
            tinygltf::Primitive& prim = m.meshes[i].primitives[p];
            auto ext = prim.extensions.find("KHR_draco_mesh_compression");
            // A model without compressed primitives passes unchanged, and the module is not loaded
            // for it.
            if (ext == prim.extensions.end())
                continue;
            PrimitiveDecoder decoder(m, "meshes[" + std::to_string(i) + "].primitives[" +
                                            std::to_string(p) + "]");
            // The extension's value is copied: decoding adds buffers and views to the model.
            tinygltf::Value description = ext->second;
            if (!decoder.Decode(prim, description, why))
                return false;
        }
    return true;
}

} // namespace folio::scene_data
