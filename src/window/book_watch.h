// Notices changes to the files of a book folder while `folio play --watch` runs.
#pragma once

#include <array>
#include <filesystem>
#include <string>

namespace folio::window {

class BookWatch {
public:
    BookWatch() = default;
    ~BookWatch();
    BookWatch(const BookWatch&) = delete;
    BookWatch& operator=(const BookWatch&) = delete;

    // Watches `folder` and every folder below it; false with `error` when it cannot.
    bool Start(const std::filesystem::path& folder, std::string& error);
    // Whether anything was written, created, moved or removed since the last call. Never waits;
    // reads into a buffer of its own, so it allocates nothing when nothing changed.
    bool Changed();

private:
    void WatchTree(const std::filesystem::path& folder);

    int fd = -1;
    std::filesystem::path root;
    alignas(8) std::array<char, 8192> buffer{};
};

} // namespace folio::window
