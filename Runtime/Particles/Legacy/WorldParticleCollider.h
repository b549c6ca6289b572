#pragma once
// Bounces the particles of the legacy emitter on its game object off the physics world: one ray
// per moving particle along its last frame's motion, through the physics module's queries.
#include <cstdint>

#include "Runtime/Math/BitField.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Particles/Legacy/EmitterParticle.h"

class WorldParticleCollider : public Component
{
    KAVRA_DECLARE_OBJECT_CLASS(WorldParticleCollider, Component)
    KAVRA_DECLARE_SERIALIZE(WorldParticleCollider)

public:
    // Particles are pushed this share of their size off the surface they hit.
    static constexpr float kSurfaceOffset = 0.51f;

    WorldParticleCollider(MemoryLabel label, ObjectCreationMode mode);
    ~WorldParticleCollider() override;

    void Reset() override;

    // After the animator: reflects the particles that hit the world, takes energy from them,
    // removes the exhausted and slow ones and grows the info's box by the survivors that hit.
    // Receivers of "OnParticleCollision" may clear or destroy the emitter: the pass then stops.
    void UpdateParticleCollider(ParticleArray& particles, ParticleEmitterInfo& info, float deltaTime);

    float GetBounceFactor() const { return m_BounceFactor; }
    void SetBounceFactor(float factor) { m_BounceFactor = factor; }
    float GetCollisionEnergyLoss() const { return m_CollisionEnergyLoss; }
    void SetCollisionEnergyLoss(float loss) { m_CollisionEnergyLoss = loss; }
    float GetMinKillVelocity() const { return m_MinKillVelocity; }
    void SetMinKillVelocity(float velocity) { m_MinKillVelocity = velocity; }
    uint32_t GetCollidesWith() const { return m_CollidesWith.m_Bits; }
    void SetCollidesWith(uint32_t mask) { m_CollidesWith.m_Bits = mask; }
    bool GetSendCollisionMessage() const { return m_SendCollisionMessage; }
    void SetSendCollisionMessage(bool send) { m_SendCollisionMessage = send; }

private:
    // The object model resets new objects; the constructor leaves these to it.
    float m_MinKillVelocity = 0.0f;
    float m_BounceFactor = 0.5f;
    float m_CollisionEnergyLoss = 0.0f;
    BitField m_CollidesWith{0xFFFFFFFFu};
    bool m_SendCollisionMessage = false;
};

template<class TransferFunction>
void WorldParticleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_BounceFactor, "m_BounceFactor");
    transfer.Transfer(m_CollisionEnergyLoss, "m_CollisionEnergyLoss");
    transfer.Transfer(m_CollidesWith, "m_CollidesWith");
    transfer.Transfer(m_SendCollisionMessage, "m_SendCollisionMessage");
    transfer.Align();
    transfer.Transfer(m_MinKillVelocity, "m_MinKillVelocity");
}
