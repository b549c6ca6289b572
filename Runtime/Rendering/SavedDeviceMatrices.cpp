/*
 * Saves and restores the device's world, view and projection matrices around temporary drawing,
 * and sets up pixel-space drawing. A guard object must exist before the pixel matrices are loaded,
 * because loading overwrites all three; the viewport is not among what it restores.
 */
#include "Runtime/Rendering/SavedDeviceMatrices.h"

#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Rendering/CameraUtility.h"

SavedDeviceMatrices::SavedDeviceMatrices()
{
    GfxDevice& device = GetGfxDevice();
    m_World = device.GetWorldMatrix();
    m_View = device.GetViewMatrix();
    m_Projection = device.GetProjectionMatrix();
}

SavedDeviceMatrices::~SavedDeviceMatrices()
{
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(m_View);
    device.SetWorldMatrix(m_World);
    device.SetProjectionMatrix(m_Projection);
    SetCameraClipPlaneParams();
}

Matrix4x4f MakePixelOrthoMatrix(float x, float y, float width, float height)
{
    Matrix4x4f m;
    // A rectangle at 10, 20 sized 100 by 50 spans x 10 to 110 and y 20 to 70.
    m.SetOrtho(x, x + width, y, y + height, -1.0f, 100.0f);
    return m;
}

void LoadFullScreenPixelMatrix()
{
    GfxDevice& device = GetGfxDevice();
    const int32_t width = device.GetCurrentTargetWidth();
    const int32_t height = device.GetCurrentTargetHeight();
    device.SetViewport(RectInt(0, 0, width, height));
    device.SetProjectionMatrix(MakePixelOrthoMatrix(0.0f, 0.0f, (float)width, (float)height));
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
}
