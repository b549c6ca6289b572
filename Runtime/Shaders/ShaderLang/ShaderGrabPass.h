#pragma once
// Grab passes: the camera's part of the current render target copied into a temporary render
// texture, published as a global texture ("_GrabTexture" or the pass's name) that later passes
// sample through eye-linear coordinates and the slot's texture matrix. The textures come from the
// texture layer's pool and the camera from the render loops; both layers sit above this one and
// install the hooks. A named grab is made once per camera; every grab texture goes back to the
// pool when the camera is done.
#include <cstdint>

namespace ShaderLang
{
class TexEnvTexture;

// What a grab reads of the camera being rendered.
struct GrabCamera
{
    // The camera's pixel rectangle on the screen (its size sizes the copy when no render texture is active).
    float viewportWidth = 0.0f;
    float viewportHeight = 0.0f;
    // The camera's rectangle in the current render target: x, y, width, height.
    float targetRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool hdr = false;
    // Column-major projection matrix.
    float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct GrabPassHooks
{
    // The camera being rendered; false when none renders (the rendering layer).
    bool (*getCurrentCamera)(GrabCamera& camera) = nullptr;
    // The rest is the texture layer's. The active render texture's size; false for the back buffer.
    bool (*getActiveRenderTextureSize)(int32_t& width, int32_t& height) = nullptr;
    // A pooled render texture with a 24-bit depth buffer; its instance ID, 0 when none.
    int32_t (*getTempBuffer)(int32_t width, int32_t height, int32_t colorFormat) = nullptr;
    void (*releaseTempBuffer)(int32_t instanceID) = nullptr;
    // Copies the rectangle of the current target into the texture (no projection flip).
    void (*grabPixels)(int32_t instanceID, int32_t x, int32_t y, int32_t width, int32_t height) = nullptr;
    // The texture with bilinear filtering, ready to be published; null when it is gone.
    TexEnvTexture* (*prepareForSampling)(int32_t instanceID) = nullptr;
};
GrabPassHooks& GetGrabPassHooks();

// What a grab pass does when applied; grabName -1 is the default "_GrabTexture".
void ApplyGrabPass(int32_t grabName);
// Every grab texture back to the pool (after each camera).
void ReleaseGrabTextures();
// Every grab texture forgotten without a release (the level unload destroyed the scene).
void ForgetGrabTextures();

// Instance ID of the default grab texture (0: none), and of a named one held in this camera.
int32_t GetDefaultGrabTexture();
int32_t GetNamedGrabTexture(int32_t name);
int32_t GetNamedGrabTextureCount();

// The grab slot's texture matrix, column-major: screen-space coordinates 0..1 from eye
// coordinates through the projection, v growing upwards as the copies lie unless the device
// renders with a flipped projection.
void ComputeGrabTextureMatrix(const float projection[16], bool flippedProjection, float out[16]);
// Pixel rectangle of a float one: x and y rounded, width and height from the rounded far edges;
// non-finite values count as 0 and everything saturates to the int range.
void GrabRectToInts(const float rect[4], int32_t out[4]);
} // namespace ShaderLang
