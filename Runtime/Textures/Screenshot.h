#pragma once
// Screenshots: the request a script recorded is captured at the end of the frame from the device's
// back buffer, optionally enlarged by rendering the frame again with sub-pixel camera offsets, and
// written as a PNG file on a writer thread.
#include <cstdint>
#include <string>

class Matrix4x4f;

// What an enlarged capture needs of the render loops, which sit above this layer. begin runs once
// before the jittered renders (the loops remember their cameras), jitter before each render with
// the offset (dx, dy) in pixels of the final image's grid, and end once after them (the cameras get
// their automatic projections back). Without hooks the frame is rendered again without offsets.
struct SuperSizeCaptureHooks
{
    void (*begin)(int32_t superSize) = nullptr;
    void (*jitter)(float dx, float dy) = nullptr;
    void (*end)() = nullptr;
};
void SetSuperSizeCaptureHooks(const SuperSizeCaptureHooks& hooks);

// The camera offset of an enlarged capture: shifts projection by (dx, dy) pixels of a viewport of
// half size (halfWidth, halfHeight) in pixels.
void JitterProjectionMatrix(Matrix4x4f& projection, bool orthographic, float dx, float dy, float halfWidth,
                            float halfHeight);

// The frame loop's screenshot step: captures the window (the screen manager's size) now and hands
// the image to the writer thread. superSize below 2 captures at window size, n (at most 16)
// builds an n times larger image from n x n renders, with mipmapped textures' bias lowered by
// 1 + log2(n) and the anisotropy limits at 16 meanwhile. A failed read-back logs "Failed to capture
// screen shot".
void ProcessScreenShotRequest(const std::string& path, int32_t superSize);
// Captures (x, y, width, height) of the window and writes the file before returning; false when
// the read-back or the write failed.
bool CaptureScreenShotRectNow(const std::string& path, int32_t x, int32_t y, int32_t width, int32_t height);
// Joins the writer thread (a full scene unload, the tests); nothing when none runs.
void WaitForScreenShotWriter();

// Puts the step into the frame loop and the writer's join into level loading.
void InstallScreenshotSteps();
