/*
 * Turns a camera's culling results into draw entries and runs the passes that draw them.
 * DispatchRenderLoop first has BuildRenderQueueEntries take the camera's state and sort each
 * visible material slot into the opaque or transparent list. It then draws the opaque list by the
 * chosen path, the skybox, the after-opaque image effects and the transparent list, in that order.
 * The RenderLoop object carries the shared state between these steps: the lists, the queue range,
 * the cull results and the temporary buffers, which ReleaseTempBuffers hands back in a separate
 * call.
 */
#include "Runtime/Rendering/RenderLoop.h"

#include <cstring>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/DeferredRenderLoop.h"
#include "Runtime/Rendering/ForwardRenderLoop.h"
#include "Runtime/Rendering/RendererBase.h"
#include "Runtime/Rendering/ReplacementRenderLoop.h"
#include "Runtime/Rendering/VertexLitRenderLoop.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/RuntimeShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderGrabPass.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TemporaryRenderTexturePool.h"

namespace
{
// An inverse scale whose exponent bits are all set (infinite or NaN) gets no entries.
bool HasNonFiniteBits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    // The mask keeps the exponent and drops sign and mantissa: 1.0f is 0x3F800000 and passes as
    // finite, while infinity (0x7F800000) and a NaN such as 0x7FC00000 both give 0x7F800000.
    // Testing integer bits also holds up under compiler settings that assume floats are never NaN.
    return (bits & 0x7F800000u) == 0x7F800000u;
}

// An empty slot draws with the fallback material. The result can still be null, so callers must
// test it.
Material* ResolveMaterial(const RendererBase& renderer, int32_t slot)
{
    if (Material* material = renderer.GetMaterial(slot).Get())
        return material;
    return Material::GetFallbackMaterial();
}
} // namespace

void RenderLoop::SetupCamera(bool hasReplacement)
{
    worldToCamera = camera->GetWorldToCameraMatrix();
    cameraPosition = camera->GetPosition();
    renderRect = camera->GetRenderRectangle();
    const int32_t sortMode = camera->GetTransparencySortMode();
    // Mode 2 forces sorting by depth along the view axis and mode 1 by distance from the camera
    // position; any other value follows the projection, depth for orthographic and distance for
    // perspective.
    if (sortMode == 2)
        viewDepthDistances = 1;
    else if (sortMode == 1)
        viewDepthDistances = 0;
    else
        viewDepthDistances = camera->GetOrthographic() ? 1 : 0;
    hasReplacementShader = hasReplacement ? 1 : 0;
    opaqueObjects.resize_uninitialized(0);
    transparentObjects.resize_uninitialized(0);
    // Only the count is reset and nothing is released, so buffers still recorded here must have
    // gone through ReleaseTempBuffers before the next set-up.
    tempBufferCount = 0;
}

void RenderLoop::RunImageEffects(RenderTexture* target, bool afterOpaque)
{
    ImageFilters& filters = GetImageFilters();
    const bool hdr = camera->NeedsIntermediateTexture();
    // The screen is copied only when there are filters and the camera asks for it; the same flag
    // tells the run callback whether a grab was wanted.
    const bool grab = !filters.IsEmpty() && camera->ImageFiltersGrabScreen(hdr);
    if (grab && filters.grabTexture != nullptr)
    {
        if (RenderTexture* texture = filters.grabTexture(filters, afterOpaque, hdr))
        {
            const Rectf rect = camera->GetScreenViewportRect();
            // The casts drop fractions, so a viewport starting at 10.7 is read from pixel 10.
            texture->GrabPixels((int32_t)rect.x, (int32_t)rect.y, (int32_t)rect.width, (int32_t)rect.height);
        }
    }
    if (filters.run != nullptr)
        filters.run(filters, target, hdr, afterOpaque, grab, hdr);
}

RenderLoop* CreateRenderLoop(Camera& camera)
{
    RenderLoop* loop = KAVRA_NEW(RenderLoop, kMemRenderer)();
    // The camera is borrowed: DeleteRenderLoop frees the filters and the loop but not the camera,
    // which must outlive its use here.
    loop->camera = &camera;
    loop->worldToCamera.SetIdentity();
    loop->imageFilters = KAVRA_NEW(ImageFilters, kMemRenderer)();
    return loop;
}

void DeleteRenderLoop(RenderLoop* loop)
{
    if (loop == nullptr)
        return;
    KAVRA_DELETE(loop->imageFilters, kMemRenderer);
    KAVRA_DELETE(loop, kMemRenderer);
}

void BuildRenderQueueEntries(RenderLoop& loop, CullResults& results)
{
    loop.cullResults = &results;
    loop.shadowCullData = results.shadowCullData;
    Shader* replacement = results.replacementShader;
    const ShaderLang::RuntimeShader* replacementRuntime = replacement != nullptr ? replacement->GetRuntimeShader() : nullptr;
    // Must come before the loop over the nodes, since it empties both lists and sets the matrix,
    // position and sort mode read below.
    loop.SetupCamera(replacement != nullptr);
    const bool useTag = replacement != nullptr && results.replacementTagSet;

    const float* m = loop.worldToCamera.GetPtr();
    const Vector3f cameraPosition = loop.cameraPosition;
    const bool viewDepth = loop.viewDepthDistances != 0;
    const size_t nodeCount = results.visibleNodes.size();
    loop.opaqueObjects.reserve(nodeCount);
    for (size_t n = 0; n < nodeCount; ++n)
    {
        const VisibleNode& node = results.visibleNodes[n];
        if (HasNonFiniteBits(node.inverseScale))
            continue;
        RendererBase& renderer = *node.renderer;
        const Vector3f& c = node.worldAABB.m_Center;
        // Third row of the column-major view matrix applied to the bounds' centre, giving its
        // view-space z.
        const float viewZ = m[2] * c.x + m[6] * c.y + m[10] * c.z + m[14];
        float distance;
        if (viewDepth)
            distance = viewZ;
        else
        {
            const Vector3f d = c - cameraPosition;
            // Negated so that farther means lower, as with view z. A centre offset by (3, 4, 0)
            // gets -25; the square root is skipped because it would not change the order.
            distance = -(d.x * d.x + d.y * d.y + d.z * d.z);
        }
        // A positive fudge makes the object count as farther away: -10 with a fudge of 3 becomes
        // -13.
        distance -= renderer.GetSortingFudge();

        const int32_t materialCount = renderer.GetMaterialCount();
        if (materialCount <= 0)
            continue;
        const int32_t staticBatchKey = renderer.GetStaticBatchKey();
        const uint16_t lightmapIndex = renderer.GetLightmapIndex();
        for (int32_t slot = 0; slot < materialCount; ++slot)
        {
            Material* material = ResolveMaterial(renderer, slot);
            if (material == nullptr)
                continue;
            // Without a tag, a replacement shader draws every object with its subshader 0; -1 is
            // stored when there is no replacement.
            int32_t subShader = replacement != nullptr ? 0 : -1;
            Shader* shader = material->GetShader();
            if (useTag)
            {
                // With a tag, the object's own shader supplies the value and the replacement must
                // have a subshader with the same one. An object whose shader lacks the tag, or
                // whose value has no counterpart, is left out of the camera's picture.
                const ShaderLang::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
                const int32_t value = runtime != nullptr ? runtime->GetTag(results.replacementTag, false) : -1;
                if (value < 0)
                    continue;
                subShader = replacement->GetSubShaderWithTagValue(results.replacementTag, value);
                if (subShader == -1)
                    continue;
            }
            // A custom queue of zero or more on the material wins even over a replacement shader;
            // otherwise the queue comes from whichever shader will draw.
            int32_t queue = material->GetCustomRenderQueue();
            if (queue < 0)
            {
                if (replacement == nullptr)
                    queue = material->GetActualRenderQueue();
                else
                    queue = replacementRuntime != nullptr ? replacementRuntime->GetSubShaderQueue(subShader) : 2000;
            }
            RenderObjectListArray& list = queue > kGeometryQueueIndexMax ? loop.transparentObjects : loop.opaqueObjects;
            RenderQueueEntry& entry = *RenderObjectList::Push(list);
            entry.material = material;
            entry.queue = (int16_t)queue;
            entry.subsetIndex = (uint16_t)renderer.GetSubsetIndex(slot);
            entry.subShaderIndex = (int16_t)subShader;
            entry.materialIndex = (uint16_t)slot;
            entry.lightmapIndex = lightmapIndex;
            entry.staticBatchKey = staticBatchKey;
            entry.distance = distance;
            entry.viewDepth = -viewZ;
            // Points into results.visibleNodes, so that array must not be resized or freed while
            // the entries are in use.
            entry.node = &node;
            entry.shader = replacement != nullptr ? replacement : shader;
            entry.sortingLayer = renderer.GetSortingLayer();
            entry.sortingOrder = renderer.GetSortingOrder();
        }
    }
}

void DispatchRenderLoop(RenderLoop& loop, RenderingPath path, CullResults& results)
{
    GfxDevice& device = GetGfxDevice();
    // Read before any pass runs so that the caller's wireframe setting can be put back at the end.
    const bool wireframe = device.GetWireframe();
    BuildRenderQueueEntries(loop, results);
    const bool linear = GetActiveColorSpace() == 1;

    // The camera depth textures the deferred-lighting loop makes, and whether it rendered the depth
    // one (both stay null on the other paths, and the depth-texture steps draw nothing).
    RenderTexture* depthTexture = nullptr;
    RenderTexture* depthNormalsTexture = nullptr;
    bool depthTextureRendered = false;

    // Opaque phase.
    loop.queueRangeMin = kQueueIndexMin;
    loop.queueRangeMax = kTransparentQueueIndexMin;
    // Vertex lit is the catch-all: any path value other than forward and deferred lighting ends up
    // there.
    const bool vertexLit = path != kRenderPathForward && path != kRenderPathDeferredLighting;
    if (path == kRenderPathDeferredLighting)
    {
        RenderObjectListArray leftovers(kMemDynamicArray);
        RenderTexture* collectedShadow = nullptr;
        RunDeferredLightingRenderLoop(loop, loop.opaqueObjects, leftovers, depthTexture, depthNormalsTexture,
                                      collectedShadow, results.activeLights, linear, depthTextureRendered);
        // Objects the deferred loop could not take are drawn forward, reusing the shadow texture
        // it collected.
        if (!leftovers.empty())
        {
            RunForwardRenderLoop(loop, leftovers, true, true, collectedShadow, linear, false);
            // The leftovers join the depth-normals texture (the depth one has them already) and
            // the camera is set up in full again.
            RenderCameraDepthTextures(*loop.camera, depthTexture, depthNormalsTexture, leftovers,
                                      depthTextureRendered, true, true);
        }
    }
    else if (vertexLit)
        RunVertexLitRenderLoop(loop, loop.opaqueObjects, true, linear, true);
    else
        RunForwardRenderLoop(loop, loop.opaqueObjects, true, false, nullptr, linear, true);

    // sRGB writing is switched on around the skybox only in linear colour space, and off again
    // before the image effects run.
    device.SetSRGBWrite(linear);
    loop.camera->DrawSkyboxIfNeeded();
    device.SetSRGBWrite(false);
    // Run between the phases, so these effects see the opaque objects and skybox but not the
    // transparent objects drawn afterwards.
    loop.RunImageEffects(loop.camera->GetTargetTexture(), true);

    // Transparent phase.
    loop.queueRangeMin = kTransparentQueueIndexMin;
    loop.queueRangeMax = kQueueIndexMax;
    // Deferred lighting takes the forward branch here, so its transparent objects are drawn the
    // same way as on the forward path.
    if (vertexLit)
        RunVertexLitRenderLoop(loop, loop.transparentObjects, false, linear, false);
    else
        RunForwardRenderLoop(loop, loop.transparentObjects, false, false, nullptr, linear, false);
    // Transparent objects join the deferred depth textures (the reduced camera set-up afterwards).
    RenderCameraDepthTextures(*loop.camera, depthTexture, depthNormalsTexture, loop.transparentObjects,
                              depthTextureRendered, false, false);

    // The results belong to the caller, so the loop drops its pointers. The lists keep their
    // entries until the next set-up, but their node pointers are good only as long as those
    // results.
    loop.cullResults = nullptr;
    loop.shadowCullData = nullptr;
    device.SetWireframe(wireframe);
}

void PushTempBuffer(RenderLoop& loop, RenderTexture* texture)
{
    if (loop.tempBufferCount >= kMaxRenderLoopTempBuffers)
        return;
    loop.tempBuffers[loop.tempBufferCount++] = texture;
}

void ReleaseTempBuffers(RenderLoop& loop)
{
    for (int32_t i = 0; i < loop.tempBufferCount; ++i)
    {
        // The pool may be absent; the slot is cleared either way, so no stale pointer remains.
        if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool())
            pool->ReleaseTempBuffer(loop.tempBuffers[i]);
        loop.tempBuffers[i] = nullptr;
    }
    loop.tempBufferCount = 0;
    // Grab textures are released even when no temporary buffer was recorded.
    ShaderLang::ReleaseGrabTextures();
}
