#pragma once
// The render loop a camera owns: it turns the camera's culling output into render-queue entries
// per material slot, splits them into an opaque and a transparent list and runs the loop of the
// camera's rendering path over them, with the skybox and the after-opaque image effects between
// the two phases.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/ImageFilters.h"
#include "Runtime/Rendering/RenderQueue.h"

class Camera;
class Object;
class RenderTexture;

constexpr int32_t kMaxRenderLoopTempBuffers = 8;

struct RenderLoop
{
    Camera* camera = nullptr;
    CullResults* cullResults = nullptr;
    const void* shadowCullData = nullptr;
    Matrix4x4f worldToCamera;
    Rectf renderRect;
    Vector3f cameraPosition = Vector3f::zero;
    uint8_t viewDepthDistances = 0;
    uint8_t hasReplacementShader = 0;
    int32_t queueRangeMin = kQueueIndexMin;
    int32_t queueRangeMax = kTransparentQueueIndexMin;
    RenderObjectListArray opaqueObjects{kMemDynamicArray};
    RenderObjectListArray transparentObjects{kMemDynamicArray};
    ImageFilters* imageFilters = nullptr;
    RenderTexture* tempBuffers[kMaxRenderLoopTempBuffers] = {};
    int32_t tempBufferCount = 0;

    // Copies the camera's matrix, position and render rectangle, chooses how distances are measured
    // and empties both lists and the temporary buffers.
    void SetupCamera(bool hasReplacement);
    ImageFilters& GetImageFilters() { return *imageFilters; }
    // Grabs the screen when the camera draws straight into it, then runs the chain: afterOpaque
    // from the dispatcher, false from the camera at its end.
    void RunImageEffects(RenderTexture* target, bool afterOpaque);
};

RenderLoop* CreateRenderLoop(Camera& camera);
// Null is ignored.
void DeleteRenderLoop(RenderLoop* loop);

// Builds the entries of the culled results and draws them with the loop of the resolved rendering
// path (0 vertex-lit, 1 forward, 2 deferred lighting).
void DispatchRenderLoop(RenderLoop& loop, RenderingPath path, CullResults& results);
// The entry building alone (the first half of the dispatch); the results stay set in the loop.
void BuildRenderQueueEntries(RenderLoop& loop, CullResults& results);

// Temporary render textures taken while the camera renders; at most 8 a frame. Released (with the
// shader layer's grab textures) after the camera has rendered.
void PushTempBuffer(RenderLoop& loop, RenderTexture* texture);
void ReleaseTempBuffers(RenderLoop& loop);
