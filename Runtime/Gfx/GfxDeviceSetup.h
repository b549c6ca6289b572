#pragma once
// Creating and destroying the engine's graphics device, and the threading arrangement the command
// line asks for. Until the OpenGL device exists every arrangement gets the null device: it keeps
// the device state and draws nothing, with the interface a real device has.
#include <cstdint>

class GfxDevice;

enum GfxThreadingMode : int32_t
{
    kGfxThreadingModeDirect = 0,
    kGfxThreadingModeThreaded = 1,
    kGfxThreadingModeNonThreadedClient = 2,
    kGfxThreadingModeAutoDetect = 3,
};

// The device kinds plug-ins are told about.
enum GfxDeviceRenderer : int32_t
{
    kGfxRendererOpenGL = 0,
    kGfxRendererNull = 4,
};

// "force-gfx-direct", "force-gfx-st", "force-gfx-mt" give 0, 2, 1; none gives 3 (automatic). The
// mode is kept for the device creation.
GfxThreadingMode ParseGfxThreadingMode();
GfxThreadingMode GetGfxThreadingMode();
void SetGfxThreadingMode(GfxThreadingMode mode);

// Creates and installs the device once; true when a device exists afterwards.
bool InitializeGfxDevice(bool batchMode);
// Uninstalls and deletes the device made by InitializeGfxDevice; nothing when none exists.
void DestroyGfxDevice();
bool IsGfxDeviceCreated();
// The created device, null when none exists.
GfxDevice* GetCreatedGfxDevice();
GfxDeviceRenderer GetGfxDeviceRenderer();
