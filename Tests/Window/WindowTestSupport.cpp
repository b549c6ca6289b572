/*
 * Gives the window tests one X server, one SDL video session and one OpenGL device per program,
 * started before the first test and taken down after the last. File-level pointers hold what SetUp
 * made, so TearDown can release it in the reverse order. The reading helpers look from two sides:
 * through Xlib at what the server holds for a window, and through the device at what the engine
 * has drawn. A test that draws therefore presents, waits for the presented frames and only then
 * reads the window.
 */
#include "Window/WindowTestSupport.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "Platform/Linux/SDLEventPump.h"
#include "Runtime/Foundation/Sanitizers.h"
#include "Runtime/Gfx/GL/GLContext.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Main/SDLGLContextBackend.h"
#include "Support/EnvironmentOverride.h"
#include "Support/TempFiles.h"
#include "Support/ObjectModelShutdown.h"

namespace
{
#if defined(KAVRA_THREAD_SANITIZER)
// llvmpipe's rasterizer threads synchronise inside the driver, which the thread sanitizer does not
// see: under it the driver draws on the calling thread (set before the first context exists).
const int s_SingleThreadedRasterizer = setenv("LP_NUM_THREADS", "0", 0);
#endif

XvfbSession* s_Xvfb = nullptr;
// Set only when the server itself gives a reason to skip; a later failure in SetUp is a failed
// assertion and leaves this empty.
std::string s_Unavailable;
TempFolder* s_Config = nullptr;
EnvironmentOverride* s_ConfigEnvironment = nullptr;

class WindowEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        s_Xvfb = new XvfbSession(kXvfbWidth, kXvfbHeight);
        if (!s_Xvfb->SkipReason().empty())
        {
            s_Unavailable = s_Xvfb->SkipReason();
            return;
        }
        ASSERT_TRUE(s_Xvfb->IsRunning()) << s_Xvfb->Error();
        // Preferences the switches write stay in the test's own folder.
        s_Config = new TempFolder();
        // Set before SDL and the device start, and kept on the heap so that the override lasts
        // until TearDown.
        s_ConfigEnvironment = new EnvironmentOverride("XDG_CONFIG_HOME", s_Config->Path().c_str());
        std::string error;
        ASSERT_TRUE(SDLEventPump::InitializeVideo(error)) << error;
        // The backend has to be in place before the device is made, as the device's context comes
        // from it.
        SetGLContextBackend(&GetSDLGLContextBackend());
        ASSERT_TRUE(InitializeGfxDevice(false)) << "no OpenGL device on the X server";
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp returned early or failed. Without video the
        // device steps are skipped, and deleting pointers that are still null does nothing.
        if (SDLEventPump::IsVideoInitialized())
        {
            // Objects still holding the device's buffers and textures go before the device does.
            DestroyEveryObject();
            DestroyGfxDevice();
            GetSDLGLContextBackend().Shutdown();
            SetGLContextBackend(nullptr);
            SDLEventPump::Shutdown();
        }
        // The variable is restored before the folder it points to is deleted.
        delete s_ConfigEnvironment;
        delete s_Config;
        delete s_Xvfb;
        s_Xvfb = nullptr;
    }
};
::testing::Environment* const s_WindowEnvironment = ::testing::AddGlobalTestEnvironment(new WindowEnvironment);

// A failed request (a pixel outside the screen) must fail the check, not end the program.
int IgnoreXError(Display*, XErrorEvent*)
{
    // Xlib ignores the value an error handler returns.
    return 0;
}

Window XWindowOf(SDL_Window* window, Display*& display)
{
    SDL_SysWMinfo info;
    // SDL reads the version to know which layout of the structure the caller expects, so it is
    // filled in before the call.
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    {
        display = nullptr;
        return 0;
    }
    // This is SDL's own connection: callers use it but must not close it.
    display = info.info.x11.display;
    return info.info.x11.window;
}

WindowPixel ReadPixelOf(Display* display, Window xwindow, int x, int y)
{
    WindowPixel pixel;
    // Errors of requests sent earlier are delivered here, while the previous handler is still
    // installed. The second XSync does the same for the image request before that handler comes
    // back.
    XSync(display, False);
    XErrorHandler previous = XSetErrorHandler(&IgnoreXError);
    XImage* image = XGetImage(display, xwindow, x, y, 1, 1, AllPlanes, ZPixmap);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (image == nullptr)
        return pixel;
    const unsigned long value = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    // The value is taken as 0xRRGGBB: 0x336699 gives 51, 102, 153. When no image came back, each
    // channel stays at -1.
    pixel.r = (int)((value >> 16) & 0xff);
    pixel.g = (int)((value >> 8) & 0xff);
    pixel.b = (int)(value & 0xff);
    return pixel;
}
} // namespace

XvfbSession* GetTestXvfb()
{
    return s_Xvfb;
}

std::string WindowTestsUnavailableReason()
{
    return s_Unavailable;
}

WindowPixel ReadWindowPixel(SDL_Window* window, int x, int y)
{
    Display* display = nullptr;
    const Window xwindow = XWindowOf(window, display);
    return xwindow != 0 ? ReadPixelOf(display, xwindow, x, y) : WindowPixel();
}

WindowPixel ReadXWindowPixel(unsigned long window, int x, int y)
{
    // A null name opens the display named by the DISPLAY variable. The connection belongs to this
    // call and is closed below.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return WindowPixel();
    const WindowPixel pixel = ReadPixelOf(display, (Window)window, x, y);
    XCloseDisplay(display);
    return pixel;
}

::testing::AssertionResult WindowPixelNear(const WindowPixel& p, int r, int g, int b, int tolerance)
{
    if (std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << p.r << ", " << p.g << ", " << p.b << ") is not near (" << r
                                         << ", " << g << ", " << b << ")";
}

WindowPixel ReadScreenPixel(int x, int y)
{
    WindowPixel pixel;
    uint8_t rgba[4] = {};
    if (!GetGfxDevice().CaptureScreenshot(x, y, 1, 1, rgba))
        return pixel;
    pixel.r = rgba[0];
    pixel.g = rgba[1];
    pixel.b = rgba[2];
    return pixel;
}

void WaitForPresentedFrames()
{
    // Answered in order after the presents before it.
    GetGfxDevice().FinishRendering();
}

unsigned long GetXWindowID(SDL_Window* window)
{
    Display* display = nullptr;
    return (unsigned long)XWindowOf(window, display);
}

void GetXWindowSize(SDL_Window* window, int& width, int& height)
{
    // Cleared first, so a missing window or a failed request reports 0 x 0.
    width = height = 0;
    Display* display = nullptr;
    const Window xwindow = XWindowOf(window, display);
    if (xwindow == 0)
        return;
    XSync(display, False);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, xwindow, &attributes))
    {
        width = attributes.width;
        height = attributes.height;
    }
}

bool GetPointerInWindow(SDL_Window* window, int& x, int& y)
{
    Display* display = nullptr;
    const Window xwindow = XWindowOf(window, display);
    if (xwindow == 0)
        return false;
    XSync(display, False);
    // XQueryPointer wants a place for each of these results, though only the window-relative x and
    // y are passed on. It returns False when the pointer is on another screen.
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0;
    unsigned int mask = 0;
    return XQueryPointer(display, xwindow, &root, &child, &rootX, &rootY, &x, &y, &mask);
}

bool PumpUntil(const std::function<bool()>& done)
{
    // The condition is tested before the clock, so done() runs at least once, and a condition met
    // by the last pump still counts after the deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        SDLEventPump::PumpEvents(0.02);
    }
    return true;
}

// Xlib's None would rename the engine's enumerators of that name in the sources after this one
// in a batch.
#undef None
