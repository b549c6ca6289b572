#pragma once
// The abstract base of the older particle emitters. It owns the particle array and the info
// record, creates particles over time or in one-shot bursts (the subclass gives each new particle
// its start values) and, once a frame, hands the array to the animator, world collider and
// renderer on its game object. Main thread only; every active emitter is on one global list.
#include <cstdint>

#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Math/Xorshift128.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Particles/Legacy/EmitterParticle.h"

class ColorRGBAf;

// The script side's particle: 15 floats, rotation and angular velocity in degrees, colour 0..1.
struct LegacyScriptParticle
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float rotation;
    float angularVelocity;
    float energy;
    float startEnergy;
    float color[4];
};
static_assert(sizeof(LegacyScriptParticle) == 60, "the script particle is 15 floats");

class ParticleEmitter : public Component
{
    KAVRA_DECLARE_OBJECT_CLASS(ParticleEmitter, Component)
    KAVRA_DECLARE_SERIALIZE(ParticleEmitter)

public:
    ParticleEmitter(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleEmitter() override;

    void PostLoad(int32_t mode) override;
    void Deactivate(int32_t mode) override;

    // Once a frame for every listed emitter, and once more in the level-load settle pass.
    static void UpdateAllParticleEmitters();
    void UpdateEmitter(float deltaTime);
    void TimedEmit(float deltaTime);
    void EmitParticles(uint32_t count, float invDeltaTime);
    void CalcEmitterVelocity(float invDeltaTime, Vector3f& velocity, Matrix3x3f& rotation);
    void InitParticleEnergy(Xorshift128& random, EmitterParticle& particle, float deltaTime);
    // Rotation and angular velocity in degrees.
    void EmitParticle(const Vector3f& position, const Vector3f& velocity, float size, float energy,
                      const ColorRGBA32& color, float rotation, float angularVelocity);
    void ClearParticles();
    void ReadParticles(LegacyScriptParticle* out, int32_t first, int32_t count) const;
    void WriteParticles(const LegacyScriptParticle* in, int32_t count);
    void ResetEmitterPosition();
    void SetEmit(bool emit);
    bool IsEmitting() const { return m_Emit; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool GetEnabled() const { return m_Enabled; }
    void UpdateListMembership();

    ParticleArray& GetParticles() { return m_Particles; }
    const ParticleArray& GetParticles() const { return m_Particles; }
    ParticleEmitterInfo& GetInfo() { return m_Info; }
    const ParticleEmitterInfo& GetInfo() const { return m_Info; }

    // The class generator (seed 5) serves only the emission count.
    static void ReseedRandom();
    static Xorshift128& GetRandom();
    // Class callbacks: the reseed joins the after-level-load callbacks and leaves them at cleanup.
    static void InitializeClass();
    static void CleanupClass();

    // The global list, first member (null when empty); members follow m_ListNext.
    static ParticleEmitter* GetFirstListedEmitter();
    bool IsListed() const { return m_Listed; }

protected:
    // Gives start values to the particles from firstIndex to the end and grows the info's box.
    virtual void SetupParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation,
                                int32_t firstIndex) = 0;

private:
    void UnlinkFromList();

public:
    Vector3f m_EmitterPos = Vector3f::zero;
    Vector3f m_PreviousEmitterPos = Vector3f::zero;
    ParticleArray m_Particles{kMemParticles};
    ParticleEmitterInfo m_Info;
    float m_EmissionFrac = 0.0f;
    float m_MinSize = 0.1f;
    float m_MaxSize = 0.1f;
    float m_MinEnergy = 3.0f;
    float m_MaxEnergy = 3.0f;
    float m_MinEmission = 50.0f;
    float m_MaxEmission = 50.0f;
    float m_EmitterVelocityScale = 0.05f;
    Vector3f m_WorldVelocity = Vector3f::zero;
    Vector3f m_LocalVelocity = Vector3f::zero;
    Vector3f m_TangentVelocity = Vector3f::zero;
    Vector3f m_RndVelocity = Vector3f::zero;
    bool m_UseWorldSpace = true;
    bool m_RndRotation = false;
    float m_RndAngularVelocity = 0.0f;
    float m_AngularVelocity = 0.0f;
    bool m_Enabled = true;
    bool m_Emit = true;
    bool m_OneShot = false;
    bool m_FirstEmit = true;
    // Membership of the global emitter list.
    ParticleEmitter* m_ListPrevious = nullptr;
    ParticleEmitter* m_ListNext = nullptr;
    bool m_Listed = false;
};

template<class TransferFunction>
void ParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // Nothing of the emitter refers to other objects.
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Enabled, "m_Enabled", 0x1);
    transfer.Transfer(m_Emit, "m_Emit", 0x800);
    transfer.Align();
    transfer.Transfer(m_MinSize, "minSize", 0x800);
    transfer.Transfer(m_MaxSize, "maxSize", 0x800);
    transfer.Transfer(m_MinEnergy, "minEnergy", 0x800);
    transfer.Transfer(m_MaxEnergy, "maxEnergy", 0x800);
    transfer.Transfer(m_MinEmission, "minEmission", 0x800);
    transfer.Transfer(m_MaxEmission, "maxEmission", 0x800);
    transfer.Transfer(m_WorldVelocity, "worldVelocity", 0x800);
    transfer.Transfer(m_LocalVelocity, "localVelocity", 0x800);
    transfer.Transfer(m_RndVelocity, "rndVelocity", 0x800);
    transfer.Transfer(m_EmitterVelocityScale, "emitterVelocityScale");
    // The first stored version kept the scale 40 times larger.
    if (transfer.IsOldVersion(1) && transfer.DidReadLastProperty())
        m_EmitterVelocityScale /= 40.0f;
    transfer.Transfer(m_TangentVelocity, "tangentVelocity");
    transfer.Transfer(m_AngularVelocity, "angularVelocity", 0x800);
    transfer.Transfer(m_RndAngularVelocity, "rndAngularVelocity", 0x800);
    transfer.Transfer(m_RndRotation, "rndRotation", 0x800);
    transfer.Transfer(m_UseWorldSpace, "Simulate in Worldspace?");
    // The subclass aligns before its own fields.
    transfer.Transfer(m_OneShot, "m_OneShot");
}
