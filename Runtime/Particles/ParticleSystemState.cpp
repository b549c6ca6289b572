#include "Runtime/Particles/ParticleSystemState.h"

#include "Runtime/Particles/Modules/SubModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

void ParticleSystemReadOnlyState::Validate()
{
    // Written so that NaN fails every test and lands on the lower bound.
    if (!(lengthInSec >= 0.1f))
        lengthInSec = 0.1f;
    if (lengthInSec > 100000.0f)
        lengthInSec = 100000.0f;
    if (!(startDelay >= 0.0f))
        startDelay = 0.0f;
    if (!(speed >= 0.0f))
        speed = 0.0f;
}

void KillParticle(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state, ParticleSystemParticles& particles,
    size_t index, size_t& count)
{
    // The death sub-emitters emit from the particle before it is overwritten.
    if (!state.deathSubEmitters.empty())
        EmitDeathSubEmissions(roState, state, particles, index);
    const size_t last = count - 1;
    particles.CopyElement(last, index);
    count = last;
}
