/*
 * Keeps the OpenGL contexts of the engine: a master, created lazily or ahead on a helper thread,
 * and further contexts that share its objects. Native work goes through a replaceable backend,
 * while a record per context holds its parameters and offscreen framebuffers. Switching funnels
 * through SetCurrentGLContext, which binds the native context, rebuilds the offscreen screen if
 * its size changed and tells the device to drop stale state. Two notions of current coexist: the
 * engine-wide one, which is just a stored pointer, and the per-thread one, which mirrors what is
 * really bound. A context must be released by the thread that holds it before another thread can
 * bind it.
 */
#include "Runtime/Gfx/GL/GLContext.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>

#include "Platform/Linux/PlatformEGL.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Gfx/GL/GLEntryPoints.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Player/QualitySettings.h"

namespace
{
// Forwards to PlatformEGL and keeps the base defaults for the rest: UsesOffscreenScreen stays
// true, so PrepareScreen builds the framebuffers, and swap intervals are not supported.
class SurfacelessGLContextBackend : public GLContextBackend
{
public:
    bool ChooseFormat(const GLContextParams&, std::string& error) override
    {
        // The parameters are not consulted here, because colour, depth and stencil formats are
        // picked later, when PrepareScreen allocates the renderbuffers.
        return PlatformEGL::OpenSurfacelessDisplay(error);
    }
    void* CreateNativeContext(void* share, const GLContextParams&, std::string& error) override
    {
        return PlatformEGL::CreateContext(share, error);
    }
    bool MakeNativeCurrent(void* native, std::string& error) override
    {
        return PlatformEGL::MakeCurrent(native, error);
    }
    bool DestroyNativeContext(void* native, std::string& error) override
    {
        return PlatformEGL::DestroyContext(native, error);
    }
    void* GetProcAddress(const char* name) override { return PlatformEGL::GetProcAddress(name); }
    // Nothing is left to show: PresentGraphicsContext has already blitted the frame into the
    // presented framebuffer.
    void PresentNative(GLContextRecord&) override {}
    void ReleaseThread() override { PlatformEGL::ReleaseThread(); }
};

GLContextBackend* s_Backend = nullptr;
GraphicsContextHandle s_Master = nullptr;
// The engine's chosen context. Assigning it binds nothing, so it can differ from t_Bound on any
// given thread.
GraphicsContextHandle s_Current = nullptr;
bool s_Windowless = true;
int32_t s_LastSwapInterval = 0;
// Which thread has which context current: guarded, since hand-overs cross threads.
std::mutex s_BindLock;
// Mirrors the native binding of this thread and is written only by MakeCurrentOnThisThread, after
// the backend has agreed to the switch.
thread_local GraphicsContextHandle t_Bound = nullptr;
std::atomic<uint64_t> s_NextThreadTag{1};
thread_local uint64_t t_ThreadTag = 0;

// Gives each thread a number on first use: the first caller gets 1, the next thread 2. Zero means
// not numbered yet, which is why the counter starts at 1.
uint64_t ThisThreadTag()
{
    if (t_ThreadTag == 0)
        t_ThreadTag = s_NextThreadTag.fetch_add(1);
    return t_ThreadTag;
}

// Needs the owning context current, since the names are deleted through whatever context is bound.
// Zeroing the fields afterwards makes a second call harmless and makes PrepareScreen build anew.
void DestroyScreen(GLContextRecord& context)
{
    if (!AreGLEntryPointsLoaded() || gGL.glDeleteFramebuffersEXT == nullptr)
        return;
    if (context.screenFramebuffer != 0)
        gGL.glDeleteFramebuffersEXT(1, &context.screenFramebuffer);
    if (context.presentedFramebuffer != 0)
        gGL.glDeleteFramebuffersEXT(1, &context.presentedFramebuffer);
    const GLuint renderbuffers[3] = {context.screenColor, context.screenDepth, context.presentedColor};
    // OpenGL ignores the name 0 in this call, so a context without a depth buffer needs no
    // separate case.
    gGL.glDeleteRenderbuffersEXT(3, renderbuffers);
    context.screenFramebuffer = context.presentedFramebuffer = 0;
    context.screenColor = context.screenDepth = context.presentedColor = 0;
    context.screenWidth = context.screenHeight = 0;
}

// The offscreen screen of a windowless context; the context must be current on this thread.
void PrepareScreen(GLContextRecord& context)
{
    if (!GetGLContextBackend().UsesOffscreenScreen() || !AreGLEntryPointsLoaded() ||
        gGL.glGenFramebuffersEXT == nullptr)
        return;
    // A renderbuffer needs a real size, so 0 x 0 becomes 1 x 1 instead of failing.
    const int32_t width = std::max(context.params.width, 1);
    const int32_t height = std::max(context.params.height, 1);
    // Returns without touching any binding when the size already fits, so callers that need the
    // screen bound must bind it themselves.
    if (context.screenFramebuffer != 0 && context.screenWidth == width && context.screenHeight == height)
        return;
    // Also resets screenDepth to 0, which the attachment step below relies on to tell whether this
    // build made a depth buffer.
    DestroyScreen(context);
    gGL.glGenRenderbuffersEXT(1, &context.screenColor);
    gGL.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, context.screenColor);
    gGL.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, context.params.colorBits == 16 ? GL_RGB565 : GL_RGBA8, width,
                                 height);
    if (context.params.depthBits > 0)
    {
        gGL.glGenRenderbuffersEXT(1, &context.screenDepth);
        gGL.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, context.screenDepth);
        // With 24 depth and 8 stencil bits one packed buffer serves both and is attached twice
        // below; with 16 and 0 it is a plain 16-bit depth buffer.
        gGL.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT,
                                     context.params.stencilBits > 0 ? GL_DEPTH24_STENCIL8_EXT : GL_DEPTH_COMPONENT16,
                                     width, height);
    }
    gGL.glGenRenderbuffersEXT(1, &context.presentedColor);
    gGL.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, context.presentedColor);
    gGL.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, width, height);
    gGL.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);

    gGL.glGenFramebuffersEXT(1, &context.presentedFramebuffer);
    gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, context.presentedFramebuffer);
    gGL.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                     context.presentedColor);

    gGL.glGenFramebuffersEXT(1, &context.screenFramebuffer);
    // The screen framebuffer is bound last on purpose: the completeness check and the clear below
    // act on whatever is bound.
    gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, context.screenFramebuffer);
    gGL.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                     context.screenColor);
    if (context.screenDepth != 0)
    {
        gGL.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                         context.screenDepth);
        if (context.params.stencilBits > 0)
            gGL.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                             context.screenDepth);
    }
    const GLenum status = gGL.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT)
        ConsolePrintf("GLContext: the offscreen screen framebuffer is incomplete (0x%x)\n", (unsigned)status);
    // Recorded as the size actually built, to be compared with the requested params on the next
    // call.
    context.screenWidth = width;
    context.screenHeight = height;
    // A fresh screen starts cleared, as a new window's drawable does.
    gGL.glClearColor(0, 0, 0, 0);
    gGL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// Width and height keep the defaults of GLContextParams, so the master's offscreen screen is 640 x
// 480 until it is resized.
GLContextParams MasterContextParams()
{
    GLContextParams params;
    params.colorBits = 32;
    params.depthBits = 24;
    params.stencilBits = 8;
    params.doubleBuffer = true;
    return params;
}

// The master context made ahead on a thread of its own: loading the driver and its code generator
// and making the first screen are most of the start-up, and nothing else needs them until the
// device is made.
struct MasterPreparation
{
    Thread thread;
    // Set before the thread starts. The fields below are written by the thread and may be read
    // only after it has been joined.
    GLContextBackend* backend = nullptr;
    // Tells the two failures apart: false means the format failed, true with a null handle means
    // the context creation failed. Both leave their reason in error.
    bool formatChosen = false;
    GraphicsContextHandle handle = nullptr;
    std::string error;
};
MasterPreparation s_Preparation;
// True while a started preparation has not been claimed. Whoever swaps it back to false owns the
// join and the results.
std::atomic<bool> s_PreparationStarted{false};

// Thread body; its results travel through s_Preparation and the return value carries nothing. It
// calls the backend directly instead of MakeCurrentOnThisThread, so the record is handed over
// unmarked and any thread may bind it.
void* PrepareMasterContext(void*)
{
    MasterPreparation& preparation = s_Preparation;
    GLContextBackend& backend = *preparation.backend;
    const GLContextParams params = MasterContextParams();
    preparation.formatChosen = backend.ChooseFormat(params, preparation.error);
    if (!preparation.formatChosen)
        return nullptr;
    void* native = backend.CreateNativeContext(nullptr, params, preparation.error);
    if (native == nullptr)
        return nullptr;
    preparation.handle = new GLContextRecord();
    preparation.handle->native = native;
    preparation.handle->params = params;
    // The screen is made here too (its memory cleared): the device finds it ready. The context is
    // released so that the device's thread can make it current.
    std::string error;
    // A failure here is not fatal, hence the separate error string: the handle is still handed
    // over, and SetCurrentGLContext calls PrepareScreen again when the context is bound.
    if (backend.MakeNativeCurrent(native, error))
    {
        if (LoadGLEntryPointsForContexts())
        {
            PrepareScreen(*preparation.handle);
            // Waits until the driver has carried out the allocation and clear, so none of that
            // work is pending when the context changes threads.
            gGL.glFinish();
        }
        // EGL allows a context to be current on one thread at a time, so without this release the
        // device's thread could not bind it.
        backend.MakeNativeCurrent(nullptr, error);
    }
    backend.ReleaseThread();
    return nullptr;
}

// Joins the preparation; true when one had been started, its results then in the arguments.
bool FinishMasterPreparation(GLContextBackend*& backend, bool& formatChosen, GraphicsContextHandle& handle,
                             std::string& error)
{
    // The atomic exchange lets a single caller through, even if the exit handler and a first
    // request for the master both come here.
    if (!s_PreparationStarted.exchange(false))
        return false;
    // The join must come before the reads below: it is what makes the thread's plain, unlocked
    // writes visible here.
    s_Preparation.thread.WaitForExit();
    backend = s_Preparation.backend;
    formatChosen = s_Preparation.formatChosen;
    handle = s_Preparation.handle;
    error.swap(s_Preparation.error);
    // Ownership of the record passes to the caller, so no pointer to it stays behind.
    s_Preparation.handle = nullptr;
    return true;
}

// Lets a prepared context go without making it current again: its screen goes with it.
void DiscardPreparedContext(GLContextBackend& backend, GraphicsContextHandle handle)
{
    // Null when the preparation failed, in which case there is nothing to destroy.
    if (handle == nullptr)
        return;
    std::string error;
    backend.DestroyNativeContext(handle->native, error);
    delete handle;
}

// Takes the prepared context if there is one, otherwise creates it here. A failed preparation is
// reported and not retried in the same call; since the claim is then spent, a later request runs
// the direct path below.
GraphicsContextHandle CreateMasterGraphicsContext()
{
    std::string error;
    GLContextBackend& backend = GetGLContextBackend();
    GLContextBackend* preparedBy = nullptr;
    bool formatChosen = false;
    GraphicsContextHandle prepared = nullptr;
    if (FinishMasterPreparation(preparedBy, formatChosen, prepared, error))
    {
        // Native handles mean something only to the backend that made them, so the prepared
        // context is used only if that backend is still the chosen one.
        if (preparedBy == &backend)
        {
            if (!formatChosen)
            {
                ErrorString("Unable to create OpenGL context format.");
                ConsolePrintf("%s\n", error.c_str());
                return nullptr;
            }
            if (prepared == nullptr)
            {
                ErrorString("Unable to create OpenGL context.");
                ConsolePrintf("%s\n", error.c_str());
                return nullptr;
            }
            return prepared;
        }
        // The backend changed since: the context made ahead belongs to the old one.
        DiscardPreparedContext(*preparedBy, prepared);
        error.clear();
    }
    const GLContextParams params = MasterContextParams();
    if (!backend.ChooseFormat(params, error))
    {
        ErrorString("Unable to create OpenGL context format.");
        ConsolePrintf("%s\n", error.c_str());
        return nullptr;
    }
    void* native = backend.CreateNativeContext(nullptr, params, error);
    if (native == nullptr)
    {
        ErrorString("Unable to create OpenGL context.");
        ConsolePrintf("%s\n", error.c_str());
        return nullptr;
    }
    // The record is not made current here; its offscreen screen appears the first time
    // SetCurrentGLContext binds it.
    GraphicsContextHandle handle = new GLContextRecord();
    handle->native = native;
    handle->params = params;
    return handle;
}

// The one place where binding state changes. On failure t_Bound and both records stay as they
// were, so the mirror still matches the native state.
bool MakeCurrentOnThisThread(GraphicsContextHandle handle, std::string& error)
{
    // Held across the check and the native call, so two threads cannot both find a context free
    // and then both try to bind it.
    std::lock_guard<std::mutex> lock(s_BindLock);
    // Rebinding the same context, or releasing when nothing is bound, succeeds without a native
    // call.
    if (handle == t_Bound)
        return true;
    // If the thread tagged 1 holds the context and the thread tagged 2 asks for it, the request is
    // refused here with a readable reason. Releasing (null) skips this test.
    if (handle != nullptr && handle->boundOnSomeThread && handle->boundThreadTag != ThisThreadTag())
    {
        error = "the context is current on another thread, which must release it first";
        return false;
    }
    if (!GetGLContextBackend().MakeNativeCurrent(handle != nullptr ? handle->native : nullptr, error))
        return false;
    // The outgoing context is marked free, so another thread passes the test above from now on.
    if (t_Bound != nullptr)
        t_Bound->boundOnSomeThread = false;
    t_Bound = handle;
    if (handle != nullptr)
    {
        handle->boundOnSomeThread = true;
        handle->boundThreadTag = ThisThreadTag();
    }
    return true;
}
} // namespace

ScopedGfxDeviceOwnership::ScopedGfxDeviceOwnership()
{
    // The device's own thread (a worker presenting) never looks at the main thread's registration,
    // which the main thread changes when the device goes.
    if (!IsRealGfxDeviceThread() && IsGfxDevice())
    {
        // The pointer is remembered so that the destructor hands back exactly the device that was
        // taken, and does nothing when none was.
        m_Device = &GetGfxDevice();
        m_Device->AcquireThreadOwnership();
    }
}

ScopedGfxDeviceOwnership::~ScopedGfxDeviceOwnership()
{
    if (m_Device != nullptr)
        m_Device->ReleaseThreadOwnership();
}

GLContextBackend& GetSurfacelessGLContextBackend()
{
    // A function-local static keeps one address for the whole run, which
    // BeginMasterGraphicsContextCreation needs to recognise the default backend by identity.
    static SurfacelessGLContextBackend s_Surfaceless;
    return s_Surfaceless;
}

void SetGLContextBackend(GLContextBackend* backend)
{
    // Only the pointer is stored, so the backend must outlive its use here.
    s_Backend = backend;
}

GLContextBackend& GetGLContextBackend()
{
    return s_Backend != nullptr ? *s_Backend : GetSurfacelessGLContextBackend();
}

bool BeginMasterGraphicsContextCreation()
{
    GLContextBackend& backend = GetGLContextBackend();
    if (s_Master != nullptr || &backend != &GetSurfacelessGLContextBackend() || s_PreparationStarted.load())
        return false;
    // Must be set before Run, because the new thread reads it straight away.
    s_Preparation.backend = &backend;
    s_Preparation.thread.SetName("GL context setup");
    if (!s_Preparation.thread.Run(&PrepareMasterContext, nullptr))
        return false;
    // Raised only after the thread really started, so FinishMasterPreparation never joins one that
    // did not. The static below registers the exit handler once, however many preparations are
    // begun.
    s_PreparationStarted.store(true);
    // A process that ends before the device is made must not unload the driver under the thread.
    static bool s_WaitAtExit = (atexit(&WaitForMasterGraphicsContextCreation), true);
    (void)s_WaitAtExit;
    return true;
}

// Also runs at process exit, where it does nothing if GetMasterGraphicsContext has already claimed
// the preparation.
void WaitForMasterGraphicsContextCreation()
{
    GLContextBackend* backend = nullptr;
    bool formatChosen = false;
    GraphicsContextHandle handle = nullptr;
    std::string error;
    // Nobody takes it any more: the context goes with its display.
    if (FinishMasterPreparation(backend, formatChosen, handle, error))
        DiscardPreparedContext(*backend, handle);
}

// Failure is not remembered: while the master is null, each call tries to create it again.
// HasMasterGraphicsContext asks without creating.
GraphicsContextHandle GetMasterGraphicsContext()
{
    if (s_Master == nullptr)
        s_Master = CreateMasterGraphicsContext();
    return s_Master;
}

bool HasMasterGraphicsContext()
{
    return s_Master != nullptr;
}

void SetMasterGraphicsContext(GraphicsContextHandle handle)
{
    // Swaps the pointer only; the former master is neither released nor destroyed.
    s_Master = handle;
}

GraphicsContextHandle GetCurrentGraphicsContext()
{
    return s_Current;
}

void SetCurrentGraphicsContext(GraphicsContextHandle handle)
{
    s_Current = handle;
}

void SetUseWindowlessMasterContext(bool windowless)
{
    s_Windowless = windowless;
}

bool GetUseWindowlessMasterContext()
{
    return s_Windowless;
}

GraphicsContextHandle CreateGraphicsContext(int32_t width, int32_t height, bool fullScreen, bool doubleBuffer,
                                            bool pBuffer, bool sixteenBitColor, int32_t depthMode, int32_t& antiAliasing)
{
    // Comes first because the new context shares objects with the master; without one there is
    // nothing to share with.
    GraphicsContextHandle master = GetMasterGraphicsContext();
    if (master == nullptr)
        return nullptr;
    // Keeps a worker-driven device off its context while this thread creates and binds contexts
    // below.
    ScopedGfxDeviceOwnership ownership;
    GLContextParams params;
    params.width = width;
    params.height = height;
    params.fullScreen = fullScreen;
    params.doubleBuffer = doubleBuffer;
    params.pBuffer = pBuffer;
    int32_t depthBytes = 0;
    // Sixteen-bit colour overrides depthMode with 16-bit depth and no stencil. Otherwise depthMode
    // 1 gives 16 depth bits, no stencil and 2 bytes, and depthMode 2 gives 24 bits, 8 stencil bits
    // and 4 bytes.
    if (sixteenBitColor)
    {
        params.colorBits = 16;
        params.depthBits = 16;
        params.stencilBits = 0;
        depthBytes = 2;
    }
    else
    {
        params.colorBits = 32;
        params.depthBits = depthMode == 0 ? 0 : depthMode == 1 ? 16 : 24;
        params.stencilBits = depthMode == 0 || depthMode == 1 ? 0 : 8;
        depthBytes = depthMode == 0 ? 0 : depthMode == 1 ? 2 : 4;
    }
    if (antiAliasing < 0)
    {
        const QualitySettings* quality = GetQualitySettingsPtr();
        antiAliasing = quality != nullptr ? quality->GetCurrent().antiAliasing : 0;
    }
    // The fitted count replaces the request in the caller's variable as well as in params, so the
    // caller sees what was granted.
    antiAliasing = FitAntiAliasingToVideoMemory(width, height, sixteenBitColor ? 2 : 4, 4, depthBytes, antiAliasing);
    params.samples = antiAliasing;

    std::string error;
    GLContextBackend& backend = GetGLContextBackend();
    if (!backend.ChooseFormat(params, error))
    {
        ErrorString("Unable to create OpenGL context format.");
        ConsolePrintf("%s\n", error.c_str());
        return nullptr;
    }
    void* native = backend.CreateNativeContext(master->native, params, error);
    if (native == nullptr)
    {
        ErrorString("Unable to create OpenGL context.");
        ConsolePrintf("%s\n", error.c_str());
        return nullptr;
    }
    GraphicsContextHandle handle = new GLContextRecord();
    handle->native = native;
    handle->params = params;
    // Made current once without device effects (its screen is prepared there), then the
    // previous context comes back.
    GraphicsContextHandle previous = t_Bound;
    // Both flags together keep the device out of these two switches. If nothing was bound before,
    // previous is null and the second call simply releases the new context.
    SetCurrentGLContext(handle, kGLContextKeepState | kGLContextNoDeviceReset);
    SetCurrentGLContext(previous, kGLContextKeepState | kGLContextNoDeviceReset);
    return handle;
}

// The order is: reset and flush for the old context, switch, prepare and bind the new screen, then
// reset and invalidate for the new context. Flags 3 (keep state, no device reset) leave only the
// flush, the switch and the screen work.
bool SetCurrentGLContext(GraphicsContextHandle handle, uint32_t flags)
{
    const bool device = IsGfxDevice();
    // Sampled before the switch, since t_Bound describes the new context afterwards.
    const bool hadContext = t_Bound != nullptr;
    if (!(flags & kGLContextNoDeviceReset) && device && hadContext)
        GetRealGfxDevice().ResetContextState();
    if (!(flags & kGLContextNoFlush) && hadContext && AreGLEntryPointsLoaded())
        gGL.glFlush();
    std::string error;
    if (!MakeCurrentOnThisThread(handle, error))
    {
        ConsolePrintf("GLContext: eglMakeCurrent() failed: %s\n", error.c_str());
        return false;
    }
    // A release ends here: with no context bound there is no screen to prepare and no state to
    // refresh.
    if (handle == nullptr)
        return true;
    PrepareScreen(*handle);
    // Needed even after PrepareScreen, which binds nothing when the screen already has the right
    // size.
    BindCurrentScreenFramebuffer();
    if (!(flags & kGLContextNoDeviceReset) && device)
        GetRealGfxDevice().ResetContextState();
    // The new context has GL state of its own, so what the device remembers of the old one would
    // make it skip needed state calls.
    if (!(flags & kGLContextKeepState) && device)
        GetRealGfxDevice().InvalidateState();
    return true;
}

bool ActivateGraphicsContext(GraphicsContextHandle handle, bool noDeviceNotification, uint32_t flags)
{
    bool done;
    if (IsGfxDevice())
    {
        // With a worker thread the switch is made here while the device is taken over; the worker
        // makes the engine's current context its own when the device is handed back.
        GfxDevice& device = GetGfxDevice();
        device.AcquireThreadOwnership();
        done = SetCurrentGLContext(handle, flags);
        device.ReleaseThreadOwnership();
    }
    else
        done = SetCurrentGLContext(handle, flags);
    // Sent after ownership has been handed back, so the device gets the notification in its normal
    // mode of operation.
    if (!noDeviceNotification && IsGfxDevice())
        GetGfxDevice().SetActiveContext(handle);
    return done;
}

void ReleaseGraphicsContextOnThisThread()
{
    if (t_Bound == nullptr)
        return;
    // Submits the queued commands while the context is still bound; after the release this thread
    // could no longer flush them.
    if (AreGLEntryPointsLoaded())
        gGL.glFlush();
    std::string error;
    if (!MakeCurrentOnThisThread(nullptr, error))
        ConsolePrintf("GLContext: releasing the context failed: %s\n", error.c_str());
}

GraphicsContextHandle GetGraphicsContextOnThisThread()
{
    return t_Bound;
}

void PresentGraphicsContext(GraphicsContextHandle handle)
{
    // Presenting works only on the thread that has the context bound; other calls are ignored
    // without a message.
    if (handle == nullptr || t_Bound != handle || !AreGLEntryPointsLoaded())
        return;
    ScopedGfxDeviceOwnership ownership;
    GLint previous = 0;
    // Saved because the blit rebinds the read and draw targets; the last line restores it, so
    // presenting does not redirect later drawing.
    gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &previous);
    // With a window backend the framebuffer names are 0, so the blit is skipped and PresentNative
    // does all the showing.
    if (handle->screenFramebuffer != 0 && handle->presentedFramebuffer != 0 && gGL.glBlitFramebufferEXT != nullptr)
    {
        // The offscreen screen is copied to where the frame is shown.
        gGL.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, handle->screenFramebuffer);
        gGL.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, handle->presentedFramebuffer);
        gGL.glBlitFramebufferEXT(0, 0, handle->screenWidth, handle->screenHeight, 0, 0, handle->screenWidth,
                                 handle->screenHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    GetGLContextBackend().PresentNative(*handle);
    gGL.glFlush();
    gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, (GLuint)previous);
}

// Binds the doomed context briefly to delete its objects, then restores the former binding. The
// master is refused here and its handle left as it is; DestroyMasterGraphicsContext handles that
// one.
void DestroyGraphicsContext(GraphicsContextHandle* handlePtr)
{
    if (handlePtr == nullptr || *handlePtr == nullptr)
        return;
    GraphicsContextHandle handle = *handlePtr;
    ScopedGfxDeviceOwnership ownership;
    if (GetMasterGraphicsContext() == handle)
    {
        LogMessage("GetMasterGraphicsContext () == contextHandle", 0, __FILE__, __LINE__, LogMode::Assert, 0, 0);
        return;
    }
    // Falls back to the master so that the engine-wide pointer does not dangle once the record is
    // deleted.
    if (s_Current == handle)
        s_Current = s_Master;
    GraphicsContextHandle previous = t_Bound;
    // A context that is itself being destroyed cannot be restored, so null selects the plain
    // release below.
    if (previous == handle)
        previous = nullptr;
    // Its own objects go in its own context.
    if (SetCurrentGLContext(handle, kGLContextKeepState | kGLContextNoDeviceReset))
    {
        if (handle->sync != nullptr && gGL.glDeleteSync != nullptr)
            gGL.glDeleteSync(static_cast<GLsync>(handle->sync));
        // The switch above ran with the no-reset flag, so the device is told explicitly while the
        // doomed context is still current.
        if (IsGfxDevice())
            GetRealGfxDevice().ResetContextState();
        DestroyScreen(*handle);
        if (previous != nullptr)
            SetCurrentGLContext(previous, kGLContextKeepState | kGLContextNoDeviceReset);
        else
            ReleaseGraphicsContextOnThisThread();
    }
    std::string error;
    if (!GetGLContextBackend().DestroyNativeContext(handle->native, error))
        ConsolePrintf("GLContext: destroying the context failed: %s!\n", error.c_str());
    delete handle;
    *handlePtr = nullptr;
}

void DestroyMasterGraphicsContext()
{
    if (s_Master == nullptr)
        return;
    ScopedGfxDeviceOwnership ownership;
    GraphicsContextHandle master = s_Master;
    // The screen objects can be deleted only through their own context, so this step is skipped
    // when the master is not bound here.
    if (t_Bound == master)
    {
        DestroyScreen(*master);
        gGL.glFlush();
    }
    // Comes before the native destroy because EGL defers destroying a context that is still
    // current on a thread.
    ReleaseGraphicsContextOnThisThread();
    std::string error;
    if (!GetGLContextBackend().DestroyNativeContext(master->native, error))
        ConsolePrintf("GLContext: destroying the master context failed: %s!\n", error.c_str());
    if (s_Current == master)
        s_Current = nullptr;
    delete master;
    s_Master = nullptr;
}

// Moves the engine back to the master and destroys the context it used until now; nothing happens
// if the master is already the engine's context.
void ResetToMasterGraphicsContext()
{
    ScopedGfxDeviceOwnership ownership;
    if (s_Current == nullptr || s_Current == s_Master)
        return;
    if (AreGLEntryPointsLoaded())
        gGL.glFinish();
    // A local copy is passed on because DestroyGraphicsContext nulls the handle it is given and
    // repoints s_Current itself.
    GraphicsContextHandle former = s_Current;
    GraphicsContextHandle master = GetMasterGraphicsContext();
    // Binding the master first makes it the context that DestroyGraphicsContext returns to. Flags
    // 0 ask for the full device reset and state invalidation.
    ActivateGraphicsContext(master, true, 0);
    DestroyGraphicsContext(&former);
    s_Current = master;
}

void SetSwapInterval(GraphicsContextHandle handle, int32_t interval)
{
    // Only the upper end is limited: a request for 2 with a maximum of 1 stores 1, while smaller
    // and negative values pass unchanged. A null handle records the value without telling the
    // backend.
    s_LastSwapInterval = std::min(interval, GetGraphicsCaps().maxSwapInterval);
    if (handle != nullptr)
        GetGLContextBackend().SetNativeSwapInterval(handle->native, s_LastSwapInterval);
}

int32_t GetLastSwapInterval()
{
    return s_LastSwapInterval;
}

bool LoadGLEntryPointsForContexts()
{
    const char* missing = nullptr;
    const bool loaded =
        LoadGLEntryPoints([](const char* name) { return GetGLContextBackend().GetProcAddress(name); }, &missing);
    if (!loaded)
        ConsolePrintf("GL: the driver lacks the basic entry point %s\n", missing != nullptr ? missing : "(none)");
    return loaded;
}

uint32_t GetCurrentScreenFramebuffer()
{
    return t_Bound != nullptr ? t_Bound->screenFramebuffer : 0;
}

void BindCurrentScreenFramebuffer()
{
    if (t_Bound == nullptr || !AreGLEntryPointsLoaded() || gGL.glBindFramebufferEXT == nullptr)
        return;
    // Builds the screen on demand for a context that was bound before the entry points were
    // loaded, when PrepareScreen had to return early.
    if (t_Bound->screenFramebuffer == 0 && GetGLContextBackend().UsesOffscreenScreen())
        PrepareScreen(*t_Bound);
    gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, t_Bound->screenFramebuffer);
}

void SetGraphicsContextScreenSize(GraphicsContextHandle handle, int32_t width, int32_t height)
{
    // Non-positive sizes are dropped, so the last valid size stays in force.
    if (handle == nullptr || width <= 0 || height <= 0)
        return;
    handle->params.width = width;
    handle->params.height = height;
    // Elsewhere only params change. Going from 640 x 480 to 800 x 600, the next bind finds the
    // built size different, so PrepareScreen replaces the buffers and the old contents are lost.
    if (t_Bound == handle)
    {
        PrepareScreen(*handle);
        BindCurrentScreenFramebuffer();
    }
}

uint32_t GetPresentedFramebuffer(GraphicsContextHandle handle)
{
    return handle != nullptr ? handle->presentedFramebuffer : 0;
}
