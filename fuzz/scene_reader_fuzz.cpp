// libFuzzer harness for the scene reader: any bytes as a scene file of a one-scene book.
// The reader must report, never crash, hang or allocate without bound.
#include "platform/engine/platform_types.h"
#include "scene_data/book_reader.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

const std::filesystem::path& BookDir() {
    static const std::filesystem::path dir = [] {
        auto d =
            std::filesystem::temp_directory_path() / ("folio-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d / "scenes");
        std::filesystem::create_directories(d / "templates");
        std::ofstream(d / "templates" / "t.json")
            << R"({"name":"T","components":[{"type":"Text","text":"x"}]})";
        return d;
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    folio::RegisterPlatformTypes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto& dir = BookDir();
    {
        std::ofstream out(dir / "scenes" / "s.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    folio::scene_data::BookReader reader(dir);
    folio::scene_data::Issues issues;
    reader.ReadScene("scenes/s.json", "book.json", "scenes.S", issues);
    return 0;
}
