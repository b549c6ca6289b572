/*
 * Pairs setters that store a value with getters that read it back, and gives the clearing, drawing
 * and presenting calls empty bodies. State may be set in any order, inside or outside a frame,
 * since no setter here checks for one. The few setters and queries that need more than a line are
 * defined in the source file.
 */
#pragma once
// The null device: keeps every state a device holds (matrices, viewport, scissor, lights, fog,
// material, frame) and draws nothing. Each matrix is kept as given (the OpenGL device's view
// setter also resets the world matrix, which the null device leaves to its callers). It serves tests that need no pixels and is the device
// GetGfxDevice answers with before a real one is installed.
#include "Runtime/Gfx/GfxDevice.h"

class GfxNullDevice : public GfxWorkerCapableDevice
{
public:
    GfxNullDevice();

    using GfxDevice::GetViewport;
    using GfxDevice::SetViewport;

    void InvalidateState() override {}
    void Clear(uint32_t flags, const float color[4], float depth, int32_t stencil) override {}
    // The flip is dropped and reported as false, which agrees with GetAppliedProjectionMatrix
    // returning the plain projection.
    void SetProjectionFlip(bool flip) override {}
    bool GetProjectionFlip() const override { return false; }
    void SetSRGBWrite(bool on) override { m_SRGBWrite = on; }
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetFlipFrontFace(bool flip) override { m_FlipFrontFace = flip; }
    void SetWireframe(bool on) override { m_Wireframe = on; }
    bool GetWireframe() const override { return m_Wireframe; }

    // A plain store is enough: m_ViewProjection does not depend on the world matrix.
    void SetWorldMatrix(const Matrix4x4f& matrix) override { m_World = matrix; }
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void GetWorldViewMatrix(Matrix4x4f& out) const override;
    // The matrix getters return references to the members, so a held reference shows the next
    // matrix that is set. Copy the matrix to keep the old value.
    const Matrix4x4f& GetWorldMatrix() const override { return m_World; }
    const Matrix4x4f& GetViewMatrix() const override { return m_View; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_Projection; }
    const Matrix4x4f& GetAppliedProjectionMatrix() const override { return m_Projection; }

    void SetNormalizationBackface(int32_t mode, bool backface) override;
    void SetFFLighting(bool on, bool separateSpecular, int32_t colorMaterialMode) override;
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emissive[4],
                     float shininess) override {}
    void SetColor(const float color[4]) override {}

    void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void GetViewport(int32_t out[4]) const override;
    void SetScissorRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void DisableScissor() override { m_ScissorEnabled = false; }
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    void GetScissorRect(int32_t out[4]) const override;

    void DisableLights(int32_t firstLight) override;
    void SetLight(int32_t index, const VertexLightDesc& light) override;
    void SetAmbient(const float color[4]) override {}
    void EnableFog(const GfxFogParams& fog) override { m_Fog = fog; }
    // Only the mode changes; the other values of the last EnableFog stay in m_Fog.
    void DisableFog() override { m_Fog.mode = kFogDisabled; }

    int32_t GetPresentMode() override { return 0; }
    // A flag, not a count: after two BeginFrame calls a single EndFrame already leaves the frame.
    void BeginFrame() override { m_InsideFrame = true; }
    void EndFrame() override { m_InsideFrame = false; }
    void PresentFrame() override {}
    bool IsValidState() override { return true; }
    // This device queues no commands, so there is nothing to wait for.
    void FinishRendering() override {}

    // The immediate calls keep no vertices, so a sequence of any length costs no memory.
    void ImmediateBegin(GfxPrimitiveType type) override {}
    void ImmediateVertex(float x, float y, float z) override {}
    void ImmediateColor(const ColorRGBAf& color) override {}
    void ImmediateTexCoord(int32_t unit, float u, float v) override {}
    void ImmediateEnd() override {}

    // No pixels: a valid rectangle reads as black.
    bool CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba) override;

    int32_t GetNormalizationMode() const { return m_NormalizationMode; }
    bool GetMirroredWinding() const { return m_Mirrored; }
    bool IsLightingEnabled() const { return m_Lighting; }
    bool IsLightEnabled(int32_t index) const;

    bool IsCombineModeSupported(uint32_t combineMode) override { return true; }

private:
    // These three have no initializer here: the constructor sets them to identity, and any
    // constructor added later has to do the same.
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
    // Both rectangles are stored as x, y, width, height.
    int32_t m_Viewport[4] = {0, 0, 0, 0};
    int32_t m_Scissor[4] = {0, 0, 0, 0};
    bool m_ScissorEnabled = false;
    bool m_SRGBWrite = false;
    bool m_FlipFrontFace = false;
    bool m_Wireframe = false;
    bool m_Lighting = false;
    bool m_Mirrored = false;
    int32_t m_NormalizationMode = 0;
    // Indexed by light, from 0 to kMaxSupportedVertexLights - 1. SetLight sets one entry;
    // DisableLights clears from an index to the end.
    bool m_LightEnabled[kMaxSupportedVertexLights] = {};
};
