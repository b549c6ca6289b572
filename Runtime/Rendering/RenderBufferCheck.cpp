#include "Runtime/Rendering/RenderBufferCheck.h"

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Objects/CastInstanceIDToObject.h"
#include "Runtime/Textures/RenderTexture.h"

bool ResolveScriptRenderBuffer(const ScriptRenderBuffer& buffer, bool depth, const char* caller,
                               RenderTexture*& texture, SurfaceHandle& surface)
{
    texture = nullptr;
    surface = SurfaceHandle();
    const char* kind = depth ? "depth" : "color";
    if (buffer.renderTextureInstanceID == 0)
    {
        GfxDevice& device = GetGfxDevice();
        const SurfaceHandle screen = depth ? device.GetBackBufferDepthSurface() : device.GetBackBufferColorSurface();
        if (buffer.bufferPointer != nullptr && buffer.bufferPointer != screen.object)
        {
            ErrorStringFormat("%s: the %s buffer is not a buffer of the screen", caller, kind);
            return false;
        }
        surface = screen;
        return true;
    }
    RenderTexture* owner = CastInstanceIDToObject<RenderTexture>(buffer.renderTextureInstanceID);
    if (owner == nullptr)
    {
        ErrorStringFormat("%s: the %s buffer's render texture does not exist", caller, kind);
        return false;
    }
    // A texture released since the buffer was taken has new surfaces (or none): the old handle is stale.
    const SurfaceHandle own = depth ? owner->GetDepthSurface() : owner->GetColorSurface();
    if (!own.IsValid() || buffer.bufferPointer != own.object)
    {
        ErrorStringFormat("%s: the %s buffer is not a buffer of its render texture", caller, kind);
        return false;
    }
    texture = owner;
    surface = own;
    return true;
}
