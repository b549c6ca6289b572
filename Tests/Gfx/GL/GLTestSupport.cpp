/*
 * Holds the one OpenGL device that the GL tests share, with helpers to reset it, draw on it and
 * read it back. A global googletest environment creates the device before the first test and
 * destroys it after the last. The quad helpers rely on the identity matrices that
 * ResetTestDeviceState sets.
 */
#include "Gfx/GL/GLTestSupport.h"

#include "Runtime/Foundation/MemoryManager.h"
#include "Support/ObjectModelShutdown.h"

namespace
{
GfxDeviceGL* s_Device = nullptr;

class GLDeviceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        s_Device = CreateOpenGLDevice();
        // A fatal failure in a global SetUp makes googletest skip the tests, so they do not run
        // with a null device. TearDown still runs, hence its null check.
        ASSERT_NE(s_Device, nullptr) << "the surfaceless OpenGL device could not be created";
        SetGfxDevice(s_Device);
    }
    void TearDown() override
    {
        if (s_Device == nullptr)
            return;
        // As the player's shutdown: objects still holding the device's buffers and textures go
        // before the device does.
        DestroyEveryObject();
        // The global pointer is cleared before the device goes, and the master context goes last,
        // so it still exists while the device is deleted.
        SetGfxDevice(nullptr);
        KAVRA_DELETE(s_Device, kMemGfxDevice);
        DestroyMasterGraphicsContext();
    }
};
::testing::Environment* const s_GLDeviceEnvironment = ::testing::AddGlobalTestEnvironment(new GLDeviceEnvironment);
} // namespace

GfxDeviceGL& TestGLDevice()
{
    return *s_Device;
}

Pixel ReadPixel(int x, int y)
{
    uint8_t rgba[4] = {0, 0, 0, 0};
    // A failed capture fails the running test here.
    EXPECT_TRUE(TestGLDevice().CaptureScreenshot(x, y, 1, 1, rgba));
    return Pixel{rgba[0], rgba[1], rgba[2], rgba[3]};
}

::testing::AssertionResult PixelNear(const Pixel& p, int r, int g, int b, int a, int tolerance)
{
    // The tolerance is inclusive and applies to each channel: with 4, a value of 124 matches 128
    // and 123 does not.
    if (std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance &&
        std::abs(p.a - a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << p.r << ", " << p.g << ", " << p.b << ", " << p.a
                                         << ") is not near (" << r << ", " << g << ", " << b << ", " << a << ")";
}

void ResetTestDeviceState()
{
    GfxDeviceGL& device = TestGLDevice();
    device.DisableScissor();
    device.SetViewport(0, 0, device.GetCurrentTargetWidth(), device.GetCurrentTargetHeight());
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetProjectionMatrix(identity);
    device.SetViewMatrix(identity);
    // Setting a view resets the world matrix, so the world matrix comes last.
    device.SetWorldMatrix(identity);
    device.SetFFLighting(false, false, 0);
    device.DisableLights(0);
    device.DisableFog();
    // Set directly in GL. Stencil test, winding flip and wireframe are not reset here, so a test
    // that changes them must restore them.
    gGL.glDisable(GL_DEPTH_TEST);
    gGL.glDisable(GL_CULL_FACE);
}

void DrawClipSpaceQuad(float z, const ColorRGBAf& color)
{
    GfxDeviceGL& device = TestGLDevice();
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateColor(color);
    // These corners fill the viewport. They run counter-clockwise while the device's default front
    // face is GL_CW, so back-face culling would drop the quad.
    device.ImmediateVertex(-1, -1, z);
    device.ImmediateVertex(1, -1, z);
    device.ImmediateVertex(1, 1, z);
    device.ImmediateVertex(-1, 1, z);
    device.ImmediateEnd();
}

void DrawClipSpaceTexturedQuad()
{
    GfxDeviceGL& device = TestGLDevice();
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateColor(ColorRGBAf(1, 1, 1, 1));
    // Unit 0, then u and v, given before the vertex they belong to. (0, 0) is at the bottom left
    // and (1, 1) at the top right, so the texture covers the viewport once.
    device.ImmediateTexCoord(0, 0, 0);
    device.ImmediateVertex(-1, -1, 0);
    device.ImmediateTexCoord(0, 1, 0);
    device.ImmediateVertex(1, -1, 0);
    device.ImmediateTexCoord(0, 1, 1);
    device.ImmediateVertex(1, 1, 0);
    device.ImmediateTexCoord(0, 0, 1);
    device.ImmediateVertex(-1, 1, 0);
    device.ImmediateEnd();
}
