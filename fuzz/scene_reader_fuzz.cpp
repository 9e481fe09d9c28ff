// Any bytes as a scene file of a small book, read as the `folio` command reads a scene.
#include "book_fixture.h"
#include "scene_data/book_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto& book = folio::fuzz::FixtureBook();
    folio::fuzz::WriteBytes(book / "scenes/fuzz.json", data, size);
    folio::scene_data::BookReader reader(book);
    folio::scene_data::Issues issues;
    reader.ReadScene("scenes/fuzz.json", "book.json", "scenes.F", issues);
    return 0;
}
