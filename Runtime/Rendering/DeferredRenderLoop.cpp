/*
 * Draws opaque objects in two passes with the lighting between them: a base pass writes normals,
 * depth and stencil, on-screen lights are then drawn into a light buffer against that stencil, and
 * a final pass draws the objects again with the buffer bound. RunDeferredLightingRenderLoop drives
 * this and keeps one run's state in a DeferredRun; the order is fixed, as later steps read the
 * depth, stencil, sub-shader list and receiver bounds left by earlier ones. Objects without a
 * usable deferred sub-shader go back to the caller as leftovers. Temporary textures are pushed to
 * the loop or released here, and a failed allocation shows up as null.
 */
#include "Runtime/Rendering/DeferredRenderLoop.h"

#include <cmath>
#include <cstring>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GfxDeviceStates.h"
#include "Runtime/Gfx/GfxTextureTypes.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/ShaderPropertyNames.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Rendering/ActiveLights.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/DrawCallBatcher.h"
#include "Runtime/Rendering/ForwardRenderLoop.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/RenderLoopLighting.h"
#include "Runtime/Rendering/RenderLoopShared.h"
#include "Runtime/Rendering/RenderObjectSorting.h"
#include "Runtime/Rendering/ReplacementRenderLoop.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Rendering/RendererBase.h"
#include "Runtime/Rendering/RenderingHelpers.h"
#include "Runtime/Rendering/SavedDeviceMatrices.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/RuntimeShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShaderLang/ShaderPass.h"
#include "Runtime/Shaders/ShaderLang/SubShader.h"
#include "Runtime/Shaders/ShaderLang/TexEnv.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TemporaryRenderTexturePool.h"

namespace
{
// One stencil byte per pixel: bit 7 marks deferred geometry, bits 6 and 5 hold its lightmap and
// shadow-range state, bit 4 is scratch space for the light being drawn, and bits 3 to 0 stand for
// excluded layers. An object that is not lightmapped, within shadow range and on the layer holding
// bit 3 writes 128 + 64 + 8 = 200. The values must stay distinct single bits, because they are
// combined by addition.
enum : int32_t
{
    kStencilDeferred = 128,
    kStencilNotLightmapped = 64,
    kStencilBeyondShadows = 32,
    kStencilCulledVolume = 16,
};

constexpr int32_t kHideFlagsHidden = 13;

// ---- names, materials and meshes kept for the process

struct DeferredNames
{
    FastPropertyName lightPos{"_LightPos"};
    FastPropertyName lightDir{"_LightDir"};
    FastPropertyName lightColor{"_LightColor"};
    FastPropertyName lightTexture0{"_LightTexture0"};
    FastPropertyName lightBuffer{"_LightBuffer"};
    FastPropertyName lightAsQuad{"_LightAsQuad"};
    FastPropertyName shadowMapTexture{"_ShadowMapTexture"};
    FastPropertyName lightTextureB0{"_LightTextureB0"};
    FastPropertyName cameraDepthTexture{"_CameraDepthTexture"};
    FastPropertyName cameraNormalsTexture{"_CameraNormalsTexture"};
    FastPropertyName cameraDepthNormalsTexture{"_CameraDepthNormalsTexture"};
    int32_t hdrKeyword = GetShaderKeywordIndex("HDR_LIGHT_PREPASS_ON");
};

const DeferredNames& Names()
{
    // Built on the first call rather than at program start, so the property and keyword lookups
    // run once rendering is under way. Later calls return the same object.
    static const DeferredNames names;
    return names;
}

ScriptMapper* Mapper()
{
    return GetScriptMapperPtr();
}

// The material of a hidden shader, made once; null while the shader is missing or unsupported.
Material* HiddenMaterial(PPtr<Material>& cache, const char* shaderName)
{
    // The shader is looked up on each call, even when a material is cached, so a shader that has
    // vanished or become unsupported gives null here. Callers therefore test the result each time
    // they ask for it.
    ScriptMapper* mapper = Mapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    if (shader == nullptr || !shader->IsSupported())
        return nullptr;
    Material* material = cache.Get();
    // Made again only when the shader it was made for is gone (built-in resources reloaded).
    if (material != nullptr && material->GetShaderNoDefault() == shader)
        return material;
    // A cached material that gets this far belongs to another shader, so it is destroyed before
    // the cache is pointed at its replacement; otherwise nothing would refer to it any more.
    if (material != nullptr)
        DeleteObjectInternal(material);
    material = Material::CreateMaterial(*shader, kHideFlagsHidden);
    cache = material;
    return material;
}

PPtr<Material> s_LightingMaterial, s_CollectShadowsMaterial, s_CombineDepthNormalsMaterial;

Material* LightingMaterial()
{
    return HiddenMaterial(s_LightingMaterial, "Hidden/Internal-PrePassLighting");
}
Material* CollectShadowsMaterial()
{
    return HiddenMaterial(s_CollectShadowsMaterial, "Hidden/Internal-PrePassCollectShadows");
}
Material* CombineDepthNormalsMaterial()
{
    return HiddenMaterial(s_CombineDepthNormalsMaterial, "Hidden/Internal-CombineDepthNormals");
}

// A light-volume mesh of the built-in resources, looked up again once the cached one is gone. The
// resource manager logs a row whose object is missing; the caller skips the draw.
struct VolumeMesh
{
    const char* name;
    PPtr<Mesh> cached;
    Mesh* Get()
    {
        if (Mesh* mesh = cached.Get())
            return mesh;
        Object* object = GetBuiltinResourceManager().GetResource(ClassID_Mesh, name);
        Mesh* mesh = object != nullptr ? static_cast<Mesh*>(object) : nullptr;
        cached = mesh;
        return mesh;
    }
};
VolumeMesh s_Icosahedron{"icosahedron.fbx", {}}, s_Icosphere{"icosphere.fbx", {}}, s_Pyramid{"pyramid.fbx", {}};

// ---- small helpers

void SetDeferredBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    // The name is resolved to a slot on each call. A name that is not a built-in vector, or whose
    // slot is out of range, is ignored silently, so a misspelled name shows up as a value that
    // never changes.
    int number = -1;
    if (IsBuiltinVectorParam(name, number) && number >= 0 && number < kBuiltinVectorCount)
        device.GetBuiltinParamValues().GetVector(number) = value;
}

void SetBuiltinMatrix(GfxDevice& device, const char* name, const Matrix4x4f& value)
{
    int number = -1;
    if (IsBuiltinMatrixParam(name, number) && number >= 0 && number < kBuiltinMatrixCount)
        device.GetBuiltinParamValues().matrices[number] = value;
}

bool IsEmpty(const MinMaxAABB& bounds)
{
    // Written as a negated "min <= max on all axes" so that a NaN coordinate, for which each
    // comparison is false, counts as empty too. A box that has not been grown yet, with min at
    // +infinity and max at -infinity, is empty as well.
    return !(bounds.m_Min.x <= bounds.m_Max.x && bounds.m_Min.y <= bounds.m_Max.y && bounds.m_Min.z <= bounds.m_Max.z);
}

// Builds a stencil state from one set of operations. The masks are cut to 8 bits, so callers pass
// values from 0 to 255.
const DeviceStencilState* StencilState(bool enabled, int32_t readMask, int32_t writeMask, int32_t func, int32_t pass,
                                       int32_t fail, int32_t depthFail)
{
    StencilStateDesc desc;
    desc.stencilEnable = enabled ? 1 : 0;
    desc.readMask = (uint8_t)readMask;
    desc.writeMask = (uint8_t)writeMask;
    desc.front.func = func;
    desc.front.passOp = pass;
    desc.front.failOp = fail;
    desc.front.zFailOp = depthFail;
    // Both facings share the same test, because light volumes are drawn by their front faces,
    // their back faces or both, depending on where the camera stands.
    desc.back = desc.front;
    return GetGfxDevice().CreateStencilState(desc);
}

// Replaces the whole depth and raster state, not just the named fields. Callers use it after
// SetPassWithShader, since applying a pass brings in that pass's own states and would undo this.
void SetDepthAndCull(GfxDevice& device, bool write, int32_t func, int32_t cull)
{
    DepthStateDesc depth;
    depth.depthWrite = write ? 1 : 0;
    depth.depthFunc = func;
    device.SetDepthState(device.CreateDepthState(depth));
    RasterStateDesc raster;
    raster.cullMode = cull;
    device.SetRasterState(device.CreateRasterState(raster));
}

// Installs a fresh blend state in which only the write mask is chosen, so any blending set up
// earlier is lost. In RenderLight the lighting pass is applied after this, which brings its
// blending back.
void SetColorWrites(GfxDevice& device, bool on)
{
    BlendStateDesc blend;
    blend.renderTargetWriteMask = on ? (uint32_t)kColorWriteAll : 0u;
    device.SetBlendState(device.CreateBlendState(blend), 0.0f);
}

// The depth surface the camera renders with, unless that is the window's: the window's depth cannot
// be paired with a texture's colour, so the run then lends itself a depth buffer of its own.
SurfaceHandle CameraTargetDepth(Camera& camera)
{
    // A texture target supplies its own depth surface; without one the camera's depth buffer is
    // returned, which may be the window's. IsWindowSurface sorts out that case.
    if (RenderTexture* target = camera.GetCurrentRenderTexture())
        return target->GetDepthSurface();
    return camera.GetTargetDepthBuffer();
}

bool UsesLightProbes(RendererBase& renderer)
{
    // The renderer type is tested first because the cast to Renderer is valid only for
    // non-intermediate renderers; the order of the two operands matters.
    return renderer.GetRendererType() != kRendererIntermediate && static_cast<Renderer&>(renderer).GetUseLightProbes();
}

bool IsWindowSurface(const SurfaceHandle& surface)
{
    // An invalid handle counts as the window too, so the run also takes a depth buffer of its own
    // when the camera has no usable depth surface.
    return !surface.IsValid() || surface.object->backBuffer;
}

// Pairs a colour texture with a depth surface from elsewhere. This is how the normals and light
// buffers share one depth and stencil buffer, so that lights can test what the base pass wrote.
bool SetActiveWithDepth(RenderTexture* color, SurfaceHandle depth)
{
    const SurfaceHandle surface = color->GetColorSurface();
    return RenderTexture::SetActiveSurfaces(1, &surface, depth, color, 0, -1, 0);
}

// Returns a texture that is ready to render into, or null. The caller owns the result and must
// either push it to the loop or pass it to Release.
RenderTexture* TakeTemporary(int width, int height, int depth, int format, uint32_t flags)
{
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (pool == nullptr)
        return nullptr;
    RenderTexture* texture = pool->GetTempBuffer(width, height, depth, format, flags, 1, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetFilterMode(0);
    // A texture whose surfaces cannot be created goes straight back to the pool, so failure leaves
    // nothing for the caller to clean up.
    if (texture->EnsureCreated() == nullptr)
    {
        pool->ReleaseTempBuffer(texture);
        return nullptr;
    }
    return texture;
}

void Release(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool())
        pool->ReleaseTempBuffer(texture);
}

// Picks the sub-shader for the deferred passes. An index already stored in the entry wins;
// otherwise the shader is asked for its pre-pass one. The pointer and the index agree on failure:
// null goes with -1, also when the index is out of range.
const ShaderLang::SubShader* DeferredSubShader(const RenderQueueEntry& entry, int32_t& index)
{
    index = -1;
    const ShaderLang::RuntimeShader* runtime = entry.shader != nullptr ? entry.shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr)
        return nullptr;
    index = entry.subShaderIndex >= 0 ? entry.subShaderIndex : runtime->GetRenderPathSubShader(ShaderLang::kRenderPathPrePass);
    if (index < 0 || index >= runtime->GetSubShaderCount())
    {
        index = -1;
        return nullptr;
    }
    return &runtime->GetSubShader(index);
}

// ---- one run

struct DeferredRun
{
    // The run holds references to the loop, the lists, the lights and the camera, so it must not
    // outlive the call that made it. The loop's camera must not be null.
    RenderLoop& loop;
    RenderObjectListArray& objects;
    RenderObjectListArray& leftovers;
    const ActiveLights& lights;
    const RenderLoopLightingHooks& hooks;
    Camera& camera;
    bool linear;
    bool hdr;
    // Stencil bit number for each layer, or -1. It has no initial value:
    // BuildDeferredLayerStencilTable must fill it before RenderBase and RenderLight read it.
    int32_t layerStencil[32];
    // The run's own depth buffer when the camera draws into the window.
    RenderTexture* privateDepth = nullptr;
    // The depth and stencil surface shared by the base pass and the light draws: the private
    // buffer if there is one, otherwise the camera's.
    SurfaceHandle targetDepth;
    // World box around the geometry that can receive shadows, grown in RenderBase and handed to
    // the shadow map renderer in RenderLight.
    MinMaxAABB receiverBounds;
    Vector4f fade{0, 0, 0, 0};
    Vector4f fadeCenterAndType{0, 0, 0, 0};
    // Per opaque entry: its deferred sub-shader (-1 none).
    dynamic_array<int32_t> subShaders = dynamic_array<int32_t>(kMemTempAlloc);
    DrawCallBatcher batcher;
    const DeviceStencilState* defaultStencil = nullptr;

    DeferredRun(RenderLoop& l, RenderObjectListArray& o, RenderObjectListArray& left, const ActiveLights& a, bool lin)
        : loop(l), objects(o), leftovers(left), lights(a), hooks(GetRenderLoopLightingHooks()), camera(*l.camera),
          linear(lin), hdr(l.camera->GetUsesHDRThisFrame())
    {
        // The box starts inside out, so the first GrowBounds sets it to that object's box. If
        // nothing is added it stays empty, and RenderLight then skips shadows.
        receiverBounds.m_Min = Vector3f(INFINITY, INFINITY, INFINITY);
        receiverBounds.m_Max = Vector3f(-INFINITY, -INFINITY, -INFINITY);
    }

    void MakeTargetCurrent(RenderTexture* texture)
    {
        // A null texture falls back to the camera's own target, so callers can pass a light buffer
        // that could not be allocated.
        if (texture != nullptr)
            SetActiveWithDepth(texture, targetDepth);
        else
            camera.SetupRender(Camera::kRenderFlagSetRenderTarget);
    }

    RenderTexture* RenderBase();
    void RenderLeftoverDepth(RenderTexture* normals, RenderTexture* depthTexture);
    RenderTexture* RenderLighting(RenderTexture* normals, RenderTexture* depthTexture, RenderTexture*& mainShadow);
    RenderTexture* RenderLight(const ActiveLight& light, bool main, RenderTexture*& lightBuffer, Material* lighting);
    bool DrawLightVolume(const ActiveLight& light, const DeferredLightInfo& info, bool asQuad,
                         const VertexChannelBindings& channels);
    void RenderFinal(RenderTexture* lightBuffer);
};

// Draws the base passes into a normals texture while stamping each object's stencil value, sorts
// out the leftovers and collects the receiver bounds. Returns null if the texture cannot be had;
// nothing is drawn then and the leftovers stay as they were.
RenderTexture* DeferredRun::RenderBase()
{
    GfxDevice& device = GetGfxDevice();
    device.SetNormalizationBackface(0, false);
    // The write mask 239 is 255 minus 16, which keeps the culled-volume bit out of the base pass;
    // the other bits are replaced by the object's reference wherever the depth test passes, so the
    // nearest surface decides the final value.
    const DeviceStencilState* baseStencil =
        StencilState(true, 255, 239, kFuncAlways, kStencilOpReplace, kStencilOpKeep, kStencilOpKeep);

    // Sized before the early return below, because RenderFinal indexes it in step with the object
    // list. Entries left at -1 make later passes skip the object. The object list must keep its
    // order from here on.
    subShaders.resize_initialized(objects.size(), -1);
    RenderTexture* normals = TakeTemporary(-1, -1, 0, kRTFormatARGB32, 0);
    if (normals == nullptr)
        return nullptr;
    SetActiveWithDepth(normals, targetDepth);
    const float black[4] = {0, 0, 0, 0};
    // A camera that clears nothing keeps the depth already in its target, so only the colour is
    // cleared. A private depth buffer is cleared in any case, as its contents are not the
    // camera's. A full clear sets stencil to 0, which fails the lights' test for bit 7 and leaves
    // empty background unlit.
    const bool clearsNothing = camera.GetClearFlags() == Camera::kClearNothing && privateDepth == nullptr;
    device.Clear(clearsNothing ? kGfxClearColor : kGfxClearAll, black, 1.0f, 0);
    PushTempBuffer(loop, normals);
    device.SetViewMatrix(loop.worldToCamera);

    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    const bool dual = lightmaps != nullptr && lightmaps->GetLightmapsMode() == 1;
    // With dual lightmaps, probes have no say in the stencil value; a probe-lit object that is not
    // lightmapped then gets the 64 bit like any other.
    const bool probesCount = hooks.hasLightProbes() && !dual;

    leftovers.reserve(objects.size() / 16);

    struct RunKey
    {
        bool valid = false;
        int32_t transformType = 0;
        const Shader* shader = nullptr;
        const Material* material = nullptr;
        int32_t subShader = -1;
        float inverseScale = 0.0f;
        float lodFade = 0.0f;
        uint32_t customHash = 0;
    } previous;
    int32_t previousPass = -1, previousReference = -1, runCount = 0;
    const VertexChannelBindings* channels = nullptr;

    for (size_t k = 0; k < objects.size(); ++k)
    {
        const RenderQueueEntry& entry = objects[k];
        const VisibleNode& node = *entry.node;
        RendererBase& renderer = *node.renderer;
        int32_t subShaderIndex = -1;
        const ShaderLang::SubShader* subShader = DeferredSubShader(entry, subShaderIndex);
        subShaders[k] = subShaderIndex;
        const bool inShadowRange = hooks.isInShadowRange(loop.shadowCullData, node.worldAABB);
        if (subShader == nullptr)
        {
            // A leftover is not drawn here but may still receive shadows later, so its box counts
            // toward the shadow map if it lies within range.
            if (inShadowRange && renderer.GetReceiveShadows())
                GrowBounds(receiverBounds, node.worldAABB);
            leftovers.push_back(entry);
            continue;
        }

        RunKey key;
        key.valid = true;
        key.transformType = node.transformType;
        key.shader = entry.shader;
        key.material = entry.material;
        key.subShader = subShaderIndex;
        key.inverseScale = node.inverseScale;
        key.lodFade = NodeLODFade(node);
        key.customHash = renderer.GetCustomPropertiesHash();
        // An entry joins the running batch only if it is statically batched and matches the entry
        // before it, not the first one of the run. Fade may differ by less than 0.0625: 0.50 after
        // 0.55 continues, 0.50 after 0.60 starts afresh. The final pass is stricter.
        const bool continues = previous.valid && entry.staticBatchKey != 0 && key.transformType == previous.transformType &&
                               key.shader == previous.shader && key.material == previous.material &&
                               key.subShader == previous.subShader &&
                               std::fabs(key.inverseScale - previous.inverseScale) < 1e-6f &&
                               std::fabs(key.lodFade - previous.lodFade) < 0.0625f && key.customHash == previous.customHash;
        if (!continues)
        {
            // Flushed before this entry changes any state, so geometry already queued is drawn
            // with the scale, fade and pass it was queued under.
            batcher.Flush();
            runCount = 0;
        }
        previous = key;
        ++runCount;

        SetObjectScaleAndFade(device, key.lodFade, key.inverseScale);
        int32_t base = kStencilDeferred;
        // An object lit by probes counts as lightmapped here when probes apply: the 64 bit goes
        // only to objects with neither source of baked light. Intermediate renderers cannot use
        // probes and are judged by their lightmap alone.
        if (!renderer.IsLightmappedForRendering() &&
            (!probesCount || renderer.GetRendererType() == kRendererIntermediate || !UsesLightProbes(renderer)))
            base += kStencilNotLightmapped;
        if (!inShadowRange)
            base += kStencilBeyondShadows;
        const int32_t layer = renderer.GetLayer() & 31;
        // A layer without a bit of its own adds nothing. With table value 2, a lightmapped object
        // beyond shadow range gets 128 + 32 + 4 = 164.
        const int32_t reference = base + (layerStencil[layer] >= 0 ? (1 << layerStencil[layer]) : 0);

        const int32_t passCount = subShader->GetPassCount();
        for (int32_t p = 0; p < passCount; ++p)
        {
            if (subShader->GetPass(p)->GetLightMode() != kPassPrePassBase)
                continue;
            // The first two entries of a run apply the pass; from the third on, the channels
            // already fetched are reused.
            bool setState = runCount <= 2;
            // The stencil reference is not part of the run key, so it is compared here. Two
            // objects of one static batch on different layers still need a flush between them, as
            // one draw can carry just one reference.
            if (p != previousPass || reference != previousReference)
            {
                batcher.Flush();
                runCount = 1;
                setState = true;
            }
            if (setState)
            {
                // Setting the stencil before the pass works because pass stencil states are
                // switched off for this phase by RunDeferredLightingRenderLoop; with them on, the
                // pass could replace it.
                device.SetStencilState(baseStencil, reference);
                channels = entry.material->SetPassWithShader((uint32_t)p, entry.shader, (uint32_t)subShaderIndex);
                // Per-renderer properties go on after the pass, so that they override the
                // material's values.
                if (channels != nullptr)
                    renderer.ApplyCustomProperties(device);
            }
            previousPass = p;
            previousReference = reference;
            GrowBounds(receiverBounds, node.worldAABB);
            if (channels != nullptr)
                batcher.Add(renderer, entry.subsetIndex, channels, node.worldMatrix, node.transformType);
        }
    }
    batcher.Flush();
    return normals;
}

// Adds depth for objects the base pass could not draw, when a depth texture was requested or the
// main light's shadows need it. It must run after the base pass has laid down its depth, and
// before that depth is copied into a texture.
void DeferredRun::RenderLeftoverDepth(RenderTexture* normals, RenderTexture* depthTexture)
{
    if (leftovers.empty() || normals == nullptr)
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.renderTextureFormatSupported[kRTFormatDepth])
        return;
    const bool wantsDepth = (camera.GetDepthTextureMode() & 1) != 0;
    bool shadowCase = false;
    if (lights.hasMainLight && !lights.lights.empty())
    {
        // Relies on the main light standing first in the list whenever hasMainLight is set;
        // RenderLighting makes the same assumption.
        const ActiveLight& first = lights.lights[0];
        shadowCase = first.type == kLightDirectional && first.shadowedLight != nullptr;
    }
    if (!wantsDepth && !shadowCase)
        return;
    // All leftovers for a requested depth texture; for the main light's shadows only the forward
    // receivers, which read the depth in their collector.
    RenderObjectListArray drawn(kMemTempAlloc);
    for (const RenderQueueEntry& entry : leftovers)
    {
        if (!wantsDepth)
        {
            const ShaderLang::RuntimeShader* runtime = entry.shader != nullptr ? entry.shader->GetRuntimeShader() : nullptr;
            if (!entry.node->renderer->GetReceiveShadows() || runtime == nullptr ||
                runtime->GetRenderPathSubShader(ShaderLang::kRenderPathForward) < 0)
                continue;
        }
        drawn.push_back(entry);
    }
    if (drawn.empty())
        return;
    ScriptMapper* mapper = Mapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Camera-DepthTexture") : nullptr;
    if (shader == nullptr || !shader->IsSupported())
        return;
    // If the depth was redrawn into its own texture, the leftovers go there. Otherwise they go
    // into the run's target depth, and the later copy picks them up; the normals texture then
    // merely serves as the colour surface.
    RenderTexture* colorTarget = depthTexture != nullptr ? depthTexture : normals;
    const SurfaceHandle depth = depthTexture != nullptr ? depthTexture->GetDepthSurface() : targetDepth;
    SetActiveWithDepth(colorTarget, depth);
    RenderWithReplacementShader(drawn, shader, "RenderType");
}

// Draws the lights and returns the buffer they were drawn into, or null if none could be
// allocated. mainShadow receives the main light's shadow texture, already pushed to the loop, or
// null.
RenderTexture* DeferredRun::RenderLighting(RenderTexture* normals, RenderTexture* depthTexture, RenderTexture*& mainShadow)
{
    GfxDevice& device = GetGfxDevice();
    const DeferredNames& names = Names();
    mainShadow = nullptr;
    // A small margin gives flat geometry some thickness. An empty box stays empty, since adding
    // 0.01 to an infinite bound changes nothing.
    receiverBounds.m_Min = receiverBounds.m_Min - Vector3f(0.01f, 0.01f, 0.01f);
    receiverBounds.m_Max = receiverBounds.m_Max + Vector3f(0.01f, 0.01f, 0.01f);

    Material* lighting = LightingMaterial();
    ShaderLang::PropertySheet& globals = ShaderLang::GetGlobalPropertySheet();
    if (depthTexture != nullptr)
        globals.SetTexture(names.cameraDepthTexture.index, depthTexture);
    if (normals != nullptr)
        globals.SetTexture(names.cameraNormalsTexture.index, normals);

    // Wireframe is turned off because the light quads and volumes must fill the pixels they cover;
    // the old setting is put back at the end.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    device.SetNormalizationBackface(0, false);
    defaultStencil = StencilState(false, 255, 255, kFuncAlways, kStencilOpKeep, kStencilOpKeep, kStencilOpKeep);
    RenderTexture* lightBuffer = nullptr;
    {
        SavedDeviceMatrices saved;
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetWorldMatrix(identity);

        // A missing lighting shader skips the light draws; the buffer then stays unlit.
        if (lighting != nullptr && normals != nullptr)
        {
            const int32_t count = (int32_t)lights.lights.size();
            // The main light is left out of the loop and drawn last, regardless of its onScreen
            // flag. Its shadow texture outlives the lighting, while the other lights' are released
            // as soon as they are drawn.
            const int32_t mainIndex = lights.hasMainLight && count > 0 ? 0 : -1;
            for (int32_t i = 0; i < count; ++i)
            {
                if (i == mainIndex || !lights.lights[i].onScreen)
                    continue;
                RenderLight(lights.lights[i], false, lightBuffer, lighting);
            }
            if (mainIndex >= 0)
            {
                mainShadow = RenderLight(lights.lights[mainIndex], true, lightBuffer, lighting);
                if (mainShadow != nullptr)
                    PushTempBuffer(loop, mainShadow);
            }
        }

        // Clears the shadow keywords of the last light, so that the final pass does not inherit
        // them.
        hooks.setNoShadowsKeywords();
        const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
        const bool dual = lightmaps != nullptr && lightmaps->GetLightmapsMode() == 1;
        // The light draws overwrote this vector with per-draw values, so it is set again for the
        // final pass. Without dual lightmaps the last two components are 1.
        SetDeferredBuiltinVector(device, "kavra_LightmapFade", Vector4f(fade.x, fade.y, dual ? fade.z : 1.0f, dual ? fade.w : 1.0f));
        device.SetStencilState(defaultStencil, 0);

        // Reached when no light got as far as creating the buffer. One flat colour is enough, so
        // 16 by 16 pixels will do; the shade is the same "unlit" value RenderLight clears to,
        // white without HDR and black with it.
        if (lightBuffer == nullptr)
        {
            lightBuffer = TakeTemporary(16, 16, 0, kRTFormatARGB32, 0);
            if (lightBuffer != nullptr)
            {
                RenderTexture::SetActive(lightBuffer);
                const float white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 0};
                device.Clear(kGfxClearColor, hdr ? black : white, 1.0f, 0);
            }
        }
    }
    device.SetWireframe(wireframe);
    return lightBuffer;
}

// Draws one light, with its shadow map first if it has one. The light buffer is created by the
// first light that needs it and then shared. Returns the shadow texture only for the main light,
// whose caller takes ownership of it; otherwise null.
RenderTexture* DeferredRun::RenderLight(const ActiveLight& light, bool main, RenderTexture*& lightBuffer, Material* lighting)
{
    GfxDevice& device = GetGfxDevice();
    const DeferredNames& names = Names();
    DeferredLightInfo info;
    hooks.getDeferredLightInfo(light, info);
    // Area lights are treated as fully baked whatever the hook reports, which gives them two draws
    // with different stencil tests.
    const int32_t bakedMode = light.type == kLightArea ? 2 : info.bakedMode;
    const bool local = light.type == kLightSpot || light.type == kLightPoint;

    // Volumes: find the mesh first, so that a missing one skips the light before anything is set.
    const bool asQuad = (light.crossesNearPlane && light.crossesFarPlane) || light.type == kLightDirectional;
    if (!asQuad && light.type == kLightPoint)
    {
        // The 0.25 limit on screen height picks the finer or the coarser sphere. DrawLightVolume
        // repeats this test, and the two must agree, or the mesh checked here is not the one
        // drawn.
        const bool large = light.screenRect.height > 0.25f;
        if ((large ? s_Icosphere : s_Icosahedron).Get() == nullptr)
            return nullptr;
    }
    else if (!asQuad && light.type == kLightSpot && s_Pyramid.Get() == nullptr)
        return nullptr;

    if (lightBuffer == nullptr)
    {
        const int32_t format = hdr ? device.GetDefaultHDRRenderTextureFormat() : kRTFormatARGB32;
        lightBuffer = TakeTemporary(-1, -1, 0, format, 0);
        if (lightBuffer == nullptr)
            return nullptr;
        SetActiveWithDepth(lightBuffer, targetDepth);
        const float white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 0};
        device.Clear(kGfxClearColor, hdr ? black : white, 1.0f, 0);
    }

    hooks.setLightKeyword(light);
    if (info.cookie != nullptr)
        lighting->SetTexture(names.lightTexture0, info.cookie);
    Matrix4x4f lightMatrix = info.worldToLight;
    if (light.type == kLightSpot)
    {
        // Maps world space to cookie coordinates through the cone: the perspective divides by
        // distance along the axis, then scale and offset bring the result to 0..1. With cotangent
        // 1, a light-space point (2, 0, 2) gives x = -1 - 1 = -2 and w = -2, so the coordinate is
        // 1; (-2, 0, 2) gives 0, and the axis lands on 0.5.
        Matrix4x4f a, b, perspective;
        a.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        b.SetScale(Vector3f(-0.5f, -0.5f, 1.0f));
        const float c = info.coneCotangent, f = info.range;
        perspective.SetIdentity();
        perspective.Get(0, 0) = c;
        perspective.Get(1, 1) = c;
        perspective.Get(2, 2) = -(f + 0.0f) / (f - 0.0f);
        perspective.Get(2, 3) = 0.0f;
        perspective.Get(3, 2) = -1.0f;
        perspective.Get(3, 3) = 0.0f;
        Matrix4x4f ab, abp;
        MultiplyMatrices4x4(a, b, ab);
        MultiplyMatrices4x4(ab, perspective, abp);
        MultiplyMatrices4x4(abp, info.worldToLight, lightMatrix);
    }
    else if (light.type == kLightDirectional && info.hasOwnCookie)
    {
        Matrix4x4f a, b, ab;
        a.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        // The cookie covers cookieSize units centred on the light's origin: with size 10, x = 5
        // maps to 1 and x = -5 to 0. A size of 0 gives a scale of 0, so all points read the
        // cookie's centre.
        const float inverse = info.cookieSize != 0.0f ? 1.0f / info.cookieSize : 0.0f;
        b.SetScale(Vector3f(inverse, inverse, 0.0f));
        MultiplyMatrices4x4(a, b, ab);
        MultiplyMatrices4x4(ab, info.worldToLight, lightMatrix);
    }
    SetBuiltinMatrix(device, "_LightMatrix0", lightMatrix);

    ShaderLang::PropertySheet& globals = ShaderLang::GetGlobalPropertySheet();
    const ColorRGBAf& c = info.color;
    globals.SetVectorProp(names.lightColor.index, c.r * 2.0f, c.g * 2.0f, c.b * 2.0f, c.a * 2.0f);
    // The inverse squared range travels in the position's fourth component; a range of 10 gives
    // 0.01. A range of 0 gives 0 instead of a division by zero.
    const float inverseRange2 = info.range != 0.0f ? 1.0f / (info.range * info.range) : 0.0f;
    globals.SetVectorProp(names.lightPos.index, info.position.x, info.position.y, info.position.z, inverseRange2);
    globals.SetVectorProp(names.lightDir.index, info.direction.x, info.direction.y, info.direction.z, 0.0f);
    if (Texture2D* attenuation = DefaultTextures::Attenuation())
        lighting->SetTexture(names.lightTextureB0, attenuation);
    globals.SetFloatProp(names.lightAsQuad.index, asQuad ? 1.0f : 0.0f);

    // Shadows.
    RenderTexture* shadowTexture = nullptr;
    const QualitySettings* quality = GetQualitySettingsPtr();
    const int32_t shadowQuality = quality != nullptr && quality->GetQualityLevelCount() > 0 ? quality->GetCurrent().shadows : 0;
    // Shadows need a shadowed light, at least one receiver and a quality level that allows them.
    // Without quality settings the level counts as 0, which means none.
    if (light.shadowedLight != nullptr && !IsEmpty(receiverBounds) && shadowQuality != 0)
    {
        // Quality level 1 turns soft shadows into hard ones, whatever the light asks for.
        const int32_t shadowType = shadowQuality == 1 ? kShadowHard : info.shadowType;
        const bool soft = hooks.areSoftShadowsEnabled();
        hooks.setShadowKeywords(light.type, shadowType, false, soft);
        device.SetViewMatrix(loop.worldToCamera);
        // The run's stencil test is switched off here, so that a test left over from the light
        // before does not reject shadow map pixels.
        device.SetStencilState(defaultStencil, 0);
        ShadowMapCascades cascades;
        RenderTexture* shadowMap = hooks.renderShadowMap(loop.shadowCullData, light, receiverBounds, cascades);
        if (shadowMap != nullptr)
        {
            SetDeferredBuiltinVector(device, "_LightShadowData", Vector4f(1.0f - info.shadowStrength, 0, 0, 0));
            SetBuiltinMatrix(device, "_World2Shadow", cascades.worldToShadow[0]);
            if (light.type == kLightDirectional)
            {
                hooks.setShadowSplitParams(cascades);
                // Directional shadows are first gathered from the cascades into a screen-sized
                // texture, which the light then samples. Spot and point lights sample their shadow
                // map directly.
                Material* collector = CollectShadowsMaterial();
                RenderTexture* collected = collector != nullptr ? TakeTemporary(-1, -1, 0, kRTFormatARGB32, 0) : nullptr;
                if (collected != nullptr)
                {
                    RenderTexture::SetActive(collected);
                    const float clear[4] = {1, 0, 1, 0};
                    device.Clear(kGfxClearColor | kGfxClearDepth, clear, 1.0f, 0);
                    LoadOrtho(-1.0f, 100.0f, false);
                    collector->SetTexture(names.shadowMapTexture, shadowMap);
                    if (collector->SetPassWithShader(0, collector->GetShader(), 0) != nullptr)
                    {
                        // Each corner carries the camera-space point of its far-plane corner.
                        Matrix4x4f worldToLocal = camera.GetWorldToCameraMatrix();
                        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                        device.ImmediateBegin(kPrimitiveQuads);
                        for (const auto& corner : corners)
                        {
                            const Vector3f world = camera.ViewportToWorldPoint(Vector3f(corner[0], corner[1], camera.GetFar()));
                            const Vector3f p = worldToLocal.MultiplyPoint3(world);
                            device.ImmediateNormal(p.x, p.y, p.z);
                            device.ImmediateTexCoord(0, corner[0], corner[1]);
                            device.ImmediateVertex(corner[0], corner[1], 0.1f);
                        }
                        device.ImmediateEnd();
                    }
                    // The cascades have been read by now, so the map is returned at once and the
                    // collected texture takes its place. If no collected texture could be had, the
                    // map is released as well and the light is drawn unshadowed.
                    Release(shadowMap);
                    // The keywords are set a second time with the third argument true, because the
                    // light draw reads the collected texture rather than the shadow map.
                    hooks.setShadowKeywords(light.type, shadowType, true, soft);
                    if (info.shadowType == kShadowSoft && soft)
                        collected = hooks.blurScreenSpaceShadows(collected, camera.GetFar(), light);
                    shadowTexture = collected;
                }
                else
                    Release(shadowMap);
            }
            else
                shadowTexture = shadowMap;
        }
        if (shadowTexture != nullptr)
        {
            // Half-texel offsets to the four diagonal neighbours of a sample point. For a texture
            // 1024 wide, w is 0.5 / 1024, about 0.00049.
            const float w = 0.5f / (float)shadowTexture->GetWidth(), h = 0.5f / (float)shadowTexture->GetHeight();
            SetDeferredBuiltinVector(device, "_ShadowOffsets0", Vector4f(-w, -h, 0, 0));
            SetDeferredBuiltinVector(device, "_ShadowOffsets1", Vector4f(w, -h, 0, 0));
            SetDeferredBuiltinVector(device, "_ShadowOffsets2", Vector4f(-w, h, 0, 0));
            SetDeferredBuiltinVector(device, "_ShadowOffsets3", Vector4f(w, h, 0, 0));
            lighting->SetTexture(names.shadowMapTexture, shadowTexture);
        }
        else
            hooks.setNoShadowsKeywords();
        // Shadow rendering and the collector's LoadOrtho replaced the target and the matrices.
        // They are restored even when no shadow came out of it, since the light volumes below are
        // projected with the camera's matrices.
        MakeTargetCurrent(lightBuffer);
        device.SetViewMatrix(loop.worldToCamera);
        device.SetProjectionMatrix(camera.GetProjectionMatrix());
        SetCameraClipPlaneParams();
        device.SetNormalizationBackface(0, false);
    }
    else
        hooks.setNoShadowsKeywords();

    // Draws and their stencil.
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    const bool dual = lightmaps != nullptr && lightmaps->GetLightmapsMode() == 1;
    const int32_t drawCount = DeferredLightDrawCount(bakedMode, dual);
    const int32_t excluded = (int32_t)DeferredLightExcludedLayerBits(light.cullingMask, layerStencil);
    // The marking pass needs a closed volume with both its faces on screen, so it is limited to
    // spot and point lights that cross neither the near nor the far plane, and to lights with
    // baked mode 0.
    const bool culledVolume = !light.crossesNearPlane && !light.crossesFarPlane && bakedMode == 0 && local;

    if (culledVolume)
    {
        Material* plain = Material::GetFallbackMaterial();
        const VertexChannelBindings* plainChannels =
            plain != nullptr ? plain->SetPassWithShader(0, plain->GetShader(), 0) : nullptr;
        if (plainChannels != nullptr)
        {
            SetColorWrites(device, false);
            // Culling is off so that both faces of the volume are tested, and each face that fails
            // the depth test flips bit 4. A surface inside the volume hides only the far face: one
            // flip, 192 becomes 208. A surface in front hides both faces and flips twice; one
            // behind hides neither. Only pixels inside end up marked.
            SetDepthAndCull(device, false, kFuncLEqual, kCullOff);
            const int32_t func = excluded != 0 ? kFuncNotEqual : kFuncAlways;
            device.SetStencilState(StencilState(true, 255, kStencilCulledVolume, func, kStencilOpKeep, kStencilOpKeep,
                                                kStencilOpInvert),
                                   excluded | 192);
            DrawLightVolume(light, info, asQuad, *plainChannels);
            SetColorWrites(device, true);
        }
    }

    // The HDR variant is the material's second pass; a shader with a single pass uses pass 0 in
    // either case.
    const bool hdrPass = lighting->GetPassCount() > 1 && hdr;
    if (const ShaderLang::PropertySheet* sheet = lighting->GetRuntimeSheet())
        if (ShaderLang::TexEnv* env = sheet->FindTexEnv(names.lightTexture0.index))
            env->SetMipBias(-8.0f);
    for (int32_t i = 0; i < drawCount; ++i)
    {
        // A second draw for a baked light swaps the fade pair: the first keeps it in
        // _LightShadowData and zeroes it in the lightmap vector, the second does the reverse.
        // Lights with baked mode 0 have just the first kind.
        const bool first = bakedMode == 0 || i == 0;
        SetDeferredBuiltinVector(device, "kavra_LightmapFade",
                         Vector4f(fade.x, fade.y, first ? 0.0f : fade.z, first ? 0.0f : fade.w));
        SetDeferredBuiltinVector(device, "_LightShadowData",
                         Vector4f(1.0f - info.shadowStrength, fade.y, first ? fade.z : 0.0f, first ? fade.w : 0.0f));
        const VertexChannelBindings* channels = lighting->SetPassWithShader(hdrPass ? 1 : 0, lighting->GetShader(), 0);
        if (channels == nullptr)
            continue;
        const DeferredLightStencil st = ComputeDeferredLightStencil(bakedMode, dual, i, (uint32_t)excluded, culledVolume);
        // Pass, fail and depth fail share one operation, so for a culled volume the mark is wiped
        // on each pixel the draw covers, whether it was lit or not. A mark left behind would be
        // flipped the wrong way by the next light's marking pass.
        device.SetStencilState(
            StencilState(true, st.readMask, st.writeMask, kFuncEqual, st.operation, st.operation, st.operation),
            st.reference);
        // When the volume crosses the near plane its front faces may be clipped away, so its back
        // faces are drawn where they lie behind the visible surface. In the other cases the front
        // faces are drawn where they lie in front of it.
        if (light.crossesNearPlane && !light.crossesFarPlane && local)
            SetDepthAndCull(device, false, kFuncGreater, kCullFront);
        else
            SetDepthAndCull(device, false, kFuncLEqual, kCullBack);
        DrawLightVolume(light, info, asQuad, *channels);
    }

    if (!main && shadowTexture != nullptr)
    {
        Release(shadowTexture);
        shadowTexture = nullptr;
    }
    return main ? shadowTexture : nullptr;
}

// Draws the geometry for one light with whatever pass and stencil the caller has set, so it serves
// both the marking pass and the lighting draws. Returns false if the mesh is gone.
bool DeferredRun::DrawLightVolume(const ActiveLight& light, const DeferredLightInfo& info, bool asQuad,
                                  const VertexChannelBindings& channels)
{
    GfxDevice& device = GetGfxDevice();
    if (!asQuad && (light.type == kLightPoint || light.type == kLightSpot))
    {
        Mesh* mesh = nullptr;
        Matrix4x4f world;
        if (light.type == kLightPoint)
        {
            mesh = (light.screenRect.height > 0.25f ? s_Icosphere : s_Icosahedron).Get();
            Matrix4x4f translate, scale;
            translate.SetTranslate(info.position);
            // The mesh is scaled by the range and moved to the light's position; a point light
            // needs no rotation.
            scale.SetScale(Vector3f(info.range, info.range, info.range));
            MultiplyMatrices4x4(translate, scale, world);
        }
        else
        {
            mesh = s_Pyramid.Get();
            // The base widens with the cone: range divided by the cotangent of the half angle, so
            // range 10 and cotangent 2 give 5. A cotangent of 0 falls back to the range itself.
            const float side = info.coneCotangent != 0.0f ? info.range / info.coneCotangent : info.range;
            Matrix4x4f scale;
            scale.SetScale(Vector3f(side, side, info.range));
            MultiplyMatrices4x4(info.localToWorld, scale, world);
        }
        if (mesh == nullptr)
            return false;
        SavedDeviceMatrices saved;
        device.SetViewMatrix(loop.worldToCamera);
        device.SetWorldMatrix(world);
        const uint32_t subMeshes = mesh->GetSubMeshCount();
        for (uint32_t s = 0; s < subMeshes; ++s)
            DrawMeshRaw(channels, *mesh, (int32_t)s);
        return true;
    }

    // A screen quad over the light's rectangle; each corner carries its camera-space point at the
    // near plane, from which the shader reaches the pixel's position along the ray.
    SavedDeviceMatrices saved;
    const float far = camera.GetFar();
    LoadOrtho(0.0f, far, false);
    // The quad sits just beyond the near plane so that it is not clipped: a near distance of 0.3
    // gives 0.3003.
    const float depth = camera.GetProjectionNear() * 1.001f;
    const Matrix4x4f projection = camera.GetProjectionMatrix();
    const float sx = projection.Get(0, 0), sy = projection.Get(1, 1);
    const float ox = projection.Get(0, 2), oy = projection.Get(1, 2);
    const Rectf& r = light.screenRect;
    // The order of the corners fixes the winding. The quad is drawn with back faces culled, so
    // reversing the order would make it vanish.
    const float corners[4][2] = {{r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}};
    device.ImmediateBegin(kPrimitiveQuads);
    for (const auto& corner : corners)
    {
        // Inverts the projection at this depth, including the off-centre terms. For a symmetric
        // projection with sx = 0.5 and depth 0.3003, corner x = 0.75 becomes nx = 0.5 and x = 0.5
        // * 0.3003 / 0.5 = 0.3003.
        const float nx = corner[0] * 2.0f - 1.0f, ny = corner[1] * 2.0f - 1.0f;
        const float x = sx != 0.0f ? (nx + ox) * depth / sx : 0.0f;
        const float y = sy != 0.0f ? (ny + oy) * depth / sy : 0.0f;
        device.ImmediateNormal(x, y, -depth);
        device.ImmediateTexCoord(0, corner[0], corner[1]);
        device.ImmediateVertex(corner[0], corner[1], -depth);
    }
    device.ImmediateEnd();
    return true;
}

// Draws the accepted objects a second time into the camera's target, with the light buffer,
// lightmaps, probes and ambient light bound. It follows the sub-shader list made by RenderBase, so
// both passes cover the same objects.
void DeferredRun::RenderFinal(RenderTexture* lightBuffer)
{
    GfxDevice& device = GetGfxDevice();
    const DeferredNames& names = Names();
    device.SetNormalizationBackface(0, false);
    camera.SetupRender(Camera::kRenderFlagSetRenderTarget);
    const RenderTexture* active = RenderTexture::GetActive();
    // Conversion on write is wanted just for linear lighting without HDR, and not for a texture
    // target that lacks sRGB access. No active texture means the window, which does get it. It is
    // turned off again at the end.
    device.SetSRGBWrite(!hdr && linear && !(active != nullptr && !active->GetSRGBReadWrite()));
    // With a depth buffer of its own the run has not cleared the window's depth yet.
    camera.ClearNoSkybox(privateDepth == nullptr);

    ShaderLang::PropertySheet& globals = ShaderLang::GetGlobalPropertySheet();
    // Without a light buffer, a plain texture in the unlit colour stands in, so the shaders do not
    // read whatever an earlier run left bound.
    if (lightBuffer != nullptr)
        globals.SetTexture(names.lightBuffer.index, lightBuffer);
    else if (Texture2D* fallback = hdr ? DefaultTextures::Black() : DefaultTextures::White())
        globals.SetTexture(names.lightBuffer.index, fallback);
    if (hdr)
        GlobalShaderKeywords.Enable(names.hdrKeyword);
    else
        GlobalShaderKeywords.Disable(names.hdrKeyword);

    ColorRGBAf ambient = hooks.getAmbientLight();
    if (linear)
        ambient = ColorRGBAf(GammaToLinearSpace(ambient.r), GammaToLinearSpace(ambient.g), GammaToLinearSpace(ambient.b), ambient.a);
    const float ambientScale = 3.5449078f;
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    const bool dual = lightmaps != nullptr && lightmaps->GetLightmapsMode() == 1;
    const bool probesCount = hooks.hasLightProbes() && !dual;

    struct FinalKey
    {
        bool valid = false;
        int32_t transformType = 0;
        const Shader* shader = nullptr;
        const Material* material = nullptr;
        int32_t subShader = -1;
        float inverseScale = 0.0f;
        float lodFade = 0.0f;
        uint32_t customHash = 0;
        int32_t lightmapIndex = -1;
        Vector4f lightmapST{0, 0, 0, 0};
    } previous;
    int32_t previousPass = -1, runCount = 0;
    const VertexChannelBindings* channels = nullptr;
    device.SetViewMatrix(loop.worldToCamera);

    for (size_t k = 0; k < objects.size(); ++k)
    {
        const int32_t subShaderIndex = subShaders[k];
        if (subShaderIndex < 0)
            continue;
        const RenderQueueEntry& entry = objects[k];
        const VisibleNode& node = *entry.node;
        RendererBase& renderer = *node.renderer;
        // No null checks are needed: RenderBase stored an index of 0 or more only after it had
        // found the runtime shader and checked the range.
        const ShaderLang::SubShader& subShader = entry.shader->GetRuntimeShader()->GetSubShader(subShaderIndex);

        FinalKey key;
        key.valid = true;
        key.transformType = node.transformType;
        key.shader = entry.shader;
        key.material = entry.material;
        key.subShader = subShaderIndex;
        key.inverseScale = node.inverseScale;
        key.lodFade = NodeLODFade(node);
        key.customHash = renderer.GetCustomPropertiesHash();
        key.lightmapIndex = entry.lightmapIndex;
        // Statically batched entries share one identity tiling, so their own tiling does not split
        // a run; the rest use the renderer's offset.
        key.lightmapST = entry.staticBatchKey != 0 ? Vector4f(1, 1, 0, 0) : renderer.GetLightmapTilingOffset();
        const bool continues = previous.valid && entry.staticBatchKey != 0 && key.transformType == previous.transformType &&
                               key.shader == previous.shader && key.material == previous.material &&
                               key.subShader == previous.subShader && key.lightmapIndex == previous.lightmapIndex &&
                               key.lightmapST == previous.lightmapST &&
                               std::fabs(key.inverseScale - previous.inverseScale) < 1e-6f &&
                               std::fabs(key.lodFade - previous.lodFade) < 1e-6f && key.customHash == previous.customHash;
        if (!continues)
        {
            batcher.Flush();
            runCount = 0;
        }
        previous = key;
        ++runCount;
        SetObjectScaleAndFade(device, key.lodFade, key.inverseScale);

        const int32_t passCount = subShader.GetPassCount();
        for (int32_t p = 0; p < passCount; ++p)
        {
            if (subShader.GetPass(p)->GetLightMode() != kPassPrePassFinal)
                continue;
            // A change of pass closes the batch before the new pass is applied, as in the base
            // pass.
            if (p != previousPass)
            {
                batcher.Flush();
                runCount = 1;
            }
            if (p != previousPass || runCount <= 2)
            {
                if (lightmaps != nullptr)
                    SetupObjectLightmaps(*lightmaps, entry.lightmapIndex, key.lightmapST, false);
                // Zeroed for each object, so one object's probes do not leak into the next.
                // Ambient is added on top of the probes, one channel to each of the first three
                // values: a red of 0.2 adds about 0.709 to sh[0].
                float sh[27] = {};
                if (probesCount && renderer.GetRendererType() != kRendererIntermediate && UsesLightProbes(renderer))
                    hooks.addLightProbes(renderer, node.worldAABB, sh);
                sh[0] += ambient.r * ambientScale;
                sh[1] += ambient.g * ambientScale;
                sh[2] += ambient.b * ambientScale;
                hooks.setSHCoefficients(sh);
                channels = entry.material->SetPassWithShader((uint32_t)p, entry.shader, (uint32_t)subShaderIndex);
                if (channels != nullptr)
                    renderer.ApplyCustomProperties(device);
            }
            previousPass = p;
            if (channels != nullptr)
                batcher.Add(renderer, entry.subsetIndex, channels, node.worldMatrix, node.transformType);
        }
    }
    batcher.Flush();
    device.SetSRGBWrite(false);
}
} // namespace

// Two draws split a baked light between pixels without lightmaps and lightmapped pixels near
// enough for real-time shadows. Mode 2 does so in any case, mode 1 only with dual lightmaps, and
// the rest need one draw.
int32_t DeferredLightDrawCount(int32_t bakedMode, bool dualLightmaps)
{
    return bakedMode == 2 || (bakedMode == 1 && dualLightmaps) ? 2 : 1;
}

// Works out which pixels a light draw may touch from the bits written by RenderBase. Mode 0 gives
// mask 128, reference 128: all deferred pixels. Mode 1 with dual lightmaps gives mask 192,
// reference 192 for draw 0, then mask 224, reference 128 for draw 1: lightmapped pixels within
// shadow range.
DeferredLightStencil ComputeDeferredLightStencil(int32_t bakedMode, bool dualLightmaps, int32_t drawIndex,
                                                 uint32_t excludedLayerBits, bool culledVolume)
{
    const int32_t drawCount = DeferredLightDrawCount(bakedMode, dualLightmaps);
    DeferredLightStencil st;
    // Excluded layer bits enter the mask but not the reference, so a pixel that has one of them
    // set fails the equality test. With bit 3 excluded the mask is 136: 200 & 136 = 136 fails
    // against 128, while 192 & 136 = 128 passes.
    st.readMask = (bakedMode != 0 ? 192 : 128) + (int32_t)excludedLayerBits;
    if (drawCount == 2 && drawIndex == 1)
        st.readMask += kStencilBeyondShadows;
    // The first of two draws, and baked mode 1's only draw, light what the lightmaps do not hold.
    const bool unbakedPixels = (drawCount == 2 && drawIndex == 0) || (drawCount == 1 && bakedMode == 1);
    st.reference = kStencilDeferred + (unbakedPixels ? kStencilNotLightmapped : 0);
    st.writeMask = 255;
    st.operation = kStencilOpKeep;
    if (culledVolume)
    {
        // The marking pass's bit becomes part of the test, and it is the only bit the draw may
        // write. A marked pixel of 208 passes with mask 144 and reference 144, then goes back to
        // 192 for the next light.
        st.readMask |= kStencilCulledVolume;
        st.reference |= kStencilCulledVolume;
        st.writeMask = kStencilCulledVolume;
        st.operation = kStencilOpZero;
    }
    return st;
}

// Gives the layers missing from lightsMask a stencil bit each, from bit 3 downward in layer order.
// If layers 2 and 9 are missing, table[2] is 3, table[9] is 2 and the rest are -1. Four bits are
// available; once they are used up, further layers stay at -1.
void BuildDeferredLayerStencilTable(uint32_t lightsMask, int32_t table[32])
{
    const uint32_t excluded = ~lightsMask;
    int32_t nextBit = 3;
    for (int32_t layer = 0; layer < 32; ++layer)
    {
        table[layer] = -1;
        if ((excluded & (1u << layer)) != 0 && nextBit >= 0)
            table[layer] = nextBit--;
    }
}

// Collects the stencil bits of the layers this light does not reach. Layers whose table entry is
// -1 contribute nothing. With bits 3 to 0 in the table, the result lies between 0 and 15 and does
// not overlap the flag bits.
uint32_t DeferredLightExcludedLayerBits(uint32_t cullingMask, const int32_t table[32])
{
    if (cullingMask == 0xFFFFFFFFu)
        return 0;
    uint32_t bits = 0;
    for (int32_t layer = 0; layer < 32; ++layer)
        if ((cullingMask & (1u << layer)) == 0 && table[layer] >= 0)
            bits |= 1u << table[layer];
    return bits;
}

// Runs the whole sequence for one camera. depthTexture and depthNormalsTexture are reset on entry,
// whereas collectedShadow is written only when the main light yields a shadow texture, so the
// caller's value otherwise stands.
void RunDeferredLightingRenderLoop(RenderLoop& loop, RenderObjectListArray& objects, RenderObjectListArray& leftovers,
                                   RenderTexture*& depthTexture, RenderTexture*& depthNormalsTexture,
                                   RenderTexture*& collectedShadow, const ActiveLights& activeLights, bool linear,
                                   bool& depthTextureRendered)
{
    depthTexture = nullptr;
    depthNormalsTexture = nullptr;
    depthTextureRendered = false;
    // Sorting comes first because the sub-shader list is matched to the objects by index, and
    // because neighbouring entries with equal state can then share a batch.
    SortPrePassEntries(objects.data(), objects.size());

    GfxDevice& device = GetGfxDevice();
    const DeferredNames& names = Names();
    DeferredRun run(loop, objects, leftovers, activeLights, linear);
    Camera& camera = run.camera;
    const RenderLoopLightingHooks& hooks = run.hooks;

    // The fade values are stored in the run because the light draws and RenderLighting derive
    // their own versions of the lightmap vector from them.
    hooks.computeShadowFadeParams(camera, 1.0f, run.fade, run.fadeCenterAndType);
    SetDeferredBuiltinVector(device, "kavra_LightmapFade", run.fade);
    SetDeferredBuiltinVector(device, "kavra_ShadowFadeCenterAndType", run.fadeCenterAndType);
    ColorRGBAf ambient = hooks.getAmbientLight();
    if (linear)
        ambient = ColorRGBAf(GammaToLinearSpace(ambient.r), GammaToLinearSpace(ambient.g), GammaToLinearSpace(ambient.b), ambient.a);
    SetDeferredBuiltinVector(device, "kavra_Ambient", Vector4f(ambient.r, ambient.g, ambient.b, ambient.a));

    RenderTexture* target = camera.GetCurrentRenderTexture();
    // The target must exist before its depth surface is asked for in the next step.
    if (target != nullptr && !target->IsCreated())
        target->Create();
    run.targetDepth = CameraTargetDepth(camera);
    // If the private buffer cannot be allocated, the run goes on with the surface it already has.
    if (IsWindowSurface(run.targetDepth))
    {
        run.privateDepth = TakeTemporary(-1, -1, 2, kRTFormatDepth, 0);
        if (run.privateDepth != nullptr)
        {
            PushTempBuffer(loop, run.privateDepth);
            run.targetDepth = run.privateDepth->GetDepthSurface();
        }
    }

    BuildDeferredLayerStencilTable(hooks.getEnabledLightsCullingMask(), run.layerStencil);
    // The stencil belongs to this code from here until the lights are drawn, so stencil states in
    // the shaders' own passes are ignored. They are switched on again before the final pass.
    ShaderLang::SetPassStencilStatesEnabled(false);

    RenderTexture* normals = run.RenderBase();

    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool depthTextures = caps.renderTextureFormatSupported[kRTFormatDepth];
    if (normals != nullptr && depthTextures && caps.packedDepthStencilFaulty)
    {
        // Drivers whose packed depth-stencil cannot be sampled: draw the depth again into a texture.
        RenderTexture* depth = TakeTemporary(-1, -1, 2, kRTFormatDepth, 0);
        if (depth != nullptr)
        {
            RenderTexture::SetActive(depth);
            PushTempBuffer(loop, depth);
            const float black[4] = {0, 0, 0, 0};
            device.Clear(kGfxClearAll, black, 1.0f, 0);
            device.SetViewMatrix(loop.worldToCamera);
            for (size_t k = 0; k < objects.size(); ++k)
            {
                // Reuses the choices made in RenderBase, so the redrawn depth covers the same
                // objects. Each one is drawn on its own, without the batcher, so its matrix is set
                // by hand.
                const int32_t subShaderIndex = run.subShaders[k];
                if (subShaderIndex < 0)
                    continue;
                const RenderQueueEntry& entry = objects[k];
                const VisibleNode& node = *entry.node;
                const ShaderLang::SubShader& subShader = entry.shader->GetRuntimeShader()->GetSubShader(subShaderIndex);
                SetObjectScaleAndFade(device, NodeLODFade(node), node.inverseScale);
                for (int32_t p = 0; p < subShader.GetPassCount(); ++p)
                {
                    if (subShader.GetPass(p)->GetLightMode() != kPassPrePassBase)
                        continue;
                    if (const VertexChannelBindings* channels =
                            entry.material->SetPassWithShader((uint32_t)p, entry.shader, (uint32_t)subShaderIndex))
                    {
                        node.renderer->ApplyCustomProperties(device);
                        ApplyObjectMatrix(node.worldMatrix, node.transformType);
                        node.renderer->Render(entry.subsetIndex, *channels);
                    }
                }
            }
            depthTexture = depth;
            depthTextureRendered = true;
        }
    }

    // Its place matters: the redrawn depth texture above, if any, is complete and takes the
    // leftovers directly, while the copy below has not been made yet and will include them.
    run.RenderLeftoverDepth(normals, depthTexture);

    if (normals != nullptr && depthTextures && !caps.packedDepthStencilFaulty)
    {
        // The base pass's depth copied into a texture the lights (and later passes) sample.
        RenderTexture* depth = TakeTemporary(-1, -1, 2, kRTFormatDepth, TemporaryRenderTexturePool::kDepthOption);
        if (depth != nullptr)
        {
            // The leftovers may have left other surfaces bound, so the normals and the run's depth
            // are made current again before the depth is copied.
            SetActiveWithDepth(normals, run.targetDepth);
            PushTempBuffer(loop, depth);
            device.ResolveDepthIntoTexture(normals->GetColorSurface(), depth->GetDepthSurface());
            depthTexture = depth;
            depthTextureRendered = true;
        }
    }

    RenderTexture* mainShadow = nullptr;
    RenderTexture* lightBuffer = run.RenderLighting(normals, depthTexture, mainShadow);
    if (mainShadow != nullptr)
        collectedShadow = mainShadow;
    ShaderLang::SetPassStencilStatesEnabled(true);

    // Clears the bits left by the base pass and the lights from the run's depth buffer before the
    // final pass, where shader stencil states are active again. Depth and colour stay untouched.
    if (camera.GetClearStencilAfterLightingPass())
    {
        run.MakeTargetCurrent(lightBuffer);
        const float black[4] = {0, 0, 0, 0};
        device.Clear(kGfxClearStencil, black, 1.0f, 0);
    }

    run.RenderFinal(lightBuffer);
    // Handed over after the final pass, which still samples it.
    if (lightBuffer != nullptr)
        PushTempBuffer(loop, lightBuffer);

    // Bit 1 of the mode asks for combined depth and normals, separate from bit 0, which
    // RenderLeftoverDepth tests for the plain depth texture. A missing shader or texture leaves
    // the output null.
    if ((camera.GetDepthTextureMode() & 2) != 0)
    {
        Material* combine = CombineDepthNormalsMaterial();
        RenderTexture* combined = combine != nullptr ? TakeTemporary(-1, -1, 0, kRTFormatARGB32, 0) : nullptr;
        if (combined != nullptr)
        {
            RenderTexture::SetActive(combined);
            const float clear[4] = {0.5f, 0.5f, 1.0f, 1.0f};
            device.Clear(kGfxClearColor, clear, 1.0f, 0);
            {
                SavedDeviceMatrices saved;
                LoadOrtho(0.0f, 1.0f, false);
                if (combine->SetPassWithShader(0, combine->GetShader(), 0) != nullptr)
                {
                    // Set after the pass so that it overrides the pass's own states: the quad must
                    // cover the whole texture, whatever its depth or winding.
                    SetDepthAndCull(device, false, kFuncAlways, kCullOff);
                    const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
                    device.ImmediateBegin(kPrimitiveQuads);
                    for (const auto& corner : corners)
                    {
                        device.ImmediateTexCoord(0, corner[0], corner[1]);
                        device.ImmediateVertex(corner[0], corner[1], 0.1f);
                    }
                    device.ImmediateEnd();
                }
            }
            PushTempBuffer(loop, combined);
            ShaderLang::GetGlobalPropertySheet().SetTexture(names.cameraDepthNormalsTexture.index, combined);
            depthNormalsTexture = combined;
            // The combined texture was the active target, so the camera's own target is made
            // current again for whatever the caller draws next.
            camera.SetupRender(Camera::kRenderFlagSetRenderTarget);
        }
    }

    // Leaves the camera's view matrix and normal handling in a known state for the passes that
    // follow.
    device.SetViewMatrix(loop.worldToCamera);
    device.SetNormalizationBackface(0, false);
}
