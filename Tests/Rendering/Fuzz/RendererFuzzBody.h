#pragma once
// Opens arbitrary bytes as a serialized file held in memory, reads every MeshRenderer it lists
// through whichever reader the file asks for, runs its consistency check and load, and then works
// its material slots, subsets, bounds and sorting. Nothing may crash, hang or read outside a block.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Objects/Object.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Support/FuzzSerializedObjects.h"

namespace RendererFuzz
{
struct Outcome
{
    int renderers = 0;
    int slots = 0;
    int64_t sum = 0;
};

// Once per process, after the engine's initialisers ran.
inline void Initialize()
{
    if (!Object::IsClassRegistered(ClassID_MeshRenderer))
        MeshRenderer::RegisterClass();
    Object::BuildClassBitSets();
}

inline void Exercise(MeshRenderer& renderer, Outcome& outcome)
{
    const int32_t count = renderer.GetMaterialCount();
    outcome.slots += count;
    for (int32_t i = -1; i <= count; ++i)
        outcome.sum += renderer.GetMaterial(i).GetInstanceID() + renderer.GetSubsetIndex(i);
    outcome.sum += renderer.GetSortingLayerValue() + renderer.GetSortingOrder() + renderer.GetLightmapIndexInt();
    AABB world;
    renderer.GetWorldAABB(world);
    outcome.sum += renderer.GetTransformType();
    // The slot list and the subsets are resized and written at the edges.
    renderer.SetSubsetIndex(count, 3);
    renderer.SetMaterialCount(count > 4 ? 2 : count + 1);
    renderer.SetMaterial(PPtr<Material>(), renderer.GetMaterialCount() - 1);
    for (int32_t i = 0; i < renderer.GetMaterialCount(); ++i)
        outcome.sum += renderer.GetSubsetIndex(i);
    renderer.ClearSubsetIndices();
    renderer.SmartReset();
}

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    FuzzSerializedFile file(data, size);
    file.ReadEach<MeshRenderer>(ClassID_MeshRenderer, "MeshRenderer", [&](MeshRenderer& renderer) {
        ++outcome.renderers;
        // Stored references name nothing that is loaded here.
        renderer.SetGameObjectInternal(nullptr);
        renderer.SetStaticBatchRoot(PPtr<Transform>());
        renderer.SetLightProbeAnchor(PPtr<Transform>());
        renderer.CheckConsistency();
        renderer.PostLoad(kPostLoadReadOnMainThread);
        Exercise(renderer, outcome);
    });
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace RendererFuzz
