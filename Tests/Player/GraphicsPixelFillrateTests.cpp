/*
 * Looks up fourteen vendor and device pairs in the fill rate table and expects -1 for a pair that
 * has no rate.
 */
#include <gtest/gtest.h>

#include "Runtime/Player/GraphicsPixelFillrate.h"

TEST(GraphicsPixelFillrate, KnownRows)
{
    struct Case
    {
        int32_t vendor, device;
        int fillrate;
    };
    // Device 0x0020 gives 180 under vendor 0x10DE but -1 under 0x8086, so both numbers take part
    // in the match.
    const Case cases[] = {
        {0x1002, 0x3150, 1600},  {0x1002, 0x9990, 3800}, {0x10DE, 0x0020, 180},  {0x10DE, 0x00FD, -1},
        {0x10DE, 0x1251, 18600}, {0x8086, 0x0102, 2000}, {0x8086, 0xA011, 1067}, {0x1039, 0x6330, 268},
        {0x1106, 0x3371, 502},   {0x15AD, 0x0405, 1000},
        // unlisted vendor, unlisted device, a device of another vendor, the list terminator
        {0x1234, 0x0405, -1},    {0x10DE, 0x7777, -1},  {0x8086, 0x0020, -1},   {0x10DE, 0x0000, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetGraphicsPixelFillrate(c.vendor, c.device), c.fillrate) << std::hex << c.vendor << ":" << c.device;
}
