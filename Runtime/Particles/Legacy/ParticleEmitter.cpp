/*
 * Runs the legacy particle emitters: a per-frame walk over a linked list of active emitters lets
 * each one emit and then passes its particles to the animator and collider on the same game
 * object, and puts the renderer in its list. The particle array is the shared working data, and
 * m_Info carries limits and state from the emitter to those companions, so it is refreshed before
 * they run. Scripts can also add, read, replace or clear particles directly, with angles in
 * degrees and colours converted at that border. List and random generator are shared by the
 * emitters.
 */
#include "Runtime/Particles/Legacy/ParticleEmitter.h"

#include <algorithm>
#include <cstdint>

#include "Runtime/Foundation/GlobalCallbacks.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"

KAVRA_IMPLEMENT_SERIALIZE(ParticleEmitter)

namespace
{
Xorshift128 s_EmitterRandom;

// Main thread only. New members go to the end.
ParticleEmitter* s_FirstEmitter = nullptr;
ParticleEmitter* s_LastEmitter = nullptr;

// Defined after the generator and the list heads, so within this file its constructor runs after
// the generator's and its destructor before it.
struct EmitterClassStart
{
    // The same seed as in ReseedRandom, so draws before the first level load start from the same
    // sequence as after one.
    EmitterClassStart() { s_EmitterRandom.Seed(5); }
    // At exit every node is unlinked, so no emitter points into a list that is gone.
    ~EmitterClassStart()
    {
        ParticleEmitter* e = s_FirstEmitter;
        while (e != nullptr)
        {
            // The successor is read before the links are cleared, or the walk would stop at the
            // first node.
            ParticleEmitter* next = e->m_ListNext;
            e->m_ListPrevious = nullptr;
            e->m_ListNext = nullptr;
            // A cleared flag makes a later UnlinkFromList, such as the destructor's, return at
            // once.
            e->m_Listed = false;
            e = next;
        }
        s_FirstEmitter = s_LastEmitter = nullptr;
    }
} s_EmitterClassStart;

// Particles keep angles in radians while scripts use degrees: 180 becomes about 3.1416, and
// EmitterRadiansToDegrees turns it back.
float EmitterDegreesToRadians(float degrees)
{
    return degrees / 360.0f * 2.0f * 3.1415927f;
}

float EmitterRadiansToDegrees(float radians)
{
    return radians * 0.5f / 3.1415927f * 360.0f;
}

// t * a + (1 - t) * b with t one draw, in that form.
float EmitterRangedDraw(Xorshift128& random, float a, float b)
{
    // A draw of 0.25 between 2 and 10 gives 0.5 + 7.5 = 8, so small draws land near b.
    const float t = random.DrawFloat();
    return t * a + (1.0f - t) * b;
}

float EmitterInvDeltaTime(float deltaTime)
{
    // A step of 0.02 gives 50. Near zero the result is 1, which keeps the inherited velocity
    // finite.
    return deltaTime > 0.00001f ? 1.0f / deltaTime : 1.0f;
}

// A non-negative float as a count; NaN and negatives give 0, and values past any particle count are
// held at a bound the caller's limits bring down anyway.
uint32_t EmitterCount(float value)
{
    if (!(value > 0.0f))
        return 0;
    // Converting a float beyond the range of uint32_t is undefined, so the bound has to come
    // before the cast.
    if (value >= 1.0e9f)
        return 1000000000u;
    // The cast cuts the fraction off, so callers that want rounding add it first.
    return (uint32_t)value;
}

Transform* EmitterTransformOf(ParticleEmitter& emitter)
{
    GameObject* go = emitter.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<Transform>() : nullptr;
}

Vector3f EmitterWorldPosition(ParticleEmitter& emitter)
{
    Transform* transform = EmitterTransformOf(emitter);
    return transform != nullptr ? transform->GetPosition() : Vector3f::zero;
}

// Scripts reached from a companion can destroy the emitter: after each companion the emitter checks
// by its instance ID that it is still there before it touches itself again.
bool EmitterStillAlive(int32_t instanceID, const ParticleEmitter* emitter)
{
    // Only addresses are compared; the pointer may already dangle and must not be dereferenced
    // here.
    return Object::IDToPointerNoLoad(instanceID) == emitter;
}
} // namespace

ParticleEmitter::ParticleEmitter(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

ParticleEmitter::~ParticleEmitter()
{
    // Without this the neighbours, or the list ends, would keep pointing at freed memory.
    UnlinkFromList();
}

void ParticleEmitter::InitializeClass()
{
    GetGlobalCallbacks().afterLevelLoad.Register(&ParticleEmitter::ReseedRandom);
}

void ParticleEmitter::CleanupClass()
{
    GetGlobalCallbacks().afterLevelLoad.Unregister(&ParticleEmitter::ReseedRandom);
}

void ParticleEmitter::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    if (IsActive())
        ResetEmitterPosition();
    // A one-shot burst starts only from an empty array, so particles that came with the load would
    // hold it back.
    if (m_OneShot)
        ClearParticles();
    UpdateListMembership();
}

void ParticleEmitter::Deactivate(int32_t mode)
{
    Super::Deactivate(mode);
    // Otherwise an emitter switched off and on again could count as finished, and the animator's
    // autodestruct would fall due on the strength of the earlier run.
    m_Info.hadEverEmitted = false;
    UnlinkFromList();
}

ParticleEmitter* ParticleEmitter::GetFirstListedEmitter()
{
    return s_FirstEmitter;
}

void ParticleEmitter::UpdateListMembership()
{
    const bool shouldBeMember = IsActive();
    // Calling this when nothing has changed is harmless, so it can follow any change that might
    // affect membership.
    if (m_Listed == shouldBeMember)
        return;
    if (shouldBeMember)
    {
        // Appending at the tail lets a running walk reach an emitter added during an update,
        // unless the one being updated was the last: its successor was already read as null.
        m_ListPrevious = s_LastEmitter;
        m_ListNext = nullptr;
        if (s_LastEmitter != nullptr)
            s_LastEmitter->m_ListNext = this;
        else
            s_FirstEmitter = this;
        s_LastEmitter = this;
        m_Listed = true;
        return;
    }
    UnlinkFromList();
}

void ParticleEmitter::UnlinkFromList()
{
    if (!m_Listed)
        return;
    // A missing neighbour means this node was an end of the list, so the matching list head or
    // tail moves instead.
    if (m_ListPrevious != nullptr)
        m_ListPrevious->m_ListNext = m_ListNext;
    else
        s_FirstEmitter = m_ListNext;
    if (m_ListNext != nullptr)
        m_ListNext->m_ListPrevious = m_ListPrevious;
    else
        s_LastEmitter = m_ListPrevious;
    m_ListPrevious = m_ListNext = nullptr;
    m_Listed = false;
}

void ParticleEmitter::UpdateAllParticleEmitters()
{
    TimeManager* time = GetTimeManagerPtr();
    const float deltaTime = time != nullptr ? time->GetFrameClock().delta : 0.0f;
    // Written as a negation so that NaN is rejected too; a paused clock or a missing time manager
    // also ends here.
    if (!(deltaTime >= 0.0001f))
        return;
    ParticleEmitter* e = s_FirstEmitter;
    while (e != nullptr)
    {
        // The successor first: the member may leave the list, or go, during its own update.
        ParticleEmitter* next = e->m_ListNext;
        // The ID is taken while the successor is known to exist; afterwards its pointer alone
        // could not prove that.
        const int32_t nextID = next != nullptr ? next->GetInstanceID() : 0;
        e->UpdateEmitter(deltaTime);
        // A script that destroyed the successor as well ends this frame's walk.
        if (next != nullptr && (!EmitterStillAlive(nextID, next) || !next->m_Listed))
            break;
        // A successor that is alive but was unlisted has had its links cleared and also ends the
        // walk; the emitters behind it wait for the next frame.
        e = next;
    }
}

void ParticleEmitter::UpdateEmitter(float deltaTime)
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive() || !m_Enabled)
        return;

    m_Info.maxEmitterParticleSize = m_MaxSize;
    // The value used when no animator runs or its simulation is stopped; otherwise the animator
    // replaces it with the grown size.
    m_Info.maxParticleSize = m_MaxSize;
    // The same bounds of 0 and 1e20 that InitParticleEnergy puts on a single particle.
    m_Info.maxEnergy = m_MaxEnergy < 0.0f ? 0.0f : std::min(1e20f, m_MaxEnergy);
    m_Info.useWorldSpace = m_UseWorldSpace;
    // This stays set after emission stops and is cleared by Deactivate; the animator needs it to
    // tell a finished effect from one that never began.
    if (m_Emit)
        m_Info.hadEverEmitted = true;
    m_Info.isEmitting = m_Emit;

    const int32_t selfID = GetInstanceID();
    ParticleAnimator* animator = static_cast<ParticleAnimator*>(go->QueryComponent(ClassID_ParticleAnimator));
    if (m_Emit)
    {
        // A one-shot burst into an object on its way out is not started.
        const bool dying = animator != nullptr && m_OneShot && m_Particles.empty() && animator->IsAboutToAutodestruct(m_Info);
        // A new burst would refill the array, and since the animator schedules destruction only
        // for an empty one, the object would keep bursting instead of ending.
        if (!dying)
            TimedEmit(deltaTime);
        if (!EmitterStillAlive(selfID, this))
            return;
        // Looked up again, because the pointer fetched before the emission may no longer be valid.
        animator = static_cast<ParticleAnimator*>(go->QueryComponent(ClassID_ParticleAnimator));
    }
    if (animator != nullptr)
    {
        // The animator goes first so that the collider works on this step's moved positions.
        animator->UpdateAnimator(m_Particles, m_Info, deltaTime);
        if (!EmitterStillAlive(selfID, this))
            return;
    }
    if (WorldParticleCollider* collider = static_cast<WorldParticleCollider*>(go->QueryComponent(ClassID_WorldParticleCollider)))
    {
        collider->UpdateParticleCollider(m_Particles, m_Info, deltaTime);
        if (!EmitterStillAlive(selfID, this))
            return;
    }
    if (ParticleRenderer* renderer = static_cast<ParticleRenderer*>(go->QueryComponent(ClassID_ParticleRenderer)))
        renderer->SetRendererListMembership(true);
}

void ParticleEmitter::TimedEmit(float deltaTime)
{
    // Capacity for the expected live count; a fractional product is rounded up.
    const float target = m_OneShot ? std::min((float)kMaxLegacyParticles, m_MaxEmission) + 0.5f
                                   : std::min((float)kMaxLegacyParticles, m_MaxEmission * m_MaxEnergy) + 0.99999994f;
    // For continuous emission, 20.5 per second with energy 0.5 gives 10.25 and so room for 11.
    // One-shot targets round to the nearest count.
    const uint32_t capacityTarget = EmitterCount(target);
    m_Particles.reserve(capacityTarget);

    float rate = EmitterRangedDraw(s_EmitterRandom, m_MinEmission, m_MaxEmission);
    rate = std::min(rate, (float)capacityTarget);

    uint32_t count = 0;
    // Here the rate is the size of the whole burst, not a per-second value. An emitter left on
    // bursts again once its last particle is gone.
    if (m_OneShot)
        count = m_Particles.empty() ? EmitterCount(rate + 0.5f) : 0u;
    else
    {
        // The fraction keeps low rates exact over time: rate 24 at 0.0625 s gives 1.5, so 1 is
        // emitted and 0.5 carried; the next step reaches 2.0 and emits 2.
        const float x = rate * deltaTime + m_EmissionFrac;
        count = EmitterCount(x);
        // A negative or unbounded step carries nothing into the next one.
        m_EmissionFrac = (x > 0.0f && x < 1.0e9f) ? x - (float)count : 0.0f;
    }
    const size_t capacity = m_Particles.capacity();
    const size_t room = capacity > m_Particles.size() ? capacity - m_Particles.size() : 0;
    // Capacity is the emission limit. What is cut here is lost, because the carried fraction was
    // settled above.
    count = (uint32_t)std::min<size_t>(count, room);

    if (m_UseWorldSpace)
    {
        // The position is tracked even in steps that emit nothing, so the distance seen by the
        // next emission covers a single step.
        m_PreviousEmitterPos = m_EmitterPos;
        m_EmitterPos = EmitterWorldPosition(*this);
    }
    else
        m_PreviousEmitterPos = m_EmitterPos = Vector3f::zero;

    if (count > 0)
        EmitParticles(count, EmitterInvDeltaTime(deltaTime));
}

void ParticleEmitter::EmitParticles(uint32_t count, float invDeltaTime)
{
    if (count == 0)
        return;
    if (m_FirstEmit)
    {
        // The first emission inherits no jump from the origin.
        m_EmitterPos = m_PreviousEmitterPos = m_UseWorldSpace ? EmitterWorldPosition(*this) : Vector3f::zero;
        m_FirstEmit = false;
    }
    const size_t oldCount = m_Particles.size();
    // The sum is formed in 64 bits so that a huge count cannot wrap before the limit applies.
    const size_t newCount = (size_t)std::min<uint64_t>((uint64_t)oldCount + count, (uint64_t)kMaxLegacyParticles);
    if (newCount <= oldCount)
        return;
    m_Particles.resize_initialized(newCount, EmitterParticle());
    if (m_Particles.size() != newCount)
        return; // out of memory: the array kept its old size
    Vector3f velocity;
    Matrix3x3f rotation;
    CalcEmitterVelocity(invDeltaTime, velocity, rotation);
    // The old count is the index of the first new particle, which marks where the setup begins.
    SetupParticles(m_Particles, velocity, rotation, (int32_t)oldCount);
}

void ParticleEmitter::CalcEmitterVelocity(float invDeltaTime, Vector3f& velocity, Matrix3x3f& rotation)
{
    Transform* transform = EmitterTransformOf(*this);
    if (m_UseWorldSpace)
    {
        if (transform != nullptr)
        {
            m_EmitterPos = transform->GetPosition();
            QuaternionToMatrix3x3(transform->GetRotation(), rotation);
        }
        else
        {
            m_EmitterPos = Vector3f::zero;
            rotation.SetIdentity();
        }
        // An emitter that moved 0.5 units in 0.02 s contributes 0.5 * 50 = 25 units per second,
        // times the velocity scale.
        velocity = rotation.MultiplyVector3(m_LocalVelocity) + m_WorldVelocity +
                   (m_EmitterPos - m_PreviousEmitterPos) * invDeltaTime * m_EmitterVelocityScale;
    }
    else
    {
        rotation.SetIdentity();
        // Local particles already follow the transform, so no emitter motion is added; only the
        // world velocity has to be turned into local space.
        const Vector3f world = transform != nullptr ? transform->InverseTransformDirection(m_WorldVelocity) : m_WorldVelocity;
        velocity = m_LocalVelocity + world;
    }
}

void ParticleEmitter::InitParticleEnergy(Xorshift128& random, EmitterParticle& particle, float deltaTime)
{
    float e = EmitterRangedDraw(random, m_MinEnergy, m_MaxEnergy);
    e = e < 0.0f ? 0.0f : std::min(1e20f, e);
    // The start energy leaves out the extra added below. With e = 2 and a step of 0.02, energy
    // starts at 2.021 and is 2.001 after the animator's pass, so even a particle with e = 0
    // survives its first update.
    particle.startEnergy = e;
    // The animator takes this update's delta off again.
    particle.energy = deltaTime + e + 0.001f;
}

void ParticleEmitter::EmitParticle(const Vector3f& position, const Vector3f& velocity, float size, float energy,
                                   const ColorRGBA32& color, float rotation, float angularVelocity)
{
    // A full array drops the particle without a message.
    if ((int32_t)m_Particles.size() >= kMaxLegacyParticles)
        return;
    EmitterParticle& p = m_Particles.push_back();
    p.position = position;
    p.velocity = velocity;
    p.size = size;
    p.rotation = EmitterDegreesToRadians(rotation);
    p.angularVelocity = EmitterDegreesToRadians(angularVelocity);
    p.energy = energy;
    // Equal values make the colour animation begin at the birth key.
    p.startEnergy = energy;
    p.color = color;
    // The box is widened now, as the animator rebuilds it only at its next running step.
    m_Info.aabb.Encapsulate(position);
    UpdateListMembership();
}

void ParticleEmitter::ClearParticles()
{
    // The storage stays for the next particles.
    m_Particles.resize_uninitialized(0);
    UpdateListMembership();
}

void ParticleEmitter::ReadParticles(LegacyScriptParticle* out, int32_t first, int32_t count) const
{
    // The sum is taken in 64 bits so that a large first cannot overflow past the test. The range
    // is checked before the count, so a first beyond the end is reported even when count is 0.
    if (first < 0 || (int64_t)first + count > (int64_t)m_Particles.size())
    {
        ErrorString("Reading out of bounds particles");
        return;
    }
    if (count <= 0 || out == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        const EmitterParticle& p = m_Particles[(size_t)first + i];
        LegacyScriptParticle& s = out[i];
        s.position = p.position;
        s.velocity = p.velocity;
        s.size = p.size;
        s.rotation = EmitterRadiansToDegrees(p.rotation);
        s.angularVelocity = EmitterRadiansToDegrees(p.angularVelocity);
        s.energy = p.energy;
        s.startEnergy = p.startEnergy;
        s.color[0] = ByteToFloatChannel(p.color.r);
        s.color[1] = ByteToFloatChannel(p.color.g);
        s.color[2] = ByteToFloatChannel(p.color.b);
        s.color[3] = ByteToFloatChannel(p.color.a);
    }
}

void ParticleEmitter::WriteParticles(const LegacyScriptParticle* in, int32_t count)
{
    if (count > kMaxLegacyParticles)
    {
        ErrorStringFormat("You are assigning more than %d particles", kMaxLegacyParticles);
        count = kMaxLegacyParticles;
    }
    // A null or negative input leaves the emitter with no particles.
    if (count < 0 || in == nullptr)
        count = 0;
    m_Info.aabb.Init();
    m_Particles.resize_uninitialized((size_t)count);
    if (m_Particles.size() != (size_t)count)
        count = (int32_t)std::min<size_t>(m_Particles.size(), (size_t)count);
    // The write index moves on only for kept particles: energies 1, 0, 2 put the third into the
    // slot of the second and leave w = 2. It never passes i, so it stays in bounds.
    size_t w = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const LegacyScriptParticle& s = in[i];
        EmitterParticle& p = m_Particles[w];
        p.position = s.position;
        p.velocity = s.velocity;
        p.size = s.size;
        p.rotation = EmitterDegreesToRadians(s.rotation);
        p.angularVelocity = EmitterDegreesToRadians(s.angularVelocity);
        p.energy = s.energy;
        // Start energy is raised to at least the energy, which keeps the remaining share of life
        // at 1 or less.
        p.startEnergy = std::max(s.energy, s.startEnergy);
        p.color = ColorRGBA32(FloatChannelToByte(s.color[0]), FloatChannelToByte(s.color[1]),
                              FloatChannelToByte(s.color[2]), FloatChannelToByte(s.color[3]));
        m_Info.aabb.Encapsulate(p.position);
        // Particles without energy are dropped; the rest keep their order.
        if (s.energy > 0.0f)
            ++w;
    }
    m_Particles.resize_uninitialized(w);
}

void ParticleEmitter::ResetEmitterPosition()
{
    m_EmitterPos = m_PreviousEmitterPos = m_UseWorldSpace ? EmitterWorldPosition(*this) : Vector3f::zero;
}

void ParticleEmitter::SetEmit(bool emit)
{
    // Setting the current value again must not reset the position, or a running emitter would lose
    // one step of inherited motion.
    if (emit == m_Emit)
        return;
    // The position is tracked only while emitting, so after a pause the stored one can be far from
    // where the emitter now stands.
    m_Emit = emit;
    UpdateListMembership();
    // A re-started emitter inherits no jump.
    if (emit)
        ResetEmitterPosition();
}

void ParticleEmitter::ReseedRandom()
{
    s_EmitterRandom.Seed(5);
}

Xorshift128& ParticleEmitter::GetRandom()
{
    // Callers get the shared generator itself, so their draws shift the sequence the emitters see.
    return s_EmitterRandom;
}
