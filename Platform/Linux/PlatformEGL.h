#pragma once
// The operating system's OpenGL contexts: EGL on a surfaceless display (no window system), the
// kind the player uses in batch mode and the tests draw into. libEGL is opened at run time, so a
// machine without it fails the graphics start-up with a message instead of failing to start.
// Contexts are opaque pointers (EGLContext); the calls are meant for the graphics context layer.
#include <string>

namespace PlatformEGL
{
// Opens libEGL and initialises the surfaceless display once per process; true when it is ready.
// On failure the reason goes to error.
bool OpenSurfacelessDisplay(std::string& error);
bool IsDisplayOpen();
// The EGL version text of the open display ("1.5" ...), empty when none is open.
std::string GetDisplayVersion();

// A desktop OpenGL context with the compatibility profile (the fixed-function pipeline included),
// sharing objects with share when that is not null. Null on failure, with the reason in error.
void* CreateContext(void* share, std::string& error);
// Makes context current on the calling thread; null releases whatever the thread has current.
// A context can be current on one thread at a time: the thread that had it must release it first.
bool MakeCurrent(void* context, std::string& error);
// The context current on the calling thread, or null.
void* GetCurrentContext();
bool DestroyContext(void* context, std::string& error);
// An OpenGL or EGL entry point by name (core functions included), null when unknown.
void* GetProcAddress(const char* name);
// Lets the calling thread's EGL state go (after it released its context), as a thread that ends does.
void ReleaseThread();
// Terminates the display; the next OpenSurfacelessDisplay initialises it again.
void CloseDisplay();
} // namespace PlatformEGL
