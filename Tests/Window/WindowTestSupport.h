#pragma once
// The window tests' set-up: an Xvfb server of their own (1024 x 768), SDL's video on it, SDL's
// OpenGL contexts in place of the windowless ones and the OpenGL device, made once per program.
// Pixels are read back from the X server (what the window really shows) and through the device.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Support/RunTool.h"
#include "Support/XvfbSession.h"

constexpr int kXvfbWidth = 1024;
constexpr int kXvfbHeight = 768;

// Null when the environment could not start (the tests skip with the reason).
XvfbSession* GetTestXvfb();
// Why the window tests cannot run here; empty when they can.
std::string WindowTestsUnavailableReason();

#define SKIP_WITHOUT_WINDOW_SYSTEM()                                                                                    \
    do                                                                                                                 \
    {                                                                                                                  \
        const std::string reason = WindowTestsUnavailableReason();                                                     \
        if (!reason.empty())                                                                                           \
            GTEST_SKIP() << reason;                                                                                    \
    } while (0)

struct WindowPixel
{
    int r = -1, g = -1, b = -1;
};
// One pixel of the window as the X server has it (window coordinates, top left origin).
WindowPixel ReadWindowPixel(SDL_Window* window, int x, int y);
::testing::AssertionResult WindowPixelNear(const WindowPixel& p, int r, int g, int b, int tolerance = 3);
// The same for any X window by its id (another process's), on a connection of its own.
WindowPixel ReadXWindowPixel(unsigned long window, int x, int y);
// One pixel of the engine's screen read back through the graphics device (on the thread that
// draws, bottom left origin): what the next present will show.
WindowPixel ReadScreenPixel(int x, int y);
// Waits until the device has shown every frame presented so far (the window then shows it).
void WaitForPresentedFrames();
// The X server's id of the window (0 for none).
unsigned long GetXWindowID(SDL_Window* window);
// The window's size as the X server has it.
void GetXWindowSize(SDL_Window* window, int& width, int& height);
// Where the X server's pointer is, in window coordinates.
bool GetPointerInWindow(SDL_Window* window, int& x, int& y);
// Pumps the window system's events until done() is true or about two seconds passed.
bool PumpUntil(const std::function<bool()>& done);
