/*
 * Finds what a camera sees and gathers what rendering needs about it. CullScene fills the
 * parameters inside the results from the scene, the intermediate renderers and the terrains;
 * ExecuteSceneCulling then runs ExecuteCulling on them. That step culls five node lists by planes
 * or by occlusion, culls lights, runs the visibility callbacks and finally records each remaining
 * renderer's transform. Index lists, visible nodes and light runs stay parallel, so nodes dropped
 * late have to be removed from all that follow them. OcclusionCullShadowCasters starts from a
 * camera's finished results and falls back to plane culling without them.
 */
#include "Runtime/Lighting/CullingExecution.h"

#include <cmath>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LODGroup.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/Scene.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/TerrainManagerInterface.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/IntermediateRenderers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/RuntimeShader.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Runtime/Rendering/Renderer.h"

// The per-node half of culling, run on what the plane or occlusion test left over: layer mask,
// removed renderers, LOD, then the layer's own cull distance. Nodes are rejected by the cheap
// tests first.
bool IsNodeVisible(const SceneNode& node, const AABB& bounds, const CullingParameters& p)
{
    // Layer 3 tests bit value 8. Masking with 31 keeps the shift, and the array indices below,
    // within 32 entries.
    if ((p.cullingMask & (1u << (node.layer & 31))) == 0)
        return false;
    if (node.renderer == nullptr || node.pendingRemoval)
        return false;
    // A LOD group enabled while culling ran has no mask entry for this camera yet: not LOD-culled.
    if (node.lodMask != 0 && node.lodGroupIndex >= 0 && node.lodGroupIndex < p.lodMaskCount &&
        (node.lodMask & p.lodMasks[node.lodGroupIndex]) == 0)
        return false;
    if (p.layerCullMode == kLayerCullPlanar)
    {
        // Tests one plane only: the direction of plane 5, with the layer's own distance in place
        // of that plane's.
        const Plane plane(p.planes[5].normal, p.layerCullDistances[node.layer & 31]);
        return IntersectAABBPlanes(bounds, &plane, 1);
    }
    if (p.layerCullMode == kLayerCullRadial)
    {
        const float r = p.layerCullDistances[node.layer & 31];
        // Zero means that the layer has no distance limit.
        if (r == 0.0f)
            return true;
        // Measured to the centre of the bounds, whatever their size: with a limit of 10, a centre
        // 12 away gives 144 > 100 and is culled, even if the box reaches nearer.
        const float d2 = SqrMagnitude(bounds.m_Center - p.position);
        return !(d2 > r * r);
    }
    return true;
}

namespace
{
// Keeps, in order and in place, the indices whose node passes the per-node test.
int32_t FilterVisible(int32_t* indices, int32_t size, const NodeList& list, const CullingParameters& p)
{
    int32_t kept = 0;
    for (int32_t k = 0; k < size; ++k)
    {
        const int32_t l = indices[k];
        // Writing in place works because kept never runs ahead of k, so no index is overwritten
        // before it is read.
        if (IsNodeVisible(list.nodes[l], list.bounds[l], p))
            indices[kept++] = l;
    }
    return kept;
}
// Appends the index of every box that intersects the planes; N is the plane count when not 0.
template<int N>
int32_t PlaneCull(const AABB* bounds, int32_t count, const Plane* planes, int32_t* out, int planeCount = N)
{
    // The output needs room for count indices, as every box may pass. With N fixed at compile time
    // the plane count is a constant in the test; N = 0 uses the argument.
    int32_t size = 0;
    for (int32_t l = 0; l < count; ++l)
        if (IntersectAABBPlanes(bounds[l], planes, N != 0 ? N : planeCount))
            out[size++] = l;
    return size;
}
} // namespace

void FrustumCullNodeLists(const CullingParameters& p, CullingOutput& output)
{
    for (int i = 0; i < kCullingNodeListCount; ++i)
    {
        const NodeList& list = p.nodeLists[i];
        IndexList& out = output.lists[i];
        // Emptied before the checks, so a list that is skipped does not keep indices of an earlier
        // run.
        out.size = 0;
        if (list.count <= 0 || out.indices == nullptr)
            continue;
        // Nodes past the output's capacity are not tested, which keeps PlaneCull within the
        // buffer.
        const int32_t count = list.count < out.capacity ? list.count : out.capacity;
        // The common plane count gets a loop of its own that the compiler unrolls.
        const int32_t size = p.planeCount == 6 ? PlaneCull<6>(list.bounds, count, p.planes, out.indices)
                                               : PlaneCull<0>(list.bounds, count, p.planes, out.indices, p.planeCount);
        // The plane pass reads only the packed bounds; the nodes themselves are looked at just for
        // the boxes that passed.
        out.size = FilterVisible(out.indices, size, list, p);
    }
}

// Culls list 0 with the baked visibility query and the other lists box by box against the
// resulting occlusion buffer. When occlusion cannot be used, the flags in the parameters are
// cleared, so that later steps see it, and all lists get plane culling instead.
void OcclusionCullNodeLists(CullingParameters& p, CullingOutput& output)
{
    OcclusionKit& kit = GetOcclusionKit();
    OcclusionVisibility* visibility = output.visibility;
    if (visibility == nullptr || p.query == nullptr)
    {
        p.useOcclusionCulling = false;
        p.useOcclusionForShadowCasters = false;
        FrustumCullNodeLists(p, output);
        return;
    }
    OcclusionCamera camera;
    for (int k = 0; k < 16; ++k)
        camera.worldToClip[k] = p.worldToClip.m_Data[k];
    camera.position[0] = p.position.x;
    camera.position[1] = p.position.y;
    camera.position[2] = p.position.z;
    // Declared outside the branch because the camera record only points to it, and the query reads
    // it further down.
    float extra[4 * (kMaxCullingPlanes - 6)];
    if (p.planeCount > 6)
    {
        // The first six planes are not passed on here, only those after them. With eight planes
        // the count is 2: plane 6 fills extra[0] to extra[3], plane 7 extra[4] to extra[7].
        camera.extraPlaneCount = p.planeCount - 6;
        for (int k = 0; k < camera.extraPlaneCount; ++k)
        {
            const Plane& plane = p.planes[6 + k];
            extra[4 * k + 0] = plane.normal.x;
            extra[4 * k + 1] = plane.normal.y;
            extra[4 * k + 2] = plane.normal.z;
            extra[4 * k + 3] = plane.distance;
        }
        camera.extraPlanes = extra;
    }
    kit.SetDebugWord(p.query, p.queryDebugWord);
    // The dynamic lists are tested against the same visibility, so one failed query sends all
    // lists to plane culling, list 0 included.
    if (kit.QueryPortalVisibility(p.query, p.queryFlags, *visibility, camera) == kOcclusionQueryFailed)
    {
        p.useOcclusionCulling = false;
        p.useOcclusionForShadowCasters = false;
        FrustumCullNodeLists(p, output);
        return;
    }

    // List 0: the kit wrote the visible baked objects into list 0's buffer. Indices past the baked
    // range (the kit's numbering against a registry with fewer nodes) are dropped.
    IndexList& statics = output.lists[kStaticSceneNodes];
    const NodeList& staticList = p.nodeLists[kStaticSceneNodes];
    int32_t size = visibility->objects != nullptr ? visibility->objects->GetSize() : 0;
    if (size > statics.capacity)
        size = statics.capacity;
    int32_t inRange = 0;
    for (int32_t k = 0; k < size; ++k)
        if (statics.indices[k] >= 0 && statics.indices[k] < staticList.count)
            statics.indices[inRange++] = statics.indices[k];
    // The query knows nothing of layers, LOD masks or queued removals, so its result still goes
    // through the per-node test.
    statics.size = FilterVisible(statics.indices, inRange, staticList, p);
    // The kit's list shares the buffer that was just compacted. Its size has to follow, or readers
    // of the visibility would go on into leftover indices.
    if (visibility->objects != nullptr)
        visibility->objects->SetSize(statics.size);

    for (int i = kDynamicSceneNodes; i < kCullingNodeListCount; ++i)
    {
        const NodeList& list = p.nodeLists[i];
        IndexList& out = output.lists[i];
        out.size = 0;
        if (list.count <= 0 || out.indices == nullptr)
            continue;
        int32_t visible = 0;
        for (int32_t j = 0; j < list.count && j < out.capacity; ++j)
        {
            const Vector3f mn = list.bounds[j].GetMin();
            const Vector3f mx = list.bounds[j].GetMax();
            const float minCorner[3] = {mn.x, mn.y, mn.z};
            const float maxCorner[3] = {mx.x, mx.y, mx.z};
            // The box test replaces the plane test for these lists; no separate plane pass
            // follows.
            if (kit.TestBox(visibility->occlusionBuffer, minCorner, maxCorner))
                out.indices[visible++] = j;
        }
        out.size = FilterVisible(out.indices, visible, list, p);
    }
}

// Finds the shadow casters for one light from what the camera saw. The dynamic lists are joined
// into one array of boxes for the kit, and its answers are split back into lists. It needs the
// camera's finished output with its visibility; without that, or without occlusion data or a
// query, the casters are culled by planes alone.
void OcclusionCullShadowCasters(const CullingParameters& p, CullingOutput& o)
{
    OcclusionKit& kit = GetOcclusionKit();
    const CullingOutput* camera = p.cullResults != nullptr ? &p.cullResults->output : nullptr;
    if (camera == nullptr || camera->visibility == nullptr || p.query == nullptr || p.occlusionData == nullptr)
    {
        FrustumCullNodeLists(p, o);
        return;
    }
    // Lists 1..4 share one index space: list k's node i is base[k] + i.
    int32_t base[kCullingNodeListCount + 1] = {};
    // Counts of 10, 5, 0 and 3 give bases 0, 10, 15 and 15 and a total of 18. Node 2 of list 2 is
    // then index 12.
    for (int k = kDynamicSceneNodes; k < kCullingNodeListCount; ++k)
        base[k + 1] = base[k] + (p.nodeLists[k].count > 0 ? p.nodeLists[k].count : 0);
    const int32_t total = base[kCullingNodeListCount];

    int32_t visibleCount = 0;
    for (int k = kDynamicSceneNodes; k < kCullingNodeListCount; ++k)
        visibleCount += camera->lists[k].size;
    // The dynamic nodes the camera sees, renumbered into the shared index space; the kit gets them
    // as the visible objects.
    dynamic_array<int32_t> visible(kMemTempAlloc);
    visible.resize_uninitialized((size_t)visibleCount);
    int32_t v = 0;
    for (int k = kDynamicSceneNodes; k < kCullingNodeListCount; ++k)
        for (int32_t i = 0; i < camera->lists[k].size; ++i)
            visible[(size_t)v++] = base[k] + camera->lists[k].indices[i];
    OcclusionIndexList visibleList;
    visibleList.Set(visible.data(), visibleCount, visibleCount);

    dynamic_array<float> boxes(kMemTempAlloc);
    // Six floats per node, minimum corner then maximum corner, at the node's shared index. The box
    // array and the visible list must therefore use the same bases.
    boxes.resize_uninitialized((size_t)total * 6);
    for (int k = kDynamicSceneNodes; k < kCullingNodeListCount; ++k)
        for (int32_t i = 0; i < p.nodeLists[k].count; ++i)
        {
            const Vector3f mn = p.nodeLists[k].bounds[i].GetMin();
            const Vector3f mx = p.nodeLists[k].bounds[i].GetMax();
            float* box = &boxes[(size_t)(base[k] + i) * 6];
            box[0] = mn.x, box[1] = mn.y, box[2] = mn.z, box[3] = mx.x, box[4] = mx.y, box[5] = mx.z;
        }

    IndexList& statics = o.lists[kStaticSceneNodes];
    OcclusionIndexList staticOut;
    // The static answers go straight into the output's own buffer for list 0; the dynamic ones
    // need a buffer of their own, since they are still in the shared index space.
    staticOut.Set(statics.indices, statics.capacity, 0);
    // Small outputs live on the stack.
    int32_t stackBuffer[(2000 - 15) / 4];
    // 496 indices need 4 * 496 + 15 = 1999 bytes and stay on the stack, whose buffer holds exactly
    // 1985 / 4 = 496 of them; 497 go to the heap.
    const bool onStack = 4 * (size_t)total + 15 < 2000;
    int32_t* dynamicBuffer = onStack ? stackBuffer
                                     : static_cast<int32_t*>(KAVRA_MALLOC_ALIGNED(kMemTempAlloc, 4 * (size_t)total + 4, 16));
    OcclusionIndexList dynamicOut;
    dynamicOut.Set(dynamicBuffer, total, 0);

    kit.SetDebugWord(p.query, p.queryDebugWord);
    // The shadow context is built inside this block, so the block is freed only after both
    // queries.
    void* block = KAVRA_MALLOC_ALIGNED(kMemTempAlloc, kOcclusionShadowContextBlockSize, 16);
    if (block == nullptr)
    {
        // Only a heap buffer may be freed; on the stack path dynamicBuffer points to a local
        // array.
        if (!onStack)
            KAVRA_FREE(kMemTempAlloc, dynamicBuffer);
        FrustumCullNodeLists(p, o);
        return;
    }
    const float direction[3] = {p.lightDirection.x, p.lightDirection.y, p.lightDirection.z};
    OcclusionShadowContext* context =
        kit.CreateShadowContext(block, p.occlusionData, *camera->visibility, direction, boxes.data(), total, visibleList);
    kit.QueryStaticCasters(p.query, context, staticOut);
    kit.QueryDynamicCasters(p.query, context, dynamicOut, boxes.data(), total);

    // Kit indices are checked against the lists before use.
    int32_t staticSize = 0;
    // Compacts in place: staticSize never passes i, so entries still to be checked stay intact.
    for (int32_t i = 0; i < staticOut.GetSize(); ++i)
        if (statics.indices[i] >= 0 && statics.indices[i] < p.nodeLists[kStaticSceneNodes].count)
            statics.indices[staticSize++] = statics.indices[i];
    statics.size = staticSize;
    for (int k = kDynamicSceneNodes; k < kCullingNodeListCount; ++k)
        o.lists[k].size = 0;
    for (int32_t i = 0; i < dynamicOut.GetSize(); ++i)
    {
        const int32_t t = dynamicBuffer[i];
        if (t < 0 || t >= total)
            continue;
        // Walks back to the last list whose base is not above t. With bases 0, 10, 15 and 15,
        // index 12 ends in list 2 as node 2, and index 15 in list 4 as node 0, because list 3 is
        // empty.
        int k = kCullingNodeListCount - 1;
        while (k > kDynamicSceneNodes && base[k] > t)
            --k;
        IndexList& list = o.lists[k];
        if (list.size < list.capacity)
            list.indices[list.size++] = t - base[k];
    }
    // The light's own layer mask, LOD masks and distances apply here, and may differ from those
    // the camera's lists passed.
    for (int k = 0; k < kCullingNodeListCount; ++k)
        o.lists[k].size = FilterVisible(o.lists[k].indices, o.lists[k].size, p.nodeLists[k], p);

    KAVRA_FREE(kMemTempAlloc, block);
    if (!onStack)
        KAVRA_FREE(kMemTempAlloc, dynamicBuffer);
}

namespace
{
// Brings a renderer's transform data up to date (both dirty bytes cleared).
inline void RefreshTransformData(RendererBase& renderer)
{
    // The box is thrown away; the call is made because computing it refreshes the cached transform
    // data. A renderer that is up to date costs only the two flag checks.
    if (renderer.IsTransformDirty() || renderer.IsBoundsDirty())
    {
        AABB unused;
        renderer.GetWorldAABB(unused);
    }
}

// Light culling and the per-renderer light lists. Light selection reads the renderers' bounds and
// matrices, so they are brought up to date first when lights reach the camera.
void CullLightsStep(CullingParameters& p, CullResults& results)
{
    LightManager* manager = GetLightManagerPtr();
    // With no camera or no lights this pass over the visible nodes is skipped; ExecuteCulling
    // refreshes the renderers again later anyway.
    if (p.camera != nullptr && manager != nullptr && !manager->IsEmpty())
        for (VisibleNode& node : results.visibleNodes)
            RefreshTransformData(*node.renderer);
    CullLightsForCamera(p.camera, p, results);

    // The lights that cast shadows this frame. Room for all candidates first: each record points at
    // its entry of the list.
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (quality == nullptr || quality->GetQualityLevelCount() == 0 || quality->GetCurrent().shadows == 0)
        return;
    ActiveLights& active = results.activeLights;
    // The loop takes the first entries of the light list as candidates, so it relies on
    // directional lights and on-screen spot and point lights coming before the others.
    const int32_t candidates = active.counts[kActiveDirectional] + active.counts[kActiveOnScreenSpot] +
                               active.counts[kActiveOnScreenPoint];
    results.shadowedLights.clear();
    results.shadowedLights.reserve((size_t)candidates);
    for (int32_t i = 0; i < candidates && (size_t)i < active.lights.size(); ++i)
    {
        ActiveLight& record = active.lights[(size_t)i];
        // A light has to be within the shadow distance, on screen and set to cast shadows. The
        // others get a null shadow pointer, so a pointer from an earlier frame does not stay
        // behind.
        if (record.insideShadowDistance && record.onScreen && record.light != nullptr &&
            record.light->GetShadowType() != kShadowNone)
        {
            results.shadowedLights.push_back(i);
            record.shadowedLight = &results.shadowedLights.back();
        }
        else
            record.shadowedLight = nullptr;
    }
}
} // namespace

// The order matters: lists are culled, then lights, then scripts are called, and only then are
// transforms read. Lights are thus assigned before the callbacks, and a renderer that leaves
// during them has to be cut out of the light runs as well.
void ExecuteCulling(CullingParameters& p, CullResults& results)
{
    CullingOutput& output = results.output;
    // The occlusion path may clear the occlusion flags in the parameters when it has to fall back.
    if (p.useOcclusionCulling)
        OcclusionCullNodeLists(p, output);
    else
        FrustumCullNodeLists(p, output);

    // Nodes rather than renderers: a script may remove (and destroy) a renderer during the
    // callbacks, which queues its removal and flags its node; the node arrays do not change
    // meanwhile, so the flag says whether the renderer may still be touched.
    size_t visibleCount = 0;
    for (int i = 0; i < kCullingNodeListCount; ++i)
        visibleCount += (size_t)output.lists[i].size;
    dynamic_array<const SceneNode*> sources(kMemTempAlloc);
    // Runs parallel to visibleNodes: entry k of both belongs to the same node, which the
    // compaction at the end depends on.
    sources.resize_uninitialized(visibleCount);
    dynamic_array<const SceneNode*> willRender(kMemTempAlloc);
    results.visibleNodes.resize_uninitialized(visibleCount);
    size_t v = 0;
    for (int i = 0; i < kCullingNodeListCount; ++i)
    {
        const IndexList& list = output.lists[i];
        for (int32_t k = 0; k < list.size; ++k)
        {
            const SceneNode& node = p.nodeLists[i].nodes[list.indices[k]];
            if (node.wantsWillRender)
                willRender.push_back(&node);
            sources[v] = &node;
            VisibleNode& visible = results.visibleNodes[v++];
            // Only the renderer and the fade are set now. Matrices and bounds follow after the
            // callbacks, because handlers may still move objects.
            visible.renderer = node.renderer;
            visible.lodFade = 0;
        }
    }

    if (p.cullLights)
        CullLightsStep(p, results);

    Scene* scene = GetScenePtr();
    // Taken before the scripts run; a different count afterwards is what shows that a renderer has
    // left.
    const int32_t queuedBefore = scene != nullptr ? scene->GetPendingRemovalCount() : 0;
    if (scene != nullptr)
        scene->NotifyVisible(output);

    if (!willRender.empty())
    {
        // Held for the whole loop, so the node pointers collected above stay valid while handlers
        // add or remove renderers.
        if (scene != nullptr)
            scene->SetPreventAddRemoveRenderer(true);
        MessageData data;
        for (const SceneNode* node : willRender)
            if (!node->pendingRemoval)
                static_cast<Renderer*>(node->renderer)->SendMessageToComponents(kOnWillRenderObject, data);
        if (scene != nullptr)
            scene->SetPreventAddRemoveRenderer(false);
    }

    // Renderers that left the scene during the callbacks (their removal was queued) are dropped;
    // the rest carry the state the handlers left. Without a queued removal every node stays.
    const bool anyLeft = scene != nullptr && scene->GetPendingRemovalCount() != queuedBefore;
    // Light runs follow their nodes.
    const bool moveRuns = anyLeft && results.lightOffsets.size() == visibleCount + 1;
    size_t kept = 0, keptIndices = 0;
    for (size_t k = 0; k < visibleCount; ++k)
    {
        if (anyLeft && sources[k]->pendingRemoval)
            continue;
        if (moveRuns)
        {
            // Both ends are read before anything is written. Offsets 0, 2, 3, 5 with the middle
            // node dropped become 0, 2, 4, and the last node's two light indices move from places
            // 3 and 4 to 2 and 3.
            const int32_t begin = results.lightOffsets[k], end = results.lightOffsets[k + 1];
            results.lightOffsets[kept] = (int32_t)keptIndices;
            for (int32_t i = begin; i < end; ++i)
                results.lightIndices[keptIndices++] = results.lightIndices[(size_t)i];
        }
        VisibleNode& node = results.visibleNodes[kept++];
        // kept is at most k, so the copy only moves entries forward over ones already handled, or
        // onto themselves.
        node = results.visibleNodes[k];
        RendererBase& renderer = *node.renderer;
        // Handlers may have changed the transform since the light step, so it is refreshed once
        // more before the matrix and bounds are copied.
        RefreshTransformData(renderer);
        node.worldMatrix = renderer.GetWorldMatrix();
        renderer.GetWorldAABB(node.worldAABB);
        renderer.GetLocalAABB(node.localAABB);
        node.inverseScale = renderer.GetInverseScale();
        node.transformType = renderer.GetTransformType();
    }
    results.visibleNodes.resize_uninitialized(kept);
    if (moveRuns)
    {
        // Closes the last run, so the kept lists again have one offset more than nodes.
        results.lightOffsets[kept] = (int32_t)keptIndices;
        results.lightOffsets.resize_uninitialized(kept + 1);
        results.lightIndices.resize_uninitialized(keptIndices);
    }
}

namespace
{
// True unless every material of a renderer in the lists has a deferred-lighting pass.
bool AnyNeedsForwardPass(const NodeList (&lists)[kCullingNodeListCount])
{
    // Goes over all nodes, not only visible ones, and stops at the first material that needs
    // forward rendering. A missing material, shader or runtime shader counts as needing it; a
    // renderer without materials does not.
    for (const NodeList& list : lists)
        for (int32_t i = 0; i < list.count; ++i)
        {
            RendererBase* renderer = list.nodes[i].renderer;
            if (renderer == nullptr)
                continue;
            for (int32_t m = 0; m < renderer->GetMaterialCount(); ++m)
            {
                const Material* material = renderer->GetMaterial(m).Get();
                const Shader* shader = material != nullptr ? material->GetShader() : nullptr;
                const ShaderLang::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
                if (runtime == nullptr || runtime->GetRenderPathSubShader(ShaderLang::kRenderPathPrePass) == -1)
                    return true;
            }
        }
    return false;
}
} // namespace

// Only prepares: it gathers the node lists, sets up the output and fills the parameters, while the
// culling itself waits for ExecuteSceneCulling. Without a scene or a camera it returns at once and
// leaves the results as they were.
void CullScene(const CullingOptions& options, RenderingPath path, CullResults& results)
{
    Scene* scene = GetScenePtr();
    if (scene == nullptr || options.camera == nullptr)
        return;
    const bool useOcclusion = (options.flags & CullingOptions::kUseOcclusionCulling) != 0;

    // The parameters live in the results and point into the scene's and the renderers' arrays.
    // These must not move or change between this call and ExecuteSceneCulling.
    CullingParameters& p = results.parameters;
    p.cullResults = &results;
    p.nodeLists[kStaticSceneNodes] = NodeList{scene->GetBounds(), scene->GetNodes(), scene->GetStaticNodeCount()};
    p.nodeLists[kDynamicSceneNodes] =
        NodeList{scene->GetDynamicBounds(), scene->GetDynamicNodes(), scene->GetDynamicNodeCount()};
    const IntermediateRenderers& frame = GetFrameIntermediateRenderers();
    p.nodeLists[kFrameIntermediateNodes] =
        NodeList{frame.GetBounds(), frame.GetNodes(), (int32_t)frame.GetRendererCount()};
    const IntermediateRenderers& own = options.camera->GetIntermediateRenderers();
    p.nodeLists[kCameraIntermediateNodes] =
        NodeList{own.GetBounds(), own.GetNodes(), (int32_t)own.GetRendererCount()};
    // The terrains' mesh trees of this camera (their per-camera pass ran just before).
    results.terrainNodes.clear();
    results.terrainBounds.clear();
    if (TerrainManagerInterface* terrains = GetTerrainManagerInterface())
        terrains->CollectTreeRenderers(results.terrainNodes, results.terrainBounds);
    // Taken after the terrains have filled both arrays, because growing them could move the data
    // these pointers refer to.
    p.nodeLists[kTerrainNodes] = NodeList{results.terrainBounds.data(), results.terrainNodes.data(),
                                          (int32_t)results.terrainNodes.size()};

    // Occlusion data are taken only when the camera culls with occlusion.
    p.occlusionData = useOcclusion ? scene->GetOcclusionData() : nullptr;
    p.query = useOcclusion ? scene->GetQuery() : nullptr;
    // Comes after all five lists are set, since the output is created from them. Occlusion data
    // are passed only together with a query, as one is of no use here without the other.
    CreateCullingOutput(results.output, p.occlusionData != nullptr && p.query != nullptr ? p.occlusionData : nullptr,
                        p.nodeLists);

    // The assignments after this call are final: they replace whatever the camera wrote to the
    // same fields.
    options.camera->CalculateCullingParameters(p);

    results.occlusionDataPresent = p.occlusionData != nullptr;
    p.cullResults = &results;
    results.extraWords[0] = options.extraWords[0];
    results.extraWords[1] = options.extraWords[1];
    // Needs both data and query. The flags for shadow casters and lights start out the same, and a
    // failed query during culling clears the one for shadow casters along with this one.
    p.useOcclusionCulling = results.occlusionDataPresent && p.query != nullptr;
    p.useOcclusionForShadowCasters = p.useOcclusionCulling;
    p.useOcclusionForLights = p.useOcclusionCulling;
    p.queryDebugWord = 0;
    p.queryFlags = 0;
    results.shadowCullingRequested = (options.flags & CullingOptions::kPrepareShadowCulling) != 0;
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    const bool dualInForward = lightmaps != nullptr && lightmaps->GetUseDualLightmapsInForward();
    results.forwardSingleLightmap = path == kRenderPathForward && !dualInForward;
    // The scan over all materials runs only for the deferred-lighting path; every other path needs
    // the forward pass without looking.
    results.needsForwardPass = path != kRenderPathDeferredLighting || AnyNeedsForwardPass(p.nodeLists);
    results.renderingPath = path;
    p.renderingPath = path;
    p.cullLights = true;
    p.buildPerRendererLightLists = true;
    p.camera = options.camera;

    // Runs last, once the camera has filled the parameters it works from. IsNodeVisible later
    // tests each node's LOD bits against such masks.
    ComputeCameraLODMasks(p, results.lodMasks, results.lodFades);
}

void ExecuteSceneCulling(CullResults& results)
{
    // Expects a preceding CullScene on the same results. The flag is set only after culling has
    // finished.
    ExecuteCulling(results.parameters, results);
    results.culled = true;
}
