// Books of tests/app/books copied into a fresh temporary folder, removed afterwards.
#pragma once

#include <filesystem>
#include <string>

namespace folio::test {

class ScratchBooks {
public:
    ScratchBooks();
    ~ScratchBooks();
    ScratchBooks(const ScratchBooks&) = delete;
    ScratchBooks& operator=(const ScratchBooks&) = delete;

    // A copy of tests/app/books/NAME; returns its folder.
    std::filesystem::path Copy(const std::string& name) const;
    const std::filesystem::path& Path() const { return root; }

private:
    std::filesystem::path root;
};

} // namespace folio::test
