#pragma once
// Opens arbitrary bytes as a serialized file held in memory, reads every ParticleSystem it lists
// through whichever reader the file asks for, and runs a few frames of each valid one. Nothing may
// crash, hang or read outside a block.
#include <cstddef>
#include <cstdint>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Support/FuzzSerializedObjects.h"

namespace ParticleSystemFuzz
{
struct Outcome
{
    int systems = 0; // ParticleSystem objects read
    int valid = 0;   // ... that passed the load checks
    size_t particles = 0;
};

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    FuzzSerializedFile file(data, size);
    file.ReadEach<ParticleSystem>(ClassID_ParticleSystem, "ParticleSystem", [&](ParticleSystem& system) {
        ++outcome.systems;
        if (!system.IsLoadValid())
            return;
        ++outcome.valid;
        ParticleSystemCore& core = system.GetCore();
        // Stored caps may be huge: the frames run with a small one, as memory allows.
        if (core.GetParticleCap() > 2000u)
            core.SetMaxNumParticles(2000);
        // Stored lengths and delays can be up to 100000 s: frames of 0.1 s.
        core.GetInitialModule().Reseed(core.GetReadOnlyState());
        ParticleSystemEnvironment env;
        core.Play(env, false);
        for (int frame = 0; frame < 4; ++frame)
        {
            env.time += 0.1;
            core.PrepareForUpdate(env, 0.1f, false);
            core.Update(0.1f, false, false, 0);
            core.FinishUpdate();
        }
        outcome.particles += core.GetParticles().array_size();
        core.Clear(false);
    });
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace ParticleSystemFuzz
