/*
 * Records render state in memory and answers queries from it without calling a graphics API. The
 * view and projection setters both rebuild the shared m_ViewProjection, so they can be called in
 * either order. View and light settings also go into m_BuiltinParamValues. Light indices and
 * screenshot rectangles are range-checked before use.
 */
#include "Runtime/Gfx/GfxDeviceNull.h"

#include <cstring>

GfxNullDevice::GfxNullDevice()
{
    m_Renderer = kGfxRendererNull;
    m_World.SetIdentity();
    m_View.SetIdentity();
    m_Projection.SetIdentity();
}

void GfxNullDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_View = matrix;
    m_BuiltinParamValues.matrices[kBuiltinMatrixView] = matrix;
    MultiplyMatrices4x4(m_Projection, m_View, m_ViewProjection);
}

void GfxNullDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_Projection = matrix;
    MultiplyMatrices4x4(m_Projection, m_View, m_ViewProjection);
}

void GfxNullDevice::GetWorldViewMatrix(Matrix4x4f& out) const
{
    // Worked out on each call from the current view and world, so SetWorldMatrix has no product to
    // refresh.
    MultiplyMatrices4x4(m_View, m_World, out);
}

void GfxNullDevice::SetNormalizationBackface(int32_t mode, bool backface)
{
    m_NormalizationMode = mode;
    m_Mirrored = backface;
}

void GfxNullDevice::SetFFLighting(bool on, bool separateSpecular, int32_t colorMaterialMode)
{
    m_Lighting = on;
}

void GfxNullDevice::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    m_Viewport[0] = x;
    m_Viewport[1] = y;
    m_Viewport[2] = width;
    m_Viewport[3] = height;
}

void GfxNullDevice::GetViewport(int32_t out[4]) const
{
    // The size is that of the member array, 16 bytes; sizeof(out) would be the size of a pointer.
    memcpy(out, m_Viewport, sizeof(m_Viewport));
}

void GfxNullDevice::SetScissorRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    m_Scissor[0] = x;
    m_Scissor[1] = y;
    m_Scissor[2] = width;
    m_Scissor[3] = height;
    // Setting a rectangle also enables it; DisableScissor clears only this flag, so the rectangle
    // can still be read.
    m_ScissorEnabled = true;
}

void GfxNullDevice::GetScissorRect(int32_t out[4]) const
{
    memcpy(out, m_Scissor, sizeof(m_Scissor));
}

void GfxNullDevice::DisableLights(int32_t firstLight)
{
    // A negative index starts at light 0; one at or past the limit changes nothing.
    for (int32_t i = firstLight < 0 ? 0 : firstLight; i < kMaxSupportedVertexLights; ++i)
    {
        m_LightEnabled[i] = false;
        m_BuiltinParamValues.vectors[kBuiltinVectorLightColor0 + i] = Vector4f(0, 0, 0, 0);
    }
}

void GfxNullDevice::SetLight(int32_t index, const VertexLightDesc& light)
{
    if (index < 0 || index >= kMaxSupportedVertexLights)
        return;
    m_LightEnabled[index] = true;
    ComputeVertexLightParams(m_BuiltinParamValues, index, light);
}

bool GfxNullDevice::IsLightEnabled(int32_t index) const
{
    return index >= 0 && index < kMaxSupportedVertexLights && m_LightEnabled[index];
}

bool GfxNullDevice::CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba)
{
    // The sums are 64-bit because left 2147483647 plus width 1 would overflow int32_t. A refused
    // rectangle leaves rgba untouched.
    if (rgba == nullptr || left < 0 || bottom < 0 || width <= 0 || height <= 0 ||
        (int64_t)left + width > m_TargetWidth || (int64_t)bottom + height > m_TargetHeight)
        return false;
    // Four bytes a pixel: 64 by 32 needs room for 8192 bytes, and alpha is zero too.
    memset(rgba, 0, (size_t)width * (size_t)height * 4);
    return true;
}
