// Any bytes as book.json of a small book, read with every scene it names.
#include "book_fixture.h"
#include "scene_data/book.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto& fixture = folio::fuzz::FixtureBook();
    const auto dir = folio::fuzz::ScratchDir() / "fuzzed-book";
    static const bool copied = [&] {
        std::filesystem::copy(fixture, dir, std::filesystem::copy_options::recursive);
        return true;
    }();
    (void)copied;
    folio::fuzz::WriteBytes(dir / "book.json", data, size);
    folio::scene_data::Issues issues;
    auto book = folio::scene_data::ReadBook(dir, issues);
    if (book)
        folio::scene_data::ReadUnreferencedFiles(*book, issues);
    return 0;
}
