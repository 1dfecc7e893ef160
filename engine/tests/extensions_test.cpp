// Runs the C client's checks of the kelvra_* extensions; a failure reports
// the line in extensions_c.c.
#include "extensions_c.h"

#include <gtest/gtest.h>

namespace {

TEST(ExtensionsFromC, ShadingTakesTheModesItKnows) {
    EXPECT_EQ(c_shading_modes(), 0) << "extensions_c.c line";
}

TEST(ExtensionsFromC, MoveShiftsEveryPointInThePicturesPlane) {
    EXPECT_EQ(c_move(), 0) << "extensions_c.c line";
}

} // namespace
