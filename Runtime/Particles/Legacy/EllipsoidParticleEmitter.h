#pragma once
// The legacy emitter that starts particles inside an ellipsoid shell around the game object and
// can push them along the ellipsoid's surface directions.
#include "Runtime/Particles/Legacy/ParticleEmitter.h"

class EllipsoidParticleEmitter : public ParticleEmitter
{
    KAVRA_DECLARE_OBJECT_CLASS(EllipsoidParticleEmitter, ParticleEmitter)
    KAVRA_DECLARE_SERIALIZE(EllipsoidParticleEmitter)

public:
    EllipsoidParticleEmitter(MemoryLabel label, ObjectCreationMode mode);
    ~EllipsoidParticleEmitter() override;

    // Class callbacks: the reseed joins the after-level-load callbacks and leaves them at cleanup.
    static void InitializeClass();
    static void CleanupClass();
    // The class generator (seed 3) is shared by every ellipsoid emitter.
    static void ReseedRandom();
    static Xorshift128& GetRandom();

    // Public so the setup of grown records can be driven on its own.
    void SetupParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation,
                        int32_t firstIndex) override;

    Vector3f m_Ellipsoid = Vector3f(1.0f, 1.0f, 1.0f); // half-axes in the emitter's axes
    float m_MinEmitterRange = 0.0f;                     // 0 fills the ellipsoid, 1 uses its surface only
};

template<class TransferFunction>
void EllipsoidParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.Align();
    transfer.Transfer(m_Ellipsoid, "m_Ellipsoid", 0x800);
    transfer.Transfer(m_MinEmitterRange, "m_MinEmitterRange");
}
