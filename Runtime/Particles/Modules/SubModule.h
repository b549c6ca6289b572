#pragma once
// The stored fields of the sub-emitter module: six references, two per kind (birth, collision,
// death). No validation.
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

class ParticleSystem;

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
        transfer.Transfer(m_Enabled, "enabled");
        transfer.Align();
        for (int i = 0; i < kSlots; ++i)
            transfer.Transfer(subEmitters[i], kSlotNames[i]);
    }

    PPtr<ParticleSystem> subEmitters[kSlots];
};
