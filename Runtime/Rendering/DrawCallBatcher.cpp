/*
 * Draws wait in a queue that shares one set of vertex bindings and one renderer type, and nothing
 * reaches the device until the queue is flushed. A caller must therefore flush before it changes
 * any state the queued draws rely on. Adding a draw with other bindings or another type flushes
 * first, and the flush picks the batch function by renderer type.
 */
#include "Runtime/Rendering/DrawCallBatcher.h"

#include "Runtime/Gfx/VertexChannels.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Rendering/RendererBase.h"
#include "Runtime/Rendering/RenderingHelpers.h"
#include "Runtime/Rendering/SpriteRenderer.h"

namespace
{
ParticleSystemBatchHooks s_ParticleHooks;

bool IsBatchable(RendererBase& renderer, int32_t type)
{
    // Particle systems join a run only while both hooks are installed and the hook accepts this
    // renderer.
    if (type == kRendererParticleSystem)
        return s_ParticleHooks.canBatch != nullptr && s_ParticleHooks.renderBatched != nullptr && s_ParticleHooks.canBatch(renderer);
    return type == kRendererMesh || type == kRendererSprite;
}

void DrawOne(const BatchedDraw& draw, const VertexChannelBindings& bindings)
{
    ApplyObjectMatrix(draw.world, draw.transformType);
    draw.renderer->Render(draw.subsetIndex, bindings);
}
} // namespace

void SetParticleSystemBatchHooks(const ParticleSystemBatchHooks& hooks)
{
    s_ParticleHooks = hooks;
}

const ParticleSystemBatchHooks& GetParticleSystemBatchHooks()
{
    return s_ParticleHooks;
}

DrawCallBatcher::DrawCallBatcher() : m_Draws(kMemDynamicArray)
{
    m_Draws.reserve(128);
}

void DrawCallBatcher::Add(RendererBase& renderer, int32_t subsetIndex, const VertexChannelBindings* bindings,
                          const Matrix4x4f& world, int32_t transformType)
{
    const uint8_t type = renderer.GetRendererType();
    if (bindings != m_Bindings || type != m_RendererType)
        Flush();
    m_Bindings = bindings;
    m_RendererType = type;
    const bool bindsPosition = bindings != nullptr && (bindings->targetMask & (1u << kVertexTargetVertex)) != 0;
    if (!bindsPosition || !IsBatchable(renderer, type))
    {
        // Null bindings mean there is no usable pass, so the draw is dropped.
        if (bindings != nullptr)
            DrawOne(BatchedDraw{world, &renderer, subsetIndex, transformType}, *bindings);
        return;
    }
    BatchedDraw& draw = m_Draws.push_back();
    draw.world = world;
    draw.renderer = &renderer;
    draw.subsetIndex = subsetIndex;
    draw.transformType = transformType;
}

void DrawCallBatcher::Flush()
{
    // An empty queue falls through every branch and only resets the key. Queued draws have
    // non-null bindings, because Add turns the others away.
    const int32_t count = (int32_t)m_Draws.size();
    if (count == 1)
        DrawOne(m_Draws[0], *m_Bindings);
    else if (count > 1 && m_RendererType == kRendererParticleSystem && s_ParticleHooks.renderBatched != nullptr)
        s_ParticleHooks.renderBatched(m_Draws.data(), count, *m_Bindings);
    else if (count > 1 && m_RendererType == kRendererSprite)
        SpriteRenderer::RenderBatch(m_Draws.data(), count, *m_Bindings);
    else if (count > 1)
        MeshRenderer::RenderBatch(m_Draws.data(), count, *m_Bindings);
    m_Draws.resize_uninitialized(0);
    m_Bindings = nullptr;
    m_RendererType = 0;
}
