/*
 * Passes clears and fixed-function state to whatever GetGfxDevice returns at the time of the call.
 * Each state setter branches on IsRecording: a recording device receives the references and the
 * sheet, any other device receives plain numbers resolved on the spot. Clear takes no references,
 * so it has no such branch.
 */
#include "Runtime/Gfx/GraphicsHelper.h"

#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/ShaderValueLookups.h"

namespace GraphicsHelper
{
void Clear(uint32_t flags, const float color[4], float depth, int32_t stencil)
{
    GetGfxDevice().Clear(flags, color, depth, stencil);
}

void SetFog(int32_t mode, const ShaderLang::ValueRef& start, const ShaderLang::ValueRef& end,
            const ShaderLang::ValueRef& density, const ShaderLang::VectorRef& color,
            const ShaderLang::PropertySheet* sheet)
{
    GfxDevice& device = GetGfxDevice();
    // The early return matters: falling through would also resolve the references now and apply
    // the state immediately, on top of recording it. The other setters follow the same pattern.
    if (device.IsRecording())
    {
        device.RecordSetFog(mode, start, end, density, color, sheet);
        return;
    }
    // The mode is a plain integer and is copied as it is; only the colour, start, end and density
    // go through the sheet.
    GfxFogParams fog;
    fog.mode = mode;
    ShaderLang::EvaluateVectorRef(color, sheet, fog.color);
    fog.start = ShaderLang::EvaluateValueRef(start, sheet);
    fog.end = ShaderLang::EvaluateValueRef(end, sheet);
    fog.density = ShaderLang::EvaluateValueRef(density, sheet);
    device.EnableFog(fog);
}

void SetMaterial(const ShaderLang::VectorRef& ambient, const ShaderLang::VectorRef& diffuse,
                 const ShaderLang::VectorRef& specular, const ShaderLang::VectorRef& emissive,
                 const ShaderLang::ValueRef& shininess, const ShaderLang::PropertySheet* sheet)
{
    GfxDevice& device = GetGfxDevice();
    if (device.IsRecording())
    {
        device.RecordSetMaterial(ambient, diffuse, specular, emissive, shininess, sheet);
        return;
    }
    float a[4], d[4], s[4], e[4];
    ShaderLang::EvaluateVectorRef(emissive, sheet, e);
    ShaderLang::EvaluateVectorRef(specular, sheet, s);
    ShaderLang::EvaluateVectorRef(diffuse, sheet, d);
    ShaderLang::EvaluateVectorRef(ambient, sheet, a);
    device.SetMaterial(a, d, s, e, ShaderLang::EvaluateValueRef(shininess, sheet));
}

void SetColor(const ShaderLang::VectorRef& color, const ShaderLang::PropertySheet* sheet)
{
    GfxDevice& device = GetGfxDevice();
    if (device.IsRecording())
    {
        device.RecordSetColor(color, sheet);
        return;
    }
    float c[4];
    ShaderLang::EvaluateVectorRef(color, sheet, c);
    device.SetColor(c);
}

void SetBlendState(const DeviceBlendState* state, const ShaderLang::ValueRef& alphaRef,
                   const ShaderLang::PropertySheet* sheet)
{
    GfxDevice& device = GetGfxDevice();
    if (device.IsRecording())
    {
        device.RecordSetBlendState(state, alphaRef, sheet);
        return;
    }
    // Only the alpha reference value can be a property reference, so the state pointer is
    // forwarded untouched on both paths.
    device.SetBlendState(state, ShaderLang::EvaluateValueRef(alphaRef, sheet));
}
} // namespace GraphicsHelper
