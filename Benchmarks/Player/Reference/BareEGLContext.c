/* The yardstick of the player's start-to-quit: the least a process does to get a desktop OpenGL
   context from the surfaceless EGL display (the one the player uses in batch mode). It opens
   libEGL at run time as the player does, initialises the display, creates a context, makes it
   current, asks for the renderer's name (the driver really is loaded) and exits. Exit status 0
   when the context was current. */
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>
#include <stddef.h>

typedef const unsigned char* (*GetStringProc)(unsigned int);

int main(void)
{
    void* library = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == NULL)
        return 1;
    PFNEGLGETPROCADDRESSPROC getProcAddress = (PFNEGLGETPROCADDRESSPROC)dlsym(library, "eglGetProcAddress");
    PFNEGLINITIALIZEPROC initialize = (PFNEGLINITIALIZEPROC)dlsym(library, "eglInitialize");
    PFNEGLBINDAPIPROC bindAPI = (PFNEGLBINDAPIPROC)dlsym(library, "eglBindAPI");
    PFNEGLCREATECONTEXTPROC createContext = (PFNEGLCREATECONTEXTPROC)dlsym(library, "eglCreateContext");
    PFNEGLMAKECURRENTPROC makeCurrent = (PFNEGLMAKECURRENTPROC)dlsym(library, "eglMakeCurrent");
    if (getProcAddress == NULL || initialize == NULL || bindAPI == NULL || createContext == NULL || makeCurrent == NULL)
        return 2;
    PFNEGLGETPLATFORMDISPLAYEXTPROC getPlatformDisplay =
        (PFNEGLGETPLATFORMDISPLAYEXTPROC)getProcAddress("eglGetPlatformDisplayEXT");
    if (getPlatformDisplay == NULL)
        return 3;
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, NULL);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !initialize(display, &major, &minor) || !bindAPI(EGL_OPENGL_API))
        return 4;
    const EGLint attributes[] = {EGL_NONE};
    EGLContext context = createContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT || !makeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
        return 5;
    GetStringProc getString = (GetStringProc)getProcAddress("glGetString");
    const unsigned char* renderer = getString != NULL ? getString(0x1F01 /* GL_RENDERER */) : NULL;
    return renderer != NULL && renderer[0] != 0 ? 0 : 6;
}
