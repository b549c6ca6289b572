#pragma once
// OpenGL contexts: one master context that lives as long as the graphics device and that every
// other context shares objects with, the context current for the engine, making a context current
// on the calling thread (a context moving to another thread is really released by the one that
// had it), presenting and destroying. The operating-system side is a GLContextBackend: the
// surfaceless EGL one serves batch mode and tests; a window backend plugs in the same way.
#include <cstdint>
#include <string>

class GfxDevice;
struct GLContextRecord;
typedef GLContextRecord* GraphicsContextHandle;

// What a context is asked for: its screen size and buffers.
struct GLContextParams
{
    int32_t width = 640;
    int32_t height = 480;
    bool fullScreen = false;
    bool doubleBuffer = true;
    bool pBuffer = false;
    int32_t colorBits = 32;
    int32_t depthBits = 24;
    int32_t stencilBits = 8;
    int32_t samples = 0;
};

class GLContextBackend
{
public:
    virtual ~GLContextBackend() {}
    // Readies the display and the pixel format for params; false with the reason in error.
    virtual bool ChooseFormat(const GLContextParams& params, std::string& error) = 0;
    // A native context sharing objects with share (null: none); null with the reason in error.
    virtual void* CreateNativeContext(void* share, const GLContextParams& params, std::string& error) = 0;
    // Makes native current on the calling thread; null releases the thread's context.
    virtual bool MakeNativeCurrent(void* native, std::string& error) = 0;
    virtual bool DestroyNativeContext(void* native, std::string& error) = 0;
    virtual void* GetProcAddress(const char* name) = 0;
    // True when the context has no window drawable: its screen is an offscreen framebuffer.
    virtual bool UsesOffscreenScreen() const { return true; }
    // Shows the frame drawn into the context's screen (after the offscreen blit, if any).
    virtual void PresentNative(GLContextRecord& context) = 0;
    virtual bool SetNativeSwapInterval(void* native, int32_t interval) { return false; }
    // The largest swap interval the backend can wait for (0: it has no display to wait for).
    virtual int32_t GetMaxSwapInterval() const { return 0; }
    // Lets the calling thread's system state go after it released its context.
    virtual void ReleaseThread() {}
};

// The surfaceless EGL backend (the default one).
GLContextBackend& GetSurfacelessGLContextBackend();
// Replaces the backend (null: the default); only while no context exists.
void SetGLContextBackend(GLContextBackend* backend);
GLContextBackend& GetGLContextBackend();

struct GLContextRecord
{
    void* native = nullptr;
    void* sync = nullptr; // GLsync of the last present
    GLContextParams params;
    // The offscreen screen: a framebuffer with colour and depth-stencil renderbuffers, and the
    // framebuffer that present copies the finished frame into.
    uint32_t screenFramebuffer = 0;
    uint32_t screenColor = 0;
    uint32_t screenDepth = 0;
    uint32_t presentedFramebuffer = 0;
    uint32_t presentedColor = 0;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    bool boundOnSomeThread = false;
    uint64_t boundThreadTag = 0;
};

// SetCurrentGLContext flags.
enum
{
    kGLContextKeepState = 1,       // no invalidation of the device's state mirror
    kGLContextNoDeviceReset = 2,   // no device context-switch reset
    kGLContextNoFlush = 8,         // no flush of the previous context
};

// Starts making the master context (display, driver and its code generator loaded, context
// created) on a thread of its own, so that other start-up work runs meanwhile; the first
// GetMasterGraphicsContext waits for it and takes it. Only for the surfaceless backend, whose
// contexts may be made on any thread; false when nothing was started.
bool BeginMasterGraphicsContextCreation();
// Waits for a creation begun above that nobody took and lets its context go (a process that ends
// early). Nothing when none is under way.
void WaitForMasterGraphicsContextCreation();
// The master context, created on first request; null when it cannot be created.
GraphicsContextHandle GetMasterGraphicsContext();
bool HasMasterGraphicsContext();
void SetMasterGraphicsContext(GraphicsContextHandle handle);
GraphicsContextHandle GetCurrentGraphicsContext();
void SetCurrentGraphicsContext(GraphicsContextHandle handle);
// Batch mode: the master context has no window.
void SetUseWindowlessMasterContext(bool windowless);
bool GetUseWindowlessMasterContext();

// A context for a screen of width x height sharing objects with the master. depthMode 0: no depth,
// 1: 16-bit depth, other: 24-bit depth with 8-bit stencil. A negative antiAliasing takes the
// current quality level's value; the sample count used is written back. Null on failure.
GraphicsContextHandle CreateGraphicsContext(int32_t width, int32_t height, bool fullScreen, bool doubleBuffer,
                                            bool pBuffer, bool sixteenBitColor, int32_t depthMode, int32_t& antiAliasing);

// Makes the context current on the calling thread (flags above). False when the system refused,
// for example because another thread still has the context current.
bool SetCurrentGLContext(GraphicsContextHandle handle, uint32_t flags);
// SetCurrentGLContext with thread-ownership handling, then (unless noDeviceNotification) the
// device's SetActiveContext.
bool ActivateGraphicsContext(GraphicsContextHandle handle, bool noDeviceNotification, uint32_t flags);
// Releases whatever context the calling thread has current, so that another thread can take it.
void ReleaseGraphicsContextOnThisThread();
// The context current on the calling thread (null when none).
GraphicsContextHandle GetGraphicsContextOnThisThread();

// Copies the finished frame to where it is shown and flushes.
void PresentGraphicsContext(GraphicsContextHandle handle);
// Destroys a context other than the master and nulls the handle.
void DestroyGraphicsContext(GraphicsContextHandle* handle);
void DestroyMasterGraphicsContext();
void ResetToMasterGraphicsContext();
// min(interval, the capabilities' maximum swap interval).
void SetSwapInterval(GraphicsContextHandle handle, int32_t interval);
int32_t GetLastSwapInterval();

// Takes the graphics device over for GL work on a thread that is not the device's own (a worker
// thread drives it): the worker gives its context up until the scope ends, then takes the
// engine's current context back. Nothing happens on the device's own thread, so scopes nest.
class ScopedGfxDeviceOwnership
{
public:
    ScopedGfxDeviceOwnership();
    ~ScopedGfxDeviceOwnership();
    ScopedGfxDeviceOwnership(const ScopedGfxDeviceOwnership&) = delete;
    ScopedGfxDeviceOwnership& operator=(const ScopedGfxDeviceOwnership&) = delete;

private:
    GfxDevice* m_Device = nullptr;
};

// The OpenGL entry points through the backend; true when every basic function was found.
bool LoadGLEntryPointsForContexts();

// The screen framebuffer of the context current on this thread (0: the window's own drawable).
uint32_t GetCurrentScreenFramebuffer();
// Binds the current context's screen as the draw and read framebuffer.
void BindCurrentScreenFramebuffer();
// Resizes a context's offscreen screen; applied now when it is current on this thread, else when it next becomes current.
void SetGraphicsContextScreenSize(GraphicsContextHandle handle, int32_t width, int32_t height);
// The framebuffer that holds the last presented frame of a windowless context (0 when none).
uint32_t GetPresentedFramebuffer(GraphicsContextHandle handle);
