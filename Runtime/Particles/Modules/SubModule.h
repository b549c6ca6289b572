#pragma once
// The sub-emitter module: six references to other particle systems, two per kind (birth,
// collision, death), and the triggers that turn a parent particle into a sub-emission. No
// validation; a reference counts only when it resolves to a live ParticleSystem.
#include <cstddef>

#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

class ParticleSystem;
struct ParticleSystemEmissionState;
struct ParticleSystemParticles;
struct ParticleSystemReadOnlyState;
struct ParticleSystemState;
struct SubEmitterSnapshot;

enum SubEmitterKind : int
{
    kSubEmitterBirth = 0,
    kSubEmitterCollision = 1,
    kSubEmitterDeath = 2,
    kSubEmitterKindCount = 3,
};

class SubModule : public ParticleSystemModule
{
public:
    static constexpr int kSlots = 6;

    SubModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "SubModule"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kSlotNames[kSlots] = {"subEmitterBirth", "subEmitterBirth1", "subEmitterCollision",
            "subEmitterCollision1", "subEmitterDeath", "subEmitterDeath1"};
        TransferEnabled(transfer);
        for (int i = 0; i < kSlots; ++i)
            transfer.Transfer(subEmitters[i], kSlotNames[i]);
    }

    // Resolved references of one kind in slot order, packed; any other kind has none.
    int CountSubEmitters(int kind) const;
    int GetSubEmitters(int kind, ParticleSystem* out[2]) const;
    // All kinds, birth first; the six entries are cleared first.
    int GetAllSubEmitters(ParticleSystem* out[kSlots]) const;

    // Slots that name a loaded object of another class (a damaged or hand-made file) are cleared;
    // returns how many were. Unloaded targets are left to the class test of every use.
    int ClearReferencesToOtherClasses();

    // The birth trigger over particles [first, end) that aged and moved by dt.
    static void EmitBirths(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state, ParticleSystemParticles& ps,
        size_t first, size_t end, float dt);

    PPtr<ParticleSystem> subEmitters[kSlots];
};

// A collision of particle index: every collision sub-emitter emits for it. The collision step calls
// this before the particle's response or kill.
void EmitCollisionSubEmissions(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
    const ParticleSystemParticles& ps, size_t index);
// The death of particle index (every kill goes through it, before the particle is removed).
void EmitDeathSubEmissions(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
    const ParticleSystemParticles& ps, size_t index);

// The particle's position and total velocity in world space.
void GetParticleWorldMotion(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
    const ParticleSystemParticles& ps, size_t index, Vector3f& outPosition, Vector3f& outVelocity);
// The emit step the three triggers share: counts the snapshot's emission over [time, min(cycle,
// time + dt)) with the accumulator and queues the record (parent on a worker) or hands it to the
// sub-emitter's staging storage at once.
void EmitFromParticle(ParticleSystemEmissionState& emission, SubEmitterSnapshot& snapshot, const ParticleSystemReadOnlyState& roState,
    ParticleSystemState& state, const ParticleSystemParticles& ps, int kind, int index, size_t particle, float time, float dt,
    float cycleLength);
