// Any bytes as a template file, read as a scene field naming it reads it.
#include "book_fixture.h"
#include "scene_data/book_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto& book = folio::fuzz::FixtureBook();
    folio::fuzz::WriteBytes(book / "templates/fuzz.json", data, size);
    folio::scene_data::BookReader reader(book);
    folio::scene_data::Issues issues;
    reader.LoadTemplate("templates/fuzz.json", "scenes/s.json", "objects[0].prefab", issues);
    return 0;
}
