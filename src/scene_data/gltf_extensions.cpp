/*
 * Handles glTF extensions on both sides of the reader. AcceptCompressedData edits the raw bytes
 * before they are parsed, and PrepareGltfExtensions works on the parsed model, first checking the
 * required names and then running the meshopt and Draco decoders. The two halves depend on each
 * other: a placeholder written by the first is meaningless until a decoder has run. Files that
 * need no placeholder keep their bytes unchanged.
 */
#include "scene_data/gltf_extensions.h"

#include "scene_data/gltf_draco.h"
#include "scene_data/gltf_meshopt.h"

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

namespace folio::scene_data {

namespace {

// Exact, case-sensitive match. Both the refusal of required extensions and the list of ignored
// ones rest on this table, so a name added here changes both.
bool Supported(const std::string& name) {
    static const char* const kSupported[] = {
        "KHR_materials_unlit",   "KHR_texture_transform",   "KHR_materials_emissive_strength",
        "KHR_mesh_quantization", "EXT_meshopt_compression", "KHR_draco_mesh_compression",
    };
    return std::any_of(std::begin(kSupported), std::end(kSupported),
                       [&](const char* s) { return name == s; });
}

// Copies through memcpy because `at` need not be aligned. The caller makes sure that four bytes
// are there.
uint32_t Word(const std::vector<unsigned char>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

void PutWord(std::vector<unsigned char>& b, size_t at, uint32_t v) {
    std::memcpy(b.data() + at, &v, 4);
}

// A meshopt fallback buffer names no data: it gets a one-byte data URI, and the decoder sizes it.
bool EmptyFallbacks(nlohmann::json& doc) {
    bool changed = false;
    auto buffers = doc.find("buffers");
    if (buffers == doc.end() || !buffers->is_array())
        return false;
    for (auto& b : *buffers) {
        if (!b.is_object() || b.contains("uri"))
            continue;
        auto ext = b.find("extensions");
        if (ext == b.end() || !ext->is_object() || !ext->contains("EXT_meshopt_compression"))
            continue;
        // The declared length must agree with the URI's single byte, so the original `byteLength`
        // is overwritten along with it.
        b["uri"] = "data:application/octet-stream;base64,AA==";
        b["byteLength"] = 1;
        changed = true;
    }
    return changed;
}

// A Draco primitive's indices accessor has no buffer view, which the reader refuses: it gets the
// compressed view for now, and the decoder points it at the decoded indices.
bool DracoIndexViews(nlohmann::json& doc) {
    bool changed = false;
    auto meshes = doc.find("meshes");
    auto accessors = doc.find("accessors");
    if (meshes == doc.end() || !meshes->is_array() || accessors == doc.end() ||
        !accessors->is_array())
        return false;
    for (auto& mesh : *meshes) {
        if (!mesh.is_object() || !mesh.contains("primitives") || !mesh["primitives"].is_array())
            continue;
        for (auto& prim : mesh["primitives"]) {
            // The unsigned test keeps a negative index from turning into a huge `size_t` below.
            if (!prim.is_object() || !prim.contains("indices") ||
                !prim["indices"].is_number_unsigned() || !prim.contains("extensions"))
                continue;
            const auto& ext = prim["extensions"];
            if (!ext.is_object() || !ext.contains("KHR_draco_mesh_compression"))
                continue;
            const auto& draco = ext["KHR_draco_mesh_compression"];
            size_t index = prim["indices"].get<size_t>();
            // An accessor that already has a view is left alone. That also covers two primitives
            // sharing one indices accessor: the first sets the view and the second finds it there.
            if (!draco.is_object() || !draco.contains("bufferView") || index >= accessors->size() ||
                !(*accessors)[index].is_object() || (*accessors)[index].contains("bufferView"))
                continue;
            (*accessors)[index]["bufferView"] = draco["bufferView"];
            changed = true;
        }
    }
    return changed;
}

} // namespace

void AcceptCompressedData(std::vector<unsigned char>& file, bool binary) {
    // A plain byte search, so files that mention neither extension skip the JSON parse. A chance
    // match costs a parse and nothing else.
    auto has = [&](const char* name) {
        return std::search(file.begin(), file.end(), name, name + std::strlen(name)) != file.end();
    };
    if (!has("EXT_meshopt_compression") && !has("KHR_draco_mesh_compression"))
        return;
    // A .glb: 12-byte header, then the JSON chunk's length, type and text, then the rest.
    size_t from = 0, length = file.size();
    if (binary) {
        // The size test comes first: it keeps both Word calls in range and `file.size() - 20` from
        // wrapping below zero.
        if (file.size() < 20 || Word(file, 16) != 0x4E4F534A || Word(file, 12) > file.size() - 20)
            return; // not ours to judge: the reader reports it
        from = 20;
        length = Word(file, 12);
    }
    // Exceptions are switched off, so bad JSON comes back as a discarded value.
    nlohmann::json doc = nlohmann::json::parse(file.begin() + long(from),
                                               file.begin() + long(from + length), nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return;
    // Both edits run whatever the first returns, since one file may use both extensions.
    bool fallbacks = EmptyFallbacks(doc), indices = DracoIndexViews(doc);
    if (!fallbacks && !indices)
        return;
    std::string text = doc.dump();
    if (!binary) {
        file.assign(text.begin(), text.end());
        return;
    }
    // Chunks in a .glb are aligned to four bytes, and JSON is padded with spaces: 1021 bytes of
    // text become 1024.
    while (text.size() % 4)
        text += ' ';
    // Keeps the old 20 header bytes, puts in the new text, then copies what followed the old JSON
    // chunk. The total length at 8 and the chunk length at 12 are patched last, when both sizes
    // are final; the chunk length includes the padding.
    std::vector<unsigned char> out(file.begin(), file.begin() + 20);
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), file.begin() + long(from + length), file.end());
    PutWord(out, 8, uint32_t(out.size()));
    PutWord(out, 12, uint32_t(text.size()));
    file = std::move(out);
}

bool PrepareGltfExtensions(tinygltf::Model& m, std::string& why) {
    // All required names are checked before a decoder touches the model.
    for (const std::string& name : m.extensionsRequired)
        if (!Supported(name)) {
            why = "the file requires " + name + ", which Folio cannot draw";
            return false;
        }
    return DecodeMeshoptViews(m, why) && DecodeDracoPrimitives(m, why);
}

std::vector<std::string> IgnoredGltfExtensions(const tinygltf::Model& m) {
    std::vector<std::string> out;
    for (const std::string& name : m.extensionsUsed)
        if (!Supported(name))
            out.push_back(name);
    return out;
}

} // namespace folio::scene_data
