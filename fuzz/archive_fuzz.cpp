// Any bytes as a package archive streamed from a server. Whatever it holds, unpacking writes only
// regular files and folders, and only inside the destination folder.
#include "fuzz_support.h"
#include "remote/archive_unpacker.h"

#include <cstdio>

namespace {

namespace fs = std::filesystem;

// Small limits keep archive bombs cheap to refuse here; the checks are the program's.
constexpr folio::remote::UnpackLimits kLimits{8u << 20, 2000};
constexpr size_t kChunk = 4096;

[[noreturn]] void Escaped(const fs::path& p) {
    std::fprintf(stderr, "archive wrote outside its destination or a non-regular file: %s\n",
                 p.c_str());
    __builtin_trap();
}

void CheckOnlyInside(const fs::path& box, const fs::path& destination) {
    for (const auto& e : fs::directory_iterator(box))
        if (e.path() != destination)
            Escaped(e.path());
    for (const auto& e : fs::recursive_directory_iterator(destination)) {
        auto type = e.symlink_status().type();
        if (type != fs::file_type::regular && type != fs::file_type::directory)
            Escaped(e.path());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path box = folio::fuzz::ScratchDir() / "box";
    const fs::path destination = box / "unpacked";
    fs::create_directories(destination);
    size_t offset = 0;
    folio::remote::ArchiveSource source = [&](const void** block, size_t* blockSize) {
        *block = data + offset;
        *blockSize = std::min(kChunk, size - offset);
        offset += *blockSize;
        return true;
    };
    folio::remote::UnpackStream(source, destination, kLimits);
    CheckOnlyInside(box, destination);
    fs::remove_all(destination);
    return 0;
}
