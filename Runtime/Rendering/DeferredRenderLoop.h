#pragma once
// The deferred-lighting (light pre-pass) loop of the opaque list: a base pass writes normals and
// depth of every object with a "PREPASSBASE" pass (stencil bits mark what the lights must skip), a
// light pass accumulates each visible light into a screen-size light buffer by drawing its volume,
// and a final pass draws the objects again with their "PREPASSFINAL" pass reading that buffer.
// Objects without a deferred sub-shader are handed back for the forward loop.
#include <cstdint>

#include "Runtime/Rendering/RenderQueue.h"

class RenderTexture;
struct ActiveLights;
struct RenderLoop;

// Every texture it hands out is also pushed to the loop's temporary buffers. collectedShadow is
// written only when the main light yields a screen-space shadow texture.
void RunDeferredLightingRenderLoop(RenderLoop& loop, RenderObjectListArray& objects, RenderObjectListArray& leftovers,
                                   RenderTexture*& depthTexture, RenderTexture*& depthNormalsTexture,
                                   RenderTexture*& collectedShadow, const ActiveLights& activeLights, bool linear,
                                   bool& depthTextureRendered);

// The stencil bit (0..3) of each of the 32 layers, or -1: the first four layers excluded by some
// light's culling mask get bits 3, 2, 1, 0 in layer order. lightsMask is the AND of the enabled
// lights' culling masks.
void BuildDeferredLayerStencilTable(uint32_t lightsMask, int32_t table[32]);
// The stencil bits of the layers outside a light's culling mask.
uint32_t DeferredLightExcludedLayerBits(uint32_t cullingMask, const int32_t table[32]);

// How many times a light is drawn (baked mode 2, or 1 with dual lightmaps: twice) and the stencil
// test of draw i: the pixels it lights are those whose masked stencil equals the reference.
int32_t DeferredLightDrawCount(int32_t bakedMode, bool dualLightmaps);
struct DeferredLightStencil
{
    int32_t readMask;
    int32_t writeMask;
    int32_t reference;
    // Pass, fail and depth-fail: keep, or zero to clear the culled volume's bit.
    int32_t operation;
};
DeferredLightStencil ComputeDeferredLightStencil(int32_t bakedMode, bool dualLightmaps, int32_t drawIndex,
                                                 uint32_t excludedLayerBits, bool culledVolume);
