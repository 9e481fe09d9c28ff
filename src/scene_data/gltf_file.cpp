/*
 * Loads a glTF file through TinyGLTF with file callbacks that confine it to a root folder, and
 * checks the result before anything draws from it. ReadGltf installs the callbacks, reads the
 * bytes, adapts compressed data, parses, and turns a failure into one readable reason; the
 * callbacks leave their findings in a shared Confinement for that purpose. CheckGltfMeshes then
 * tests structure and buffer bounds on the loaded model, and it has to run after the decoding that
 * ends ReadGltf. ProbeGltf chains the two and can gather a few statistics.
 */
#include "scene_data/gltf_file.h"

#include "platform/engine/assets.h"
#include "scene_data/gltf_content_check.h"
#include "scene_data/gltf_extensions.h"
#include "scene_data/gltf_sparse.h"
#include "scene_data/picture_decode.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <tiny_gltf.h>

namespace folio::scene_data {

namespace {

// 256 MiB, applied to each file on its own and not to a model's files together.
constexpr uintmax_t kMaxFileBytes = 256u << 20;

// One per ReadGltf call, handed to the callbacks as their user pointer. Only the first name of
// each kind is kept, and it serves to explain a failed load.
struct Confinement {
    std::filesystem::path root; // canonical
    std::string refused;        // the first name that pointed outside it
    std::string missing;        // the first name inside it with no file
};

// Resolves links and ".." before comparing, and compares whole path components. With root
// /books/a, the file /books/a/../b/x.bin becomes /books/b/x.bin, relative "../b/x.bin", and is
// refused; /books/ab/x.bin gives "../ab/x.bin" and is refused too. A path that cannot be resolved
// counts as outside.
bool Inside(const std::filesystem::path& root, const std::string& file) {
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(file, ec);
    if (ec)
        return false;
    auto rel = canonical.lexically_relative(root);
    return !rel.empty() && *rel.begin() != "..";
}

bool ConfinedExists(const std::string& file, void* user) {
    auto* c = static_cast<Confinement*>(user);
    std::error_code ec;
    bool exists = std::filesystem::is_regular_file(file, ec);
    // The loader also tries a plain name in the working folder: that try points outside only
    // when a file is there; a name that climbs out with ".." always does.
    if (!Inside(c->root, file)) {
        if ((exists || file.find("..") != std::string::npos) && c->refused.empty())
            c->refused = file;
        return false;
    }
    // Reached only for names inside the root, so `missing` and `refused` do not record the same
    // try.
    if (!exists && c->missing.empty())
        c->missing = file;
    return exists;
}

// No `~` or variable expansion: a name in a file is only ever a path.
std::string KeepPath(const std::string& path, void*) {
    return path;
}

// Pictures inside the model go through the book's own bounded decoder.
bool DecodeImage(tinygltf::Image* image, const int index, std::string* err, std::string*, int, int,
                 const unsigned char* bytes, int size, void*) {
    DecodedPicture picture;
    std::string why;
    // The size arrives as a signed int; a negative one would become enormous as `size_t`, so it is
    // rejected before the cast.
    if (size < 0 || !DecodePicture(bytes, size_t(size), picture, why)) {
        if (err)
            *err += "images[" + std::to_string(index) + "]: " + why + "\n";
        return false;
    }
    image->width = picture.width;
    image->height = picture.height;
    // These fields describe the decoder's RGBA output, one byte per channel, and must change
    // together with it.
    image->component = 4;
    image->bits = 8;
    image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    image->image = std::move(picture.rgba);
    return true;
}

// Repeats the Inside test instead of relying on ConfinedExists having been asked first. ReadGltf
// also calls it directly for the model file, which therefore has to lie under the root as well.
bool ConfinedRead(std::vector<unsigned char>* out, std::string* err, const std::string& file,
                  void* user) {
    auto* c = static_cast<Confinement*>(user);
    if (!Inside(c->root, file)) {
        if (err)
            *err += file + " lies outside the book folder\n";
        return false;
    }
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    // The limit is tested before `resize`, so an oversized file is refused without allocating for
    // it.
    if (ec || size > kMaxFileBytes) {
        if (err)
            *err += "cannot read " + file + "\n";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    out->resize(size);
    in.read(reinterpret_cast<char*>(out->data()), static_cast<std::streamsize>(size));
    // Catches a file that shrank after its size was taken, or a read that stopped early.
    if (static_cast<uintmax_t>(in.gcount()) != size) {
        if (err)
            *err += "cannot read " + file + "\n";
        return false;
    }
    return true;
}

// Makes a multi-line error one line: "a\nb\n" becomes "a;b". The end is stripped first so that no
// semicolon trails.
std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    for (auto& ch : s)
        if (ch == '\n')
            ch = ';';
    return s;
}

// Only `s` is lower-cased, so `suffix` must be given in lower case; ".GLB" then matches ".glb".
bool Ends(const std::string& s, const char* suffix) {
    std::string lower;
    for (char ch : s)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return lower.size() >= std::strlen(suffix) &&
           lower.compare(lower.size() - std::strlen(suffix), std::string::npos, suffix) == 0;
}

} // namespace

bool CheckAccessor(const tinygltf::Model& m, int index, const std::string& what, std::string& why) {
    if (index < 0 || index >= int(m.accessors.size())) {
        why = what + " names a missing accessor";
        return false;
    }
    const auto& a = m.accessors[size_t(index)];
    int componentSize = tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType));
    int components = tinygltf::GetNumComponentsInType(uint32_t(a.type));
    if (componentSize <= 0 || components <= 0) {
        why = what + " has an unknown element type";
        return false;
    }
    SparseData sparse;
    // The data read into `sparse` is not used further; the call is made for its verdict and its
    // message in `why`.
    if (a.sparse.isSparse && !ReadSparse(m, a, what, sparse, why))
        return false;
    if (a.bufferView < 0 && a.sparse.isSparse)
        return true; // zeros under the substitutions
    if (a.bufferView < 0 || a.bufferView >= int(m.bufferViews.size())) {
        why = what + " has no buffer data";
        return false;
    }
    const auto& view = m.bufferViews[size_t(a.bufferView)];
    if (view.buffer < 0 || view.buffer >= int(m.buffers.size())) {
        why = what + " names a missing buffer";
        return false;
    }
    // A stride of zero means tightly packed elements: a VEC3 of floats then steps by 12 bytes.
    size_t stride = view.byteStride ? view.byteStride : size_t(componentSize * components);
    size_t bufferSize = m.buffers[size_t(view.buffer)].data.size();
    // Each bound first, so that the sums below cannot wrap around.
    bool inside = view.byteLength <= bufferSize &&
                  view.byteOffset <= bufferSize - view.byteLength &&
                  a.byteOffset <= view.byteLength && a.count <= view.byteLength;
    // The last element needs its own size, not a full stride. Three 12-byte elements with stride
    // 16 at offset 4 need 4 + 32 + 12 = 48 bytes. A count of zero needs none and must not reach
    // `count - 1`, which would wrap.
    size_t need =
        a.count ? a.byteOffset + stride * (a.count - 1) + size_t(componentSize * components) : 0;
    if (!inside || need > view.byteLength) {
        why = what + " reaches past the end of its buffer";
        return false;
    }
    return true;
}

bool CheckGltfMeshes(const tinygltf::Model& m, std::string& why) {
    if (m.meshes.empty()) {
        why = "the file holds no mesh";
        return false;
    }
    for (size_t i = 0; i < m.meshes.size(); ++i) {
        for (size_t p = 0; p < m.meshes[i].primitives.size(); ++p) {
            const auto& prim = m.meshes[i].primitives[p];
            std::string where =
                "meshes[" + std::to_string(i) + "].primitives[" + std::to_string(p) + "]";
            // A mode of -1, meaning unset, is taken as a triangle list.
            if (prim.mode != -1 && prim.mode != TINYGLTF_MODE_TRIANGLES) {
                why = where + ": only triangle lists are drawn";
                return false;
            }
            auto pos = prim.attributes.find("POSITION");
            if (pos == prim.attributes.end()) {
                why = where + ": no POSITION attribute";
                return false;
            }
            // Covers all attributes, not just POSITION, so that later readers of normals or
            // texture coordinates can rely on the bounds too.
            for (auto& [name, accessor] : prim.attributes)
                if (!CheckAccessor(m, accessor, where + "." + name, why))
                    return false;
            // A negative `indices` means the primitive is not indexed, which is allowed.
            if (prim.indices >= 0 && !CheckAccessor(m, prim.indices, where + ".indices", why))
                return false;
        }
    }
    return CheckGltfSkins(m, why) && CheckGltfTextureTransforms(m, why);
}

bool ReadGltf(const std::filesystem::path& file, const std::filesystem::path& root,
              tinygltf::Model& out, std::string& why) {
    std::error_code ec;
    Confinement confinement;
    // Resolved once here, because Inside compares canonical paths against it.
    confinement.root = std::filesystem::weakly_canonical(root, ec);
    tinygltf::TinyGLTF loader;
    // The loader keeps a raw pointer to `confinement`, which is declared before it and so outlives
    // it.
    loader.SetFsCallbacks({&ConfinedExists, &KeepPath, &ConfinedRead, nullptr, &confinement});
    bool binary = Ends(file.string(), ".glb");
    // A .glb holds at least its header and one chunk header.
    if (auto size = std::filesystem::file_size(file, ec); binary && !ec && size < 20) {
        why = "truncated .glb file (" + std::to_string(size) + " bytes)";
        return false;
    }
    loader.SetImageLoader(&DecodeImage, nullptr);
    std::string err, warn;
    std::vector<unsigned char> bytes;
    // The loader takes 32-bit lengths, so the size must fit before the casts below.
    if (!ConfinedRead(&bytes, &err, file.string(), &confinement) || bytes.size() > UINT32_MAX) {
        why = "cannot read " + file.filename().string();
        return false;
    }
    // May change the length of `bytes`, so pointer and size are taken from it only after this
    // call.
    AcceptCompressedData(bytes, binary);
    // The folder against which the loader resolves relative names in the file.
    std::string folder = file.parent_path().string();
    bool ok = false;
    try {
        ok = binary ? loader.LoadBinaryFromMemory(&out, &err, &warn, bytes.data(),
                                                  unsigned(bytes.size()), folder)
                    : loader.LoadASCIIFromString(&out, &err, &warn,
                                                 reinterpret_cast<const char*>(bytes.data()),
                                                 unsigned(bytes.size()), folder);
    } catch (const std::exception& e) {
        // The loader throws on some truncated files instead of failing.
        why = std::string("not a readable glTF 2.0 file (") + e.what() + ")";
        return false;
    }
    // Named as the glTF file names it, not by the reader's absolute path.
    auto named = [&](std::string name) {
        std::string folder = file.parent_path().string() + "/";
        // A prefix test: for /books/a/scene.gltf, the name /books/a/tex/wood.png becomes
        // tex/wood.png, while a name elsewhere stays whole.
        if (name.rfind(folder, 0) == 0)
            name.erase(0, folder.size());
        return name;
    };
    // The recorded names are consulted before the loader's own text. ConfinedExists answers false
    // both for a refused file and for an absent one, so only `confinement` can tell them apart.
    if (!ok && !confinement.refused.empty()) {
        why = named(confinement.refused) + " lies outside the book folder";
        return false;
    }
    if (!ok && !confinement.missing.empty()) {
        why = "missing file " + named(confinement.missing);
        return false;
    }
    if (!ok) {
        why = err.empty() ? "not a readable glTF 2.0 file" : Trimmed(err);
        return false;
    }
    // A load that succeeded may still have left pictures empty, so each one is checked.
    for (size_t i = 0; i < out.images.size(); ++i) {
        if (out.images[i].image.empty() || out.images[i].width <= 0) {
            // The loader only warns when a picture's file is not there.
            const std::string& uri = out.images[i].uri;
            // The recorded name is a full path and the URI a relative one, so they are matched by
            // their ends: /books/a/tex/wood.png ends in tex/wood.png. The length test keeps the
            // subtraction from wrapping.
            bool missing = !uri.empty() && confinement.missing.size() >= uri.size() &&
                           confinement.missing.compare(confinement.missing.size() - uri.size(),
                                                       uri.size(), uri) == 0;
            why = "images[" + std::to_string(i) + "] " +
                  (missing ? "names a missing file " + named(confinement.missing)
                           : std::string("cannot be decoded"));
            return false;
        }
    }
    // Comes last because the decoders need the buffers loaded. Until it succeeds, accessors may
    // still point at placeholders.
    return PrepareGltfExtensions(out, why);
}

bool ProbeGltf(const std::filesystem::path& file, const std::filesystem::path& root,
               std::string& why, Mesh* mesh) {
    tinygltf::Model model;
    // `mesh` is written only after both steps pass, so a failed probe leaves it as it was.
    if (!ReadGltf(file, root, model, why) || !CheckGltfMeshes(model, why))
        return false;
    if (!mesh)
        return true;
    for (const auto& a : model.animations)
        mesh->animations.push_back(a.name);
    for (const auto& m : model.meshes)
        for (const auto& prim : m.primitives) {
            // `at` cannot throw and the accessor index is in range, because CheckGltfMeshes has
            // checked both. With 36 indices, or 36 positions and no indices, a primitive adds 12
            // triangles.
            int counted = prim.indices >= 0 ? prim.indices : prim.attributes.at("POSITION");
            mesh->triangles += model.accessors[size_t(counted)].count / 3;
        }
    // Animations, triangles and this maximum all build on what `mesh` already holds, so a reused
    // one accumulates.
    for (const auto& image : model.images)
        mesh->imageSide = std::max({mesh->imageSide, image.width, image.height});
    return true;
}

} // namespace folio::scene_data
