#include "Runtime/IMGUI/DrawGUITexture.h"

#include <cmath>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Textures/Texture.h"

void DrawGUITexture(const Rectf& screenRect, const Texture* texture, const ColorRGBA32& color, const Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), color, material);
}

void DrawGUITexture(const Rectf& screenRect, const Texture* texture, const Rectf& sourceRect, const ColorRGBA32& color,
                    const Material* material)
{
    if (texture == nullptr)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    // Whole pixels, so texels land on pixel centres.
    const float x0 = floorf(screenRect.x + 0.5f);
    const float y0 = floorf(screenRect.y + 0.5f);
    const float x1 = floorf(screenRect.x + screenRect.width + 0.5f);
    const float y1 = floorf(screenRect.y + screenRect.height + 0.5f);
    // The rectangle's first edge shows the texture's top row.
    const float u0 = sourceRect.x, u1 = sourceRect.x + sourceRect.width;
    const float vTop = sourceRect.y + sourceRect.height, vBottom = sourceRect.y;
    const ColorRGBAf tint(color);

    GfxDevice& device = GetGfxDevice();
    device.SetTextureByID(kShaderFragment, 0, texture->GetTextureID(), kTexDimension2D, 0.0f);
    device.ImmediateBegin(kPrimitiveQuads);
    const float corners[4][4] = {{x0, y0, u0, vTop}, {x1, y0, u1, vTop}, {x1, y1, u1, vBottom}, {x0, y1, u0, vBottom}};
    for (const float* c : corners)
    {
        device.ImmediateColor(tint);
        device.ImmediateTexCoord(0, c[2], c[3]);
        device.ImmediateVertex(c[0], c[1], 0.0f);
    }
    device.ImmediateEnd();
}
