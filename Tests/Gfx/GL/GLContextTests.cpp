/*
 * Exercises the layer that makes GL contexts current: handing the master between threads, using a
 * shared context, presenting, limiting the swap interval, and the flags that choose what a switch
 * does to the device. A GL context can be current on one thread at a time, so a hand-over is a
 * release on one thread followed by an acquire on the other. The tests share one master context
 * and one device, and therefore finish with the master current on the main thread.
 */
#include "Gfx/GL/GLTestSupport.h"

#include <thread>

TEST(GLContexts, HandOverToAWorkerThreadAndBack)
{
    GfxDeviceGL& device = TestGLDevice();
    GraphicsContextHandle master = GetCurrentGraphicsContext();
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master, GetMasterGraphicsContext());
    EXPECT_EQ(GetGraphicsContextOnThisThread(), master);
    ResetTestDeviceState();
    device.Clear(kGfxClearColor, kRed, 1.0f, 0);

    // While the main thread has it, a worker cannot take it: refused with a message, no crash.
    {
        LogCapture log(LogCapture::kQuietConsole);
        // Starts as true, so the check fails if the worker never stores a refusal.
        bool taken = true;
        std::thread([&] { taken = SetCurrentGLContext(master, 0); }).join();
        EXPECT_FALSE(taken);
        EXPECT_TRUE(log.Contains("current on another thread"));
    }

    // The main thread has to let go first, since a worker is refused while the context is current
    // here.
    ReleaseGraphicsContextOnThisThread();
    EXPECT_EQ(GetGraphicsContextOnThisThread(), nullptr);

    // The worker only stores its results; they are checked after join, which also makes its writes
    // visible to this thread.
    bool workerHadContext = false;
    Pixel workerPixel{0, 0, 0, 0};
    std::thread worker([&] {
        device.AcquireWorkerContext(0);
        workerHadContext = GetGraphicsContextOnThisThread() == master;
        // The GL calls below need a current context, so the worker stops here without one and the
        // main thread reports it.
        if (!workerHadContext)
            return;
        ResetTestDeviceState();
        device.Clear(kGfxClearColor, kBlue, 1.0f, 0);
        uint8_t rgba[4] = {};
        // Captured directly, because ReadPixel carries an expectation of its own that would run on
        // the worker thread.
        device.CaptureScreenshot(7, 7, 1, 1, rgba);
        workerPixel = Pixel{rgba[0], rgba[1], rgba[2], rgba[3]};
        device.FinishRendering();
        // Let go before the thread ends, so that the main thread can take the context back after
        // the join.
        ReleaseGraphicsContextOnThisThread();
        GetGLContextBackend().ReleaseThread();
    });
    worker.join();
    EXPECT_TRUE(workerHadContext);
    EXPECT_TRUE(PixelNear(workerPixel, 0, 0, 255, 255));

    // Back on the main thread, the worker's frame is there.
    ASSERT_TRUE(ActivateGraphicsContext(master, true, 0));
    EXPECT_EQ(GetGraphicsContextOnThisThread(), master);
    EXPECT_TRUE(PixelNear(ReadPixel(7, 7), 0, 0, 255, 255));
    // A second round trip works the same way.
    ReleaseGraphicsContextOnThisThread();
    std::thread([&] {
        device.AcquireWorkerContext(0);
        ResetTestDeviceState();
        device.Clear(kGfxClearColor, kGreen, 1.0f, 0);
        ReleaseGraphicsContextOnThisThread();
        GetGLContextBackend().ReleaseThread();
    }).join();
    ASSERT_TRUE(ActivateGraphicsContext(master, true, 0));
    // Green comes only from the second worker, so the blue frame left by the first trip cannot
    // pass.
    EXPECT_TRUE(PixelNear(ReadPixel(7, 7), 0, 255, 0, 255));
}

TEST(GLContexts, SharedContextHasItsOwnScreenAndSharesObjects)
{
    GraphicsContextHandle master = GetMasterGraphicsContext();
    int32_t antiAliasing = 4;
    GraphicsContextHandle context = CreateGraphicsContext(320, 200, false, true, false, false, 2, antiAliasing);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(antiAliasing, 4); // fits the default video memory
    EXPECT_EQ(GetGraphicsContextOnThisThread(), master); // the previous context is back

    ASSERT_TRUE(SetCurrentGLContext(context, kGLContextKeepState));
    EXPECT_EQ(context->screenWidth, 320);
    EXPECT_EQ(context->screenHeight, 200);
    EXPECT_NE(GetCurrentScreenFramebuffer(), master->screenFramebuffer);
    GLuint texture = 0;
    gGL.glGenTextures(1, &texture);
    // glGenTextures only reserves a name. The first bind creates the object, and glIsTexture is
    // false until then.
    gGL.glBindTexture(GL_TEXTURE_2D, texture);
    gGL.glBindTexture(GL_TEXTURE_2D, 0);

    ASSERT_TRUE(SetCurrentGLContext(master, 0));
    EXPECT_TRUE(gGL.glIsTexture(texture)); // made in the shared context, seen in the master
    gGL.glDeleteTextures(1, &texture);

    // Made current first, so that the destroy hits the context in use and the layer has to fall
    // back to the master.
    SetCurrentGraphicsContext(context);
    DestroyGraphicsContext(&context);
    EXPECT_EQ(context, nullptr);
    EXPECT_EQ(GetCurrentGraphicsContext(), master); // destroying the current context leaves the master
    EXPECT_EQ(GetGraphicsContextOnThisThread(), master);
    SetCurrentGraphicsContext(master);

    // The master cannot be destroyed this way.
    {
        LogCapture log(LogCapture::kQuietConsole);
        // A successful destroy nulls the handle it is given, as seen above. The copy keeps master
        // usable, and finding it unchanged shows the refusal.
        GraphicsContextHandle alias = master;
        DestroyGraphicsContext(&alias);
        EXPECT_EQ(alias, master);
        EXPECT_TRUE(log.Contains("GetMasterGraphicsContext () == contextHandle"));
    }
}

TEST(GLContexts, PresentCopiesTheScreenAndFlushes)
{
    GfxDeviceGL& device = TestGLDevice();
    GraphicsContextHandle master = GetMasterGraphicsContext();
    ResetTestDeviceState();
    device.Clear(kGfxClearColor, kGreen, 1.0f, 0);
    device.PresentFrame();
    // The presented copy is now green and the screen red, so reading both tells a real copy from
    // two names for one image.
    device.Clear(kGfxClearColor, kRed, 1.0f, 0);

    GLint drawBinding = 0;
    gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &drawBinding);
    EXPECT_EQ((GLuint)drawBinding, master->screenFramebuffer); // present leaves the screen bound
    uint8_t rgba[4] = {};
    // Reading is switched to the presented framebuffer for one glReadPixels; the screen is bound
    // again before ReadPixel looks at it.
    gGL.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, GetPresentedFramebuffer(master));
    gGL.glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    BindCurrentScreenFramebuffer();
    EXPECT_TRUE(PixelNear(Pixel{rgba[0], rgba[1], rgba[2], rgba[3]}, 0, 255, 0, 255));
    EXPECT_TRUE(PixelNear(ReadPixel(3, 3), 255, 0, 0, 255));
}

TEST(GLContexts, SwapIntervalIsLimitedByWhatTheScreenCanWaitFor)
{
    EXPECT_EQ(GetGraphicsCaps().maxSwapInterval, 0); // no display to wait for
    SetSwapInterval(GetMasterGraphicsContext(), 10);
    EXPECT_EQ(GetLastSwapInterval(), 0);
    // The capabilities are global. They are saved here and put back at the end, or the raised
    // limit would leak into later tests. A request of 10 gives 0 with a limit of 0, and 4 with a
    // limit of 4.
    GraphicsCaps saved = GetGraphicsCaps();
    GetGraphicsCaps().maxSwapInterval = 4;
    SetSwapInterval(GetMasterGraphicsContext(), 10);
    EXPECT_EQ(GetLastSwapInterval(), 4);
    GetGraphicsCaps() = saved;
}

namespace
{
// The OpenGL device, counting what the context layer asks of it.
class CountingGLDevice : public GfxDeviceGL
{
public:
    // Set back to zero by the test before it counts. The overrides count first and then run the
    // base method, so the real effects still happen.
    int invalidations = 0, resets = 0, activations = 0;
    void InvalidateState() override
    {
        ++invalidations;
        GfxDeviceGL::InvalidateState();
    }
    void ResetContextState() override
    {
        ++resets;
        GfxDeviceGL::ResetContextState();
    }
    void SetActiveContext(void* context) override
    {
        ++activations;
        GfxDeviceGL::SetActiveContext(context);
    }
};
} // namespace

TEST(GLContexts, MakeCurrentFlagsChooseTheDeviceEffects)
{
    GraphicsContextHandle master = GetMasterGraphicsContext();
    CountingGLDevice device;
    SetGfxDevice(&device);
    struct Case
    {
        uint32_t flags;
        int resets, invalidations;
    };
    // A context already current counts as a previous context: reset before and after the switch.
    const Case cases[] = {{0, 2, 1}, {kGLContextKeepState, 2, 0}, {kGLContextNoDeviceReset, 0, 1}, {11, 0, 0}};
    // KeepState drops the invalidation, NoDeviceReset drops both resets, and 11 leaves neither.
    for (const Case& c : cases)
    {
        device.invalidations = device.resets = 0;
        EXPECT_TRUE(SetCurrentGLContext(master, c.flags));
        EXPECT_EQ(device.resets, c.resets) << c.flags;
        EXPECT_EQ(device.invalidations, c.invalidations) << c.flags;
    }
    device.activations = 0;
    // The master is already current, so the second argument decides: true leaves the device alone,
    // false calls SetActiveContext on it once.
    EXPECT_TRUE(ActivateGraphicsContext(master, true, 11));
    EXPECT_EQ(device.activations, 0);
    EXPECT_TRUE(ActivateGraphicsContext(master, false, 11));
    EXPECT_EQ(device.activations, 1);
    // The global pointer must leave the local device before that goes out of scope. The shared
    // device then forgets its mirror of the GL state, which may have changed through the other
    // one.
    SetGfxDevice(&TestGLDevice());
    TestGLDevice().InvalidateState();
}
