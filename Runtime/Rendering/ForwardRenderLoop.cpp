/*
 * Draws a list of visible objects with forward lighting, including the shadow maps they receive. A
 * run first picks a sub-shader, lights and passes for each object and gathers which lights need
 * shadows, then sorts the resulting items, then renders shadow maps and draws the items in order.
 * Items, per-object data and light records refer to each other by index or byte offset, so sorting
 * and buffer growth do not break the links. Consecutive items with equal state share one pass
 * setup and go through the batcher, which must be flushed before device state changes. Additive
 * lights bypass it and are drawn one light at a time.
 */
#include "Runtime/Rendering/ForwardRenderLoop.h"

#include <cmath>
#include <cstring>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/ShaderPropertyNames.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/DrawCallBatcher.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/RenderLoopLighting.h"
#include "Runtime/Rendering/RenderLoopShared.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderObjectSorting.h"
#include "Runtime/Rendering/RendererBase.h"
#include "Runtime/Rendering/RenderingHelpers.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/RuntimeShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShaderLang/ShaderPass.h"
#include "Runtime/Shaders/ShaderLang/SubShader.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TemporaryRenderTexturePool.h"

namespace
{
// Only an estimate for reserving the light buffer. Records vary in length with their light count,
// and the buffer may still grow past it.
constexpr size_t kLightDataBytesPerEntry = 140;
// Collector records up to this many bytes (with alignment slack) live on the stack.
constexpr size_t kCollectorStackBytes = 1999;

// A light whose shadow map this run renders, with the box around the objects that receive it. The
// map stays null until RenderLightShadow has run, and also when that yields no texture, so users
// must test it.
struct ForwardShadowedLight
{
    const ActiveLight* light;
    RenderTexture* shadowMap;
    ShadowMapCascades cascades;
    MinMaxAABB receiverBounds;
};

// Everything that must match for an item to reuse the pass setup of the item before it. A state
// that affects the setup and is missing here would leak from one object to the next.
struct ForwardStateKey
{
    int32_t rendererType = -1;
    int32_t transformType = -1;
    float inverseScale = 0.0f;
    float lodFade = 0.0f;
    const Material* material = nullptr;
    const Shader* shader = nullptr;
    int32_t subShaderIndex = -1;
    int32_t passType = kShaderPassTypeCount; // no pass yet
    int32_t passIndex = -1;
    const ForwardLightData* lightData = nullptr;
    bool receivesShadows = false;
    int32_t lightmapIndex = -1;
    Vector4f lightmapST{0, 0, 0, 0};
    uint32_t customPropertiesHash = 0;
};

// Compares light records by content, because every object has its own record even when the same
// lights reach it. A null record equals nothing, not even another null, so a default-constructed
// key matches no item.
bool SameLights(const ForwardLightData* a, const ForwardLightData* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    if (a == b)
        return true;
    // The counts must be compared first: they guarantee that both light arrays have the length the
    // memcmp below reads. Light order counts too, so the same lights in another order are a
    // mismatch.
    if (a->mainLight != b->mainLight || a->additionalLightCount != b->additionalLightCount ||
        a->vertexLightCount != b->vertexLightCount)
        return false;
    if (memcmp(a->GetLights(), b->GetLights(), (size_t)a->GetLightCount() * sizeof(const ActiveLight*)) != 0)
        return false;
    if (memcmp(a->shCoefficients, b->shCoefficients, sizeof(a->shCoefficients)) != 0)
        return false;
    return std::fabs(a->lastAdditionalLightFade - b->lastAdditionalLightFade) < 1e-6f &&
           std::fabs(a->lastVertexLightFade - b->lastVertexLightFade) < 1e-6f;
}

// The floats are compared with a tolerance. LOD fades of 0.50 and 0.55 match, being 0.05 apart,
// while 0.50 and 0.57 do not, since 0.07 exceeds 0.0625. Draw replaces its reference key only on a
// mismatch, so small differences cannot add up along a run.
bool operator==(const ForwardStateKey& a, const ForwardStateKey& b)
{
    return a.rendererType == b.rendererType && a.transformType == b.transformType && a.material == b.material &&
           a.shader == b.shader && a.subShaderIndex == b.subShaderIndex && a.passType == b.passType &&
           a.passIndex == b.passIndex && a.receivesShadows == b.receivesShadows && a.lightmapIndex == b.lightmapIndex &&
           a.lightmapST == b.lightmapST && a.customPropertiesHash == b.customPropertiesHash &&
           std::fabs(a.inverseScale - b.inverseScale) < 1e-6f && std::fabs(a.lodFade - b.lodFade) < 0.0625f &&
           SameLights(a.lightData, b.lightData);
}

void Expand(MinMaxAABB& bounds, float amount)
{
    bounds.m_Min = bounds.m_Min - Vector3f(amount, amount, amount);
    bounds.m_Max = bounds.m_Max + Vector3f(amount, amount, amount);
}

// An inverted box, with its minimum above its maximum, so that growing it by a first box gives
// exactly that box. A zero box would wrongly pull the origin into the bounds.
MinMaxAABB EmptyBounds()
{
    MinMaxAABB b;
    b.m_Min = Vector3f(INFINITY, INFINITY, INFINITY);
    b.m_Max = Vector3f(-INFINITY, -INFINITY, -INFINITY);
    return b;
}

// Points straight into the device's built-in values, or is null when the name is not a built-in
// vector or its number is out of range.
Vector4f* BuiltinVector(GfxDevice& device, const char* name)
{
    int number = -1;
    if (!IsBuiltinVectorParam(name, number) || number < 0 || number >= kBuiltinVectorCount)
        return nullptr;
    return &device.GetBuiltinParamValues().GetVector(number);
}

// An unknown name is ignored without any report.
void SetBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    if (Vector4f* v = BuiltinVector(device, name))
        *v = value;
}

// The working state of one run, alive for a single RunForwardRenderLoop call. The shadow flags
// have to be set before Prepare, which reads them to decide whether to gather receivers at all.
struct ForwardRun
{
    RenderLoop& loop;
    RenderObjectListArray& objects;
    const RenderLoopLightingHooks& hooks;
    // Parallel to the object list: element k describes objects[k].
    dynamic_array<ForwardObjectData> objectData{kMemTempAlloc};
    // Light records of varying length packed end to end, found through each object's byte offset.
    dynamic_array<uint8_t> lightData = dynamic_array<uint8_t>(kMemTempAlloc);
    dynamic_array<RenderSortItem> items{kMemTempAlloc};
    MinMaxAABB mainReceiverBounds = EmptyBounds();
    // The first shadow-casting main light met in list order. Objects with a different main light
    // get no main-light shadow in this run.
    const ActiveLight* mainShadowedLight = nullptr;
    RenderTexture* mainShadowMap = nullptr;
    ShadowMapCascades mainCascades;
    dynamic_array<ForwardShadowedLight> shadowedLights{kMemTempAlloc};
    // Indices of the objects within shadow range, whether or not they receive shadows.
    // CollectShadows keeps those whose shader has a collector pass.
    dynamic_array<int32_t> collectorCandidates = dynamic_array<int32_t>(kMemTempAlloc);
    DrawCallBatcher batcher;
    bool shadowsOn = false;
    bool softShadows = false;

    ForwardRun(RenderLoop& l, RenderObjectListArray& o) : loop(l), objects(o), hooks(GetRenderLoopLightingHooks()) {}
    // The pointer is valid only until the light buffer grows again. It is null for an object that
    // Prepare skipped before selecting lights.
    const ForwardLightData* LightDataOf(int32_t entryIndex) const
    {
        const int32_t offset = objectData[entryIndex].lightDataOffset;
        return offset >= 0 ? reinterpret_cast<const ForwardLightData*>(lightData.data() + offset) : nullptr;
    }
    ForwardShadowedLight* FindShadowedLight(const ActiveLight* light)
    {
        for (ForwardShadowedLight& s : shadowedLights)
            if (s.light == light)
                return &s;
        return nullptr;
    }

    void Prepare(bool linear);
    void RenderLightShadow(ForwardShadowedLight& record, bool dualLightmapsInForward, bool clearCamera);
    RenderTexture* CollectShadows(const ActiveLight& light, RenderTexture* shadowMap, const ShadowMapCascades& cascades,
                                  bool dualLightmapsInForward, bool clearCamera);
    void Draw(bool opaque, bool deferredLeftovers, RenderTexture* collectedShadow, bool linear, bool clearCamera);
};

// Turns each object into zero or more sort items, one per accepted pass, and records the lights
// and shadow receivers on the way. Nothing is drawn here, because the shadow bounds are complete
// only after the last object.
void ForwardRun::Prepare(bool linear)
{
    const size_t count = objects.size();
    objectData.reserve(count);
    lightData.reserve(count * kLightDataBytesPerEntry);
    items.reserve(count * 2);

    const QualitySettings* quality = GetQualitySettingsPtr();
    const bool hasQuality = quality != nullptr && quality->GetQualityLevelCount() > 0;
    // Without quality settings there are no per-pixel lights and the shadow distance is zero.
    const int32_t pixelLightCount = hasQuality ? quality->GetCurrent().pixelLightCount : 0;
    const float shadowDistance = hasQuality ? quality->GetCurrentShadowDistance() : 0.0f;
    const bool softVegetation = IsSoftVegetationEnabled();
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    const bool dualLightmaps = lightmaps != nullptr && lightmaps->GetLightmapsMode() == 1;
    const bool rgbmCombiners = AreRGBMCombinersUsable();

    ColorRGBAf ambient = hooks.getAmbientLight();
    if (linear)
        ambient = ColorRGBAf(GammaToLinearSpace(ambient.r), GammaToLinearSpace(ambient.g), GammaToLinearSpace(ambient.b), ambient.a);

    const CullResults& results = *loop.cullResults;
    const VisibleNode* firstNode = results.visibleNodes.data();
    const float* view = loop.worldToCamera.GetPtr();

    for (size_t k = 0; k < count; ++k)
    {
        const RenderQueueEntry& entry = objects[k];
        const VisibleNode& node = *entry.node;
        RendererBase& renderer = *node.renderer;
        const bool lightmapped = renderer.IsLightmappedForRendering();
        // Pushed before any of the early exits below, so that objectData keeps the same indices as
        // the object list even for skipped objects.
        ForwardObjectData& data = objectData.push_back();
        data.inverseScale = node.inverseScale;
        data.lodFade = NodeLODFade(node);
        data.lightDataOffset = -1;
        data.subShaderIndex = -1;

        const ShaderLang::RuntimeShader* runtime = entry.shader != nullptr ? entry.shader->GetRuntimeShader() : nullptr;
        // A skipped object has no light record and produces no items, so Draw does not meet it.
        if (runtime == nullptr || runtime->GetSubShaderCount() == 0)
            continue;
        int32_t subShaderIndex = entry.subShaderIndex;
        bool vertexFallback = false;
        // The queue entry left the choice open: take the forward sub-shader, or else a vertex-lit
        // one that fits whether the object is lightmapped. The fallback also changes how lights
        // are selected and which passes are accepted below.
        if (subShaderIndex == -1)
        {
            subShaderIndex = runtime->GetRenderPathSubShader(ShaderLang::kRenderPathForward);
            if (subShaderIndex == -1)
            {
                subShaderIndex = runtime->GetRenderPathSubShader(lightmapped ? ShaderLang::kRenderPathVertexLitLightmaps
                                                                             : ShaderLang::kRenderPathVertexLit);
                vertexFallback = true;
            }
        }
        if (subShaderIndex < 0 || subShaderIndex >= runtime->GetSubShaderCount())
            continue;
        const ShaderLang::SubShader& subShader = runtime->GetSubShader(subShaderIndex);
        data.subShaderIndex = subShaderIndex;

        // The hook appends its record at the current end, so the size before the call is the
        // record's offset. An offset survives the buffer's growth, where a pointer would not.
        data.lightDataOffset = (int32_t)lightData.size();
        const bool noAdditionalPasses = !vertexFallback && !subShader.HasForwardAddPass();
        // The node's index comes from pointer subtraction, so entry.node has to point into the
        // visible node array of these cull results.
        hooks.selectForwardLights(lightData, results, (int32_t)(&node - firstNode), lightmapped, dualLightmaps,
                                  vertexFallback, pixelLightCount, noAdditionalPasses, ambient);
        // Taken after the append and used only within this iteration, since the next object's
        // append may move the buffer.
        const ForwardLightData& lights = *reinterpret_cast<const ForwardLightData*>(lightData.data() + data.lightDataOffset);

        if (shadowsOn && hooks.isInShadowRange(loop.shadowCullData, node.worldAABB))
        {
            collectorCandidates.push_back((int32_t)k);
            if (renderer.GetReceiveShadows() && lights.mainLight != nullptr)
            {
                ActiveLightInfo info;
                hooks.getActiveLightInfo(*lights.mainLight, info);
                if (info.castsShadows)
                {
                    // The first casting light claims the slot, and from then on only receivers lit
                    // by that same light widen its bounds.
                    if (mainShadowedLight == nullptr)
                        mainShadowedLight = lights.mainLight;
                    if (mainShadowedLight == lights.mainLight)
                        GrowBounds(mainReceiverBounds, node.worldAABB);
                }
            }
            if (renderer.GetReceiveShadows() && subShader.ForwardAddUsesShadowPrograms())
            {
                for (int32_t i = 0; i < lights.additionalLightCount; ++i)
                {
                    const ActiveLight* light = lights.GetLights()[i];
                    ActiveLightInfo info;
                    hooks.getActiveLightInfo(*light, info);
                    if (!info.castsShadows)
                        continue;
                    // A light shared by several objects keeps one record whose bounds cover all
                    // its receivers, so its map is rendered once.
                    if (ForwardShadowedLight* found = FindShadowedLight(light))
                    {
                        GrowBounds(found->receiverBounds, node.worldAABB);
                        continue;
                    }
                    const Vector3f& p = info.position;
                    // Depth of the light in front of the camera: the z row of the column-major
                    // view matrix, negated because the camera looks down negative z.
                    const float lightViewDepth = -(view[2] * p.x + view[6] * p.y + view[10] * p.z + view[14]);
                    // Drops a light whose whole range lies beyond the shadow distance. With depth
                    // 50 and distance 30, a range of 10 gives 40 and is dropped, while a range of
                    // 25 gives 25 and is kept. Directional lights have no position to test and
                    // always stay.
                    if (info.type == kLightDirectional || !(lightViewDepth - info.range > shadowDistance))
                    {
                        ForwardShadowedLight& record = shadowedLights.push_back();
                        record.light = light;
                        record.shadowMap = nullptr;
                        record.cascades = ShadowMapCascades();
                        record.receiverBounds = EmptyBounds();
                        GrowBounds(record.receiverBounds, node.worldAABB);
                    }
                }
            }
        }

        // Passes: count the accepted ones (up to two), then one item each.
        const int32_t passCount = subShader.GetPassCount();
        int32_t accepted = 0;
        // Two walks are needed because the first item must already carry the multi-pass flag,
        // which is known only once a second accepted pass has been found.
        for (int pass = 0; pass < 2; ++pass)
        {
            bool first = true;
            for (int32_t p = 0; p < passCount; ++p)
            {
                const ShaderLang::Pass& shaderPass = *subShader.GetPass(p);
                if (!PassOptionsEnabled(shaderPass, softVegetation))
                    continue;
                const int32_t type = shaderPass.GetLightMode();
                bool accept;
                // An additive pass is worth an item only when the object has additional lights. In
                // the fallback, lightmapped objects take one of the two lightmap passes, depending
                // on whether the RGBM combiners are usable.
                if (!vertexFallback)
                    accept = type == kPassAlways || type == kPassForwardBase ||
                             (type == kPassForwardAdd && lights.additionalLightCount > 0);
                else
                    accept = type == kPassAlways || (type == kPassVertex && !lightmapped) ||
                             (type == kPassVertexLM && lightmapped && !rgbmCombiners) ||
                             (type == kPassVertexLMRGBM && lightmapped && rgbmCombiners);
                if (!accept)
                    continue;
                if (pass == 0)
                {
                    // Only the difference between one pass and several matters, so counting stops
                    // at two.
                    if (++accepted >= 2)
                        break;
                    continue;
                }
                RenderSortItem& item = items.push_back();
                item.entryIndex = (int32_t)k;
                // Pass index, pass type and flags share one word. Draw unpacks the index and type
                // with the same mask and shift, so the two places must change together.
                item.passFlags = (uint32_t)p | ((uint32_t)type << kSortPassTypeShift) |
                                 (accepted >= 2 ? kSortMultiPass : 0u) | (first ? kSortFirstPass : 0u);
                first = false;
            }
        }
    }
}

// Renders the light's map into the record. For a directional light on a platform with screen-space
// shadows, the map is then resolved to a screen texture that takes its place in the record, so
// later code samples whichever of the two is there.
void ForwardRun::RenderLightShadow(ForwardShadowedLight& record, bool dualLightmapsInForward, bool clearCamera)
{
    GfxDevice& device = GetGfxDevice();
    ActiveLightInfo info;
    hooks.getActiveLightInfo(*record.light, info);
    hooks.setShadowKeywords(info.type, info.shadowType, false, softShadows);
    device.SetViewMatrix(loop.worldToCamera);
    record.shadowMap = hooks.renderShadowMap(loop.shadowCullData, *record.light, record.receiverBounds, record.cascades);
    if (hooks.supportsScreenSpaceShadows() && record.shadowMap != nullptr && info.type == kLightDirectional)
    {
        // The collector's draws need the light's keywords, so they are set again after the map has
        // been rendered. This branch does not clear them; Draw does so once all the shadow work is
        // finished.
        hooks.setShadowKeywords(info.type, info.shadowType, false, softShadows);
        record.shadowMap = CollectShadows(*record.light, record.shadowMap, record.cascades, dualLightmapsInForward,
                                          clearCamera);
    }
    else
        hooks.setNoShadowsKeywords();
}

// Draws the receivers with their collector passes into a screen-size texture that holds the
// light's shadowing per pixel. It consumes shadowMap, giving it back to the pool, so the caller
// must go on with the returned texture. The result is null when no temporary buffer was available.
RenderTexture* ForwardRun::CollectShadows(const ActiveLight& light, RenderTexture* shadowMap,
                                          const ShadowMapCascades& cascades, bool dualLightmapsInForward, bool clearCamera)
{
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *loop.camera;

    // Receivers whose shader has a collector pass, by material then sort key.
    const size_t candidates = collectorCandidates.size();
    // Sized for every candidate, an upper bound, since those without a collector pass are skipped
    // while filling. Small lists use the stack buffer and only larger ones allocate.
    const size_t bytes = candidates * sizeof(ShadowCollectorSortData) + 15;
    alignas(16) uint8_t stackScratch[kCollectorStackBytes];
    void* heapScratch = nullptr;
    void* scratch = stackScratch;
    if (bytes > kCollectorStackBytes)
        scratch = heapScratch = KAVRA_MALLOC(kMemTempAlloc, bytes);
    ShadowCollectorSortData* records = static_cast<ShadowCollectorSortData*>(scratch);
    Matrix4x4f worldToClip;
    MultiplyMatrices4x4(camera.GetProjectionMatrix(), loop.worldToCamera, worldToClip);
    size_t recordCount = 0;
    for (size_t i = 0; i < candidates; ++i)
    {
        const int32_t k = collectorCandidates[i];
        const RenderQueueEntry& entry = objects[k];
        if (entry.shader == nullptr || entry.shader->GetShadowCollectorPassToUse(objectData[k].subShaderIndex) == nullptr)
            continue;
        RendererBase& renderer = *entry.node->renderer;
        // The returned box is discarded; the call is made only for its effect on a renderer whose
        // transform has changed. The depth below uses the box stored in the node.
        if (renderer.IsTransformDirty())
        {
            AABB unused;
            renderer.GetWorldAABB(unused);
        }
        const Vector3f& c = entry.node->worldAABB.m_Center;
        Vector4f clip;
        const float* m = worldToClip.GetPtr();
        // Only the z and w rows of the product are needed for a depth. With z 3 and w 4 the key
        // gets 0.75, and a w of zero gives depth 0 instead of a division by zero.
        clip.z = m[2] * c.x + m[6] * c.y + m[10] * c.z + m[14];
        clip.w = m[3] * c.x + m[7] * c.y + m[11] * c.z + m[15];
        ShadowCollectorSortData& r = records[recordCount++];
        r.sortKey = ComputeShadowCollectorSortKey(renderer.GetShadowCasterSortKey(), entry.node->transformType,
                                                  clip.w != 0.0f ? clip.z / clip.w : 0.0f);
        r.materialKey = entry.material->GetPropertyStateHash();
        r.entryIndex = k;
    }
    SortShadowCollectorData(records, recordCount);

    // The camera's own target: the active one is the shadow map just rendered.
    RenderTexture* current = camera.GetCurrentRenderTexture();
    if (current != nullptr && !current->IsCreated())
        current->Create();
    // The camera's depth buffer can be shared only if there is a created target with depth and
    // without multisampling. Otherwise the collected texture brings its own depth.
    const bool reuseDepth = current != nullptr && current->IsCreated() && current->GetDepthFormat() != 0 &&
                            current->GetAntiAliasing() <= 1;
    RenderTexture* collected = nullptr;
    if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool())
        collected = pool->GetTempBuffer(-1, -1, reuseDepth ? 0 : 2, 0, 0, 1, 1);
    if (collected != nullptr)
    {
        if (reuseDepth)
        {
            // Its colour surface is bound directly below, so it has to exist by now.
            if (!collected->IsCreated())
                collected->Create();
            const SurfaceHandle color = collected->GetColorSurface();
            RenderTexture::SetActiveSurfaces(1, &color, current->GetDepthSurface(), collected, 0, -1, 0);
        }
        else
            RenderTexture::SetActive(collected);
        // Pixels that no receiver covers keep this value of one in the colour channels.
        const float white[4] = {1, 1, 1, 0};
        // A shared depth buffer is kept when the camera has already been cleared, because it holds
        // depth drawn earlier. If the camera clear is still to come, its content is stale and is
        // cleared here as well.
        device.Clear(reuseDepth && !clearCamera ? kGfxClearColor : kGfxClearAll, white, 1.0f, 0);

        camera.SetupRender(0);
        SetShadowReceiverParams(light, camera, shadowMap, cascades.worldToShadow[0], dualLightmapsInForward);
        hooks.setShadowSplitParams(cascades);
        hooks.setupLightForCollector(light, 1.0f);
        device.SetViewMatrix(loop.worldToCamera);
        device.SetScaleParam(1.0f);
        batcher.Flush();

        const VertexChannelBindings* channels = nullptr;
        // Sets the pass of the first record ahead of the loop, because the previous keys start out
        // equal to that record's and the loop would see no change to react to.
        if (recordCount > 0)
        {
            const RenderQueueEntry& e = objects[records[0].entryIndex];
            channels = e.material->SetShadowCollectorPassWithShader(e.shader, objectData[records[0].entryIndex].subShaderIndex);
        }
        uint32_t previousHash = 0;
        uint32_t previousSortKey = recordCount > 0 ? records[0].sortKey : 0;
        uint32_t previousMaterialKey = recordCount > 0 ? records[0].materialKey : 0;
        for (size_t i = 0; i < recordCount; ++i)
        {
            const ShadowCollectorSortData& r = records[i];
            const RenderQueueEntry& e = objects[r.entryIndex];
            RendererBase& renderer = *e.node->renderer;
            const int32_t subShader = objectData[r.entryIndex].subShaderIndex;
            if (renderer.IsTransformDirty())
            {
                AABB unused;
                renderer.GetWorldAABB(unused);
            }
            const uint32_t hash = renderer.GetCustomPropertiesHash();
            // A change of property overrides, including a return to none, sets the pass anew and
            // draws this object alone. When the camera's depth is shared every receiver takes this
            // path and nothing is batched.
            if (hash != previousHash || reuseDepth)
            {
                batcher.Flush();
                channels = e.material->SetShadowCollectorPassWithShader(e.shader, subShader);
                if (channels != nullptr)
                {
                    renderer.ApplyCustomProperties(device);
                    ApplyObjectMatrix(e.node->worldMatrix, e.node->transformType);
                    renderer.Render(e.subsetIndex, *channels);
                }
            }
            else
            {
                // The low 14 bits of the sort key do not break a run. Keys 16384 and 32767 both
                // shift down to 1 and can share a pass, while 32768 gives 2 and forces a new one.
                if ((r.sortKey >> 14) != (previousSortKey >> 14) || r.materialKey != previousMaterialKey)
                {
                    batcher.Flush();
                    channels = e.material->SetShadowCollectorPassWithShader(e.shader, subShader);
                }
                if (channels != nullptr)
                    batcher.Add(renderer, e.subsetIndex, channels, e.node->worldMatrix, e.node->transformType);
            }
            previousHash = hash;
            previousSortKey = r.sortKey;
            previousMaterialKey = r.materialKey;
        }
        // The last run must be drawn while the collected texture is still the target and the
        // shadow map is still held.
        batcher.Flush();
    }
    // Returned only now that the collector draws have sampled it.
    if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool())
        pool->ReleaseTempBuffer(shadowMap);
    ActiveLightInfo info;
    hooks.getActiveLightInfo(light, info);
    // The blur may answer with a different texture, so its result replaces the collected one.
    if (collected != nullptr && info.shadowType == kShadowSoft && softShadows)
        collected = hooks.blurScreenSpaceShadows(collected, loop.camera->GetFar(), light);
    if (heapScratch != nullptr)
        KAVRA_FREE(kMemTempAlloc, heapScratch);
    return collected;
}

// Renders the shadow maps first, then returns to the camera's target and draws the sorted items,
// running the queue callbacks between them. Scissor, keywords, sRGB writing and the view matrix
// are put back at the end.
void ForwardRun::Draw(bool opaque, bool deferredLeftovers, RenderTexture* collectedShadow, bool linear, bool clearCamera)
{
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *loop.camera;
    hooks.setNoShadowsKeywords();
    const bool scissorWasOn = device.IsScissorEnabled();
    int32_t savedScissor[4];
    device.GetScissorRect(savedScissor);
    auto restoreScissor = [&]() {
        if (scissorWasOn)
            device.SetScissorRect(savedScissor[0], savedScissor[1], savedScissor[2], savedScissor[3]);
        else
            device.DisableScissor();
    };
    // A point or spot light's scissor is put back before the next draw that is not another such
    // light's: consecutive additive draws go from one light's rectangle to the next without
    // switching the test off and on in between (which makes the driver look at its whole
    // rasteriser state again).
    bool lightScissorSet = false;
    auto settleScissor = [&]() {
        if (lightScissorSet)
            restoreScissor();
        lightScissorSet = false;
    };

    // Shadow maps of the run.
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    bool shadowWork = false;
    if (mainShadowedLight != nullptr)
    {
        shadowWork = true;
        // A shadow texture supplied by the caller is used as it is, and no map is rendered for the
        // main light.
        if (collectedShadow != nullptr)
            mainShadowMap = collectedShadow;
        else
        {
            // The main light uses a temporary record, because FindShadowedLight is meant to find
            // only the additional lights. Its map and cascades are copied out for the base passes.
            ForwardShadowedLight record;
            record.light = mainShadowedLight;
            record.shadowMap = nullptr;
            record.receiverBounds = mainReceiverBounds;
            Expand(record.receiverBounds, 0.01f);
            RenderLightShadow(record, lightmaps != nullptr && lightmaps->GetUseDualLightmapsInForward(), clearCamera);
            mainShadowMap = record.shadowMap;
            mainCascades = record.cascades;
            // Without a map the light is forgotten, so that the base passes draw unshadowed
            // instead of binding a null texture.
            if (mainShadowMap == nullptr)
                mainShadowedLight = nullptr;
        }
    }
    for (ForwardShadowedLight& record : shadowedLights)
    {
        shadowWork = true;
        Expand(record.receiverBounds, 0.01f);
        RenderLightShadow(record, false, clearCamera);
    }
    // Rendering shadows has moved the render target and may have left shadow keywords on, so both
    // are restored before the first object is drawn.
    if (shadowWork)
    {
        camera.SetupRender(Camera::kRenderFlagSetRenderTarget);
        hooks.setNoShadowsKeywords();
    }

    device.SetViewMatrix(loop.worldToCamera);
    const RenderTexture* active = RenderTexture::GetActive();
    // Needs linear mode, and is refused only when the active target is a texture without sRGB
    // access. A null active texture does not prevent it.
    device.SetSRGBWrite(linear && !(active != nullptr && !active->GetSRGBReadWrite()));
    // Comes after the shadow work, since collecting shadows may have written receiver depth into
    // this same target.
    if (clearCamera)
        camera.ClearNoSkybox(false);

    QueueCallbackCursor callbacks(loop.queueRangeMin, loop.queueRangeMax, loop.cullResults);
    int32_t highestQueue = loop.queueRangeMin;
    // The default key matches no item, so the first one always does a full setup.
    ForwardStateKey previous;
    const VertexChannelBindings* channels = nullptr;
    Matrix4x4f identity;
    identity.SetIdentity();
    static const float kZeroSH[27] = {};

    for (const RenderSortItem& item : items)
    {
        const RenderQueueEntry& entry = objects[item.entryIndex];
        const ForwardObjectData& data = objectData[item.entryIndex];
        // Can be dereferenced without a test, because Prepare makes items only for objects that
        // already have a light record.
        const ForwardLightData& lights = *LightDataOf(item.entryIndex);
        const VisibleNode& node = *entry.node;
        RendererBase& renderer = *node.renderer;
        const int32_t passIndex = (int32_t)(item.passFlags & kSortPassIndexMask);
        const int32_t passType = (int32_t)((item.passFlags >> kSortPassTypeShift) & 0xFFu);

        if (passType != kPassForwardAdd)
            settleScissor();
        // Queued draws belong before the callbacks of the next queue, so they are flushed first,
        // with the full scissor restored for the callbacks. An item whose queue is not above the
        // highest so far triggers nothing.
        if (entry.queue > highestQueue)
        {
            settleScissor();
            batcher.Flush();
            callbacks.RunUpTo(entry.queue);
            highestQueue = entry.queue;
        }

        const bool staticBatched = entry.staticBatchKey != 0;
        const bool multiPass = (item.passFlags & kSortMultiPass) != 0;
        // Statically batched objects are exempt from both of these breaks. For the others they
        // only split the batch, and the pass setup can still be reused.
        const bool forceFlush = !staticBatched && (multiPass || deferredLeftovers);
        const bool shadowBreak = !staticBatched && mainShadowedLight != nullptr && renderer.GetCastShadows();
        const bool receivesShadows = shadowWork && renderer.GetReceiveShadows() &&
                                     hooks.isInShadowRange(loop.shadowCullData, node.worldAABB);

        ForwardStateKey key;
        key.rendererType = renderer.GetRendererType();
        key.transformType = node.transformType;
        key.inverseScale = data.inverseScale;
        key.lodFade = data.lodFade;
        key.material = entry.material;
        key.shader = entry.shader;
        key.subShaderIndex = data.subShaderIndex;
        key.passType = passType;
        key.passIndex = passIndex;
        key.lightData = &lights;
        key.receivesShadows = receivesShadows;
        key.lightmapIndex = entry.lightmapIndex;
        // Statically batched objects use scale one and offset zero, so their own tilings do not
        // make the keys differ.
        key.lightmapST = staticBatched ? Vector4f(1, 1, 0, 0) : renderer.GetLightmapTilingOffset();
        key.customPropertiesHash = renderer.GetCustomPropertiesHash();

        bool setup = true;
        // Additive items do not take this path, since each of their lights needs its own setup.
        // They still store their key below, which makes the next item of another pass type set up
        // again.
        if (passType != kPassForwardAdd && key == previous)
        {
            if (forceFlush || shadowBreak)
                batcher.Flush();
            setup = false;
        }
        else
        {
            // Has to precede every state change below, because queued draws are issued with the
            // device state in force at the flush.
            batcher.Flush();
            previous = key;
        }

        hooks.setupAmbient();
        SetObjectScaleAndFade(device, data.lodFade, data.inverseScale);

        if (passType == kPassForwardAdd)
        {
            for (int32_t i = 0; i < lights.additionalLightCount; ++i)
            {
                const ActiveLight& light = *lights.GetLights()[i];
                ActiveLightInfo info;
                hooks.getActiveLightInfo(light, info);
                const bool last = i == lights.additionalLightCount - 1;
                // Only the last additional light is faded. With three lights and a fade of 0.4 the
                // factors are 1, 1 and 0.4.
                hooks.setupForwardAddLight(light, last ? lights.lastAdditionalLightFade : 1.0f);
                const bool local = info.type == kLightPoint || info.type == kLightSpot;
                if (!local)
                    settleScissor();
                if (local)
                {
                    const Rectf& r = loop.renderRect;
                    const Rectf& s = info.screenRect;
                    // The light's screen rectangle is a fraction of the render rectangle and is
                    // clipped to it. For a render rectangle at 0, 0 of 800 by 600 and a light at
                    // -0.25, 0.5 of 0.5 by 0.75, x runs from 0 to 200 and y from 300 to 600. A
                    // light entirely outside gets a size of zero, not a negative one.
                    const float x0 = std::max(r.x, r.x + s.x * r.width), y0 = std::max(r.y, r.y + s.y * r.height);
                    const float x1 = std::min(r.x + r.width, r.x + (s.x + s.width) * r.width);
                    const float y1 = std::min(r.y + r.height, r.y + (s.y + s.height) * r.height);
                    device.SetScissorRect((int32_t)x0, (int32_t)y0, (int32_t)std::max(0.0f, x1 - x0),
                                          (int32_t)std::max(0.0f, y1 - y0));
                    lightScissorSet = true;
                }
                bool shadowKeywords = false;
                // Three things are needed for a shadow here: an object that receives, a light that
                // casts, and a map that was actually rendered. If one is missing the light is
                // drawn unshadowed.
                if (receivesShadows && info.castsShadows)
                {
                    ForwardShadowedLight* shadowed = FindShadowedLight(&light);
                    if (shadowed != nullptr && shadowed->shadowMap != nullptr)
                    {
                        SetShadowReceiverParams(light, camera, shadowed->shadowMap, shadowed->cascades.worldToShadow[0], false);
                        hooks.setShadowKeywords(info.type, info.shadowType, info.type == kLightDirectional, softShadows);
                        shadowKeywords = true;
                    }
                }
                // The pass is set after the light and its keywords, and the renderer's overrides
                // follow the pass. A null result skips this light's draw only.
                if (const VertexChannelBindings* addChannels =
                        entry.material->SetPassWithShader((uint32_t)passIndex, entry.shader, (uint32_t)data.subShaderIndex))
                {
                    renderer.ApplyCustomProperties(device);
                    ApplyObjectMatrix(node.worldMatrix, node.transformType);
                    renderer.Render(entry.subsetIndex, *addChannels);
                }
                // Cleared per light, so that the next one, which may have no map, does not inherit
                // the shadow variant.
                if (shadowKeywords)
                    hooks.setNoShadowsKeywords();
            }
            continue;
        }

        bool baseShadowKeywords = false;
        if (setup)
        {
            if (passType == kPassForwardBase)
            {
                // The world matrix is reset before the lights are set up, so the matrix of an
                // earlier object cannot influence them.
                device.SetWorldMatrix(identity);
                hooks.setupForwardBaseLighting(lights);
                if (lightmaps != nullptr)
                    SetupObjectLightmaps(*lightmaps, entry.lightmapIndex, key.lightmapST, false);
                // The single main shadow map belongs to one light, so an object whose main light
                // is another one must not sample it.
                if (receivesShadows && lights.mainLight != nullptr && lights.mainLight == mainShadowedLight)
                {
                    ActiveLightInfo info;
                    hooks.getActiveLightInfo(*lights.mainLight, info);
                    SetShadowReceiverParams(*lights.mainLight, camera, mainShadowMap, mainCascades.worldToShadow[0], false);
                    hooks.setShadowKeywords(info.type, info.shadowType, true, softShadows);
                    baseShadowKeywords = true;
                }
            }
            else if (passType >= kPassVertex && passType <= kPassVertexLMRGBM)
            {
                device.SetWorldMatrix(identity);
                if (lightmaps != nullptr)
                    SetupObjectLightmaps(*lightmaps, entry.lightmapIndex, key.lightmapST, true);
                hooks.setupVertexLights(lights.GetLightCount(), lights.GetLights());
            }
            else
            {
                // Passes without a lighting mode of their own get no lights and zero ambient
                // coefficients, instead of whatever the previous item left behind.
                device.DisableLights(0);
                hooks.setSHCoefficients(kZeroSH);
                if (lightmaps != nullptr)
                    SetupObjectLightmaps(*lightmaps, entry.lightmapIndex, key.lightmapST, false);
            }
            // Kept across iterations, because items that skip the setup draw with these same
            // bindings. If it is null, the whole run of matching items is skipped.
            channels = entry.material->SetPassWithShader((uint32_t)passIndex, entry.shader, (uint32_t)data.subShaderIndex);
            // The renderer's overrides go to the device for its draws only, never into the shared
            // material: renderers drawn later with the same material must not see them.
            if (channels != nullptr)
                renderer.ApplyCustomProperties(device);
        }
        if (channels != nullptr)
            batcher.Add(renderer, entry.subsetIndex, channels, node.worldMatrix, node.transformType);
        // Switched off once the pass has been set with them, so that the setup of the next item
        // starts without shadows.
        if (passType == kPassForwardBase && baseShadowKeywords)
            hooks.setNoShadowsKeywords();
    }
    // Draws the last run while its state is still in place, before the scissor is restored and the
    // shadow maps go back to the pool.
    batcher.Flush();
    hooks.setNoShadowsKeywords();
    lightScissorSet = false;
    restoreScissor();

    if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool())
    {
        // A texture passed in by the caller stays the caller's and is not released here.
        if (mainShadowMap != nullptr && mainShadowMap != collectedShadow)
            pool->ReleaseTempBuffer(mainShadowMap);
        for (ForwardShadowedLight& record : shadowedLights)
            if (record.shadowMap != nullptr)
                pool->ReleaseTempBuffer(record.shadowMap);
    }
    // Runs the callbacks that no item's queue has reached, which also covers an empty list.
    callbacks.RunRemaining();
    device.SetSRGBWrite(false);
    device.SetViewMatrix(loop.worldToCamera);
}
} // namespace

// Passes the scale and LOD fade to the shaders. The fade keyword is off only for a fade of exactly
// 0.999f; any other value, 1.0 included, turns it on.
void SetObjectScaleAndFade(GfxDevice& device, float lodFade, float inverseScale)
{
    static const int32_t lodFadeKeyword = GetShaderKeywordIndex("ENABLE_LOD_FADE");
    device.SetScaleParam(inverseScale);
    device.GetBuiltinParamValues().scale = Vector4f(0.0f, 0.0f, lodFade, inverseScale);
    if (lodFade == 0.999f)
        GlobalShaderKeywords.Disable(lodFadeKeyword);
    else
        GlobalShaderKeywords.Enable(lodFadeKeyword);
}

// Publishes the shader inputs for sampling one light's shadow map. These are global values, so
// they hold for every later draw until the next call and must be set before the pass of the light
// concerned.
void SetShadowReceiverParams(const ActiveLight& light, const Camera& camera, RenderTexture* shadowMap,
                             const Matrix4x4f& worldToShadow, bool noFade)
{
    static const FastPropertyName shadowMapTexture("_ShadowMapTexture");
    GfxDevice& device = GetGfxDevice();
    int matrix = -1;
    if (IsBuiltinMatrixParam("_World2Shadow", matrix) && matrix >= 0 && matrix < kBuiltinMatrixCount)
        device.GetBuiltinParamValues().matrices[matrix] = worldToShadow;
    // A null map counts as one texel, which keeps the offsets below finite; the global texture
    // then stays as it was.
    const int32_t width = shadowMap != nullptr ? shadowMap->GetWidth() : 1;
    const int32_t height = shadowMap != nullptr ? shadowMap->GetHeight() : 1;
    // Through the texture itself, so the slot takes its dimension: a point light's map is a cube.
    if (shadowMap != nullptr)
        ShaderLang::GetGlobalPropertySheet().SetTexture(shadowMapTexture.index, shadowMap);
    const RenderLoopLightingHooks& hooks = GetRenderLoopLightingHooks();
    ActiveLightInfo info;
    hooks.getActiveLightInfo(light, info);
    // The fourth component is the reciprocal of the range, or 0 for a light without range, to
    // avoid dividing by zero.
    if (info.type == kLightPoint)
        SetBuiltinVector(device, "_LightPositionRange",
                         Vector4f(info.position.x, info.position.y, info.position.z, info.range != 0.0f ? 1.0f / info.range : 0.0f));
    Vector4f fade, centerAndType;
    hooks.computeShadowFadeParams(camera, info.shadowStrength, fade, centerAndType);
    SetBuiltinVector(device, "kavra_LightmapFade", fade);
    // With noFade the two fade terms become zero and only the first two components are kept.
    SetBuiltinVector(device, "_LightShadowData", noFade ? Vector4f(fade.x, fade.y, 0.0f, 0.0f) : fade);
    SetBuiltinVector(device, "kavra_ShadowFadeCenterAndType", centerAndType);
    // Half a texel in texture coordinates, used with all four sign pairs to sample around a point.
    // A map 1024 wide gives 0.5 / 1024, about 0.000488.
    const float w = 0.5f / (float)width, h = 0.5f / (float)height;
    SetBuiltinVector(device, "_ShadowOffsets0", Vector4f(-w, -h, 0, 0));
    SetBuiltinVector(device, "_ShadowOffsets1", Vector4f(w, -h, 0, 0));
    SetBuiltinVector(device, "_ShadowOffsets2", Vector4f(-w, h, 0, 0));
    SetBuiltinVector(device, "_ShadowOffsets3", Vector4f(w, h, 0, 0));
}

// Sets the shadow flags, then prepares, sorts and draws, in that order, since each step reads what
// the one before it produced.
void RunForwardRenderLoop(RenderLoop& loop, RenderObjectListArray& objects, bool opaque, bool deferredLeftovers,
                          RenderTexture* collectedShadow, bool linear, bool clearCamera)
{
    ForwardRun run(loop, objects);
    const QualitySettings* quality = GetQualitySettingsPtr();
    const bool hasQuality = quality != nullptr && quality->GetQualityLevelCount() > 0;
    // Non-opaque lists are drawn without shadow work. The quality check stands before the reads of
    // the current level, which would otherwise go through a null pointer.
    run.shadowsOn = opaque && run.hooks.checkPlatformSupportsShadows() && hasQuality &&
                    quality->GetCurrent().shadows != 0 && quality->GetCurrentShadowDistance() > 0.0f;
    run.softShadows = run.shadowsOn && run.hooks.areSoftShadowsEnabled();
    run.Prepare(linear);
    // Only the items are reordered. The object list stays put, so the indices they hold remain
    // valid.
    SortRenderItems(run.items.data(), run.items.size(), objects.data(), opaque);
    run.Draw(opaque, deferredLeftovers, collectedShadow, linear, clearCamera);
}
