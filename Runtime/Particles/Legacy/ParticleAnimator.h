#pragma once
// Ages, moves, colours and removes the particles of the legacy emitter on its game object, and
// can destroy the game object once the effect is over.
#include <cstdint>

#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Math/Xorshift128.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Particles/Legacy/EmitterParticle.h"

class ColorRGBAf;

class ParticleAnimator : public Component
{
    KAVRA_DECLARE_OBJECT_CLASS(ParticleAnimator, Component)
    KAVRA_DECLARE_SERIALIZE(ParticleAnimator)

public:
    static constexpr int kColorKeys = 5;
    // Autodestruct states: off, on and waiting for particles, on and armed (has seen particles).
    enum AutodestructState : int32_t
    {
        kAutodestructOff = 0,
        kAutodestructWaiting = 1,
        kAutodestructArmed = 2,
    };

    ParticleAnimator(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleAnimator() override;

    // The seed-2 reseed joins the after-level-load callbacks, and leaves them at cleanup.
    static void InitializeClass();
    static void CleanupClass();
    static void ReseedRandom();
    static Xorshift128& GetRandom();

    // After the emitter has emitted: ages and moves the particles, or schedules the game object's
    // destruction when the array is empty and the effect is over.
    void UpdateAnimator(ParticleArray& particles, ParticleEmitterInfo& info, float deltaTime);
    // The emitter asks before a one-shot burst whether the object is on its way out.
    bool IsAboutToAutodestruct(const ParticleEmitterInfo& info) const;
    // The per-particle pass: energy, colour, velocity, position, size, rotation and the box.
    void UpdateParticles(ParticleArray& particles, ParticleEmitterInfo& info, float deltaTime);

    // The keys as floats (bytes / 255), and back (clamped to 0..1, rounded to bytes).
    void GetColorAnimation(ColorRGBAf* colors) const;
    void SetColorAnimation(const ColorRGBAf* colors);
    const ColorRGBA32& GetColorKey(int i) const { return m_ColorAnimation[i]; }
    void SetColorKey(int i, const ColorRGBA32& color) { m_ColorAnimation[i] = color; }

    bool GetDoesAnimateColor() const { return m_DoesAnimateColor; }
    void SetDoesAnimateColor(bool on) { m_DoesAnimateColor = on; }
    const Vector3f& GetWorldRotationAxis() const { return m_WorldRotationAxis; }
    void SetWorldRotationAxis(const Vector3f& axis) { m_WorldRotationAxis = axis; }
    const Vector3f& GetLocalRotationAxis() const { return m_LocalRotationAxis; }
    void SetLocalRotationAxis(const Vector3f& axis) { m_LocalRotationAxis = axis; }
    const Vector3f& GetRndForce() const { return m_RndForce; }
    void SetRndForce(const Vector3f& force) { m_RndForce = force; }
    const Vector3f& GetForce() const { return m_Force; }
    void SetForce(const Vector3f& force) { m_Force = force; }
    float GetDamping() const { return m_Damping; }
    // Not clamped: a stored value outside 0..1 is mended by the next transfer.
    void SetDamping(float damping) { m_Damping = damping; }
    float GetSizeGrow() const { return m_SizeGrow; }
    void SetSizeGrow(float grow) { m_SizeGrow = grow; }
    bool GetStopSimulation() const { return m_StopSimulation; }
    void SetStopSimulation(bool stop) { m_StopSimulation = stop; }
    // True for any state but off; setting true (re)starts waiting, which disarms an armed state.
    bool GetAutodestruct() const { return m_Autodestruct != kAutodestructOff; }
    void SetAutodestruct(bool on) { m_Autodestruct = on ? kAutodestructWaiting : kAutodestructOff; }
    int32_t GetAutodestructState() const { return m_Autodestruct; }

private:
    // The destruction is due when the effect has had its particles (armed) or its emitter has
    // emitted and stopped, and only while the world plays.
    bool IsAutodestructDue(const ParticleEmitterInfo& info) const;
    void ClampDamping();

    Vector3f m_WorldRotationAxis = Vector3f::zero;
    Vector3f m_LocalRotationAxis = Vector3f::zero;
    Vector3f m_RndForce = Vector3f::zero;
    Vector3f m_Force = Vector3f::zero;
    float m_Damping = 1.0f;
    float m_SizeGrow = 0.0f;
    ColorRGBA32 m_ColorAnimation[kColorKeys];
    int32_t m_Autodestruct = kAutodestructOff;
    bool m_DoesAnimateColor = true;
    bool m_StopSimulation = false;
};

template<class TransferFunction>
void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (transfer.IsRemapPPtrTransfer())
    {
        // Nothing here holds a reference; the damping is mended by every transfer kind.
        ClampDamping();
        return;
    }
    static const char* const kKeyNames[kColorKeys] = {"colorAnimation[0]", "colorAnimation[1]", "colorAnimation[2]",
                                                      "colorAnimation[3]", "colorAnimation[4]"};
    transfer.Transfer(m_DoesAnimateColor, "Does Animate Color?");
    transfer.Align();
    for (int i = 0; i < kColorKeys; ++i)
        transfer.Transfer(m_ColorAnimation[i], kKeyNames[i], 0x800);
    transfer.Transfer(m_WorldRotationAxis, "worldRotationAxis");
    transfer.Transfer(m_LocalRotationAxis, "localRotationAxis");
    transfer.Transfer(m_SizeGrow, "sizeGrow", 0x800);
    transfer.Transfer(m_RndForce, "rndForce", 0x800);
    transfer.Transfer(m_Force, "force", 0x800);
    transfer.Transfer(m_Damping, "damping", 0x800);
    ClampDamping();
    transfer.Transfer(m_StopSimulation, "stopSimulation", 1);
    // Stored as a flag; an armed state survives a reload in place.
    bool autodestruct = m_Autodestruct != kAutodestructOff;
    transfer.Transfer(autodestruct, "autodestruct");
    if (transfer.IsReading() && transfer.DidReadLastProperty())
    {
        if (!autodestruct)
            m_Autodestruct = kAutodestructOff;
        else if (m_Autodestruct == kAutodestructOff)
            m_Autodestruct = kAutodestructWaiting;
    }
}
