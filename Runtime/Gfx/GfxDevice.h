#pragma once
// The graphics device: transform and viewport state and the drawing calls. This base keeps the
// state and draws nothing (the null device of batch mode); a rendering device derives from it and
// overrides the drawing calls.
#include <cstdint>

#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/RectInt.h"

class Texture;

enum GfxPrimitiveType : int32_t
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip,
    kPrimitiveQuads,
    kPrimitiveLines,
};

class GfxDevice
{
public:
    GfxDevice();
    virtual ~GfxDevice() {}
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    const Matrix4x4f& GetWorldMatrix() const { return m_World; }
    const Matrix4x4f& GetViewMatrix() const { return m_View; }
    const Matrix4x4f& GetProjectionMatrix() const { return m_Projection; }
    virtual void SetWorldMatrix(const Matrix4x4f& matrix) { m_World = matrix; }
    virtual void SetViewMatrix(const Matrix4x4f& matrix) { m_View = matrix; }
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix) { m_Projection = matrix; }

    const RectInt& GetViewport() const { return m_Viewport; }
    virtual void SetViewport(const RectInt& rect) { m_Viewport = rect; }

    // Size of the current render target in pixels (the window's back buffer unless a render
    // texture is active); the window layer sets it when the back buffer changes.
    int32_t GetCurrentTargetWidth() const { return m_TargetWidth; }
    int32_t GetCurrentTargetHeight() const { return m_TargetHeight; }
    void SetCurrentTargetSize(int32_t width, int32_t height);

    // The frame. The null device is always valid, presents at the start of the next frame and has
    // nothing to show or count.
    virtual bool IsValidState() { return true; }
    virtual bool TryRecoverDevice() { return true; }
    // 0: a finished frame is presented at the start of the next player-loop pass; 1: at its end.
    virtual int32_t GetPresentMode() { return 0; }
    virtual void BeginFrame() { m_InsideFrame = true; }
    virtual void EndFrame() { m_InsideFrame = false; }
    virtual void PresentFrame() {}
    virtual void ResetFrameStats() {}
    bool IsInsideFrame() const { return m_InsideFrame; }
    // Forgets the device state it mirrors, after code outside the engine (a plug-in) may have
    // changed it; the null device mirrors nothing.
    virtual void InvalidateState() {}

    virtual void SetTexture(int32_t unit, const Texture* texture) {}
    // Immediate-mode geometry: Begin, then per vertex the attributes followed by its position, End.
    virtual void ImmediateBegin(GfxPrimitiveType type) {}
    virtual void ImmediateTexCoord(int32_t unit, float u, float v) {}
    virtual void ImmediateColor(const ColorRGBAf& color) {}
    virtual void ImmediateVertex(float x, float y, float z) {}
    virtual void ImmediateEnd() {}

    // Reads width x height pixels at (left, bottom) of the back buffer as RGBA bytes, rows from the
    // bottom up, into rgba (width * height * 4 bytes). False when nothing was read; the null device
    // has no pixels.
    virtual bool CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba) { return false; }

private:
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
    RectInt m_Viewport;
    int32_t m_TargetWidth = 0;
    int32_t m_TargetHeight = 0;

protected:
    bool m_InsideFrame = false;
};

// The device the engine draws with. Until a device is installed this is the built-in null device.
GfxDevice& GetGfxDevice();
// Installs a device (null goes back to the built-in null device); the caller keeps ownership.
void SetGfxDevice(GfxDevice* device);
