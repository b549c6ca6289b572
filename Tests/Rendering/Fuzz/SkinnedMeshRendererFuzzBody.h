#pragma once
// Opens arbitrary bytes as a serialized file held in memory, reads every SkinnedMeshRenderer it
// lists through whichever reader the file asks for, loads it and works its bones, weights, bounds
// and skinning preparation. Nothing may crash, hang or read outside a block.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Objects/Object.h"
#include "Runtime/Rendering/SkinnedMeshRenderer.h"
#include "Support/FuzzSerializedObjects.h"

namespace SkinnedMeshRendererFuzz
{
struct Outcome
{
    int renderers = 0;
    int bones = 0;
    int weights = 0;
    double sum = 0;
};

inline void Initialize()
{
    if (!Object::IsClassRegistered(ClassID_SkinnedMeshRenderer))
        SkinnedMeshRenderer::RegisterClass();
    Object::BuildClassBitSets();
}

inline void Exercise(SkinnedMeshRenderer& renderer, Outcome& outcome)
{
    outcome.bones += (int)renderer.GetBones().size();
    outcome.weights += (int)renderer.GetBlendShapeWeights().size();
    // Stored values are arbitrary: summed as doubles.
    outcome.sum += (double)renderer.GetQuality() + (double)renderer.GetBonesPerVertex() +
                   (renderer.GetUpdateWhenOffscreen() ? 1 : 0);
    for (uint32_t i = 0; i < 4; ++i)
        outcome.sum += renderer.GetBlendShapeWeight(i);
    outcome.sum += renderer.GetActiveBlendShapeCount();
    const AABB bounds = renderer.GetLocalBounds();
    if (bounds.GetExtent().x == bounds.GetExtent().x)
        outcome.sum += 1;
    renderer.SetBlendShapeWeight(0, 1.0f);
    SkinningJob job;
    if (renderer.PrepareSkin(0, SkinnedMeshRenderer::kSkinBake, job, nullptr))
        job.Release();
    renderer.SetLocalBounds(AABB::zero);
    renderer.BecameVisible();
    renderer.BecameInvisible();
}

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    FuzzSerializedFile file(data, size);
    file.ReadEach<SkinnedMeshRenderer>(ClassID_SkinnedMeshRenderer, "SkinnedMeshRenderer",
                                       [&](SkinnedMeshRenderer& renderer) {
                                           ++outcome.renderers;
                                           // Stored references name nothing that is loaded here.
                                           renderer.SetGameObjectInternal(nullptr);
                                           renderer.SetRootBone(PPtr<Transform>());
                                           renderer.SetMesh(nullptr);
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
} // namespace SkinnedMeshRendererFuzz
