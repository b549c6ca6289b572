#include "Runtime/Gfx/GfxModule.h"

#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/HardwareStats.h"

namespace
{
void ReadGraphicsCapsForHardwareStats(HardwareStatsGraphics& graphics)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    graphics.rendererString = caps.rendererString;
    graphics.vendorString = caps.vendorString;
    graphics.versionString = caps.versionString;
    graphics.driverVersionString = caps.driverVersionString;
    graphics.videoMemoryMB = caps.videoMemoryMB;
    graphics.hasNativeDepthTexture = caps.hasNativeDepthTexture;
    graphics.hasNativeShadowMap = caps.hasNativeShadowMap;
}
}

void RegisterModule_Gfx()
{
    SetHardwareStatsGraphicsSource(&ReadGraphicsCapsForHardwareStats);
    // A level load leaves the device's cached state unknown.
    GetLevelLoadingHooks().invalidateGraphicsState = [] {
        if (GfxDevice* device = GetCreatedGfxDevice())
            device->InvalidateState();
    };
}
