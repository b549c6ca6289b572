#pragma once
// Start values of new particles (lifetime, speed, colour, size, rotation), the gravity the update
// adds, and the cap on live particles. Always runs: its enabled flag is never consulted.
#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"
#include "Runtime/Particles/ParticleSystemCurves.h"

struct ParticleSystemParticles;
struct ParticleSystemReadOnlyState;
struct ParticleSystemState;
struct ProceduralEmissionRecord;

class InitialModule : public ParticleSystemModule
{
public:
    InitialModule();
    static const char* GetTypeString() { return "InitialModule"; }

    // Always stored as on: the flag is set before every transfer (a reader may still find false).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        m_Enabled = true;
        TransferEnabled(transfer);
        transfer.Transfer(startLifetime, "startLifetime");
        transfer.Transfer(startSpeed, "startSpeed");
        transfer.Transfer(startColor, "startColor");
        transfer.Transfer(startSize, "startSize");
        transfer.Transfer(startRotation, "startRotation");
        transfer.Transfer(gravityModifier, "gravityModifier");
        transfer.Transfer(inheritVelocity, "inheritVelocity");
        transfer.Transfer(maxNumParticles, "maxNumParticles");
    }

    // startLifetime's scalar into 0.05 .. 100000, startSize's at least 0 (both forms rebuilt),
    // maxNumParticles at least 0.
    void Validate();
    // The system's seed, or the next automatic one when it is 0.
    void Reseed(const ParticleSystemReadOnlyState& roState);

    // Start values of particles [first, count); the core has grown the arrays.
    void InitNewParticles(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
        ParticleSystemParticles& ps, const Matrix4x4f& emissionMatrix, size_t first, float emissionTime);
    // Appends the survivors of one recorded emission; a particle already dead costs one draw.
    void InitReplayedParticles(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
        ParticleSystemParticles& ps, const ProceduralEmissionRecord& record);
    // Physics gravity times gravityModifier, in simulation space; zero without a physics module.
    Vector3f GetGravity(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state) const;
    // Gravity into velocity; animated velocity and rotational speed reset for the later modules.
    void Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
        ParticleSystemParticles& ps, size_t first, size_t end, float dt) const;
    // The same with the gravity GetGravity gives, taken once by a caller that updates many ranges.
    void Update(ParticleSystemParticles& ps, size_t first, size_t end, float dt, const Vector3f& gravity) const;

    XorShiftRandom& GetRandom() { return m_Random; }
    const XorShiftRandom& GetRandom() const { return m_Random; }

    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startRotation;
    float gravityModifier = 0.0f;
    float inheritVelocity = 0.0f;
    int32_t maxNumParticles = 1000;

private:
    // One new particle's start values from the first draw; returns the unclamped lifetime.
    struct StartValues
    {
        ColorRGBA32 color;
        float size;
        float lifetime;
        float rotation;
    };
    StartValues DrawStartValues(float t);
    void WriteParticle(ParticleSystemParticles& ps, size_t i, const Matrix4x4f& emissionMatrix, const StartValues& v,
        float lifetime, float startLifetime);

    XorShiftRandom m_Random;
};
