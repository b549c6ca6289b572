/*
 * Clears the shared OpenGL test device and reads pixels back to check colour, depth, stencil,
 * scissor and viewport handling, then probes the bounds checks of CaptureScreenshot. The device
 * and its GL state outlive a single test, so the tests begin with ResetTestDeviceState. Depth and
 * stencil contents are not read directly: a quad is drawn with the matching GL test enabled, and
 * the colour that comes out tells what the clear stored.
 */
#include "Gfx/GL/GLTestSupport.h"

namespace
{
// Red, green and blue all differ, so swapped channels would show. Read back as 255, 128, 64,
// because 0.5 * 255 = 127.5 and 0.25 * 255 = 63.75.
const float kOrange[4] = {1.0f, 0.5f, 0.25f, 1.0f};
} // namespace

TEST(GLDeviceClear, ClearsTheScreenToAColourAndReadsItBack)
{
    GfxDeviceGL& device = TestGLDevice();
    ResetTestDeviceState();
    device.Clear(kGfxClearAll, kOrange, 1.0f, 0);
    const int w = device.GetCurrentTargetWidth(), h = device.GetCurrentTargetHeight();
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    // Two opposite corners and an inner point, so a clear that stops short of an edge is noticed.
    EXPECT_TRUE(PixelNear(ReadPixel(0, 0), 255, 128, 64, 255));
    EXPECT_TRUE(PixelNear(ReadPixel(w - 1, h - 1), 255, 128, 64, 255));
    EXPECT_TRUE(PixelNear(ReadPixel(w / 2, h / 3), 255, 128, 64, 255));
}

TEST(GLDeviceClear, ScissorLimitsTheClearAndViewportLimitsDrawing)
{
    GfxDeviceGL& device = TestGLDevice();
    ResetTestDeviceState();
    device.Clear(kGfxClearColor, kRed, 1.0f, 0);
    // Left, bottom, width, height: columns 10 to 39 and rows 20 to 59 are inside, so (39, 59) is
    // the last pixel in, while (40, 59) and (39, 60) are the first ones out.
    device.SetScissorRect(10, 20, 30, 40);
    EXPECT_TRUE(device.IsScissorEnabled());
    EXPECT_TRUE(gGL.glIsEnabled(GL_SCISSOR_TEST));
    device.Clear(kGfxClearColor, kBlue, 1.0f, 0);
    struct Probe
    {
        int x, y;
        bool inside;
    };
    const Probe scissorProbes[] = {{10, 20, true}, {39, 59, true}, {9, 20, false}, {40, 59, false}, {39, 60, false},
                                   {25, 19, false}};
    for (const Probe& p : scissorProbes)
    {
        const Pixel pixel = ReadPixel(p.x, p.y);
        EXPECT_TRUE(p.inside ? PixelNear(pixel, 0, 0, 255, 255) : PixelNear(pixel, 255, 0, 0, 255)) << p.x << "," << p.y;
    }
    int32_t scissor[4];
    device.GetScissorRect(scissor);
    EXPECT_EQ(scissor[2], 30);
    // The scissor has to go before the next red clear, which must cover the whole target again.
    device.DisableScissor();
    EXPECT_FALSE(gGL.glIsEnabled(GL_SCISSOR_TEST));

    // A quad over the whole clip space lands only in the viewport.
    device.Clear(kGfxClearColor, kRed, 1.0f, 0);
    device.SetViewport(100, 50, 20, 10);
    EXPECT_EQ(device.GetViewport(), RectInt(100, 50, 20, 10));
    GLint viewport[4];
    gGL.glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 100);
    EXPECT_EQ(viewport[3], 10);
    DrawClipSpaceQuad(0.0f, ColorRGBAf(0, 1, 0, 1));
    const Probe viewportProbes[] = {{100, 50, true}, {119, 59, true}, {99, 50, false}, {120, 55, false}, {110, 60, false}};
    for (const Probe& p : viewportProbes)
    {
        const Pixel pixel = ReadPixel(p.x, p.y);
        EXPECT_TRUE(p.inside ? PixelNear(pixel, 0, 255, 0, 255) : PixelNear(pixel, 255, 0, 0, 255)) << p.x << "," << p.y;
    }
}

TEST(GLDeviceClear, DepthClearIsSeenThroughTheDepthTest)
{
    GfxDeviceGL& device = TestGLDevice();
    ResetTestDeviceState();
    // Window depth 0.5 (clip z 0) after the clear: nearer passes, farther fails.
    device.Clear(kGfxClearColor | kGfxClearDepth, kRed, 0.5f, 0);
    // glClear writes depth only while the depth mask is on, and the quads below need it too to
    // store their own depth.
    GLboolean depthWrites = GL_FALSE;
    gGL.glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_EQ(depthWrites, GL_TRUE);
    gGL.glEnable(GL_DEPTH_TEST);
    gGL.glDepthFunc(GL_LESS);
    device.SetViewport(0, 0, 320, 480);
    DrawClipSpaceQuad(0.5f, ColorRGBAf(0, 1, 0, 1)); // depth 0.75: hidden
    device.SetViewport(320, 0, 320, 480);
    DrawClipSpaceQuad(-0.5f, ColorRGBAf(0, 0, 1, 1)); // depth 0.25: drawn
    EXPECT_TRUE(PixelNear(ReadPixel(100, 100), 255, 0, 0, 255));
    EXPECT_TRUE(PixelNear(ReadPixel(500, 100), 0, 0, 255, 255));

    // Clearing depth again to 1 lets the far quad through; a colour-only clear keeps depth.
    device.Clear(kGfxClearDepth, kRed, 1.0f, 0);
    device.SetViewport(0, 0, 320, 480);
    DrawClipSpaceQuad(0.5f, ColorRGBAf(0, 1, 0, 1));
    EXPECT_TRUE(PixelNear(ReadPixel(100, 100), 0, 255, 0, 255));
    device.Clear(kGfxClearColor, kRed, 0.0f, 0);
    // Clip z 0.75 is window depth (0.75 + 1) / 2 = 0.875, which fails GL_LESS against the stored
    // 0.75, so the red stays.
    DrawClipSpaceQuad(0.75f, ColorRGBAf(0, 1, 0, 1)); // behind the 0.75 already there
    EXPECT_TRUE(PixelNear(ReadPixel(100, 100), 255, 0, 0, 255));
    gGL.glDisable(GL_DEPTH_TEST);
}

TEST(GLDeviceClear, StencilClearIsSeenThroughTheStencilTest)
{
    GfxDeviceGL& device = TestGLDevice();
    ResetTestDeviceState();
    device.Clear(kGfxClearColor | kGfxClearStencil, kRed, 1.0f, 3);
    gGL.glEnable(GL_STENCIL_TEST);
    // The quad passes only where the stored stencil is 3: the first clear stores 3 and green
    // appears, the second stores 1 and red is left.
    gGL.glStencilFunc(GL_EQUAL, 3, 0xFF);
    DrawClipSpaceQuad(0.0f, ColorRGBAf(0, 1, 0, 1));
    EXPECT_TRUE(PixelNear(ReadPixel(5, 5), 0, 255, 0, 255));
    device.Clear(kGfxClearColor | kGfxClearStencil, kRed, 1.0f, 1);
    DrawClipSpaceQuad(0.0f, ColorRGBAf(0, 1, 0, 1));
    EXPECT_TRUE(PixelNear(ReadPixel(5, 5), 255, 0, 0, 255));
    // ResetTestDeviceState does not touch the stencil test, so leaving it on would carry over into
    // later tests.
    gGL.glDisable(GL_STENCIL_TEST);
}

TEST(GLDeviceReadPixels, RectanglesOutsideTheTargetReadNothing)
{
    GfxDeviceGL& device = TestGLDevice();
    ResetTestDeviceState();
    device.Clear(kGfxClearColor, kOrange, 1.0f, 0);
    struct Case
    {
        int left, bottom, width, height;
        bool valid;
    };
    // 600 + 41 = 641 is one column too many. With 2147483647 as left or width, a signed 32-bit
    // left + width would overflow, and a wrapped sum could look in range.
    const Case cases[] = {
        {0, 0, 640, 480, true},       {639, 479, 1, 1, true},          {0, 0, 641, 480, false},
        {-1, 0, 4, 4, false},         {0, 0, 0, 4, false},             {0, 0, 4, -4, false},
        {600, 0, 41, 1, false},       {2147483647, 0, 1, 1, false},    {1, 1, 2147483647, 1, false},
    };
    // 4 bytes per pixel of a full frame, plus 16 spare bytes so that the byte just past a 640x480
    // capture can be checked.
    std::vector<uint8_t> pixels((size_t)640 * 480 * 4 + 16, 0xEE);
    LogCapture log(LogCapture::kQuietConsole);
    for (const Case& c : cases)
    {
        // Refilled for each case, so a refused capture cannot be judged by the bytes of an earlier
        // one.
        std::fill(pixels.begin(), pixels.end(), 0xEE);
        EXPECT_EQ(device.CaptureScreenshot(c.left, c.bottom, c.width, c.height, pixels.data()), c.valid)
            << c.left << "," << c.bottom << " " << c.width << "x" << c.height;
        if (c.valid)
        {
            EXPECT_EQ(pixels[0], 255);
            EXPECT_EQ(pixels[(size_t)c.width * c.height * 4], 0xEE); // nothing past the rectangle
        }
        else
            EXPECT_EQ(pixels[0], 0xEE);
    }
    EXPECT_FALSE(device.CaptureScreenshot(0, 0, 1, 1, nullptr));
}
