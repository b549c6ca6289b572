// SDL2 opened the first time the player calls it, not at process start: batch runs and runs without a
// display never call it, and loading it maps and relocates some forty libraries (sound servers, X11,
// Wayland, input) a short run would not use. Every SDL function the engine calls is defined here
// with SDL's own declaration (the compiler checks each against SDL's headers) and passes the call on
// to the library's own, looked up at its first call. Without the library a call answers as SDL does
// on failure (-1, null, 0 or nothing) and SDL_GetError says why it could not be loaded. A function
// the engine starts to use gets its line here.
#include <SDL.h>
#include <dlfcn.h>

#include <cstring>
#include <mutex>
#include <type_traits>
#include <string>

#include "Platform/Linux/OnDemandLibrary.h"

namespace
{
// Guards the one load attempt. Threads that arrive while the first is still opening the library
// wait in call_once, so none of them sees s_Library or s_OpenError half set. A failed open uses
// the flag up as well: the load is not tried again for the rest of the run.
std::once_flag s_OpenOnce;
// Written only inside the call_once below. Null means either that nothing has been looked up yet
// or that the open failed. This code does not close the handle, because the function pointers
// cached in the wrappers point into the library.
void* s_Library = nullptr;
// Must stay unchanged once the open has been tried: SDL_GetError hands out a pointer into this
// string, and callers may still hold it.
std::string s_OpenError;

// The lookup goes through the library's own handle. The wrappers below carry the same names as
// SDL's functions, so a search over the whole process could find a wrapper instead, which would
// then call itself.
void* FindSDLFunction(const char* name)
{
    std::call_once(s_OpenOnce, [] { s_Library = OpenSharedLibrary("libSDL2-2.0.so.0", s_OpenError); });
    // A null result has two causes: the library could not be opened, or it is open but does not
    // export the name. The wrappers treat both alike and answer with their failure value.
    return s_Library != nullptr ? dlsym(s_Library, name) : nullptr;
}

// Picks the failure value from the return type alone, at compile time. An SDL_Window* function
// answers null, an int function -1, and an SDL_bool or Uint32 function the zero of its type. A
// function for which that value would mean something else needs KAVRA_SDL_FUNCTION_OR.
template<class Result>
Result Failed()
{
    // The chain has to be if constexpr: the branches not taken are dropped for each Result, and
    // "return nullptr" would not compile in the void case.
    if constexpr (std::is_void_v<Result>)
        return;
    else if constexpr (std::is_pointer_v<Result>)
        return nullptr;
    else if constexpr (std::is_same_v<Result, int>)
        return -1;
    else
        return Result{};
}
} // namespace

// Defines a function under SDL's own name, so the engine's ordinary calls link to it. The static
// pointer is looked up during the first call, under the language's thread-safe initialization, and
// a null is remembered just like a found address. Parameters and Arguments come with their
// parentheses, which keeps their commas inside one macro argument. For a void function Failure is
// a void expression, which a return statement accepts.
#define KAVRA_SDL_FUNCTION_OR(Result, Name, Parameters, Arguments, Failure) \
    extern "C" Result SDLCALL Name Parameters \
    { \
        static const auto real = reinterpret_cast<decltype(&Name)>(FindSDLFunction(#Name)); \
        if (real == nullptr) \
            return Failure; \
        return real Arguments; \
    }
// The usual form, with the failure value taken from the return type. SDL_PollEvent and
// SDL_WaitEventTimeout must not use it: they return int, so they would answer -1, which callers
// that test for non-zero take as an event. The loop in PumpEvents, for one, would then never end.
// They pass 0 explicitly instead.
#define KAVRA_SDL_FUNCTION(Result, Name, Parameters, Arguments) \
    KAVRA_SDL_FUNCTION_OR(Result, Name, Parameters, Arguments, Failed<Result>())

// Each line repeats the parameter names in the argument list, in the same order. The compiler
// checks types only, so two swapped int arguments such as x and y would still build. Without the
// library, SDL_InitSubSystem answers -1, InitializeVideo takes its failure path, and the
// SDL_QuitSubSystem call there does nothing.
KAVRA_SDL_FUNCTION(void, SDL_ClearComposition, (void), ())
KAVRA_SDL_FUNCTION(void, SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev))
KAVRA_SDL_FUNCTION(SDL_Cursor *, SDL_CreateColorCursor, (SDL_Surface *surface, int hot_x, int hot_y), (surface, hot_x, hot_y))
KAVRA_SDL_FUNCTION(SDL_Surface *, SDL_CreateRGBSurfaceWithFormatFrom, (void *pixels, int width, int height, int depth, int pitch, Uint32 format), (pixels, width, height, depth, pitch, format))
KAVRA_SDL_FUNCTION(SDL_Window *, SDL_CreateWindow, (const char *title, int x, int y, int w, int h, Uint32 flags), (title, x, y, w, h, flags))
KAVRA_SDL_FUNCTION(void, SDL_DestroyWindow, (SDL_Window * window), (window))
KAVRA_SDL_FUNCTION(void, SDL_FreeCursor, (SDL_Cursor * cursor), (cursor))
KAVRA_SDL_FUNCTION(void, SDL_FreeSurface, (SDL_Surface * surface), (surface))
KAVRA_SDL_FUNCTION(SDL_GLContext, SDL_GL_CreateContext, (SDL_Window * window), (window))
KAVRA_SDL_FUNCTION(void, SDL_GL_DeleteContext, (SDL_GLContext context), (context))
KAVRA_SDL_FUNCTION(SDL_GLContext, SDL_GL_GetCurrentContext, (void), ())
KAVRA_SDL_FUNCTION(SDL_Window*, SDL_GL_GetCurrentWindow, (void), ())
KAVRA_SDL_FUNCTION(void, SDL_GL_GetDrawableSize, (SDL_Window * window, int *w, int *h), (window, w, h))
KAVRA_SDL_FUNCTION(void *, SDL_GL_GetProcAddress, (const char *proc), (proc))
KAVRA_SDL_FUNCTION(int, SDL_GL_MakeCurrent, (SDL_Window * window, SDL_GLContext context), (window, context))
KAVRA_SDL_FUNCTION(int, SDL_GL_SetAttribute, (SDL_GLattr attr, int value), (attr, value))
KAVRA_SDL_FUNCTION(int, SDL_GL_SetSwapInterval, (int interval), (interval))
KAVRA_SDL_FUNCTION(void, SDL_GL_SwapWindow, (SDL_Window * window), (window))
KAVRA_SDL_FUNCTION(const char *, SDL_GetCurrentVideoDriver, (void), ())
KAVRA_SDL_FUNCTION(SDL_Cursor *, SDL_GetDefaultCursor, (void), ())
KAVRA_SDL_FUNCTION(int, SDL_GetDesktopDisplayMode, (int displayIndex, SDL_DisplayMode * mode), (displayIndex, mode))
KAVRA_SDL_FUNCTION(int, SDL_GetDisplayBounds, (int displayIndex, SDL_Rect * rect), (displayIndex, rect))
KAVRA_SDL_FUNCTION(int, SDL_GetDisplayMode, (int displayIndex, int modeIndex, SDL_DisplayMode * mode), (displayIndex, modeIndex, mode))
KAVRA_SDL_FUNCTION(char *, SDL_GetClipboardText, (void), ())
KAVRA_SDL_FUNCTION(Uint32, SDL_GetGlobalMouseState, (int *x, int *y), (x, y))
KAVRA_SDL_FUNCTION(SDL_Keycode, SDL_GetKeyFromScancode, (SDL_Scancode scancode), (scancode))
KAVRA_SDL_FUNCTION(SDL_Keymod, SDL_GetModState, (void), ())
KAVRA_SDL_FUNCTION(SDL_Window *, SDL_GetMouseFocus, (void), ())
KAVRA_SDL_FUNCTION(int, SDL_GetNumDisplayModes, (int displayIndex), (displayIndex))
KAVRA_SDL_FUNCTION(int, SDL_GetNumVideoDisplays, (void), ())
KAVRA_SDL_FUNCTION(Uint32, SDL_GetRelativeMouseState, (int *x, int *y), (x, y))
KAVRA_SDL_FUNCTION(Uint32, SDL_GetWindowFlags, (SDL_Window * window), (window))
KAVRA_SDL_FUNCTION(SDL_Window *, SDL_GetWindowFromID, (Uint32 id), (id))
KAVRA_SDL_FUNCTION(Uint32, SDL_GetWindowID, (SDL_Window * window), (window))
KAVRA_SDL_FUNCTION(void, SDL_GetWindowPosition, (SDL_Window * window, int *x, int *y), (window, x, y))
KAVRA_SDL_FUNCTION(void, SDL_GetWindowSize, (SDL_Window * window, int *w, int *h), (window, w, h))
KAVRA_SDL_FUNCTION(int, SDL_InitSubSystem, (Uint32 flags), (flags))
KAVRA_SDL_FUNCTION_OR(int, SDL_GetNumAudioDevices, (int iscapture), (iscapture), 0)
KAVRA_SDL_FUNCTION_OR(SDL_AudioDeviceID, SDL_OpenAudioDevice, (const char *device, int iscapture, const SDL_AudioSpec *desired, SDL_AudioSpec *obtained, int allowed_changes), (device, iscapture, desired, obtained, allowed_changes), 0)
KAVRA_SDL_FUNCTION(void, SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause_on), (dev, pause_on))
KAVRA_SDL_FUNCTION(SDL_bool, SDL_IsTextInputActive, (void), ())
KAVRA_SDL_FUNCTION(void, SDL_JoystickClose, (SDL_Joystick *joystick), (joystick))
KAVRA_SDL_FUNCTION(SDL_JoystickID, SDL_JoystickInstanceID, (SDL_Joystick *joystick), (joystick))
KAVRA_SDL_FUNCTION(const char *, SDL_JoystickName, (SDL_Joystick *joystick), (joystick))
KAVRA_SDL_FUNCTION(int, SDL_JoystickNumAxes, (SDL_Joystick *joystick), (joystick))
KAVRA_SDL_FUNCTION(int, SDL_JoystickNumButtons, (SDL_Joystick *joystick), (joystick))
KAVRA_SDL_FUNCTION(int, SDL_JoystickNumHats, (SDL_Joystick *joystick), (joystick))
KAVRA_SDL_FUNCTION(SDL_Joystick *, SDL_JoystickOpen, (int device_index), (device_index))
KAVRA_SDL_FUNCTION(int, SDL_NumJoysticks, (void), ())
KAVRA_SDL_FUNCTION_OR(int, SDL_PollEvent, (SDL_Event * event), (event), 0)
KAVRA_SDL_FUNCTION(void, SDL_PumpEvents, (void), ())
KAVRA_SDL_FUNCTION(int, SDL_PushEvent, (SDL_Event * event), (event))
KAVRA_SDL_FUNCTION(void, SDL_Quit, (void), ())
KAVRA_SDL_FUNCTION(void, SDL_QuitSubSystem, (Uint32 flags), (flags))
KAVRA_SDL_FUNCTION(Uint32, SDL_RegisterEvents, (int numevents), (numevents))
KAVRA_SDL_FUNCTION(int, SDL_SetClipboardText, (const char *text), (text))
KAVRA_SDL_FUNCTION(void, SDL_SetCursor, (SDL_Cursor * cursor), (cursor))
KAVRA_SDL_FUNCTION(SDL_bool, SDL_SetHint, (const char *name, const char *value), (name, value))
KAVRA_SDL_FUNCTION(int, SDL_SetRelativeMouseMode, (SDL_bool enabled), (enabled))
KAVRA_SDL_FUNCTION(void, SDL_SetTextInputRect, (const SDL_Rect *rect), (rect))
KAVRA_SDL_FUNCTION(void, SDL_SetWindowBordered, (SDL_Window * window, SDL_bool bordered), (window, bordered))
KAVRA_SDL_FUNCTION(int, SDL_SetWindowFullscreen, (SDL_Window * window, Uint32 flags), (window, flags))
KAVRA_SDL_FUNCTION(void, SDL_SetWindowGrab, (SDL_Window * window, SDL_bool grabbed), (window, grabbed))
KAVRA_SDL_FUNCTION(void, SDL_SetWindowPosition, (SDL_Window * window, int x, int y), (window, x, y))
KAVRA_SDL_FUNCTION(void, SDL_SetWindowSize, (SDL_Window * window, int w, int h), (window, w, h))
KAVRA_SDL_FUNCTION(void, SDL_SetWindowTitle, (SDL_Window * window, const char *title), (window, title))
KAVRA_SDL_FUNCTION(int, SDL_ShowCursor, (int toggle), (toggle))
KAVRA_SDL_FUNCTION(int, SDL_ShowMessageBox, (const SDL_MessageBoxData *messageboxdata, int *buttonid), (messageboxdata, buttonid))
KAVRA_SDL_FUNCTION(void, SDL_ShowWindow, (SDL_Window * window), (window))
KAVRA_SDL_FUNCTION_OR(int, SDL_WaitEventTimeout, (SDL_Event * event, int timeout), (event, timeout), 0)
KAVRA_SDL_FUNCTION(int, SDL_WarpMouseGlobal, (int x, int y), (x, y))
KAVRA_SDL_FUNCTION(void, SDL_WarpMouseInWindow, (SDL_Window * window, int x, int y), (window, x, y))
KAVRA_SDL_FUNCTION(Uint32, SDL_WasInit, (Uint32 flags), (flags))
KAVRA_SDL_FUNCTION(void, SDL_free, (void *mem), (mem))

extern "C" const char* SDLCALL SDL_GetError(void)
{
    // This lookup makes the load attempt if no other SDL call has done so yet, so s_OpenError is
    // already filled in when the next line reads it.
    static const auto real = reinterpret_cast<decltype(&SDL_GetError)>(FindSDLFunction("SDL_GetError"));
    return real != nullptr ? real() : s_OpenError.c_str();
}

// SDL_zero and its kin: no reason to load SDL for them.
extern "C" void* SDLCALL SDL_memset(SDL_OUT_BYTECAP(len) void* dst, int c, size_t len)
{
    // Keeps SDL's contract: dst is returned, and a len of 0 writes nothing.
    return memset(dst, c, len);
}

#undef KAVRA_SDL_FUNCTION_OR
#undef KAVRA_SDL_FUNCTION
