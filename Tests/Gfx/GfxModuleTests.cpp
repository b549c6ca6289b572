/*
 * Fills the global capability record with known values, registers the graphics module and checks
 * that the hardware statistics carry those values, until the source is removed again.
 */
#include <gtest/gtest.h>

#include "Runtime/Gfx/GfxModule.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Player/HardwareStats.h"

// The statistics report reads the device's capabilities through the source the module installs.
TEST(GfxModule, HardwareStatsReadTheGraphicsCaps)
{
    GraphicsCaps saved = GetGraphicsCaps();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.graphicsDeviceName = "llvmpipe";
    caps.graphicsDeviceVendor = "Mesa";
    caps.graphicsDeviceVersion = "4.5";
    caps.graphicsMemorySize = 512.0f;
    caps.supportsShadowCompare = true;
    caps.supportsNativeDepthTexture = false;

    RegisterModule_Gfx();
    HardwareStatsFacts facts;
    GatherHardwareStatsFacts(facts);
    EXPECT_EQ(facts.gfxName, "llvmpipe");
    EXPECT_EQ(facts.gfxVendor, "Mesa");
    EXPECT_EQ(facts.gfxVersion, "4.5");
    EXPECT_EQ(facts.vramMB, 512);
    EXPECT_EQ(facts.flags & kHWStatsNativeShadowMap, kHWStatsNativeShadowMap);
    EXPECT_EQ(facts.flags & kHWStatsNativeDepthTexture, 0);

    // The same facts object is gathered into again, so the empty name shows that an old "llvmpipe"
    // is cleared and not merely left unset.
    SetHardwareStatsGraphicsSource(nullptr);
    GatherHardwareStatsFacts(facts);
    EXPECT_EQ(facts.gfxName, "");
    caps = saved;
}
