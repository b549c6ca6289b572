// Grab-pass arithmetic without a device: the grab slot's texture matrix and the pixel rectangle of
// the camera's float rectangle, including values no cast may see unchecked.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Shaders/ShaderLang/ShaderGrabPass.h"

using namespace ShaderLang;

TEST(ShaderGrabPass, TextureMatrixMapsClipSpaceToTextureSpace)
{
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    struct Row
    {
        bool flipped;
        float clip[4];
        float expected[2]; // s / q, t / q
    };
    // Unflipped, s = 0.5 * x + 0.5 * w, so x = 0.5 gives 0.75; flipping negates the y term, so y =
    // -1 gives t = 1. The last row has w = 2 and comes out right only after the division by q.
    const Row rows[] = {
        {false, {-1, -1, 0, 1}, {0, 0}}, {false, {1, 1, 0, 1}, {1, 1}},     {false, {0.5f, -0.5f, 0, 1}, {0.75f, 0.25f}},
        {true, {-1, -1, 0, 1}, {0, 1}},  {true, {1, 1, 0, 1}, {1, 0}},      {false, {2, -2, 0, 2}, {1, 0}},
    };
    for (const Row& row : rows)
    {
        float m[16];
        ComputeGrabTextureMatrix(identity, row.flipped, m);
        float out[4] = {};
        // Matrices are stored column by column, so row r of column c is at c * 4 + r.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                out[r] += m[c * 4 + r] * row.clip[c];
        EXPECT_FLOAT_EQ(out[0] / out[3], row.expected[0]) << row.flipped << " " << row.clip[0];
        EXPECT_FLOAT_EQ(out[1] / out[3], row.expected[1]) << row.flipped << " " << row.clip[1];
    }
    // The projection comes first: a scaled projection halves the covered range.
    const float half[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float m[16];
    ComputeGrabTextureMatrix(half, false, m);
    // The scale is 0.5 * 0.5 = 0.25, but the offset stays 0.5. In the opposite order the offset
    // would be halved to 0.25 as well.
    EXPECT_FLOAT_EQ(m[0], 0.25f);
    EXPECT_FLOAT_EQ(m[5], 0.25f);
    EXPECT_FLOAT_EQ(m[12], 0.5f);
}

TEST(ShaderGrabPass, RectangleRoundsEdgesAndSaturates)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row
    {
        float rect[4];
        int32_t expected[4];
    };
    // Sizes are the difference of rounded edges: 111 - 10 = 101, where rounding the width 100.3
    // alone would give 100. Halves round up, so -0.5 becomes 0. NaN and infinities count as 0. In
    // the sixth row the height is 0 - (-2147483648), one more than an int holds, so it saturates.
    const Row rows[] = {
        {{0, 0, 640, 480}, {0, 0, 640, 480}},
        {{10.4f, 20.6f, 100.3f, 50.2f}, {10, 21, 101, 50}}, // far edges 110.7 -> 111, 70.8 -> 71
        {{-0.5f, 0.5f, 1.0f, 1.0f}, {0, 1, 1, 1}},
        {{nan, 0, 10, nan}, {0, 0, 0, 0}},
        {{0, 0, inf, -inf}, {0, 0, 0, 0}},
        {{1e20f, -1e20f, 1e20f, 1e20f}, {2147483647, -2147483647 - 1, 0, 2147483647}},
        {{-1e20f, 0, 1e20f, 3e9f}, {-2147483647 - 1, 0, 2147483647, 2147483647}},
    };
    for (const Row& row : rows)
    {
        int32_t out[4];
        GrabRectToInts(row.rect, out);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out[i], row.expected[i]) << row.rect[0] << " " << row.rect[1] << " " << row.rect[2] << " "
                                               << row.rect[3] << " [" << i << "]";
    }
}

TEST(ShaderGrabPass, WithoutHooksNothingIsGrabbed)
{
    // The hooks are shared, so they are copied here and put back at the end. The checks between
    // are non-fatal, so the restore is reached even if one fails.
    const GrabPassHooks saved = GetGrabPassHooks();
    GetGrabPassHooks() = GrabPassHooks();
    ApplyGrabPass(-1);
    ApplyGrabPass(12345);
    EXPECT_EQ(GetDefaultGrabTexture(), 0);
    EXPECT_EQ(GetNamedGrabTextureCount(), 0);
    ReleaseGrabTextures();
    GetGrabPassHooks() = saved;
}
