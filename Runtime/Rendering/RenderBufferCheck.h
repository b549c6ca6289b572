#pragma once
// Render buffers handed in by scripts. A script's buffer is the instance ID of its render texture
// (0 for the screen) and a surface handle that the engine gave out earlier; the handle is a native
// pointer a script can forge, so it is only ever compared with the surfaces of the named texture
// (or the screen's), never dereferenced first.
#include <cstdint>

#include "Runtime/Gfx/GfxDeviceTypes.h"

class RenderTexture;

// KavraEngine.RenderBuffer as the runtime lays it out (the handle is pointer-wide).
struct ScriptingRenderBuffer
{
    int32_t renderTextureInstanceID;
    void* bufferPtr;
};

enum RenderBufferKind
{
    kRenderBufferColor,
    kRenderBufferDepth,
};

struct CheckedRenderBuffer
{
    RenderTexture* texture = nullptr; // null for the screen
    SurfaceHandle surface;            // invalid for the screen's own surface
};

// A screen buffer (ID 0) must carry no handle or the device's back-buffer surface of that kind; a
// texture buffer must name a live render texture and one of its surfaces of that kind (colour or
// resolve for colour, depth for depth). Anything else is logged with the caller's name and refused.
bool CheckScriptingRenderBuffer(const ScriptingRenderBuffer& buffer, RenderBufferKind kind, const char* caller,
                                CheckedRenderBuffer& result);
