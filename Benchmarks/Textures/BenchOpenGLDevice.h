#pragma once
// The one OpenGL device (surfaceless llvmpipe) of the texture benchmarks; null when none can be made.
#include "Runtime/Gfx/GL/GfxDeviceGL.h"

inline GfxDeviceGL* BenchOpenGLDevice()
{
    static GfxDeviceGL* s_Device = CreateOpenGLDevice();
    return s_Device;
}
