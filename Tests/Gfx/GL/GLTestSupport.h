#pragma once
// One OpenGL device per test program on the surfaceless master context, made once (a gtest
// environment) and reached through the engine's accessors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/Gfx/GL/GLContext.h"
#include "Runtime/Gfx/GL/GLEntryPoints.h"
#include "Runtime/Gfx/GL/GfxDeviceGL.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Gfx/GL/GLCaps.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Support/LogCapture.h"

GfxDeviceGL& TestGLDevice();

// Opaque colours as the device's clear calls take them (RGBA).
inline constexpr float kRed[4] = {1, 0, 0, 1};
inline constexpr float kGreen[4] = {0, 1, 0, 1};
inline constexpr float kBlue[4] = {0, 0, 1, 1};
inline constexpr float kBlack[4] = {0, 0, 0, 1};

// RGBA bytes of one screen pixel.
struct Pixel
{
    int r, g, b, a;
};
Pixel ReadPixel(int x, int y);
// A 0..1 colour channel as the 0-255 value a pixel stores (clamped, rounded).
inline int ChannelByte(float value)
{
    return (int)std::lround(std::min(std::max(value, 0.0f), 1.0f) * 255.0f);
}
// Whether every channel is within tolerance of the expected 0-255 value.
::testing::AssertionResult PixelNear(const Pixel& p, int r, int g, int b, int a, int tolerance = 2);

// The whole screen as the viewport, no scissor, identity matrices, no lighting or fog, depth test off.
void ResetTestDeviceState();
// A quad covering clip space at depth z (-1 near .. 1 far) in the current colour.
void DrawClipSpaceQuad(float z, const ColorRGBAf& color);
// A white quad covering clip space at depth 0 with texture coordinates 0..1 on unit 0.
void DrawClipSpaceTexturedQuad();
