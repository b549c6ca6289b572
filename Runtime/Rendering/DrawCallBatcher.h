#pragma once
// Collects consecutive draws of one pass that can be merged and hands each run to the batch
// renderer of its renderer type; a run of one is drawn directly. The render loops flush it at
// every state change.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Matrix4x4f.h"

class RendererBase;
struct VertexChannelBindings;

// One queued draw: the node's matrix, the renderer, its sub-mesh and transform type.
struct BatchedDraw
{
    Matrix4x4f world;
    RendererBase* renderer;
    int32_t subsetIndex;
    int32_t transformType;
};

// Particle-system renderers (type 8) are batched by the particles module, which lies above this
// one: it installs whether a renderer may join a run and the run's flush.
struct ParticleSystemBatchHooks
{
    bool (*canBatch)(RendererBase& renderer) = nullptr;
    void (*renderBatched)(const BatchedDraw* draws, int32_t count, const VertexChannelBindings& bindings) = nullptr;
};
void SetParticleSystemBatchHooks(const ParticleSystemBatchHooks& hooks);
const ParticleSystemBatchHooks& GetParticleSystemBatchHooks();

class DrawCallBatcher
{
public:
    DrawCallBatcher();
    DrawCallBatcher(const DrawCallBatcher&) = delete;
    DrawCallBatcher& operator=(const DrawCallBatcher&) = delete;

    // Queues the draw, or draws it at once when it cannot be batched; a change of bindings or
    // renderer type flushes the run first.
    void Add(RendererBase& renderer, int32_t subsetIndex, const VertexChannelBindings* bindings,
             const Matrix4x4f& world, int32_t transformType);
    void Flush();

    int32_t GetQueuedCount() const { return (int32_t)m_Draws.size(); }

private:
    dynamic_array<BatchedDraw> m_Draws;
    const VertexChannelBindings* m_Bindings = nullptr;
    uint8_t m_RendererType = 0;
};
