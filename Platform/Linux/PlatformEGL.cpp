/*
 * Loads libEGL at run time, opens one surfaceless display for the process and creates OpenGL
 * contexts on it. OpenSurfacelessDisplay has to succeed before contexts can be created, made
 * current or destroyed; it fills the function table, the display and the configuration choice that
 * those calls read. CloseDisplay ends the display but leaves the library and its table loaded, so
 * a later open skips the loading step. Failures come back as text, with the EGL error code added
 * where an EGL call itself failed.
 */
#include "Platform/Linux/PlatformEGL.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "Platform/Linux/OnDemandLibrary.h"

namespace
{
// The entry points found in libEGL. A non-null handle doubles as the mark that loading succeeded,
// and functions that may run before that test their own pointer for null.
struct EGLLibrary
{
    void* handle = nullptr;
    PFNEGLGETPROCADDRESSPROC getProcAddress = nullptr;
    PFNEGLGETERRORPROC getError = nullptr;
    PFNEGLQUERYSTRINGPROC queryString = nullptr;
    PFNEGLGETPLATFORMDISPLAYEXTPROC getPlatformDisplay = nullptr;
    PFNEGLINITIALIZEPROC initialize = nullptr;
    PFNEGLTERMINATEPROC terminate = nullptr;
    PFNEGLBINDAPIPROC bindAPI = nullptr;
    PFNEGLCHOOSECONFIGPROC chooseConfig = nullptr;
    PFNEGLCREATECONTEXTPROC createContext = nullptr;
    PFNEGLDESTROYCONTEXTPROC destroyContext = nullptr;
    PFNEGLMAKECURRENTPROC makeCurrent = nullptr;
    PFNEGLGETCURRENTCONTEXTPROC getCurrentContext = nullptr;
    PFNEGLRELEASETHREADPROC releaseThread = nullptr;
};

std::mutex s_EGLLock;
EGLLibrary s_EGL;
// Stays EGL_NO_DISPLAY until every opening step has succeeded, so it also tells whether the
// display is ready.
EGLDisplay s_Display = EGL_NO_DISPLAY;
EGLConfig s_Config = nullptr;
bool s_NoConfigContexts = false;
int s_Major = 0, s_Minor = 0;

// eglGetError reports the calling thread's latest EGL call and then resets, so this must run
// before any other EGL call, clean-up included.
std::string ErrorText(const char* what)
{
    char text[160];
    const EGLint code = s_EGL.getError != nullptr ? s_EGL.getError() : 0;
    snprintf(text, sizeof(text), "%s (EGL error 0x%x)", what, (unsigned)code);
    return text;
}

// Matches whole names in a space-separated list. Looking for "EGL_KHR_image" in
// "EGL_KHR_image_base EGL_KHR_image", the first hit is followed by "_" and is passed over; the
// second ends the list and counts. A null list holds nothing.
bool HasExtension(const char* list, const char* name)
{
    if (list == nullptr)
        return false;
    const size_t length = strlen(name);
    for (const char* p = list; (p = strstr(p, name)) != nullptr; p += length)
    {
        const bool starts = p == list || p[-1] == ' ';
        const bool ends = p[length] == '\0' || p[length] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}

template<class T>
bool Bind(T& out, const char* name)
{
    out = reinterpret_cast<T>(dlsym(s_EGL.handle, name));
    return out != nullptr;
}

// Expects the caller to hold s_EGLLock. Once loaded, later calls return at once.
bool LoadLibrary(std::string& error)
{
    if (s_EGL.handle != nullptr)
        return true;
    s_EGL.handle = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (s_EGL.handle == nullptr)
    {
        const char* reason = dlerror();
        error = std::string("libEGL.so.1 could not be loaded: ") + (reason != nullptr ? reason : "unknown reason");
        return false;
    }
    const bool bound = Bind(s_EGL.getProcAddress, "eglGetProcAddress") && Bind(s_EGL.getError, "eglGetError") &&
                       Bind(s_EGL.queryString, "eglQueryString") && Bind(s_EGL.initialize, "eglInitialize") &&
                       Bind(s_EGL.terminate, "eglTerminate") && Bind(s_EGL.bindAPI, "eglBindAPI") &&
                       Bind(s_EGL.chooseConfig, "eglChooseConfig") && Bind(s_EGL.createContext, "eglCreateContext") &&
                       Bind(s_EGL.destroyContext, "eglDestroyContext") && Bind(s_EGL.makeCurrent, "eglMakeCurrent") &&
                       Bind(s_EGL.getCurrentContext, "eglGetCurrentContext") &&
                       Bind(s_EGL.releaseThread, "eglReleaseThread");
    if (!bound)
    {
        error = "libEGL.so.1 lacks a basic EGL entry point";
        dlclose(s_EGL.handle);
        // Resetting the whole record drops the pointers into the closed library and clears the
        // handle, so the next attempt loads it afresh.
        s_EGL = EGLLibrary();
        return false;
    }
    return true;
}
} // namespace

namespace PlatformEGL
{
bool OpenSurfacelessDisplay(std::string& error)
{
    std::lock_guard<std::mutex> lock(s_EGLLock);
    if (s_Display != EGL_NO_DISPLAY)
        return true;
    if (!LoadLibrary(error))
        return false;
    // Client extensions (display-less query) name the platforms this EGL offers.
    const char* clientExtensions = s_EGL.queryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
    {
        error = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
        return false;
    }
    // This is an extension function, which libEGL need not export by name, so it is asked for
    // through eglGetProcAddress and not through Bind.
    s_EGL.getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(s_EGL.getProcAddress("eglGetPlatformDisplayEXT"));
    if (s_EGL.getPlatformDisplay == nullptr)
    {
        error = "EGL lacks eglGetPlatformDisplayEXT";
        return false;
    }
    EGLDisplay display = s_EGL.getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
    {
        error = ErrorText("The surfaceless EGL display could not be opened");
        return false;
    }
    EGLint major = 0, minor = 0;
    if (!s_EGL.initialize(display, &major, &minor))
    {
        error = ErrorText("The surfaceless EGL display could not be initialised");
        return false;
    }
    const char* extensions = s_EGL.queryString(display, EGL_EXTENSIONS);
    // MakeCurrent passes no surfaces at all, which EGL accepts only with this extension.
    if (!HasExtension(extensions, "EGL_KHR_surfaceless_context"))
    {
        error = "EGL cannot make a context current without a surface (EGL_KHR_surfaceless_context)";
        s_EGL.terminate(display);
        return false;
    }
    if (!s_EGL.bindAPI(EGL_OPENGL_API))
    {
        // The text is made before terminate, which would replace the error code.
        error = ErrorText("EGL offers no desktop OpenGL");
        s_EGL.terminate(display);
        return false;
    }
    s_NoConfigContexts = HasExtension(extensions, "EGL_KHR_no_config_context");
    s_Config = nullptr;
    // With EGL_KHR_no_config_context a context needs no configuration and s_Config stays null;
    // otherwise one that can render desktop OpenGL is picked for CreateContext.
    if (!s_NoConfigContexts)
    {
        const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLint count = 0;
        // eglChooseConfig succeeds even when nothing matches, so the count is checked as well.
        if (!s_EGL.chooseConfig(display, attributes, &s_Config, 1, &count) || count < 1)
        {
            error = ErrorText("EGL has no configuration for desktop OpenGL");
            s_EGL.terminate(display);
            return false;
        }
    }
    // Published last: a failure above leaves no display recorded, and the next call tries again.
    s_Display = display;
    s_Major = major;
    s_Minor = minor;
    return true;
}

bool IsDisplayOpen()
{
    std::lock_guard<std::mutex> lock(s_EGLLock);
    return s_Display != EGL_NO_DISPLAY;
}

std::string GetDisplayVersion()
{
    std::lock_guard<std::mutex> lock(s_EGLLock);
    if (s_Display == EGL_NO_DISPLAY)
        return std::string();
    return std::to_string(s_Major) + "." + std::to_string(s_Minor);
}

void* CreateContext(void* share, std::string& error)
{
    if (s_Display == EGL_NO_DISPLAY)
    {
        error = "No EGL display is open";
        return nullptr;
    }
    // A context without version attributes is a compatibility-profile one at the driver's highest version.
    const EGLint attributes[] = {EGL_NONE};
    // The bound API belongs to the thread and starts as OpenGL ES, so the binding made while
    // opening the display does not serve other threads. MakeCurrent binds again for the same
    // reason.
    s_EGL.bindAPI(EGL_OPENGL_API);
    EGLContext context = s_EGL.createContext(s_Display, s_NoConfigContexts ? EGL_NO_CONFIG_KHR : s_Config,
                                             share != nullptr ? static_cast<EGLContext>(share) : EGL_NO_CONTEXT,
                                             attributes);
    if (context == EGL_NO_CONTEXT)
    {
        error = ErrorText("eglCreateContext failed");
        return nullptr;
    }
    return context;
}

bool MakeCurrent(void* context, std::string& error)
{
    if (s_Display == EGL_NO_DISPLAY)
    {
        error = "No EGL display is open";
        return false;
    }
    s_EGL.bindAPI(EGL_OPENGL_API);
    const EGLBoolean done = context != nullptr
                                ? s_EGL.makeCurrent(s_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(context))
                                : s_EGL.makeCurrent(s_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (!done)
    {
        error = ErrorText("eglMakeCurrent failed");
        return false;
    }
    return true;
}

void* GetCurrentContext()
{
    // Null until libEGL has been loaded, so asking before any display was opened gives null.
    if (s_EGL.getCurrentContext == nullptr)
        return nullptr;
    EGLContext context = s_EGL.getCurrentContext();
    return context == EGL_NO_CONTEXT ? nullptr : context;
}

bool DestroyContext(void* context, std::string& error)
{
    if (s_Display == EGL_NO_DISPLAY || context == nullptr)
    {
        error = "No EGL context to destroy";
        return false;
    }
    // EGL puts off the actual destruction of a context that is still current on some thread until
    // it is released there.
    if (!s_EGL.destroyContext(s_Display, static_cast<EGLContext>(context)))
    {
        error = ErrorText("eglDestroyContext failed");
        return false;
    }
    return true;
}

void* GetProcAddress(const char* name)
{
    if (s_EGL.getProcAddress == nullptr || name == nullptr)
        return nullptr;
    return reinterpret_cast<void*>(s_EGL.getProcAddress(name));
}

void ReleaseThread()
{
    if (s_EGL.releaseThread != nullptr)
        s_EGL.releaseThread();
}

void CloseDisplay()
{
    std::lock_guard<std::mutex> lock(s_EGLLock);
    if (s_Display == EGL_NO_DISPLAY)
        return;
    // eglTerminate keeps a current context alive until it is released, so the calling thread lets
    // go of its own first.
    s_EGL.makeCurrent(s_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    // Terminating unloads the driver.
    KeepLoadedLibrariesMapped();
    s_EGL.terminate(s_Display);
    s_Display = EGL_NO_DISPLAY;
    s_Config = nullptr;
}
} // namespace PlatformEGL
