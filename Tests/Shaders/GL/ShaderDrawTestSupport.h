#pragma once
// Shared pieces of the shader draw tests that blend over a known target: the colour it is cleared
// to, 0..1 values as bytes, a clip-space quad without a colour of its own and the centre pixel, and
// a fixture that puts the device's render states back after each test, and a white texture for
// combiner stages (the player's default slots show one).
#include <cmath>

#include "Gfx/GL/GLTestSupport.h"
#include "Runtime/Gfx/GfxTextureTypes.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Shaders/ShaderTestSupport.h"

inline constexpr float kDest[4] = {0.2f, 0.4f, 0.6f, 0.8f};

inline int Byte(float v)
{
    v = v < 0 ? 0 : v > 1 ? 1 : v;
    return (int)std::lround(v * 255.0f);
}

// A white 1 x 1 texture: a unit without a texture skips its combiner in OpenGL.
class WhiteTexture : public TestTexEnvTexture
{
public:
    WhiteTexture() : TestTexEnvTexture(TestGLDevice().CreateTextureID(), kTexDimension2D, 1, 1)
    {
        const uint8_t white[4] = {255, 255, 255, 255};
        TestGLDevice().UploadTexture2D(m_TextureID, kTexDimension2D, white, 4, 1, 1, kTexFormatRGBA32, 1, 1, 0, 0, 0);
        TestGLDevice().SetTextureParams(m_TextureID, kTexDimension2D, 0, 1, 1, false, 0);
    }
    ~WhiteTexture() override { TestGLDevice().DeleteTexture(m_TextureID); }
};

class ShaderDrawTest : public ShaderLangTest
{
protected:
    void TearDown() override
    {
        GfxDeviceGL& device = TestGLDevice();
        device.SetBlendState(device.CreateBlendState(BlendStateDesc()), 0);
        device.SetDepthState(device.CreateDepthState(DepthStateDesc()));
        device.SetRasterState(device.CreateRasterState(RasterStateDesc()));
        device.SetStencilState(device.CreateStencilState(StencilStateDesc()), 0);
        device.ResetContextState();
        device.InvalidateState();
        ResetTestDeviceState();
        ShaderLangTest::TearDown();
    }

    // Wound clockwise (the device's front faces), at depth 0, in whatever colour the pass set.
    static void DrawClipSpaceQuadNoColor()
    {
        GfxDeviceGL& device = TestGLDevice();
        device.ImmediateBegin(kPrimitiveQuads);
        device.ImmediateVertex(-1, -1, 0);
        device.ImmediateVertex(-1, 1, 0);
        device.ImmediateVertex(1, 1, 0);
        device.ImmediateVertex(1, -1, 0);
        device.ImmediateEnd();
    }

    static Pixel Centre()
    {
        GfxDeviceGL& device = TestGLDevice();
        return ReadPixel(device.GetCurrentTargetWidth() / 2, device.GetCurrentTargetHeight() / 2);
    }
};
