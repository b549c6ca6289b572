/*
 * Drives the screenshot path from request to picture: a test clears the GL test device's screen to
 * known colours, runs the player's screenshot step, waits for the writer and decodes the PNG to
 * compare pixels. Two tests call the resolving read-back directly, and the last one checks the
 * projection jitter on plain matrices without GL. The fixture installs process-wide state (screen
 * manager, device, capture hooks, frame steps) that tests replace, so its teardown has to put that
 * state back. Scissor state also lasts across calls, so a test that sets a rectangle disables it
 * again itself.
 */
#include "Gfx/GL/GLTestSupport.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GL/ReadPixelsGL.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Objects/ApplicationServices.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Textures/Screenshot.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/LogCapture.h"
#include "Support/PNGFiles.h"
#include "Support/TempFiles.h"

namespace
{
// Clears through the device, so a scissor rectangle set on the device limits the clear;
// RowsAreStoredTopDown paints half the window that way.
void ClearTo(float r, float g, float b)
{
    const float color[4] = {r, g, b, 1.0f};
    TestGLDevice().Clear(kGfxClearColor, color, 1.0f, 0);
}

// A multisampled framebuffer standing in for a window's offscreen screen; bound while it lives.
class MultisampledScreen
{
public:
    MultisampledScreen(int width, int height, int samples)
    {
        // The old binding is read before anything is bound, since the destructor has to return to
        // it.
        gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_Previous);
        gGL.glGenRenderbuffersEXT(1, &m_Color);
        gGL.glBindRenderbufferEXT(GL_RENDERBUFFER, m_Color);
        gGL.glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        gGL.glGenFramebuffersEXT(1, &m_Framebuffer);
        gGL.glBindFramebufferEXT(GL_FRAMEBUFFER, m_Framebuffer);
        gGL.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Color);
        EXPECT_EQ(gGL.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);
        GLint samplesGot = 0;
        gGL.glGetIntegerv(GL_SAMPLES, &samplesGot);
        // Without real multisampling the resolve test could pass with a plain read, so the sample
        // count is checked too.
        EXPECT_GT(samplesGot, 1);
    }
    ~MultisampledScreen()
    {
        // Rebinding comes before the delete: GL falls back to framebuffer 0 when a bound
        // framebuffer is deleted, which need not be the previous one.
        gGL.glBindFramebufferEXT(GL_FRAMEBUFFER, (GLuint)m_Previous);
        gGL.glDeleteFramebuffersEXT(1, &m_Framebuffer);
        gGL.glDeleteRenderbuffersEXT(1, &m_Color);
    }
    GLuint Framebuffer() const { return m_Framebuffer; }

private:
    GLint m_Previous = 0;
    GLuint m_Color = 0;
    GLuint m_Framebuffer = 0;
};

class ScreenshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterModule_Textures();
        // The window is a corner of the device's screen.
        m_Screen.SwitchResolution(kWidth, kHeight, false, 0);
        // The global manager points at a member of this fixture, so TearDown must clear it before
        // m_Screen is destroyed.
        SetScreenManager(&m_Screen);
        GfxDeviceGL& device = TestGLDevice();
        // Tests here also call GL directly, behind the device's back, so state it remembers from
        // an earlier test cannot be relied on.
        device.InvalidateState();
        device.DisableScissor();
        device.SetViewport(0, 0, device.GetCurrentTargetWidth(), device.GetCurrentTargetHeight());
    }
    void TearDown() override
    {
        // Waiting comes first, so no picture is still being written when the globals change and
        // m_Folder is destroyed.
        WaitForScreenShotWriter();
        // Puts back the device that FailedReadBackWritesNothing sets to null.
        SetGfxDevice(&TestGLDevice());
        SetScreenManager(nullptr);
        SetSuperSizeCaptureHooks(SuperSizeCaptureHooks());
        GetPlayerFrameSteps().renderCameras = nullptr;
    }
    // The frame loop's step with the request a script made.
    void RunScreenshotStep(const std::string& path, int32_t superSize)
    {
        // The request makes the full trip through the queue, so the path and size handed to the
        // step are the ones that came out of it.
        RequestScreenshot(path, superSize);
        const ScreenshotRequest request = TakeScreenshotRequest();
        // The step is a function pointer. A failed ASSERT here leaves only this helper; the
        // calling test goes on.
        ASSERT_NE(GetPlayerFrameSteps().writeScreenshot, nullptr);
        GetPlayerFrameSteps().writeScreenshot(request.path, request.superSize);
        // The file may be unfinished when the step returns; callers decode it right after this
        // wait.
        GetLevelLoadingHooks().waitForScreenshotWriter();
    }

    // Width and height differ, so a picture with the two swapped fails the size checks.
    static constexpr int kWidth = 8;
    static constexpr int kHeight = 6;
    ScreenManager m_Screen;
    TempFolder m_Folder;
};

// A cleared frame decodes to the clear colour at every size; the device reads its offscreen
// screen through a resolve.
TEST_F(ScreenshotTest, ClearedFrameDecodesToTheClearColour)
{
    struct Case
    {
        int32_t superSize;
        int scale;
    };
    // Sizes 0, 1 and -3 give the plain 8 x 6 picture, 2 gives 16 x 12 and 3 gives 24 x 18.
    const Case cases[] = {{0, 1}, {1, 1}, {2, 2}, {-3, 1}, {3, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "super size " << c.superSize);
        ClearTo(0.2f, 0.4f, 0.6f);
        const std::string path = m_Folder.Path("shot.png");
        // The cases share one file name; a picture left by the previous case must not be decoded
        // as this one's.
        std::filesystem::remove(path);
        LogCapture log(LogCapture::kQuietConsole);
        RunScreenshotStep(path, c.superSize);
        EXPECT_EQ(log.Count(LogType::Error), 0);
        const DecodedPNG png = DecodePNG(path);
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.width, kWidth * c.scale);
        EXPECT_EQ(png.height, kHeight * c.scale);
        EXPECT_EQ(png.channels, 3);
        // Wrong pixels are counted, so a bad picture gives one failure instead of hundreds. The
        // expected bytes are 0.2, 0.4 and 0.6 times 255: 51, 102, 153.
        int wrong = 0;
        for (int y = 0; y < png.height; ++y)
            for (int x = 0; x < png.width; ++x)
                wrong += PixelAt(png, x, y) == RGB{51, 102, 153} ? 0 : 1;
        EXPECT_EQ(wrong, 0);
    }
}

// A multisampled screen is resolved before it is read.
TEST_F(ScreenshotTest, MultisampledScreenIsResolved)
{
    MultisampledScreen screen(kWidth, kHeight, 4);
    // These calls go straight to GL and hit the framebuffer that the constructor left bound.
    gGL.glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    gGL.glClear(GL_COLOR_BUFFER_BIT);
    // The filler 7 matches none of the expected bytes 51, 102 and 153, so a pixel that was not
    // written is noticed.
    std::vector<uint8_t> pixels(kWidth * kHeight * 4, 7);
    gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    ASSERT_TRUE(ReadPixelsResolved(screen.Framebuffer(), true, 0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                                   pixels.data(), pixels.size()));
    for (int i = 0; i < kWidth * kHeight; ++i)
        ASSERT_TRUE(pixels[i * 4] == 51 && pixels[i * 4 + 1] == 102 && pixels[i * 4 + 2] == 153) << i;
    // Resolving needs a second framebuffer to read from, yet the caller's read binding must be the
    // same afterwards.
    GLint bound = 0;
    gGL.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ((GLuint)bound, screen.Framebuffer());

    // Without framebuffer blit there is no way to read it: an error, nothing read.
    std::fill(pixels.begin(), pixels.end(), 7);
    // The capture starts after the successful read, so the count belongs to the refused call
    // alone.
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_FALSE(ReadPixelsResolved(screen.Framebuffer(), false, 0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                                    pixels.data(), pixels.size()));
    EXPECT_EQ(log.Count("Cannot read from image without framebuffer blit extension!"), 1);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 7), (long)pixels.size());
}

// The file is upright: the bottom rows of the back buffer are the last rows of the picture.
TEST_F(ScreenshotTest, RowsAreStoredTopDown)
{
    // Red fills the screen, then green covers rows 3 to 5 counted from the bottom, as GL counts
    // them. In the file, row 0 must be green and row 5 red.
    ClearTo(1.0f, 0.0f, 0.0f);
    TestGLDevice().SetScissorRect(0, kHeight / 2, kWidth, kHeight - kHeight / 2);
    ClearTo(0.0f, 1.0f, 0.0f);
    TestGLDevice().DisableScissor();
    const std::string path = m_Folder.Path("upright.png");
    RunScreenshotStep(path, 0);
    const DecodedPNG png = DecodePNG(path);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(PixelAt(png, 0, 0), (RGB{0, 255, 0}));
    EXPECT_EQ(PixelAt(png, 0, kHeight - 1), (RGB{255, 0, 0}));
}

// The scissor rectangle of the frame does not clip what the screenshot reads.
TEST_F(ScreenshotTest, ScissorDoesNotClipTheReadBack)
{
    ClearTo(0.0f, 0.0f, 1.0f);
    // The rectangle covers pixels 1 and 2 in both directions and stays on during the step. GL
    // clips framebuffer blits to the scissor, so the corners checked below, both outside it, would
    // be lost if it stayed in force for the resolve.
    TestGLDevice().SetScissorRect(1, 1, 2, 2);
    const std::string path = m_Folder.Path("scissored.png");
    RunScreenshotStep(path, 0);
    // The step has to leave the scissor test on, as it found it.
    EXPECT_TRUE(gGL.glIsEnabled(GL_SCISSOR_TEST));
    TestGLDevice().DisableScissor();
    const DecodedPNG png = DecodePNG(path);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(PixelAt(png, 0, 0), (RGB{0, 0, 255}));
    EXPECT_EQ(PixelAt(png, kWidth - 1, kHeight - 1), (RGB{0, 0, 255}));
}

// Records of the hooks and of the render step, filled by lambdas without captures. They outlive a
// test run, so the test resets them first.
int s_Pass = 0;
std::vector<std::pair<float, float>> s_Jitters;
int s_Begins = 0, s_Ends = 0;

// Each of the n x n renders lands on its own sub-pixel of the enlarged image, with its offset.
TEST_F(ScreenshotTest, EnlargedCaptureScattersEachJitteredRender)
{
    s_Pass = 0;
    s_Jitters.clear();
    s_Begins = s_Ends = 0;
    SuperSizeCaptureHooks hooks;
    // A wrong factor adds 100, so the single check for 1 covers both the number of calls and the
    // argument.
    hooks.begin = [](int32_t n) { s_Begins += n == 3 ? 1 : 100; };
    hooks.jitter = [](float dx, float dy) { s_Jitters.emplace_back(dx, dy); };
    hooks.end = [] { ++s_Ends; };
    SetSuperSizeCaptureHooks(hooks);
    // The render of pass k clears to red k * 20.
    GetPlayerFrameSteps().renderCameras = [] { ClearTo((float)(s_Pass++ * 20) / 255.0f, 0.0f, 0.0f); };

    const int n = 3;
    const std::string path = m_Folder.Path("big.png");
    RunScreenshotStep(path, n);
    EXPECT_EQ(s_Begins, 1);
    EXPECT_EQ(s_Ends, 1);
    // The loops below index nine entries, so a short list must stop the test here.
    ASSERT_EQ(s_Jitters.size(), (size_t)(n * n));
    // Passes run row by row, i for y and j for x. Pass 5 has i = 1 and j = 2: its offset is 2/3 -
    // 0.5 = 0.167 in x and 1/3 - 0.5 = -0.167 in y.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
        {
            EXPECT_FLOAT_EQ(s_Jitters[(size_t)(i * n + j)].first, (float)j / n - 0.5f);
            EXPECT_FLOAT_EQ(s_Jitters[(size_t)(i * n + j)].second, (float)i / n - 0.5f);
        }
    const DecodedPNG png = DecodePNG(path);
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.width, kWidth * n);
    ASSERT_EQ(png.height, kHeight * n);
    int wrong = 0;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x)
        {
            // Passes count from the bottom row while the picture is stored top down. For x = 5, y
            // = 13 of 18 rows, rowFromBottom is 4, so the pass is (4 % 3) * 3 + 5 % 3 = 5 and red
            // is 100.
            const int rowFromBottom = png.height - 1 - y;
            const int pass = (rowFromBottom % n) * n + x % n;
            wrong += PixelAt(png, x, y).r == pass * 20 ? 0 : 1;
        }
    EXPECT_EQ(wrong, 0);
}

// Nothing read means no file and the capture message: the null device, a window larger than the
// screen.
TEST_F(ScreenshotTest, FailedReadBackWritesNothing)
{
    const std::string path = m_Folder.Path("none.png");
    {
        SetGfxDevice(nullptr);
        LogCapture log(LogCapture::kQuietConsole);
        RunScreenshotStep(path, 0);
        EXPECT_EQ(log.Count("Failed to capture screen shot"), 1);
        EXPECT_FALSE(std::filesystem::exists(path));
        // The second block needs the real device again, as its failure must come from the window
        // size alone.
        SetGfxDevice(&TestGLDevice());
    }
    {
        // One column more than the target has: the capture must fail as a whole and not save a
        // cut-off picture.
        m_Screen.SwitchResolution(TestGLDevice().GetCurrentTargetWidth() + 1, kHeight, false, 0);
        LogCapture log(LogCapture::kQuietConsole);
        RunScreenshotStep(path, 2);
        EXPECT_EQ(log.Count("Failed to capture screen shot"), 1);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

// Sizes are checked before anything is read: a destination too small, an empty or a negative
// rectangle, an unknown format are refused and the destination stays untouched.
TEST_F(ScreenshotTest, ReadBackChecksSizesFirst)
{
    // White gives 255 in a successful read, which cannot be confused with the filler 7.
    ClearTo(1.0f, 1.0f, 1.0f);
    gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    struct Case
    {
        int32_t x, y, width, height;
        GLenum format;
        // The size the call is told, which may be less than the buffer really has.
        size_t destinationSize;
        bool ok;
    };
    const size_t full = kWidth * kHeight * 4;
    // RGBA needs 8 * 6 * 4 = 192 bytes, so 191 is refused, while spare room (152 for 144 bytes of
    // RGB) is fine. 0x10000 x 0x10000 pixels wrap to 0 in 32 bits and would then seem to fit.
    const Case cases[] = {
        {0, 0, kWidth, kHeight, GL_RGBA, full, true},
        {0, 0, kWidth, kHeight, GL_RGBA, full - 1, false},
        {0, 0, kWidth, kHeight, GL_RGB, kWidth * kHeight * 3 + 8, true},
        {0, 0, 0, kHeight, GL_RGBA, full, false},
        {0, 0, kWidth, -1, GL_RGBA, full, false},
        {-1, 0, 2, 2, GL_RGBA, full, false},
        {0, 0, 0x10000, 0x10000, GL_RGBA, full, false},
        {0, 0, 2, 2, GL_DEPTH_COMPONENT, full, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " into " << c.destinationSize);
        // The 16 extra bytes catch a write past the stated size without damaging other memory.
        std::vector<uint8_t> pixels(full + 16, 7);
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ(ReadPixelsResolved(GetCurrentScreenFramebuffer(), true, c.x, c.y, c.width, c.height, c.format, GL_UNSIGNED_BYTE, pixels.data(),
                                     c.destinationSize),
                  c.ok);
        if (!c.ok)
        {
            EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 7), (long)pixels.size());
        }
        else
        {
            EXPECT_EQ(pixels[0], 255);
        }
    }
}

// An orthographic camera moves its translation against the offset, a perspective one its
// third column along it, each in units of the half viewport.
TEST(ScreenshotJitter, ProjectionOffsets)
{
    Matrix4x4f ortho;
    ortho.SetOrtho(-1, 1, -1, 1, 0.1f, 10);
    Matrix4x4f perspective;
    perspective.SetPerspective(60, 1.5f, 0.1f, 10);
    const Matrix4x4f orthoBefore = ortho, perspectiveBefore = perspective;
    // The offsets expected below are 0.25 / 100 = 0.0025 in x and -0.5 / 50 = -0.01 in y; the
    // orthographic case subtracts them, so its y entry grows by 0.01.
    JitterProjectionMatrix(ortho, true, 0.25f, -0.5f, 100, 50);
    JitterProjectionMatrix(perspective, false, 0.25f, -0.5f, 100, 50);
    EXPECT_FLOAT_EQ(ortho.Get(0, 3), orthoBefore.Get(0, 3) - 0.0025f);
    EXPECT_FLOAT_EQ(ortho.Get(1, 3), orthoBefore.Get(1, 3) + 0.01f);
    EXPECT_FLOAT_EQ(perspective.Get(0, 2), perspectiveBefore.Get(0, 2) + 0.0025f);
    EXPECT_FLOAT_EQ(perspective.Get(1, 2), perspectiveBefore.Get(1, 2) - 0.01f);
    // The entry that the other kind of camera uses must stay exactly as it was.
    EXPECT_EQ(ortho.Get(0, 2), orthoBefore.Get(0, 2));
    EXPECT_EQ(perspective.Get(0, 3), perspectiveBefore.Get(0, 3));
    // An empty viewport leaves the matrix alone.
    JitterProjectionMatrix(perspective, false, 0.25f, 0.25f, 0, 50);
    // A width of 0 cannot be divided by; the entry keeps the value from the first call.
    EXPECT_FLOAT_EQ(perspective.Get(0, 2), perspectiveBefore.Get(0, 2) + 0.0025f);
}
} // namespace
