#pragma once
// The blur of the screen-space shadow texture that the forward loop collects for a soft-shadowed
// directional light: eight depth-aware taps, rotated per pixel on devices fast enough for it.
#include <cstdint>

class RenderTexture;
struct ActiveLight;

// The eight tap directions (x, y), scaled by the blur radius in texels of the collected texture.
extern const float kShadowBlurOffsets[8][2];

// The collected texture goes back to the pool; the result is a new temporary texture that the
// caller releases, left as the device's render target. When no blur shader can be had the
// collected texture is returned as it is. Softness and fade are the light's shadow settings.
RenderTexture* BlurScreenSpaceShadows(RenderTexture* collected, float cameraFar, float softness, float softnessFade);

// The render loops' hook: softness and fade read from the light's shadow settings.
RenderTexture* BlurActiveLightScreenSpaceShadows(RenderTexture* collected, float cameraFar, const ActiveLight& light);

// What a blur uses, for a viewport (pixels) and a device: the rotated shader's softness is 0.8 of
// the light's; radius in texels = scale x softness'.
struct ShadowBlurChoice
{
    bool rotated;
    float scale;
    float radius;
};
// rotatedUsable: the rotated material exists and its shader runs on the device.
ShadowBlurChoice ChooseShadowBlur(bool rotatedUsable, int32_t fillrate, float viewportWidth, float viewportHeight,
                                  float softness);
