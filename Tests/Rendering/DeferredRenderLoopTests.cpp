// The deferred loop's stencil bookkeeping: which layers get a stencil bit, which bits a light's
// draws test, and the stencil test of each draw by baked mode.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Rendering/DeferredRenderLoop.h"

TEST(DeferredLayerStencil, TheFirstFourExcludedLayersGetBitsThreeToZero)
{
    int32_t table[32];
    // Lights exclude layers 2, 5, 8, 9 and 30: the fifth gets no bit.
    const uint32_t excluded = (1u << 2) | (1u << 5) | (1u << 8) | (1u << 9) | (1u << 30);
    BuildDeferredLayerStencilTable(~excluded, table);
    for (int32_t layer = 0; layer < 32; ++layer)
    {
        SCOPED_TRACE(layer);
        const int32_t expected = layer == 2 ? 3 : layer == 5 ? 2 : layer == 8 ? 1 : layer == 9 ? 0 : -1;
        EXPECT_EQ(expected, table[layer]);
    }
    // A light without layer 5 and 30 tests bit 2 only; a light that sees everything tests none.
    EXPECT_EQ(1u << 2, DeferredLightExcludedLayerBits(~((1u << 5) | (1u << 30)), table));
    EXPECT_EQ(0u, DeferredLightExcludedLayerBits(0xFFFFFFFFu, table));
    EXPECT_EQ(0xFu, DeferredLightExcludedLayerBits(0u, table));

    // No light excludes anything: no bits at all.
    BuildDeferredLayerStencilTable(0xFFFFFFFFu, table);
    for (int32_t layer = 0; layer < 32; ++layer)
        EXPECT_EQ(-1, table[layer]);
}

TEST(DeferredLightStencil, EachBakedModeTestsItsStencilBits)
{
    struct Row
    {
        int32_t bakedMode;
        bool dual;
        int32_t drawIndex;
        int32_t readMask, reference;
    };
    const Row rows[] = {
        // Realtime lights every deferred pixel.
        {0, false, 0, 128, 128},
        {0, true, 0, 128, 128},
        // Baked mode 1 without dual lightmaps: only pixels with bit 6 (neither lightmapped nor probe-lit).
        {1, false, 0, 192, 192},
        // Two draws: unbaked pixels, then lightmapped ones inside the shadow distance.
        {1, true, 0, 192, 192},
        {1, true, 1, 224, 128},
        {2, false, 0, 192, 192},
        {2, false, 1, 224, 128},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.bakedMode) + (row.dual ? " dual " : " ") + std::to_string(row.drawIndex));
        const DeferredLightStencil st = ComputeDeferredLightStencil(row.bakedMode, row.dual, row.drawIndex, 0, false);
        EXPECT_EQ(row.readMask, st.readMask);
        EXPECT_EQ(row.reference, st.reference);
        EXPECT_EQ(255, st.writeMask);
        EXPECT_EQ(0, st.operation);
    }
    EXPECT_EQ(1, DeferredLightDrawCount(1, false));
    EXPECT_EQ(2, DeferredLightDrawCount(1, true));
    EXPECT_EQ(2, DeferredLightDrawCount(2, false));

    // Baked mode 1 lights a pixel only when bits 7 and 6 are both set.
    const DeferredLightStencil mode1 = ComputeDeferredLightStencil(1, false, 0, 0, false);
    for (int32_t value : {128 | 64, 128, 128 | 32, 128 | 64 | 32})
        EXPECT_EQ((value & 192) == 192, (value & mode1.readMask) == mode1.reference) << value;

    // Excluded layer bits join the mask (the reference keeps them clear); the culled volume's bit
    // 16 is tested, then zeroed by every operation.
    const DeferredLightStencil culled = ComputeDeferredLightStencil(0, false, 0, 0x8, true);
    EXPECT_EQ(128 | 16 | 8, culled.readMask);
    EXPECT_EQ(128 | 16, culled.reference);
    EXPECT_EQ(16, culled.writeMask);
    EXPECT_EQ(1, culled.operation);
}
