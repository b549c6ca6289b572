#pragma once
// The graphics device's capability record, filled when the device is probed.
#include <string>

struct GraphicsCaps
{
    std::string rendererString;
    std::string vendorString;
    std::string versionString;
    std::string driverVersionString;
    float videoMemoryMB = 0.0f;
    bool hasNativeDepthTexture = false;
    bool hasNativeShadowMap = false;
    int maxTextureSize = 256; // until the device reports its limit
    // The largest vSync count the device honours (none without a display).
    int maxSwapInterval = 0;
};

// The process-wide record.
GraphicsCaps& GetGraphicsCaps();
