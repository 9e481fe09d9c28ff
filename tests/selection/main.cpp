/*
 * Registers the platform types, then the selection types, before running the selection tests.
 */
#include "platform/engine/platform_types.h"
#include "selection/register_types.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    folio::RegisterPlatformTypes();
    folio::RegisterSelectionTypes();
    return RUN_ALL_TESTS();
}
