// Any bytes as a book's glTF model: a .gltf or .glb file (chosen by the first byte) beside a small
// buffer and picture it may name, read and checked as `folio check` does and, where the renderer
// is built, turned into a drawable model as a run does.
#include "fuzz_support.h"
#include "scene_data/gltf_file.h"

#ifdef FOLIO_FUZZ_RENDER
#include "platform/engine/assets.h"
#include "render/gltf_model.h"
#endif

#include <cstring>

namespace {

const std::filesystem::path& Book() {
    static const std::filesystem::path book = [] {
        auto dir = folio::fuzz::ScratchDir() / "book";
        std::vector<unsigned char> buffer(96);
        for (size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = static_cast<unsigned char>(i * 37);
        folio::fuzz::WriteBytes(dir / "models/mesh.bin", buffer.data(), buffer.size());
        return dir;
    }();
    return book;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const bool binary = data[0] & 1;
    const auto file = Book() / (binary ? "models/model.glb" : "models/model.gltf");
    folio::fuzz::WriteBytes(file, data + 1, size - 1);
    std::string why;
    folio::scene_data::ProbeGltf(file, Book(), why);
#ifdef FOLIO_FUZZ_RENDER
    folio::Mesh mesh;
    mesh.file = file.string();
    mesh.root = Book().string();
    folio::render::ModelData model;
    folio::render::LoadGltfModel(mesh, model, why);
#endif
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return 0;
}
