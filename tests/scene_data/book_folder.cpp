/*
 * Creates throwaway book folders on disk and builds the small scene, picture and sound contents
 * that tests put in them. The constructor adds a default book.json when none is given, then writes
 * the files, and the destructor removes the folder.
 */
#include "book_folder.h"

#include <atomic>
#include <fstream>
#include <unistd.h>

namespace folio::test {

namespace {

std::string Be32(uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
std::string Le32(uint32_t v) {
    return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
std::string Le16(uint16_t v) {
    return {char(v), char(v >> 8)};
}

} // namespace

BookFolder::BookFolder(const std::map<std::string, std::string>& files) {
    static std::atomic<int> counter{0};
    // The process id separates test programs running at once, the counter separates folders within
    // one.
    root = std::filesystem::temp_directory_path() /
           ("folio-book-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    // An earlier process with the same id may have left a folder behind.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    if (!files.count("book.json"))
        Write("book.json",
              R"({"format": "folio-book/1", "name": "T", "version": "3.1", "startScene": "Start",
                              "scenes": {"Start": "scenes/start.json"}})");
    for (auto& [rel, content] : files)
        Write(rel, content);
}

BookFolder::~BookFolder() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

void BookFolder::Write(const std::string& rel, const std::string& content) const {
    auto path = root / rel;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string SceneWith(const std::string& objects) {
    return R"({"format": "folio-scene/1", "name": "Start", "objects": )" + objects + "}";
}

std::string PngBytes(int width, int height) {
    std::string s = "\x89PNG\r\n\x1a\n";
    s += Be32(13) + "IHDR" + Be32(uint32_t(width)) + Be32(uint32_t(height));
    // The explicit length 5 keeps the zero bytes, at which a plain literal would end.
    s += std::string("\x08\x06\x00\x00\x00", 5) + Be32(0);
    return s;
}

std::string WavBytes(double seconds) {
    // One byte is one frame, so 0.5 seconds gives 4000 bytes. The RIFF size adds 36 for WAVE, the
    // format chunk and the data chunk's head: 4 + 24 + 8.
    uint32_t bytes = uint32_t(seconds * 8000);
    std::string s = "RIFF" + Le32(36 + bytes) + "WAVE";
    s += "fmt " + Le32(16) + Le16(1) + Le16(1) + Le32(8000) + Le32(8000) + Le16(1) + Le16(8);
    s += "data" + Le32(bytes) + std::string(bytes, '\x80');
    return s;
}

std::string JpegBytes(int width, int height) {
    std::string s = "\xFF\xD8";
    s += std::string("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);
    s += std::string("\xFF\xC0\x00\x11\x08", 5);
    // JPEG stores height before width, each with its high byte first.
    s += std::string{char(height >> 8), char(height), char(width >> 8), char(width)};
    s += std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    return s;
}

} // namespace folio::test
