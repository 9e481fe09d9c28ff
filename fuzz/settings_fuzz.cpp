// Any bytes as a settings file, read as a scene field naming it reads it.
#include "book_fixture.h"
#include "scene_data/book_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto& book = folio::fuzz::FixtureBook();
    folio::fuzz::WriteBytes(book / "settings/fuzz.json", data, size);
    folio::scene_data::BookReader reader(book);
    folio::scene_data::Issues issues;
    reader.LoadSettings("settings/fuzz.json", "scenes/s.json", "objects[0].setting", issues);
    return 0;
}
