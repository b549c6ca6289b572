// What the screen-space shadow blur takes from the viewport and the device: the screen factor,
// the rotated or plain shader by the fill-rate table, and the radius in texels.
#include <gtest/gtest.h>

#include "Runtime/Lighting/ScreenSpaceShadows.h"
#include "Runtime/Player/GraphicsPixelFillrate.h"

namespace
{
struct BlurChoiceRow
{
    const char* what;
    bool rotatedUsable;
    int32_t fillrate;
    float width, height, softness;
    bool rotated;
    float scale, radius;
};

const BlurChoiceRow kBlurChoiceRows[] = {
    {"1280 x 960 is four times 640 x 480: scale 2", true, -1, 1280, 960, 4, true, 2.0f, 2.0f * 3.2f},
    {"320 x 240 is below one: scale 1", true, -1, 320, 240, 4, true, 1.0f, 3.2f},
    {"640 x 480 exactly: scale 1", true, -1, 640, 480, 4, true, 1.0f, 3.2f},
    {"800 x 600: the area ratio itself", true, -1, 800, 600, 4, true, 1.5625f, 1.5625f * 3.2f},
    {"larger screens stay at scale 2", true, -1, 2560, 1600, 4, true, 2.0f, 6.4f},
    {"listed at 4000: fast enough for the rotated blur", true, 4000, 640, 480, 4, true, 1.0f, 3.2f},
    {"listed below 4000: the plain blur at the full softness", true, 3999, 640, 480, 4, false, 1.0f, 4.0f},
    {"rotated shader absent or unsupported: the plain blur", false, -1, 1280, 960, 4, false, 2.0f, 8.0f},
    {"softness 0: no radius", true, -1, 640, 480, 0, true, 1.0f, 0.0f},
};
} // namespace

TEST(ScreenSpaceShadowBlur, ChoiceScaleAndRadius)
{
    for (const BlurChoiceRow& row : kBlurChoiceRows)
    {
        SCOPED_TRACE(row.what);
        const ShadowBlurChoice choice =
            ChooseShadowBlur(row.rotatedUsable, row.fillrate, row.width, row.height, row.softness);
        EXPECT_EQ(choice.rotated, row.rotated);
        EXPECT_FLOAT_EQ(choice.scale, row.scale);
        EXPECT_FLOAT_EQ(choice.radius, row.radius);
    }
}

// A device the fill-rate table lists below 4000 gets the plain blur; devices it does not list
// (software renderers among them) get the rotated one.
TEST(ScreenSpaceShadowBlur, FillrateTableDecidesForListedDevices)
{
    const int32_t slow = GetGraphicsPixelFillrate(0x15AD, 0x0405);
    ASSERT_GE(slow, 0);
    ASSERT_LT(slow, 4000);
    EXPECT_FALSE(ChooseShadowBlur(true, slow, 640, 480, 4).rotated);
    EXPECT_EQ(GetGraphicsPixelFillrate(0x15AD, 0x7777), -1);
    EXPECT_TRUE(ChooseShadowBlur(true, GetGraphicsPixelFillrate(0x15AD, 0x7777), 640, 480, 4).rotated);
}

// The taps the blur shaders get, in the engine's order.
TEST(ScreenSpaceShadowBlur, OffsetTable)
{
    const float expected[8][2] = {{-0.957152f, -0.387798f}, {-0.799006f, 0.953368f}, {0.940856f, 0.726248f},
                                  {0.59923f, -0.8810998f},  {-0.288248f, -0.8555254f}, {0.038728f, 0.890072f},
                                  {0.9541f, -0.130284f},     {-0.455428f, 0.317178f}};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(kShadowBlurOffsets[i][0], expected[i][0]) << i;
        EXPECT_EQ(kShadowBlurOffsets[i][1], expected[i][1]) << i;
    }
}
