/*
 * Draws a set of objects with one shared shader in place of their own. Two entry points gather the
 * objects, from queue entries or from visible nodes, and turn each material slot into a flat draw
 * item through a common filter; the items are then sorted and drawn pass by pass. Items point at
 * the caller's nodes, so these must stay in place until the draw returns. Only the view matrix is
 * set here: render target and projection must be ready beforehand, which the depth-texture routine
 * does for the target before it starts each draw.
 */
#include "Runtime/Rendering/ReplacementRenderLoop.h"

#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RendererBase.h"
#include "Runtime/Rendering/RenderingHelpers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/RuntimeShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderTags.h"
#include "Runtime/Shaders/ShaderLang/SubShader.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
void ReserveItems(ReplacementRenderItems& items, size_t inputCount)
{
    // A starting guess of a quarter of the input, since the tag may drop many objects: 100 inputs
    // reserve 25 and the vector grows beyond that if needed. Three or fewer would round down to 0.
    if (inputCount > 3)
        items.reserve(inputCount / 4);
}

const char kRenderTypeTag[] = "RenderType";
} // namespace

void AddReplacementItem(ReplacementRenderItems& items, Material* material, float distance, Shader& replacement,
                        bool tagEmpty, int32_t tagID, const VisibleNode& node, int32_t materialIndex,
                        int16_t sortingLayer, int16_t sortingOrder)
{
    // An empty material slot still draws, with the fallback material's shader deciding the tag
    // match.
    if (material == nullptr)
        material = Material::GetFallbackMaterial();
    if (material == nullptr)
        return;
    int32_t subShader = 0;
    if (!tagEmpty)
    {
        const Shader* shader = material->GetShader();
        const ShaderLang::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
        // -1 stands both for a shader without a runtime form and for a missing tag, so one test
        // drops either.
        const int32_t value = runtime != nullptr ? runtime->GetTag(tagID, false) : -1;
        if (value < 0)
            return;
        subShader = replacement.GetSubShaderWithTagValue(tagID, value);
        if (subShader == -1)
            return;
    }
    ReplacementRenderItem& item = items.emplace_back();
    item.distance = distance;
    item.subShaderIndex = subShader;
    item.material = material;
    // Only the address is stored, so the node must outlive the item list.
    item.node = &node;
    item.shader = &replacement;
    item.materialIndex = materialIndex;
    item.sortingLayer = sortingLayer;
    item.sortingOrder = sortingOrder;
}

void RenderReplacementItems(const Matrix4x4f& worldToCamera, ReplacementRenderItems& items)
{
    // Sorts the caller's array in place, so its order has changed on return.
    SortReplacementItems(items.data(), items.size());
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(worldToCamera);
    for (const ReplacementRenderItem& item : items)
    {
        device.SetScaleParam(1.0f);
        const ShaderLang::RuntimeShader* runtime = item.shader->GetRuntimeShader();
        // With an empty tag the index is 0 without a lookup, so a replacement that has no
        // sub-shaders is caught here: 0 >= 0 skips the item.
        if (runtime == nullptr || item.subShaderIndex < 0 || item.subShaderIndex >= runtime->GetSubShaderCount())
            continue;
        RendererBase& renderer = *item.node->renderer;
        const int32_t passCount = runtime->GetSubShader(item.subShaderIndex).GetPassCount();
        // One draw per object and pass: the replacement's passes are not batched.
        for (int32_t pass = 0; pass < passCount; ++pass)
        {
            // The object's material supplies the properties while the pass comes from the
            // replacement. A null result means this pass has nothing to draw with, and the next
            // pass is still tried.
            const VertexChannelBindings* channels =
                item.material->SetPassWithShader((uint32_t)pass, item.shader, (uint32_t)item.subShaderIndex);
            if (channels == nullptr)
                continue;
            // The renderer's overrides go to the device for this draw only, never into the shared
            // material, as in the forward loop.
            renderer.ApplyCustomProperties(device);
            ApplyObjectMatrix(item.node->worldMatrix, item.node->transformType);
            // The material slot is not used as the subset directly; the renderer maps one to the
            // other.
            renderer.Render(renderer.GetSubsetIndex(item.materialIndex), *channels);
        }
    }
}

void RenderWithReplacementShader(const RenderObjectListArray& entries, Shader* replacement, const std::string& tag)
{
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (replacement == nullptr || camera == nullptr)
        return;
    const bool tagEmpty = tag.empty();
    // Resolved once, so the loop compares integers instead of strings.
    const int32_t tagID = GetShaderTagID(tag);
    ReplacementRenderItems items;
    ReserveItems(items, entries.size());
    for (const RenderQueueEntry& entry : entries)
    {
        const RendererBase& renderer = *entry.node->renderer;
        Material* material = renderer.GetMaterial(entry.materialIndex).Get();
        AddReplacementItem(items, material, entry.distance, *replacement, tagEmpty, tagID, *entry.node,
                           entry.materialIndex, renderer.GetSortingLayer(), renderer.GetSortingOrder());
    }
    RenderReplacementItems(camera->GetWorldToCameraMatrix(), items);
}

void RenderNodesWithReplacementShader(const dynamic_array<VisibleNode>& nodes, Shader* replacement,
                                      const std::string& tag)
{
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (replacement == nullptr || camera == nullptr)
        return;
    const bool tagEmpty = tag.empty();
    const int32_t tagID = GetShaderTagID(tag);
    // The same matrix gives the sort depths and the final view, so order and image agree.
    const Matrix4x4f worldToCamera = camera->GetWorldToCameraMatrix();
    // The matrix is column-major: elements 2, 6, 10 and 14 are its third row, which yields view z.
    // With an identity view, a centre at z = -5 gets -5 and one at z = -20 gets -20, so the nearer
    // one is larger.
    const float* m = worldToCamera.GetPtr();
    ReplacementRenderItems items;
    ReserveItems(items, nodes.size());
    for (const VisibleNode& node : nodes)
    {
        const RendererBase& renderer = *node.renderer;
        const Vector3f& c = node.worldAABB.m_Center;
        // View-space z: nearer objects have larger values.
        const float distance = m[2] * c.x + m[6] * c.y + m[10] * c.z + m[14];
        // The depth is taken per node, so all slots of one node share it.
        const int32_t materialCount = renderer.GetMaterialCount();
        for (int32_t slot = 0; slot < materialCount; ++slot)
            AddReplacementItem(items, renderer.GetMaterial(slot).Get(), distance, *replacement, tagEmpty, tagID, node,
                               slot, renderer.GetSortingLayer(), renderer.GetSortingOrder());
    }
    RenderReplacementItems(worldToCamera, items);
}

void RenderCameraDepthTextures(Camera& camera, RenderTexture* depthTexture, RenderTexture* depthNormalsTexture,
                               const RenderObjectListArray& entries, bool depthTextureRendered, bool skipDepthTexture,
                               bool restoreFullCamera)
{
    if (depthTexture == nullptr || entries.empty())
        return;
    int32_t setupFlags = Camera::kRenderFlagSetRenderTarget;
    if (!restoreFullCamera)
        setupFlags |= Camera::kRenderFlagSecondIntermediate;
    // A camera without a render texture draws to the back buffer, whose depth surface is used
    // then.
    const RenderTexture* target = camera.GetCurrentRenderTexture();
    const SurfaceHandle targetDepth =
        target != nullptr ? target->GetDepthSurface() : GetGfxDevice().GetBackBufferDepthSurface();
    const int32_t mode = camera.GetDepthTextureMode();

    // The depth pass needs the camera's mode bit and device support for the depth format; the
    // depth-normals pass further down depends on neither this format nor skipDepthTexture.
    if (!skipDepthTexture && GetGraphicsCaps().renderTextureFormatSupported[kRTFormatDepth] &&
        (mode & Camera::kDepthTextureModeDepth) != 0)
    {
        if (Shader* shader = camera.GetDepthTextureShader())
        {
            if (depthTextureRendered)
                RenderTexture::SetActive(depthTexture);
            else
            {
                // Colour goes to the depth texture while testing runs against the depth the
                // camera's target already holds.
                const SurfaceHandle color = depthTexture->GetColorSurface();
                RenderTexture::SetActiveSurfaces(1, &color, targetDepth, depthTexture, 0, -1, 0);
            }
            // The view comes from the render manager's current camera, not from the argument, so
            // the two have to be the same camera.
            RenderWithReplacementShader(entries, shader, kRenderTypeTag);
            // The draw has replaced the active target and the view matrix; without this set-up,
            // later camera drawing would land in the depth texture.
            camera.SetupRender(setupFlags);
        }
    }
    if (depthNormalsTexture != nullptr && (mode & Camera::kDepthTextureModeDepthNormals) != 0)
    {
        if (Shader* shader = camera.GetDepthNormalsTextureShader())
        {
            const SurfaceHandle color = depthNormalsTexture->GetColorSurface();
            RenderTexture::SetActiveSurfaces(1, &color, targetDepth, depthNormalsTexture, 0, -1, 0);
            RenderWithReplacementShader(entries, shader, kRenderTypeTag);
            camera.SetupRender(setupFlags);
        }
    }
}
