/*
 * Decodes buffer views compressed with EXT_meshopt_compression, writing the plain bytes where each
 * view already points. For each such view, DecodeView parses the description into a Stream, checks
 * stride, buffers and ranges, grows a fallback buffer if needed, and only then calls the library
 * through Decode. The library gets raw pointers, so those checks must stay ahead of it. Accessors
 * need no change afterwards, since view offsets and lengths are left alone.
 */
#include "scene_data/gltf_meshopt.h"

#include <meshoptimizer.h>
#include <tiny_gltf.h>

namespace folio::scene_data {

namespace {

// Limits a view's length and its offset separately, so a fallback buffer can grow to 512 MiB at
// most.
constexpr size_t kMaxDecodedBytes = 256u << 20;

struct Stream {
    int buffer = -1;
    size_t offset = 0, length = 0, stride = 0, count = 0;
    std::string mode, filter = "NONE";
};

// Returns false for a bad value or an absent required key. An absent optional key returns true and
// leaves `out` at its default. The cap of 2^40 keeps the conversion from double in range and later
// products small.
bool Size(const tinygltf::Value& v, const char* key, size_t& out, bool required) {
    if (!v.Has(key))
        return !required;
    const tinygltf::Value& n = v.Get(key);
    if (!n.IsNumber() || n.GetNumberAsDouble() < 0 || n.GetNumberAsDouble() > double(1ull << 40))
        return false;
    out = size_t(n.GetNumberAsDouble());
    return true;
}

bool ReadStream(const tinygltf::Value& v, Stream& s) {
    size_t buffer = 0;
    if (!v.IsObject() || !Size(v, "buffer", buffer, true) ||
        !Size(v, "byteOffset", s.offset, false) || !Size(v, "byteLength", s.length, true) ||
        !Size(v, "byteStride", s.stride, true) || !Size(v, "count", s.count, true) ||
        !v.Has("mode") || !v.Get("mode").IsString())
        return false;
    // Clamped before narrowing: 2^40 cast straight to int would typically become 0 and name a real
    // buffer. At 2^30 it stays positive and fails the range check in DecodeView.
    s.buffer = int(std::min<size_t>(buffer, 1u << 30));
    s.mode = v.Get("mode").Get<std::string>();
    if (v.Has("filter") && v.Get("filter").IsString())
        s.filter = v.Get("filter").Get<std::string>();
    return true;
}

// The stride the mode and filter allow.
bool StrideFits(const Stream& s) {
    // A stride of 12 passes with NONE but not with QUATERNION, which needs exactly 8.
    if (s.mode == "ATTRIBUTES") {
        bool filter = s.filter == "NONE" ||
                      (s.filter == "OCTAHEDRAL" && (s.stride == 4 || s.stride == 8)) ||
                      (s.filter == "QUATERNION" && s.stride == 8) || s.filter == "EXPONENTIAL";
        return filter && s.stride > 0 && s.stride % 4 == 0 && s.stride <= 256;
    }
    if (s.mode == "TRIANGLES")
        return s.filter == "NONE" && (s.stride == 2 || s.stride == 4) && s.count % 3 == 0;
    if (s.mode == "INDICES")
        return s.filter == "NONE" && (s.stride == 2 || s.stride == 4);
    // Refusing unknown modes here is what lets Decode treat its last branch as INDICES.
    return false;
}

// Returns the library's code, zero for success. Filters rewrite `to` in place, so they run only on
// a vertex buffer that decoded. Expects a Stream that StrideFits has accepted.
int Decode(const Stream& s, unsigned char* to, const unsigned char* from) {
    if (s.mode == "ATTRIBUTES") {
        int rc = meshopt_decodeVertexBuffer(to, s.count, s.stride, from, s.length);
        if (rc == 0 && s.filter == "OCTAHEDRAL")
            meshopt_decodeFilterOct(to, s.count, s.stride);
        else if (rc == 0 && s.filter == "QUATERNION")
            meshopt_decodeFilterQuat(to, s.count, s.stride);
        else if (rc == 0 && s.filter == "EXPONENTIAL")
            meshopt_decodeFilterExp(to, s.count, s.stride);
        return rc;
    }
    if (s.mode == "TRIANGLES")
        return meshopt_decodeIndexBuffer(to, s.count, s.stride, from, s.length);
    return meshopt_decodeIndexSequence(to, s.count, s.stride, from, s.length);
}

bool Fallback(const tinygltf::Buffer& b) {
    auto it = b.extensions.find("EXT_meshopt_compression");
    return it != b.extensions.end() && it->second.Has("fallback") &&
           it->second.Get("fallback").IsBool() && it->second.Get("fallback").Get<bool>();
}

bool DecodeView(tinygltf::Model& m, size_t index, const tinygltf::Value& ext, std::string& why) {
    tinygltf::BufferView& view = m.bufferViews[index];
    std::string where =
        "bufferViews[" + std::to_string(index) + "].extensions.EXT_meshopt_compression";
    Stream s;
    if (!ReadStream(ext, s) || !StrideFits(s)) {
        why = where + ": not a valid compressed stream description";
        return false;
    }
    // Source and target must differ, because decoding writes into one while reading the other.
    if (s.buffer >= int(m.buffers.size()) || view.buffer < 0 ||
        view.buffer >= int(m.buffers.size()) || view.buffer == s.buffer) {
        why = where + " names a missing buffer";
        return false;
    }
    const std::vector<unsigned char>& from = m.buffers[size_t(s.buffer)].data;
    // Subtracts instead of adding, so large values cannot wrap: offset 90 and length 20 in 100
    // bytes fail as 20 > 10.
    if (s.offset > from.size() || s.length > from.size() - s.offset) {
        why = where + ": the compressed data reaches past the end of its buffer";
        return false;
    }
    tinygltf::Buffer& target = m.buffers[size_t(view.buffer)];
    size_t bytes = s.count * s.stride; // both bounded above: no wrap
    // The decoded bytes may fall short of the view; what remains of it is not written.
    if (bytes > view.byteLength || view.byteLength > kMaxDecodedBytes ||
        view.byteOffset > kMaxDecodedBytes) {
        why = where + ": its count and stride do not fit the buffer view";
        return false;
    }
    if (target.data.size() < view.byteOffset + view.byteLength) {
        // A fallback buffer carries no data of its own: it is where decoded views go.
        if (!Fallback(target)) {
            why = where + ": its buffer view reaches past the end of its buffer";
            return false;
        }
        // Grows only as far as this view needs and keeps what earlier views decoded: two 100-byte
        // views at offsets 0 and 100 bring the buffer to 100, then 200 bytes.
        target.data.resize(view.byteOffset + view.byteLength);
    }
    // Both pointers are taken after the resize, which may have moved the target's storage.
    if (Decode(s, target.data.data() + view.byteOffset, from.data() + s.offset) != 0) {
        why = where + ": the compressed data is cut or does not decode";
        return false;
    }
    return true;
}

} // namespace

// Stops at the first view that fails, with earlier views already decoded, so the model should be
// dropped on false.
bool DecodeMeshoptViews(tinygltf::Model& m, std::string& why) {
    for (size_t i = 0; i < m.bufferViews.size(); ++i) {
        auto it = m.bufferViews[i].extensions.find("EXT_meshopt_compression");
        if (it != m.bufferViews[i].extensions.end() && !DecodeView(m, i, it->second, why))
            return false;
    }
    return true;
}

} // namespace folio::scene_data
