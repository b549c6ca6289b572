#include "Runtime/Gfx/GfxDeviceSetup.h"

#include "Runtime/Foundation/CommandLine.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GfxDevice.h"

namespace
{
GfxThreadingMode s_ThreadingMode = kGfxThreadingModeAutoDetect;
GfxDevice* s_Device = nullptr;
}

GfxThreadingMode ParseGfxThreadingMode()
{
    GfxThreadingMode mode = kGfxThreadingModeAutoDetect;
    if (HasArgument("force-gfx-direct"))
        mode = kGfxThreadingModeDirect;
    else if (HasArgument("force-gfx-st"))
        mode = kGfxThreadingModeNonThreadedClient;
    else if (HasArgument("force-gfx-mt"))
        mode = kGfxThreadingModeThreaded;
    s_ThreadingMode = mode;
    return mode;
}

GfxThreadingMode GetGfxThreadingMode()
{
    return s_ThreadingMode;
}

void SetGfxThreadingMode(GfxThreadingMode mode)
{
    s_ThreadingMode = mode;
}

bool InitializeGfxDevice(bool batchMode)
{
    if (s_Device != nullptr)
        return true;
    // The null device serves every threading mode until the OpenGL device and its worker exist.
    s_Device = KAVRA_NEW(GfxDevice, kMemGfxDevice)();
    SetGfxDevice(s_Device);
    return true;
}

void DestroyGfxDevice()
{
    if (s_Device == nullptr)
        return;
    SetGfxDevice(nullptr);
    KAVRA_DELETE(s_Device, kMemGfxDevice);
    s_Device = nullptr;
}

bool IsGfxDeviceCreated()
{
    return s_Device != nullptr;
}

GfxDevice* GetCreatedGfxDevice()
{
    return s_Device;
}

GfxDeviceRenderer GetGfxDeviceRenderer()
{
    return kGfxRendererNull;
}
