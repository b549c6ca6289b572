/*
 * Connects the graphics device to lower layers through hooks: the queued-frame limit of the
 * quality settings, the graphics part of the hardware statistics and the state reset after a level
 * load. The callbacks look up the device or its capabilities when they are called, so registering
 * them asks for no device.
 */
#include "Runtime/Gfx/GfxModule.h"

#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/HardwareStats.h"
#include "Runtime/Player/QualitySettings.h"

namespace
{
void ReadGraphicsCapsForHardwareStats(HardwareStatsGraphics& graphics)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    graphics.rendererString = caps.graphicsDeviceName;
    graphics.vendorString = caps.graphicsDeviceVendor;
    graphics.versionString = caps.graphicsDeviceVersion;
    graphics.driverVersionString = caps.driverText;
    graphics.videoMemoryMB = caps.graphicsMemorySize;
    graphics.hasNativeDepthTexture = caps.supportsNativeDepthTexture;
    graphics.hasNativeShadowMap = caps.supportsShadowCompare;
}
}

void RegisterModule_Gfx()
{
    // Read, changed and set back as a whole, so that the hooks not named here keep their values.
    QualitySettingsHooks quality = GetQualitySettingsHooks();
    quality.getMaxQueuedFrames = [] { return GetGfxDevice().GetMaxBufferedFrames(); };
    quality.setMaxQueuedFrames = [](int32_t frames) { GetGfxDevice().SetMaxBufferedFrames(frames); };
    SetQualitySettingsHooks(quality);
    SetHardwareStatsGraphicsSource(&ReadGraphicsCapsForHardwareStats);
    // A level load leaves the device's cached state unknown.
    GetLevelLoadingHooks().invalidateGraphicsState = [] {
        // A level load may come before a device exists; then there is no cached state to drop.
        if (GfxDevice* device = GetCreatedGfxDevice())
            device->InvalidateState();
    };
}
