/*
 * Gives a test its own temporary folder, named by process id and an atomic counter, to copy books
 * into from FOLIO_APP_TEST_BOOKS.
 */
#include "app_test_util.h"

#include <atomic>
#include <unistd.h>

namespace folio::test {

ScratchBooks::ScratchBooks() {
    static std::atomic<int> counter{0};
    root = std::filesystem::temp_directory_path() /
           ("folio-app-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
}

ScratchBooks::~ScratchBooks() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

std::filesystem::path ScratchBooks::Copy(const std::string& name) const {
    std::filesystem::path to = root / name;
    std::filesystem::copy(std::filesystem::path(FOLIO_APP_TEST_BOOKS) / name, to,
                          std::filesystem::copy_options::recursive);
    return to;
}

} // namespace folio::test
