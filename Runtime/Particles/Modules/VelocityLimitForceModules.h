#pragma once
// The stored fields and validations of the velocity limit, force and wind modules; their updates
// come with the module behaviour.
#include <cstddef>
#include <cstdint>
#include <limits>

#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/MinMaxAABB.h"

#include "Runtime/Particles/Modules/ModuleRecordClamps.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"
#include "Runtime/Particles/ParticleSystemCurves.h"

struct ParticleSystemParticles;
struct ParticleSystemReadOnlyState;
struct ParticleSystemState;
struct WindZoneList;

class ClampVelocityModule : public ParticleSystemModule
{
public:
    ClampVelocityModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "ClampVelocityModule"; }
    static constexpr uint32_t kRandomOffset = 0x13371337u;

    // Limits the total speed (or each axis of it) towards the limit by dampen.
    void Update(const ParticleSystemReadOnlyState& ro, const ParticleSystemState& state, ParticleSystemParticles& ps,
        size_t first, size_t end);

    // dampen into 0..1; the four scalars at least 0 (forms rebuilt).
    void Validate()
    {
        ClampModuleValue(dampen, 0.0f, 1.0f);
        for (MinMaxCurve* c : {&x, &y, &z, &magnitude})
            ClampModuleCurveScalar(*c, 0.0f, std::numeric_limits<float>::infinity());
    }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(magnitude, "magnitude");
        transfer.Transfer(separateAxis, "separateAxis");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
        transfer.Transfer(dampen, "dampen");
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    MinMaxCurve magnitude;
    bool inWorldSpace = false;
    bool separateAxis = false;
    float dampen = 1.0f;
};

class ForceModule : public ParticleSystemModule
{
public:
    ForceModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "ForceModule"; }
    static constexpr uint32_t kRandomOffset = 0x12460F3Bu;

    void Update(const ParticleSystemReadOnlyState& ro, const ParticleSystemState& state, ParticleSystemParticles& ps,
        size_t first, size_t end, float dt);
    // The replayed form: the whole effect of the force over each particle's age at once.
    void ApplyReplayed(const ParticleSystemReadOnlyState& ro, const ParticleSystemState& state, ParticleSystemParticles& ps);
    // The box the force can move a particle by within the longest lifetime.
    void ComputeBoundsGrowth(MinMaxAABB& out, const Matrix4x4f& emitterMatrix, float longestLifetime) const;

    XorShiftRandom& GetRandom() { return m_Random; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Transfer(randomizePerFrame, "randomizePerFrame");
        transfer.Align();
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace = false;
    bool randomizePerFrame = false;

private:
    // Advances across frames; only used with randomizePerFrame.
    XorShiftRandom m_Random = [] {
        XorShiftRandom r;
        r.Seed(0);
        return r;
    }();
};

class ExternalForcesModule : public ParticleSystemModule
{
public:
    ExternalForcesModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "ExternalForcesModule"; }

    // The wind list of this frame, from the active wind zones (main thread, before the jobs).
    static void CollectWindZones(const ParticleSystemReadOnlyState& ro, ParticleSystemState& state);
    static void CollectWindZones(ParticleSystemState& state, const WindZoneList& zones, float time);
    static void ReleaseWindZones(ParticleSystemState& state);
    void Update(const ParticleSystemReadOnlyState& ro, const ParticleSystemState& state, ParticleSystemParticles& ps,
        size_t first, size_t end, float dt) const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(multiplier, "multiplier");
    }

    float multiplier = 1.0f;
};
