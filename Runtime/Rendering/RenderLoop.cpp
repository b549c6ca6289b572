#include "Runtime/Rendering/RenderLoop.h"

#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/VertexChannels.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RendererBase.h"
#include "Runtime/Rendering/RenderingHelpers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderLang/ShaderGrabPass.h"
#include "Runtime/Textures/TemporaryRenderTexturePool.h"

struct RenderLoop
{
    Camera* camera = nullptr;
    RenderTexture* tempBuffers[8] = {};
    int32_t tempBufferCount = 0;
};

RenderLoop* CreateRenderLoop(Camera& camera)
{
    RenderLoop* loop = new RenderLoop();
    loop->camera = &camera;
    return loop;
}

void DeleteRenderLoop(RenderLoop* loop)
{
    delete loop;
}

void DispatchRenderLoop(RenderLoop& loop, RenderingPath path, CullResults& results)
{
    // Each visible renderer with the colour of its first material, until the queue and the
    // forward loop take over.
    static const FastPropertyName kColor("_Color");
    loop.camera->ClearNoSkybox(false);
    GfxDevice& device = GetGfxDevice();
    VertexChannelBindings bindings;
    bindings.Bind(kVertexChannelVertex, kVertexTargetVertex);
    for (const VisibleNode& node : results.visibleNodes)
    {
        RendererBase* renderer = node.renderer;
        ApplyObjectMatrix(node.worldMatrix, node.transformType);
        for (int32_t m = 0; m < renderer->GetMaterialCount(); ++m)
        {
            ColorRGBAf color(1, 1, 1, 1);
            if (Material* material = renderer->GetMaterial(m).Get())
            {
                if (material->HasProperty(kColor))
                    color = material->GetColor(kColor);
            }
            device.SetColor(color.GetPtr());
            renderer->Render(m, bindings);
        }
    }
}

void PushTempBuffer(RenderLoop& loop, RenderTexture* texture)
{
    if (loop.tempBufferCount >= 8)
        return;
    loop.tempBuffers[loop.tempBufferCount++] = texture;
}

void ReleaseTempBuffers(RenderLoop& loop)
{
    for (int32_t i = 0; i < loop.tempBufferCount; ++i)
    {
        if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool())
            pool->ReleaseTempBuffer(loop.tempBuffers[i]);
        loop.tempBuffers[i] = nullptr;
    }
    loop.tempBufferCount = 0;
    ShaderLang::ReleaseGrabTextures();
}
