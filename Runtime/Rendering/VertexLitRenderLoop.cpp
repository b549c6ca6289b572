/*
 * Draws one list of render entries with per-vertex lighting, in three steps on one stack object.
 * The first step fills a record per entry, appends each usable entry's lights to a shared byte
 * buffer and makes one sort item per accepted pass. The items are then sorted, and the last step
 * walks them in that order, comparing state keys to decide whether a draw joins the current run or
 * flushes it and sets new state. Items name their entries by index, so the entry list and the
 * records must keep their order, and the light buffer must not grow once drawing has started.
 */
#include "Runtime/Rendering/VertexLitRenderLoop.h"

#include <cmath>
#include <cstring>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/DrawCallBatcher.h"
#include "Runtime/Rendering/ForwardRenderLoop.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/RenderLoopLighting.h"
#include "Runtime/Rendering/RenderLoopShared.h"
#include "Runtime/Rendering/RenderObjectSorting.h"
#include "Runtime/Rendering/RendererBase.h"
#include "Runtime/Rendering/RenderingHelpers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/RuntimeShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderPass.h"
#include "Runtime/Shaders/ShaderLang/SubShader.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Sizes only the first reservation of the light buffer: 100 entries reserve 1600 bytes.
constexpr size_t kVertexLitDataBytesPerEntry = 16;
// More than any device offers (fixed-function lights 0-7).
constexpr int32_t kMaxVertexLights = 8;

// One object's lights as the light manager appended them: a count, then the pointers.
struct VertexLights
{
    int32_t count = 0;
    // Points into the run's light buffer just behind a 4-byte count, so it may be misaligned for a
    // pointer type and dangles once that buffer reallocates. This is why the lights are copied and
    // compared as bytes.
    const uint8_t* pointers = nullptr;

    // The first n pointers (n at most kMaxVertexLights).
    int32_t Copy(const ActiveLight* out[kMaxVertexLights]) const
    {
        // Clamps both ways: a count of -1 copies nothing and a count of 11 copies the first 8.
        // Slots of out past the returned number stay unwritten.
        const int32_t n = count < 0 ? 0 : count > kMaxVertexLights ? kMaxVertexLights : count;
        if (n > 0)
            memcpy(out, pointers, (size_t)n * sizeof(const ActiveLight*));
        return n;
    }
};

// A missing record equals nothing, not even another missing one. A default key has no record, so
// the first item drawn always sets its state.
bool SameVertexLights(const VertexLights& a, const VertexLights& b)
{
    if (a.pointers == nullptr || b.pointers == nullptr)
        return false;
    if (a.count != b.count)
        return false;
    // Order matters: the same lights listed in another order count as a different state.
    return a.pointers == b.pointers || a.count <= 0 ||
           memcmp(a.pointers, b.pointers, (size_t)a.count * sizeof(const ActiveLight*)) == 0;
}

struct VertexLitStateKey
{
    int32_t rendererType = -1;
    int32_t transformType = -1;
    float inverseScale = 0.0f;
    float lodFade = 0.0f;
    const Material* material = nullptr;
    const Shader* shader = nullptr;
    int32_t subShaderIndex = -1;
    int32_t passIndex = -1;
    VertexLights lights;
    int32_t lightmapIndex = -1;
    Vector4f lightmapST{0, 0, 0, 0};
    uint32_t customPropertiesHash = 0;
};

// The tolerances make this relation non-transitive: fades 0.00 and 0.05 match, as do 0.05 and
// 0.10, but 0.00 and 0.10 do not. Draw compares with the key that opened the run, so a fade cannot
// creep along item by item.
bool operator==(const VertexLitStateKey& a, const VertexLitStateKey& b)
{
    return a.rendererType == b.rendererType && a.transformType == b.transformType && a.material == b.material &&
           a.shader == b.shader && a.subShaderIndex == b.subShaderIndex && a.passIndex == b.passIndex &&
           SameVertexLights(a.lights, b.lights) && std::fabs(a.inverseScale - b.inverseScale) < 1e-6f &&
           std::fabs(a.lodFade - b.lodFade) < 0.0625f && a.lightmapIndex == b.lightmapIndex &&
           a.lightmapST == b.lightmapST && a.customPropertiesHash == b.customPropertiesHash;
}

struct VertexLitRun
{
    // The run only borrows the loop and the entry list; both must outlive it.
    RenderLoop& loop;
    RenderObjectListArray& objects;
    const RenderLoopLightingHooks& hooks;
    // One record per entry, at the same index as in objects.
    dynamic_array<ForwardObjectData> objectData{kMemTempAlloc};
    dynamic_array<uint8_t> lightData = dynamic_array<uint8_t>(kMemTempAlloc);
    dynamic_array<RenderSortItem> items{kMemTempAlloc};
    DrawCallBatcher batcher;

    VertexLitRun(RenderLoop& l, RenderObjectListArray& o) : loop(l), objects(o), hooks(GetRenderLoopLightingHooks()) {}

    VertexLights LightsOf(int32_t entryIndex) const
    {
        VertexLights lights;
        const int32_t offset = objectData[entryIndex].lightDataOffset;
        // Entries that Prepare skipped keep the offset -1 and get the default result with null
        // pointers.
        if (offset < 0 || (size_t)offset + sizeof(int32_t) > lightData.size())
            return lights;
        memcpy(&lights.count, lightData.data() + offset, sizeof(int32_t));
        lights.pointers = lightData.data() + offset + sizeof(int32_t);
        // A record that claims more than the buffer holds counts as empty.
        const size_t room = (lightData.size() - (size_t)offset - sizeof(int32_t)) / sizeof(const ActiveLight*);
        // With 8-byte pointers, 28 bytes from the offset on leave 24 behind the count, which is
        // room for 3 lights; a stored count of 4 is therefore turned into 0.
        if (lights.count < 0 || (size_t)lights.count > room)
            lights.count = 0;
        return lights;
    }

    void Prepare();
    void Draw(bool linear, bool clearCamera);
};

void VertexLitRun::Prepare()
{
    const size_t count = objects.size();
    objectData.reserve(count);
    lightData.reserve(count * kVertexLitDataBytesPerEntry);
    items.reserve(count * 2);
    const bool softVegetation = IsSoftVegetationEnabled();
    const bool rgbmCombiners = AreRGBMCombinersUsable();
    const CullResults& results = *loop.cullResults;
    const VisibleNode* firstNode = results.visibleNodes.data();

    for (size_t k = 0; k < count; ++k)
    {
        const RenderQueueEntry& entry = objects[k];
        const VisibleNode& node = *entry.node;
        // Pushed before any of the skips below, so index k stays the same entry in objects and
        // objectData.
        ForwardObjectData& data = objectData.push_back();
        data.inverseScale = node.inverseScale;
        data.lodFade = NodeLODFade(node);
        data.lightDataOffset = -1;
        data.subShaderIndex = -1;

        const ShaderLang::RuntimeShader* runtime = entry.shader != nullptr ? entry.shader->GetRuntimeShader() : nullptr;
        if (runtime == nullptr || runtime->GetSubShaderCount() == 0)
            continue;
        const bool lightmapped = IsLightmappedForVertexLit(entry.lightmapIndex);
        int32_t subShaderIndex = entry.subShaderIndex;
        // A lightmapped object whose shader has no lightmapped vertex-lit sub-shader takes the plain
        // one (and draws its ALWAYS passes only).
        if (subShaderIndex == -1 && lightmapped)
            subShaderIndex = runtime->GetRenderPathSubShader(ShaderLang::kRenderPathVertexLitLightmaps);
        if (subShaderIndex == -1)
            subShaderIndex = runtime->GetRenderPathSubShader(ShaderLang::kRenderPathVertexLit);
        if (subShaderIndex < 0 || subShaderIndex >= runtime->GetSubShaderCount())
            continue;
        const ShaderLang::SubShader& subShader = runtime->GetSubShader(subShaderIndex);
        data.subShaderIndex = subShaderIndex;
        // Taken before the hook appends, so it marks the start of this entry's record. The node
        // index passed to the hook is a pointer distance, which is only meaningful for nodes
        // stored in the visible-node array of these culling results.
        data.lightDataOffset = (int32_t)lightData.size();
        hooks.selectVertexLights(lightData, results, (int32_t)(&node - firstNode));

        // Passes: count the accepted ones (up to two), then one item each.
        const int32_t passCount = subShader.GetPassCount();
        int32_t accepted = 0;
        // With passes 0, 2 and 3 accepted, the first round stops counting at pass 2; the second
        // makes three items, all flagged multi-pass, with the first-pass flag on pass 0 alone.
        // Counting comes first because even the first item must know whether another follows.
        for (int round = 0; round < 2; ++round)
        {
            bool first = true;
            for (int32_t p = 0; p < passCount; ++p)
            {
                const ShaderLang::Pass& pass = *subShader.GetPass(p);
                if (!PassOptionsEnabled(pass, softVegetation) ||
                    !VertexLitAcceptsPass(pass.GetLightMode(), lightmapped, rgbmCombiners))
                    continue;
                if (round == 0)
                {
                    if (++accepted >= 2)
                        break;
                    continue;
                }
                RenderSortItem& item = items.push_back();
                item.entryIndex = (int32_t)k;
                item.passFlags = (uint32_t)p | (accepted >= 2 ? kSortVertexLitMultiPass : 0u) |
                                 (first ? kSortVertexLitFirstPass : 0u);
                first = false;
            }
        }
    }
}

void VertexLitRun::Draw(bool linear, bool clearCamera)
{
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *loop.camera;
    device.SetViewMatrix(loop.worldToCamera);
    const RenderTexture* active = camera.GetCurrentRenderTexture();
    // Conversion on write needs linear rendering and a target that takes it: either no render
    // texture is active or the active one has sRGB read/write on.
    device.SetSRGBWrite(linear && !(active != nullptr && !active->GetSRGBReadWrite()));
    if (clearCamera)
        camera.ClearNoSkybox(false);

    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    QueueCallbackCursor callbacks(loop.queueRangeMin, loop.queueRangeMax, loop.cullResults);
    int32_t highestQueue = loop.queueRangeMin;
    VertexLitStateKey previous;
    int32_t batchedCount = 0;
    const VertexChannelBindings* channels = nullptr;
    Matrix4x4f identity;
    identity.SetIdentity();

    for (const RenderSortItem& item : items)
    {
        const RenderQueueEntry& entry = objects[item.entryIndex];
        const ForwardObjectData& data = objectData[item.entryIndex];
        const VisibleNode& node = *entry.node;
        RendererBase& renderer = *node.renderer;
        const int32_t passIndex = (int32_t)(item.passFlags & kSortPassIndexMask);

        // Draws collected so far must reach the device before the callbacks that precede the new
        // queue. The mark only rises, so an item with a lower queue later on triggers nothing.
        if (entry.queue > highestQueue)
        {
            batcher.Flush();
            callbacks.RunUpTo(entry.queue);
            highestQueue = entry.queue;
        }

        const bool staticBatched = entry.staticBatchKey != 0;
        VertexLitStateKey key;
        key.rendererType = renderer.GetRendererType();
        key.transformType = node.transformType;
        key.inverseScale = data.inverseScale;
        key.lodFade = data.lodFade;
        key.material = entry.material;
        key.shader = entry.shader;
        key.subShaderIndex = data.subShaderIndex;
        key.passIndex = passIndex;
        key.lights = LightsOf(item.entryIndex);
        key.lightmapIndex = entry.lightmapIndex;
        // Static-batched entries all use scale 1 and offset 0, so the tilings of their renderers
        // do not split a run.
        key.lightmapST = staticBatched ? Vector4f(1, 1, 0, 0) : renderer.GetLightmapTilingOffset();
        key.customPropertiesHash = renderer.GetCustomPropertiesHash();

        // A multi-pass item outside a static batch opens a new run even when its key equals the
        // previous one.
        if ((staticBatched || (item.passFlags & kSortVertexLitMultiPass) == 0) && key == previous)
            ++batchedCount;
        else
        {
            // The collected draws belong to the state still set on the device, so they go out
            // before any of it changes.
            batcher.Flush();
            previous = key;
            batchedCount = 0;
        }

        device.SetWorldMatrix(identity);
        hooks.setupAmbient();
        SetObjectScaleAndFade(device, data.lodFade, data.inverseScale);

        // Only the item that opens a run sets lightmaps, lights and pass; the items that join it
        // reuse the channels found here. If the pass yields none, the entire run stays undrawn.
        if (batchedCount == 0)
        {
            if (lightmaps != nullptr)
                SetupObjectLightmaps(*lightmaps, entry.lightmapIndex, key.lightmapST, true);
            const ActiveLight* lights[kMaxVertexLights];
            const int32_t lightCount = key.lights.Copy(lights);
            hooks.setupVertexLights(lightCount, lights);
            channels = entry.material->SetPassWithShader((uint32_t)passIndex, entry.shader, (uint32_t)data.subShaderIndex);
        }
        // The renderer's overrides go to the device for its draws only, never into the shared
        // material.
        if (channels != nullptr)
        {
            renderer.ApplyCustomProperties(device);
            batcher.Add(renderer, entry.subsetIndex, channels, node.worldMatrix, node.transformType);
        }
    }
    // No later item flushes the last run, and it has to go out before sRGB writing is switched
    // off.
    batcher.Flush();
    device.SetSRGBWrite(false);
    device.SetViewMatrix(loop.worldToCamera);
    callbacks.RunRemaining();
}
} // namespace

bool VertexLitAcceptsPass(int32_t passType, bool lightmapped, bool rgbmCombiners)
{
    if (passType == kPassAlways)
        return true;
    if (!lightmapped)
        return passType == kPassVertex;
    // Exactly one of the two lightmapped types matches, so a shader that has both draws only one
    // of them. A plain VERTEX pass is refused here.
    return passType == (rgbmCombiners ? kPassVertexLMRGBM : kPassVertexLM);
}

bool IsLightmappedForVertexLit(uint32_t lightmapIndex)
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    // The index is unsigned: a -1 passed in arrives as 4294967295 and fails the range test.
    if (settings == nullptr || lightmapIndex >= (uint32_t)settings->GetLightmapTextureCount())
        return false;
    return settings->GetLightmapTextures()[lightmapIndex].lightmap != 0;
}

void RunVertexLitRenderLoop(RenderLoop& loop, RenderObjectListArray& objects, bool opaque, bool linear, bool clearCamera)
{
    VertexLitRun run(loop, objects);
    run.Prepare();
    // Needs the finished items with their flags, and settles the order in which Draw meets queues
    // and equal keys.
    SortVertexLitRenderItems(run.items.data(), run.items.size(), objects.data(), opaque);
    run.Draw(linear, clearCamera);
}
