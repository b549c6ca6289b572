#pragma once
// Opens arbitrary bytes as a serialized file held in memory, reads every ParticleSystemRenderer it
// lists through whichever reader the file asks for, checks it and rebuilds its mesh caches and
// bounds. Nothing may crash, hang or read outside a block, and the checked values are in range.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Support/FuzzSerializedObjects.h"

namespace ParticleSystemRendererFuzz
{
struct Outcome
{
    int renderers = 0;   // ParticleSystemRenderer objects read
    int inRange = 0;     // ... whose checked size and normal direction are in range
    int32_t lastRenderMode = -1;
    float lastLengthScale = 0.0f;
    int32_t lastMaterialCount = 0;
};

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    FuzzSerializedFile file(data, size);
    file.ReadEach<ParticleSystemRenderer>(ClassID_ParticleSystemRenderer, "ParticleSystemRenderer",
        [&](ParticleSystemRenderer& renderer) {
            ++outcome.renderers;
            renderer.CheckConsistency();
            const float s = renderer.GetMaxParticleSize(), n = renderer.GetNormalDirection();
            if (s >= 0.0f && n >= 0.0f && n <= 1.0f)
                ++outcome.inRange;
            // References of a file read alone name no live object: every cache stays empty.
            renderer.CacheMeshes();
            renderer.SetLocalAABB(AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1)));
            AABB world;
            renderer.GetWorldAABB(world);
            renderer.SetRendererListMembership(false);
            outcome.lastRenderMode = renderer.GetRenderMode();
            outcome.lastLengthScale = renderer.GetLengthScale();
            outcome.lastMaterialCount = renderer.GetMaterialCount();
        });
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace ParticleSystemRendererFuzz
