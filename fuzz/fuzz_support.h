// Scratch files for harnesses whose readers take a path, as the program's readers do.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace folio::fuzz {

// One folder per process under the temp dir, removed at exit (a crash leaves it for a look).
inline const std::filesystem::path& ScratchDir() {
    static const std::filesystem::path dir = [] {
        auto d =
            std::filesystem::temp_directory_path() / ("folio-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(ScratchDir(), ec);
        });
        return d;
    }();
    return dir;
}

inline void WriteBytes(const std::filesystem::path& file, const void* data, size_t size) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline void WriteText(const std::filesystem::path& file, const std::string& text) {
    WriteBytes(file, text.data(), text.size());
}

} // namespace folio::fuzz
