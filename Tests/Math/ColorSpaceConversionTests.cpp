/*
 * Checks both directions of the gamma curve against values computed from its formula, including
 * the linear toe, the HDR range and negative input.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Math/ColorSpace.h"

TEST(ColorSpaceConversionTests, GammaAndLinearCurves)
{
    struct Case
    {
        float gamma;
        float linear;
    };
    const Case cases[] = {
        {0.0f, 0.0f},
        {0.04045f, 0.04045f / 12.92f},
        {0.5f, powf((0.5f + 0.055f) / 1.055f, 2.4f)},
        {1.0f, 1.0f},
        {2.0f, powf(2.0f, 2.4f)}, // HDR values follow the plain power curve
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(GammaToLinearSpace(c.gamma), c.linear, 1e-6f) << c.gamma;
        EXPECT_NEAR(LinearToGammaSpace(c.linear), c.gamma, 1e-3f) << c.gamma;
    }
    EXPECT_EQ(LinearToGammaSpace(-0.5f), 0.0f);
    // 0.002 lies below 0.04045 / 12.92, about 0.00313, so the linear part applies.
    EXPECT_FLOAT_EQ(LinearToGammaSpace(0.002f), 12.92f * 0.002f);
}
