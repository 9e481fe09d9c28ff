// A book written into a fresh temporary folder, removed afterwards.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace folio::test {

class BookFolder {
public:
    // Files by book-relative path; book.json defaults to one scene "Start" in scenes/start.json.
    explicit BookFolder(const std::map<std::string, std::string>& files);
    ~BookFolder();
    BookFolder(const BookFolder&) = delete;
    BookFolder& operator=(const BookFolder&) = delete;

    const std::filesystem::path& Path() const { return root; }
    void Write(const std::string& rel, const std::string& content) const;

private:
    std::filesystem::path root;
};

// A scene file with the given objects (a JSON array's text).
std::string SceneWith(const std::string& objects);
// A PNG header of the given size, a WAV of `seconds` at 8000 bytes a second, a baseline JPEG
// header.
std::string PngBytes(int width, int height);
std::string WavBytes(double seconds);
std::string JpegBytes(int width, int height);

} // namespace folio::test
