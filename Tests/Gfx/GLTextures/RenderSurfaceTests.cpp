/*
 * Runs render surfaces on a live OpenGL device: they are created, made the current target, drawn
 * into, and checked through pixel read-back, texture read-back or a textured square on the screen.
 * The fixture creates surfaces through helpers that record each handle, and its teardown returns
 * to the back buffer before destroying them. Most checks share one picture, a red left half and a
 * blue right half, so a lost or misplaced copy shows up as a wrong colour at two fixed points.
 * Tests that sample a surface's texture first switch back to the back buffer, because OpenGL
 * leaves sampling from the texture being rendered to undefined.
 */
#include "Gfx/GLTextures/TextureTestSupport.h"

#include <string>
#include <vector>

#include "Runtime/Gfx/GL/TextureFormatsGL.h"

namespace
{

class RenderSurfaces : public ::testing::Test
{
protected:
    // A failed assertion here skips the test body, but TearDown still runs, then with an empty
    // surface list.
    void SetUp() override
    {
        const GraphicsCaps& caps = GetGraphicsCaps();
        ASSERT_TRUE(caps.supportsRenderTextures);
        ASSERT_TRUE(caps.renderTextureFormatSupported[0]);
    }
    void TearDown() override
    {
        GfxDeviceGL& device = TestGLDevice();
        // The back buffer must be bound before the loop, since destroying a surface that is still
        // the active target logs a warning and forces a switch.
        SurfaceHandle back = device.GetBackBufferColorSurface();
        device.SetRenderTargets(1, &back, device.GetBackBufferDepthSurface(), 0, -1);
        for (SurfaceHandle& s : m_Surfaces)
            device.DestroyRenderSurface(s);
        ResetTestDeviceState();
        // OpenGL holds an error flag until it is read, so this can also catch an error raised
        // earlier in the test body.
        EXPECT_EQ(gGL.glGetError(), (GLenum)GL_NO_ERROR);
    }
    // Without a texture the ID is 0 and the surface is backed by a renderbuffer, which the
    // multisampling test relies on. The caller gets a copy of the handle; the recorded one is what
    // teardown destroys.
    SurfaceHandle Color(int size, bool withTexture = true, int samples = 1, int dimension = kTexDimension2D)
    {
        GfxDeviceGL& device = TestGLDevice();
        const TextureID id = withTexture ? device.CreateTextureID() : 0;
        m_Surfaces.push_back(device.CreateRenderColorSurface(id, size, size, samples, 0, dimension, 0, 0));
        return m_Surfaces.back();
    }
    // Passes texture ID 0, so the depth lives in a renderbuffer. A test that needs to read depth
    // as a texture creates its surface directly.
    SurfaceHandle Depth(int size)
    {
        m_Surfaces.push_back(TestGLDevice().CreateRenderDepthSurface(0, size, size, 1, kTexDimension2D, 2, 0));
        return m_Surfaces.back();
    }
    // Needs a valid handle, because it reads the texture ID through the surface object.
    GLuint NameOf(SurfaceHandle s) { return (GLuint)TestGLDevice().GetNativeTexturePointer(s.object->textureID); }
    void ToBackBuffer()
    {
        GfxDeviceGL& device = TestGLDevice();
        SurfaceHandle back = device.GetBackBufferColorSurface();
        device.SetRenderTargets(1, &back, device.GetBackBufferDepthSurface(), 0, -1);
        ResetTestDeviceState();
    }
    // Left half red, right half blue, on the current target.
    void DrawHalves()
    {
        GfxDeviceGL& device = TestGLDevice();
        ResetTestDeviceState();
        // The picture is at most 64 pixels wide. A 32-pixel target gets red in columns 0 to 31 /
        // 2, that is 0 to 15, while a target of 64 or more gets red in 0 to 31 and blue in 32 to
        // 63.
        const int size = device.GetCurrentTargetWidth() < 64 ? device.GetCurrentTargetWidth() : 64;
        device.SetViewport(0, 0, size, size);
        // The clear supplies the blue half, so just the left half has to be drawn as a quad.
        device.Clear(kGfxClearColor | kGfxClearDepth, kBlue, 1.0f, 0);
        device.ImmediateBegin(kPrimitiveQuads);
        device.ImmediateColor(ColorRGBAf(1, 0, 0, 1));
        device.ImmediateVertex(-1, -1, 0);
        device.ImmediateVertex(0, -1, 0);
        device.ImmediateVertex(0, 1, 0);
        device.ImmediateVertex(-1, 1, 0);
        device.ImmediateEnd();
    }
    ::testing::AssertionResult ShowsHalves()
    {
        ::testing::AssertionResult left = PixelNear(ReadPixel(16, 32), 255, 0, 0, 255);
        if (!left)
            return left << " on the left";
        ::testing::AssertionResult right = PixelNear(ReadPixel(48, 32), 0, 0, 255, 255);
        if (!right)
            return right << " on the right";
        return ::testing::AssertionSuccess();
    }

    // Handles to destroy in TearDown. A test that destroys a surface itself must take its handle
    // out of here.
    std::vector<SurfaceHandle> m_Surfaces;
};

// A render texture with a depth buffer: drawn into, read back while active, then sampled on the screen.
TEST_F(RenderSurfaces, RenderTextureIsDrawnIntoAndSampled)
{
    GfxDeviceGL& device = TestGLDevice();
    const int screenWidth = device.GetCurrentTargetWidth();
    // Taken before the surfaces exist, so the difference is their cost alone: 32 * 32 * 4 = 4096
    // bytes for the colour texture.
    const uint64_t memoryBefore = device.GetTextureMemoryBytes();
    const SurfaceHandle color = Color(32);
    const SurfaceHandle depth = Depth(32);
    EXPECT_EQ(device.GetTextureMemoryBytes(), memoryBefore + 32 * 32 * 4); // the renderbuffer depth is not a texture
    ASSERT_TRUE(color.IsValid());
    ASSERT_TRUE(depth.IsValid());
    EXPECT_NE(GfxDeviceGL::GetSurfaceRenderbuffer(depth), 0u);
    // Counting starts afresh here, so the two calls below must add up to one change: the repeated
    // one is not counted.
    device.ResetFrameStats();
    device.BeginFrameStats();
    EXPECT_TRUE(device.SetRenderTargets(1, &color, depth, 0, -1));
    EXPECT_FALSE(device.SetRenderTargets(1, &color, depth, 0, -1)); // nothing changes
    EXPECT_EQ(device.GetFrameStats().counters.renderTargetChanges, 1);
    device.EndFrameStats();
    EXPECT_EQ(gGL.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), (GLenum)GL_FRAMEBUFFER_COMPLETE_EXT);
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), color);
    EXPECT_EQ(device.GetActiveRenderDepthSurface(), depth);
    EXPECT_EQ(device.GetCurrentTargetWidth(), 32);

    // The depth buffer works: a nearer green quad hides a farther red one drawn after it.
    ResetTestDeviceState();
    device.Clear(kGfxClearColor | kGfxClearDepth, kBlack, 1.0f, 0);
    gGL.glEnable(GL_DEPTH_TEST);
    gGL.glDepthFunc(GL_LESS);
    DrawClipSpaceQuad(0.0f, ColorRGBAf(0, 1, 0, 1));
    // Clip-space z 0 and 0.5 become window depths 0.5 and 0.75. With GL_LESS the red quad fails
    // against the stored 0.5 and green stays.
    DrawClipSpaceQuad(0.5f, ColorRGBAf(1, 0, 0, 1));
    gGL.glDisable(GL_DEPTH_TEST);
    EXPECT_TRUE(PixelNear(ReadPixel(16, 16), 0, 255, 0, 255));

    device.SetViewport(0, 0, 32, 32);
    DrawHalves();
    device.SetViewport(0, 0, 32, 32);
    // DrawHalves has shrunk to this 32-pixel target, so the halves meet at column 16 and the
    // sample points are 8 and 24.
    EXPECT_TRUE(PixelNear(ReadPixel(8, 16), 255, 0, 0, 255));
    EXPECT_TRUE(PixelNear(ReadPixel(24, 16), 0, 0, 255, 255));

    // The same targets again issue no GL call: a binding changed behind the device stays.
    gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, GetCurrentScreenFramebuffer());
    EXPECT_FALSE(device.SetRenderTargets(1, &color, depth, 0, -1));
    GLint bound = -1;
    gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ((GLuint)bound, GetCurrentScreenFramebuffer());

    ToBackBuffer();
    EXPECT_EQ(device.GetCurrentTargetWidth(), screenWidth);
    // Black matches neither half, so the check below cannot pass on pixels left from before the
    // square is drawn.
    device.Clear(kGfxClearColor, kBlack, 1.0f, 0);
    DrawTextureSquare(NameOf(color));
    EXPECT_TRUE(ShowsHalves());
}

// Destroying the active target warns and leaves the back buffer bound.
TEST_F(RenderSurfaces, DestroyingTheActiveTargetSwitchesToTheBackBuffer)
{
    GfxDeviceGL& device = TestGLDevice();
    SurfaceHandle color = Color(16);
    ASSERT_TRUE(device.SetRenderTargets(1, &color, SurfaceHandle(), 0, -1));
    // Saved now because destroying the surface invalidates the handle it is read through.
    const TextureID texture = color.object->textureID;
    LogCapture log(LogCapture::kQuietConsole);
    device.DestroyRenderSurface(color);
    // The list still holds its own copy of the destroyed handle, which TearDown would otherwise
    // destroy a second time.
    m_Surfaces.clear();
    EXPECT_FALSE(color.IsValid());
    ASSERT_EQ(log.Texts().size(), 1u);
    EXPECT_EQ(log.Texts()[0], "RenderTexture warning: Destroying active render texture. Switching to main context.");
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface());
    GLint bound = -1;
    gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ((GLuint)bound, GetCurrentScreenFramebuffer());
    EXPECT_EQ(device.GetNativeTexturePointer(texture), 0); // its texture went with it
    // Back-buffer surfaces are never destroyed.
    SurfaceHandle back = device.GetBackBufferColorSurface();
    device.DestroyRenderSurface(back);
    EXPECT_TRUE(back.IsValid());
}

// A multisampled renderbuffer resolved into a texture.
TEST_F(RenderSurfaces, MultisampledSurfaceResolvesIntoATexture)
{
    GfxDeviceGL& device = TestGLDevice();
    if (GetGraphicsCaps().maxAntiAliasingSamples < 2 || !GetGraphicsCaps().supportsFramebufferBlit)
        GTEST_SKIP() << "no multisampling";
    const SurfaceHandle ms = Color(64, false, 4);
    const SurfaceHandle resolved = Color(64);
    ASSERT_NE(GfxDeviceGL::GetSurfaceRenderbuffer(ms), 0u);
    // Four samples were requested, but the skip condition above guarantees support for just two,
    // so any count from two up is accepted.
    EXPECT_GE(ms.object->samples, 2);
    ASSERT_TRUE(device.SetRenderTargets(1, &ms, SurfaceHandle(), 0, -1));
    DrawHalves();
    device.ResolveColorSurface(ms, resolved);
    ToBackBuffer();
    device.Clear(kGfxClearColor, kBlack, 1.0f, 0);
    DrawTextureSquare(NameOf(resolved));
    EXPECT_TRUE(ShowsHalves());

    LogCapture log(LogCapture::kQuietConsole);
    device.ResolveColorSurface(resolved, ms); // the source holds no renderbuffer
    ASSERT_EQ(log.Texts().size(), 1u);
    EXPECT_EQ(log.Texts()[0], "RenderTexture: Resolving NULL buffers.");
}

// The depth a target was drawn with, copied into a depth texture.
TEST_F(RenderSurfaces, DepthResolvesIntoATexture)
{
    GfxDeviceGL& device = TestGLDevice();
    const SurfaceHandle color = Color(16);
    const SurfaceHandle depth = Depth(16);
    // Recorded before its validity is asserted, so teardown covers it even when the assertion ends
    // the test.
    m_Surfaces.push_back(device.CreateRenderDepthSurface(device.CreateTextureID(), 16, 16, 1, kTexDimension2D, 2, 0));
    const SurfaceHandle depthTexture = m_Surfaces.back();
    ASSERT_TRUE(depthTexture.IsValid());
    ASSERT_TRUE(device.SetRenderTargets(1, &color, depth, 0, -1));
    ResetTestDeviceState();
    device.Clear(kGfxClearColor | kGfxClearDepth, kBlack, 1.0f, 0);
    gGL.glEnable(GL_DEPTH_TEST);
    // OpenGL writes no depth while the depth test is disabled, so the test is enabled with a
    // function that always passes.
    gGL.glDepthFunc(GL_ALWAYS);
    DrawClipSpaceQuad(0.0f, ColorRGBAf(0, 1, 0, 1)); // depth 0.5 in the window
    gGL.glDisable(GL_DEPTH_TEST);
    device.ResolveDepthIntoTexture(color, depthTexture);
    ToBackBuffer();
    // The three possible outcomes stay distinct: -1 means nothing was read, 1 is the cleared depth
    // and 0.5 is the quad's.
    std::vector<float> depths(16 * 16, -1.0f);
    gGL.glBindTexture(GL_TEXTURE_2D, NameOf(depthTexture));
    gGL.glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
    gGL.glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_NEAR(depths[0], 0.5f, 0.01f);
    EXPECT_NEAR(depths[16 * 16 - 1], 0.5f, 0.01f);
}

// A cube-map surface: each face is a target of its own.
TEST_F(RenderSurfaces, CubeMapFacesAreTargets)
{
    GfxDeviceGL& device = TestGLDevice();
    if (!GetGraphicsCaps().supportsRenderToCubemap)
        GTEST_SKIP() << "no cube-map targets";
    const SurfaceHandle cube = Color(8, true, 1, kTexDimensionCube);
    ASSERT_TRUE(cube.IsValid());
    const float* colors[6] = {kRed, kGreen, kBlue, kBlack, kRed, kGreen};
    for (int face = 0; face < 6; ++face)
    {
        // The last argument selects the face. The surface stays the same from one pass to the
        // next, yet each call must report a change, so the face counts as part of the target.
        ASSERT_TRUE(device.SetRenderTargets(1, &cube, SurfaceHandle(), 0, face));
        device.Clear(kGfxClearColor, colors[face], 1.0f, 0);
    }
    ToBackBuffer();
    gGL.glBindTexture(GL_TEXTURE_CUBE_MAP, NameOf(cube));
    for (int face = 0; face < 6; ++face)
    {
        std::vector<uint8_t> pixels(8 * 8 * 4);
        // The six face constants are consecutive in the order +X, -X, +Y, -Y, +Z, -Z, so adding
        // the index reaches each face.
        gGL.glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        EXPECT_EQ(pixels[0], (int)(colors[face][0] * 255)) << face;
        EXPECT_EQ(pixels[1], (int)(colors[face][1] * 255)) << face;
        EXPECT_EQ(pixels[2], (int)(colors[face][2] * 255)) << face;
    }
    gGL.glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

// A grab copies the screen into a surface's texture, which then shows the same pixels.
TEST_F(RenderSurfaces, GrabCopiesTheScreenIntoASurface)
{
    GfxDeviceGL& device = TestGLDevice();
    ToBackBuffer();
    device.SetViewport(0, 0, 64, 64);
    DrawHalves();
    const SurfaceHandle grab = Color(64);
    device.GrabPixelsToSurface(grab, SurfaceHandle(), 0, 0, 64, 64);
    device.Clear(kGfxClearColor, kBlack, 1.0f, 0);
    // Proves the screen no longer holds the halves, so what shows next must come from the grabbed
    // texture.
    EXPECT_TRUE(PixelNear(ReadPixel(16, 32), 0, 0, 0, 255));
    DrawTextureSquare(NameOf(grab));
    EXPECT_TRUE(ShowsHalves());

    // A rectangle past the screen or the surface is refused.
    LogCapture log(LogCapture::kQuietConsole);
    // The first rectangle is larger than the 64 x 64 surface and the second starts left of the
    // screen; each is expected to leave one message.
    device.GrabPixelsToSurface(grab, SurfaceHandle(), 0, 0, 128, 128);
    device.GrabPixelsToSurface(grab, SurfaceHandle(), -1, 0, 8, 8);
    EXPECT_EQ(log.Texts().size(), 2u);
}

// Read-back into an image at an offset, in the three formats it takes; anything out of bounds or
// another format reads nothing.
TEST_F(RenderSurfaces, ReadPixelsIntoImages)
{
    GfxDeviceGL& device = TestGLDevice();
    ToBackBuffer();
    device.SetViewport(0, 0, 64, 64);
    DrawHalves();
    // Expected bytes in memory order: ARGB32 puts alpha first, and Alpha8 keeps just alpha, which
    // is 255 in both halves.
    const struct
    {
        int format, bpp;
        std::vector<uint8_t> red, blue;
    } formats[] = {{kTexFormatARGB32, 4, {255, 255, 0, 0}, {255, 0, 0, 255}},
                   {kTexFormatRGB24, 3, {255, 0, 0}, {0, 0, 255}},
                   {kTexFormatAlpha8, 1, {255}, {255}}};
    for (const auto& f : formats)
    {
        SCOPED_TRACE(f.format);
        // The filler 7 appears in none of the expected colours, so untouched bytes can be told
        // from written ones.
        std::vector<uint8_t> pixels((size_t)80 * 80 * f.bpp, 7);
        GfxImageTarget image;
        image.data = pixels.data();
        image.width = image.height = 80;
        image.rowBytes = 80 * f.bpp;
        image.format = f.format;
        ASSERT_TRUE(device.ReadPixelsToImage(image, 0, 0, 64, 64, 8, 4));
        // Source pixel (16, 32) lands at column 8 + 16 = 24, row 4 + 32 = 36, which is pixel 36 *
        // 80 + 24 = 2904 of the image.
        const uint8_t* left = &pixels[((size_t)(4 + 32) * 80 + 8 + 16) * f.bpp];
        const uint8_t* right = &pixels[((size_t)(4 + 32) * 80 + 8 + 48) * f.bpp];
        EXPECT_EQ(std::vector<uint8_t>(left, left + f.bpp), f.red);
        EXPECT_EQ(std::vector<uint8_t>(right, right + f.bpp), f.blue);
        EXPECT_EQ(pixels[0], 7);                                   // before the offset: untouched
        // The rectangle fills columns 8 to 71, so column 72 of its first row must keep the filler.
        EXPECT_EQ(pixels[((size_t)4 * 80 + 8 + 64) * f.bpp], 7);    // past the rectangle's row

        LogCapture log(LogCapture::kQuietConsole);
        std::vector<uint8_t> before = pixels;
        // 20 + 64 = 84 columns do not fit into 80.
        EXPECT_FALSE(device.ReadPixelsToImage(image, 0, 0, 64, 64, 20, 0));   // past the image's width
        EXPECT_FALSE(device.ReadPixelsToImage(image, 0, 0, 64, 64, 0, -1));   // negative row
        EXPECT_FALSE(device.ReadPixelsToImage(image, 0, 0, 100000, 8, 0, 0)); // past the target
        image.rowBytes = 10;                                                   // rows shorter than the image
        EXPECT_FALSE(device.ReadPixelsToImage(image, 0, 0, 8, 8, 0, 0));
        EXPECT_EQ(pixels, before);
        EXPECT_EQ(log.Texts().size(), 4u);
    }
    std::vector<uint8_t> pixels(64 * 64 * 4);
    // The size, the row length of 64 * 4 = 256 bytes and the rectangle all fit, which leaves the
    // format as the reason for refusal.
    GfxImageTarget rgba{pixels.data(), 64, 64, 256, kTexFormatRGBA32};
    EXPECT_FALSE(device.ReadPixelsToImage(rgba, 0, 0, 8, 8, 0, 0));
    GLint rowLength = -1;
    gGL.glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
    // A pack row length left over from a read would change the layout of later read-backs, so it
    // must be back at OpenGL's default of 0.
    EXPECT_EQ(rowLength, 0);
}
} // namespace
