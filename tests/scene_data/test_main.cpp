/*
 * Runs the scene data tests after registering the application's types, then the test-only ones,
 * all in place before the first test starts.
 */
#include "app/register_all.h"
#include "test_types.h"

#include <gtest/gtest.h>

namespace folio::test {

void RegisterTestTypes() {
    app::RegisterAllTypes();
    RegisterEnum<Mood>("Mood", {{"Calm", 0}, {"Angry", 1}});
    RegisterSettings<TestSettings>("TestSettings");
    RegisterComponent<Linker>("Linker");
}

} // namespace folio::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    folio::test::RegisterTestTypes();
    return RUN_ALL_TESTS();
}
