#pragma once
// Render buffers that scripts hand back (RenderTexture.colorBuffer, Display.depthBuffer, ...): the
// managed record carries the owning texture's instance ID and the surface pointer it was given. The
// pointer is never trusted as such: it must be one of that texture's own surfaces, or the screen's.
#include <cstdint>

#include "Runtime/Gfx/GfxDeviceTypes.h"

class RenderTexture;

// The managed RenderBuffer's layout: an instance ID (0 for the screen) and a pointer-sized handle.
struct ScriptRenderBuffer
{
    int32_t renderTextureInstanceID;
    void* bufferPointer;
};

// Checks the buffer and yields its texture (null for the screen) and device surface. A texture
// buffer must name a live render texture and carry its colour (or, for depth, its depth) surface;
// a screen buffer carries no handle or the back buffer's. Anything else is logged with the caller's
// name and refused.
bool ResolveScriptRenderBuffer(const ScriptRenderBuffer& buffer, bool depth, const char* caller,
                               RenderTexture*& texture, SurfaceHandle& surface);
