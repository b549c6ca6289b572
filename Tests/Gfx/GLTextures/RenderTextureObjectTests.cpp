// RenderTexture objects on the OpenGL device (llvmpipe): drawn into as the active target and sampled
// in a later draw, filled by a grab of the screen, and multisampled targets resolved when left.
#include "Gfx/GLTextures/TextureTestSupport.h"

#include <vector>

#include "Runtime/Objects/Object.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{

class RenderTextureObjects : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!Object::IsClassRegistered(ClassID_RenderTexture))
        {
            RenderTexture::RegisterClass();
            Object::BuildClassBitSets();
        }
    }
    void SetUp() override
    {
        ASSERT_TRUE(RenderTexture::IsEnabled());
        m_BytesBefore = TestGLDevice().GetRenderTextureBytes();
    }
    void TearDown() override
    {
        RenderTexture::SetActive(nullptr);
        for (int32_t id : m_Textures)
            if (Object* t = Object::IDToPointerNoLoad(id))
                DeleteObjectInternal(t);
        EXPECT_EQ(TestGLDevice().GetRenderTextureBytes(), m_BytesBefore);
        ResetTestDeviceState();
        EXPECT_EQ(gGL.glGetError(), (GLenum)GL_NO_ERROR);
    }
    RenderTexture* New(int size, int antiAliasing = 1)
    {
        RenderTexture* t = static_cast<RenderTexture*>(
            Object::AllocateAndAssignInstanceID(RenderTexture::Factory(kMemBaseObject, kCreateObjectDefault)));
        t->Reset();
        t->SetWidth(size);
        t->SetHeight(size);
        t->SetAntiAliasing(antiAliasing);
        t->PostLoad(kPostLoadCreated);
        m_Textures.push_back(t->GetInstanceID());
        return t;
    }
    static GLuint NameOf(const RenderTexture& t)
    {
        return (GLuint)TestGLDevice().GetNativeTexturePointer(t.GetTextureID());
    }
    // Blue background with the left half red, over the current viewport.
    static void DrawHalves()
    {
        GfxDeviceGL& device = TestGLDevice();
        NoTexturing();
        device.Clear(kGfxClearColor | kGfxClearDepth, kBlue, 1.0f, 0);
        device.ImmediateBegin(kPrimitiveQuads);
        device.ImmediateColor(ColorRGBAf(1, 0, 0, 1));
        device.ImmediateVertex(-1, -1, 0);
        device.ImmediateVertex(0, -1, 0);
        device.ImmediateVertex(0, 1, 0);
        device.ImmediateVertex(-1, 1, 0);
        device.ImmediateEnd();
    }
    // The device leaves the last texture whose sampler it set enabled on unit 0 (the render texture
    // itself after Create): draws into a target must not sample anything.
    static void NoTexturing()
    {
        gGL.glActiveTextureARB(GL_TEXTURE0_ARB);
        gGL.glDisable(GL_TEXTURE_2D);
        TestGLDevice().InvalidateState();
    }
    static ::testing::AssertionResult ShowsHalves()
    {
        for (const int* c : kQuadrantCentres)
        {
            const bool left = c[0] < 32;
            ::testing::AssertionResult r = PixelNear(ReadPixel(c[0], c[1]), left ? 255 : 0, 0, left ? 0 : 255, 255);
            if (!r)
                return r << " at (" << c[0] << ", " << c[1] << ")";
        }
        return ::testing::AssertionSuccess();
    }

    std::vector<int32_t> m_Textures;
    int64_t m_BytesBefore = 0;
};

TEST_F(RenderTextureObjects, DrawnIntoThenSampledInASecondDraw)
{
    GfxDeviceGL& device = TestGLDevice();
    const int screenWidth = device.GetCurrentTargetWidth();
    RenderTexture* t = New(64);
    ASSERT_TRUE(RenderTexture::SetActive(t));
    ASSERT_TRUE(t->IsCreated());
    EXPECT_EQ(RenderTexture::GetActive(), t);
    EXPECT_EQ(device.GetCurrentTargetWidth(), 64);
    EXPECT_EQ(device.GetViewport(), RectInt(0, 0, 64, 64));
    EXPECT_EQ(gGL.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), (GLenum)GL_FRAMEBUFFER_COMPLETE_EXT);
    // Colour and the sampled 24-bit depth, both 4 bytes a pixel.
    EXPECT_EQ(device.GetRenderTextureBytes(), m_BytesBefore + 64 * 64 * 8);
    EXPECT_TRUE(t->IsDepthSampled());

    ResetTestDeviceState();
    DrawHalves();
    EXPECT_TRUE(ShowsHalves()) << "read back while the texture is the target";

    ASSERT_TRUE(RenderTexture::SetActive(nullptr));
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_EQ(device.GetCurrentTargetWidth(), screenWidth);
    EXPECT_EQ(device.GetViewport(), RectInt(0, 0, screenWidth, device.GetCurrentTargetHeight()));
    device.Clear(kGfxClearColor, kBlack, 1.0f, 0);
    DrawTextureSquare(NameOf(*t));
    EXPECT_TRUE(ShowsHalves());

    // Released and made again from the same settings: a fresh surface, drawn into again.
    t->Release();
    EXPECT_EQ(device.GetRenderTextureBytes(), m_BytesBefore);
    ASSERT_TRUE(RenderTexture::SetActive(t));
    ResetTestDeviceState();
    NoTexturing();
    device.Clear(kGfxClearColor, kBlue, 1.0f, 0);
    RenderTexture::SetActive(nullptr);
    device.Clear(kGfxClearColor, kBlack, 1.0f, 0);
    DrawTextureSquare(NameOf(*t));
    EXPECT_TRUE(PixelNear(ReadPixel(16, 16), 0, 0, 255, 255));
}

TEST_F(RenderTextureObjects, GrabCopiesTheCurrentTarget)
{
    GfxDeviceGL& device = TestGLDevice();
    ResetTestDeviceState();
    device.SetViewport(0, 0, 64, 64);
    DrawHalves();
    RenderTexture* t = New(64);
    device.ResetFrameStats();
    device.BeginFrameStats();
    t->GrabPixels(0, 0, 64, 64);
    EXPECT_EQ(device.GetFrameStats().counters.renderTargetChanges, 1);
    device.EndFrameStats();
    ASSERT_TRUE(t->IsCreated());
    device.Clear(kGfxClearColor, kBlack, 1.0f, 0);
    DrawTextureSquare(NameOf(*t));
    EXPECT_TRUE(ShowsHalves());
}

// Four samples: the diagonal edge of a triangle resolves to partial coverage, which a single-sampled
// target cannot show.
TEST_F(RenderTextureObjects, MultisampledTargetResolvesWhenLeft)
{
    GfxDeviceGL& device = TestGLDevice();
    ASSERT_TRUE(GetGraphicsCaps().supportsAntiAliasing);
    ASSERT_GE(GetGraphicsCaps().maxAntiAliasingSamples, 4);
    for (int samples : {1, 4})
    {
        SCOPED_TRACE(samples);
        RenderTexture* t = New(64, samples);
        ASSERT_TRUE(RenderTexture::SetActive(t));
        EXPECT_EQ(t->GetColorSurface().object->samples, samples);
        EXPECT_EQ(t->GetResolveSurface().IsValid(), samples > 1);
        // Multisampled: colour and depth renderbuffers, no sampled depth.
        EXPECT_EQ(t->GetAccountedBytes(), 64 * 64 * 8 * samples);
        EXPECT_EQ(t->IsDepthSampled(), samples == 1);
        ResetTestDeviceState();
        NoTexturing();
        device.Clear(kGfxClearColor | kGfxClearDepth, kBlack, 1.0f, 0);
        // White below the diagonal from the bottom-left to the top-right corner.
        device.ImmediateBegin(kPrimitiveTriangles);
        device.ImmediateColor(ColorRGBAf(1, 1, 1, 1));
        device.ImmediateVertex(-1, -1, 0);
        device.ImmediateVertex(1, -1, 0);
        device.ImmediateVertex(1, 1, 0);
        device.ImmediateEnd();
        RenderTexture::SetActive(nullptr);
        device.Clear(kGfxClearColor, kBlack, 1.0f, 0);
        DrawTextureSquare(NameOf(*t));
        EXPECT_TRUE(PixelNear(ReadPixel(40, 10), 255, 255, 255, 255));
        EXPECT_TRUE(PixelNear(ReadPixel(10, 40), 0, 0, 0, 255));
        // Pixels the edge halves: all or nothing with one sample, between with four.
        int partial = 0;
        for (int i = 1; i < 63; ++i)
        {
            const Pixel p = ReadPixel(i, i);
            if (p.r > 20 && p.r < 235)
                ++partial;
        }
        EXPECT_EQ(partial, samples == 1 ? 0 : 62);
        t->Release();
    }
}
} // namespace
