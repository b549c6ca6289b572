#include <gtest/gtest.h>

#include "Runtime/Animation/Core/HumanoidCurveTable.h"

// The whole engine's start-up builds the humanoid curve table through the animation module.
TEST(AnimationModule, StartUpBuildsTheHumanoidCurveTable)
{
    EXPECT_TRUE(IsHumanoidCurveTableBuilt());
    EXPECT_EQ(FindMuscleCurveIndex(0x0934FEA1u), 0);
    EXPECT_EQ(FindMuscleCurveIndex(0x87A3E40Cu), 13);
    EXPECT_STREQ(HumanoidCurveName(42), "Spine Front-Back");
}
