/*
 * Registers the platform, content and virtual button types before any test runs, because tests
 * look them up by name.
 */
#include "content/register_types.h"
#include "platform/engine/platform_types.h"
#include "virtual_buttons/register_types.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    folio::RegisterPlatformTypes();
    folio::RegisterContentTypes();
    folio::RegisterVirtualButtonTypes();
    return RUN_ALL_TESTS();
}
