#include "Runtime/Gfx/GfxDevice.h"

GfxDevice::GfxDevice()
{
    m_World.SetIdentity();
    m_View.SetIdentity();
    m_Projection.SetIdentity();
}

void GfxDevice::SetCurrentTargetSize(int32_t width, int32_t height)
{
    m_TargetWidth = width > 0 ? width : 0;
    m_TargetHeight = height > 0 ? height : 0;
}

namespace
{
GfxDevice* s_InstalledDevice = nullptr;
}

GfxDevice& GetGfxDevice()
{
    static GfxDevice s_NullDevice;
    return s_InstalledDevice != nullptr ? *s_InstalledDevice : s_NullDevice;
}

void SetGfxDevice(GfxDevice* device)
{
    s_InstalledDevice = device;
}
