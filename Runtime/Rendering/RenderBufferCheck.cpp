/*
 * Decides whether a render buffer passed in by a script really belongs to the screen or to the
 * render texture it names. The handle's address is matched against surfaces the engine holds, and
 * the result is filled in only when a texture buffer passes.
 */
#include "Runtime/Rendering/RenderBufferCheck.h"

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Objects/CastInstanceIDToObject.h"
#include "Runtime/Textures/RenderTexture.h"

bool CheckScriptingRenderBuffer(const ScriptingRenderBuffer& buffer, RenderBufferKind kind, const char* caller,
                                CheckedRenderBuffer& result)
{
    // Cleared first, so a refused buffer and an accepted screen buffer both leave a null texture
    // and an invalid surface.
    result = CheckedRenderBuffer();
    const RenderSurfaceBase* handle = static_cast<const RenderSurfaceBase*>(buffer.bufferPtr);
    if (buffer.renderTextureInstanceID == 0)
    {
        if (handle == nullptr)
            return true;
        // Without a device there is no back buffer to compare with, so a non-null handle falls
        // through to the refusal.
        if (IsGfxDevice())
        {
            GfxDevice& device = GetGfxDevice();
            const SurfaceHandle screen =
                kind == kRenderBufferColor ? device.GetBackBufferColorSurface() : device.GetBackBufferDepthSurface();
            if (screen.object == handle)
                return true;
        }
        ErrorStringFormat("%s: the render buffer is not a surface of the screen", caller);
        return false;
    }

    RenderTexture* texture = CastInstanceIDToObject<RenderTexture>(buffer.renderTextureInstanceID);
    if (texture == nullptr)
    {
        ErrorStringFormat("%s: the render buffer's render texture does not exist", caller);
        return false;
    }
    // A null handle is refused outright, so it cannot match a surface whose object is null.
    const bool matches = kind == kRenderBufferColor
                             ? handle != nullptr && (texture->GetColorSurface().object == handle ||
                                                     texture->GetResolveSurface().object == handle)
                             : handle != nullptr && texture->GetDepthSurface().object == handle;
    if (!matches)
    {
        ErrorStringFormat("%s: the render buffer is not a surface of render texture '%s'", caller,
                          texture->GetName());
        return false;
    }
    result.texture = texture;
    result.surface = SurfaceHandle(const_cast<RenderSurfaceBase*>(handle));
    return true;
}
