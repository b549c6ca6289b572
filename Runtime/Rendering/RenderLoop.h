#pragma once
// The render loop a camera owns: it turns the camera's culling output into render-queue entries
// per material slot, splits them into an opaque and a transparent list and runs the loop of the
// camera's rendering path over them.
#include <cstdint>

#include "Runtime/Rendering/CullResults.h"

class Camera;
class RenderTexture;
struct RenderLoop;

RenderLoop* CreateRenderLoop(Camera& camera);
// Null is ignored.
void DeleteRenderLoop(RenderLoop* loop);

// Draws the culled results with the loop of the resolved rendering path (0 vertex-lit, 1 forward,
// 2 deferred lighting).
void DispatchRenderLoop(RenderLoop& loop, RenderingPath path, CullResults& results);

// Temporary render textures taken while the camera renders; at most 8 a frame. Released (with the
// shader layer's grab textures) after the camera has rendered.
void PushTempBuffer(RenderLoop& loop, RenderTexture* texture);
void ReleaseTempBuffers(RenderLoop& loop);
