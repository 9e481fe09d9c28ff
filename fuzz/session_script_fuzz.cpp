// Any bytes as a session script, parsed and checked against every registered type; assets it
// names are read from a small book.
#include "app/session_script.h"
#include "book_fixture.h"
#include "scene_data/book_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto& book = folio::fuzz::FixtureBook();
    folio::scene_data::BookReader reader(book);
    folio::app::SessionScript script;
    std::vector<std::string> errors;
    folio::app::ParseSessionScript("fuzz.session",
                                   std::string(reinterpret_cast<const char*>(data), size), &reader,
                                   script, errors);
    return 0;
}
