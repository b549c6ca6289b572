#include "Runtime/Particles/Legacy/WorldParticleCollider.h"

#include <cmath>

#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"
#include "Runtime/Player/ModuleInterfaces.h"

KAVRA_IMPLEMENT_SERIALIZE(WorldParticleCollider)

namespace
{
constexpr float kColliderMinMotion = 0.00001f;

// The rotation part of M transposed, applied to v (M's rotation is orthonormal: no scale).
Vector3f ColliderInverseRotate(const Matrix4x4f& m, const Vector3f& v)
{
    return Vector3f(Dot(m.GetAxisX(), v), Dot(m.GetAxisY(), v), Dot(m.GetAxisZ(), v));
}

GameObject* ColliderLiveGameObject(int32_t instanceID)
{
    Object* object = Object::IDToPointerNoLoad(instanceID);
    return object != nullptr && object->GetClassID() == ClassID_GameObject ? static_cast<GameObject*>(object) : nullptr;
}

// The game object of the hit collider: from the instance-ID map, else loaded.
GameObject* ColliderHitGameObject(int32_t colliderInstanceID)
{
    Object* object = Object::IDToPointer(colliderInstanceID);
    if (object == nullptr || !Object::IsDerivedFromClassID(object->GetClassID(), ClassID_Component))
        return nullptr;
    return static_cast<Component*>(object)->GetGameObjectPtr();
}

// The emitter on the game object that owns this array, or null (an array handed in by other code).
ParticleEmitter* ColliderOwningEmitter(GameObject* gameObject, const ParticleArray& particles)
{
    if (gameObject == nullptr)
        return nullptr;
    for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* component = gameObject->GetComponentPtrAtIndex(i);
        if (component != nullptr && Object::IsDerivedFromClassID(component->GetClassID(), ClassID_ParticleEmitter) &&
            &static_cast<ParticleEmitter*>(component)->GetParticles() == &particles)
            return static_cast<ParticleEmitter*>(component);
    }
    return nullptr;
}
} // namespace

WorldParticleCollider::WorldParticleCollider(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
WorldParticleCollider::~WorldParticleCollider() {}

void WorldParticleCollider::Reset()
{
    Super::Reset();
    m_MinKillVelocity = 0.0f;
    m_BounceFactor = 0.5f;
    m_CollisionEnergyLoss = 0.0f;
    m_CollidesWith.m_Bits = 0xFFFFFFFFu;
    m_SendCollisionMessage = false;
}

void WorldParticleCollider::UpdateParticleCollider(ParticleArray& particles, ParticleEmitterInfo& info, float deltaTime)
{
    // Message receivers may destroy this collider: what the pass needs of it is copied first.
    const float minKillSquared = m_MinKillVelocity * m_MinKillVelocity;
    const float bounce = m_BounceFactor;
    const float energyLoss = m_CollisionEnergyLoss;
    const uint32_t layerMask = m_CollidesWith.m_Bits;
    const bool sendMessage = m_SendCollisionMessage;
    const bool worldSpace = info.useWorldSpace;

    GameObject* gameObject = GetGameObjectPtr();
    Matrix4x4f toWorld;
    toWorld.SetIdentity();
    if (!worldSpace && gameObject != nullptr)
        if (Transform* transform = gameObject->QueryComponent<Transform>())
            transform->GetLocalToWorldMatrixNoScale(toWorld);
    const Vector3f translation = toWorld.GetPosition();

    // The emitter and game object are looked up again by ID after each message.
    const int32_t ownID = gameObject != nullptr ? gameObject->GetInstanceID() : 0;
    ParticleEmitter* emitter = sendMessage ? ColliderOwningEmitter(gameObject, particles) : nullptr;
    const int32_t emitterID = emitter != nullptr ? emitter->GetInstanceID() : 0;
    auto survived = [&]() {
        if (emitter != nullptr && Object::IDToPointerNoLoad(emitterID) != emitter)
            return false;
        return ColliderLiveGameObject(ownID) != nullptr;
    };

    size_t i = 0;
    while (i < particles.size())
    {
        EmitterParticle* p = &particles[i];
        Vector3f worldVelocity = worldSpace ? p->velocity : toWorld.MultiplyVector3(p->velocity);
        const Vector3f worldPosition = worldSpace ? p->position : toWorld.MultiplyPoint3(p->position);
        const Vector3f d = worldVelocity * deltaTime;
        const float length = Magnitude(d);
        // Too short a motion, or none a ray can follow (a NaN or infinite velocity).
        if (!(length >= kColliderMinMotion) || !std::isfinite(length))
        {
            ++i;
            continue;
        }
        PhysicsQueryService* queries = GetRaycastInterface();
        if (queries == nullptr)
        {
            ++i;
            continue;
        }
        // Particles from scripts may carry any values: no ray from an undefined place or of an
        // undefined length.
        const Vector3f origin = worldPosition - d;
        const float maxDistance = p->size * 0.5f + length;
        if (!std::isfinite(origin.x + origin.y + origin.z) || !std::isfinite(maxDistance))
        {
            ++i;
            continue;
        }
        PhysicsQueryHit hit;
        const Ray ray(origin, d / length);
        if (!queries->Raycast(ray, maxDistance, layerMask, hit))
        {
            ++i;
            continue;
        }

        Vector3f v = worldVelocity * bounce;
        v = v - 2.0f * Dot(hit.normal, v) * hit.normal;
        const Vector3f newPosition = hit.point + hit.normal * (p->size * kSurfaceOffset);
        if (worldSpace)
        {
            p->position = newPosition;
            p->velocity = v;
        }
        else
        {
            p->position = ColliderInverseRotate(toWorld, newPosition - translation);
            p->velocity = ColliderInverseRotate(toWorld, v);
        }

        if (sendMessage)
        {
            GameObject* self = ColliderLiveGameObject(ownID);
            GameObject* other = ColliderHitGameObject(hit.colliderInstanceID);
            if (self != nullptr && other != nullptr)
            {
                const int32_t otherID = other->GetInstanceID();
                MessageData toSelf;
                toSelf.SetObject(other, ClassID_GameObject);
                self->SendMessageToComponents(kOnParticleCollision, toSelf);
                // The hit object hears of the hit while both game objects are there, even when the
                // first receiver took the emitter away.
                self = ColliderLiveGameObject(ownID);
                other = ColliderLiveGameObject(otherID);
                if (self != nullptr && other != nullptr)
                {
                    MessageData toOther;
                    toOther.SetObject(self, ClassID_GameObject);
                    other->SendMessageToComponents(kOnParticleCollision, toOther);
                }
                if (!survived())
                    return;
            }
            // A receiver may have cleared, refilled or grown the array: stay inside it.
            if (i >= particles.size())
                return;
            p = &particles[i];
        }

        p->energy -= energyLoss;
        if (p->energy <= 0.0f || minKillSquared > SqrMagnitude(p->velocity))
        {
            RemoveEmitterParticle(particles, i);
            continue;
        }
        info.aabb.Encapsulate(p->position);
        ++i;
    }
}
