#pragma once
// The forward loop: per-pixel lighting of one entry list. For each object it picks a sub-shader
// and its passes, asks the light manager for the object's lights, renders the shadow maps of the
// shadow-casting lights that reach visible receivers, and draws pass by pass in sort order,
// setting device state only when it changes and merging equal draws through the batcher.
#include <cstdint>

#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Rendering/RenderQueue.h"

class Camera;
class GfxDevice;
class RenderTexture;
struct ActiveLight;
struct RenderLoop;

// Pass types the loops select passes by (the pass's "LIGHTMODE").
enum ShaderPassType
{
    kPassAlways = 0,
    kPassVertex = 1,
    kPassVertexLM = 2,
    kPassVertexLMRGBM = 3,
    kPassForwardBase = 4,
    kPassForwardAdd = 5,
    kPassPrePassBase = 6,
    kPassPrePassFinal = 7,
    kPassShadowCaster = 8,
    kPassShadowCollector = 9,
    kShaderPassTypeCount = 10
};

// Draws objects (opaque phase or not); collectedShadow is the main light's screen-space shadow
// texture when the caller made it (it stays the caller's). Uses the loop's culling results and
// queue range.
void RunForwardRenderLoop(RenderLoop& loop, RenderObjectListArray& objects, bool opaque, bool deferredLeftovers,
                          RenderTexture* collectedShadow, bool linear, bool clearCamera);

// The device's object scale parameter and per-object vector (0, 0, fade, inverse scale);
// "ENABLE_LOD_FADE" is off only for a fade of exactly 0.999.
void SetObjectScaleAndFade(GfxDevice& device, float lodFade, float inverseScale);

// World-to-shadow matrix, shadow texture, fade and sampling offsets of a shadowed light.
void SetShadowReceiverParams(const ActiveLight& light, const Camera& camera, RenderTexture* shadowMap,
                             const Matrix4x4f& worldToShadow, bool noFade);
