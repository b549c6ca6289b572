/*
 * Puts a collider's fixtures on a Box2D body and takes them off again. A derived Create runs
 * Cleanup, asks GetAttachedBody for a body and a pose, and passes its shape to CreateFixtures.
 * That order matters: m_OnGroundBody describes the fixtures in m_Fixtures until Cleanup has used
 * it, and GetAttachedBody then sets it for the next ones. Activation, enabling and transform
 * messages all lead to such a rebuild or to a plain Cleanup.
 */
#include "Runtime/Physics2D/Collider2D.h"

#include "Runtime/Math/Rotations.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

KAVRA_IMPLEMENT_SERIALIZE(Collider2D)

namespace
{
void HandleCollider2DTransformChanged(Object* receiver, int32_t, MessageData& data)
{
    static_cast<Collider2D*>(receiver)->TransformChanged((uint32_t)data.GetInt());
}

// A rigidbody that may carry fixtures: not ignored, on an active game object, with a body.
bool CanCarry(Rigidbody2D* rigidbody, Rigidbody2D* ignore)
{
    // A null ignore excludes nobody, because a null rigidbody is already turned away by the first
    // test.
    if (rigidbody == nullptr || rigidbody == ignore || rigidbody->GetBody() == nullptr)
        return false;
    GameObject* gameObject = rigidbody->GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive();
}
} // namespace

void Collider2D::InitializeClass()
{
    GameObject::RegisterMessageHandler(ClassID_Collider2D, kOnTransformChanged, &HandleCollider2DTransformChanged, ParamInt);
}

Collider2D::~Collider2D()
{
    // Fixtures hold a raw pointer to this collider in their user data, so they must not outlive
    // it.
    Cleanup();
}

Transform* Collider2D::GetTransform()
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
}

bool Collider2D::IsGameObjectActive()
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive();
}

void Collider2D::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    // A disabled collider on an active object passes this test too; CreateFixtures then stops
    // before adding anything.
    if (IsGameObjectActive())
        Create(nullptr);
}

void Collider2D::Reset()
{
    Super::Reset();
    m_Material = PPtr<PhysicsMaterial2D>();
    m_IsTrigger = false;
}

void Collider2D::Deactivate(int32_t mode)
{
    Super::Deactivate(mode);
    Cleanup();
    // Comes after Cleanup, which may itself call the manager to invalidate this collider.
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveCollider(*this);
}

void Collider2D::AddToManager()
{
    // Fixtures already made, for example by PostLoad, are kept instead of being built twice.
    if (m_Fixtures.empty())
        Create(nullptr);
}

void Collider2D::RemoveFromManager()
{
    Cleanup();
}

void Collider2D::Recreate(Rigidbody2D* ignore)
{
    if (IsGameObjectActive() && GetEnabled())
        Create(ignore);
    else
        Cleanup();
}

// Searches for a body in order: the object's own rigidbody, the nearest ancestor's that can carry
// fixtures, then the ground body. The pose maps the collider's unscaled local frame into that
// body's frame, so callers apply the scale themselves. On its own rigidbody it stays the identity.
b2Body* Collider2D::GetAttachedBody(Rigidbody2D* ignore, Matrix4x4f& pose)
{
    pose.SetIdentity();
    m_OnGroundBody = false;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = GetTransform();
    if (gameObject != nullptr)
    {
        Rigidbody2D* own = gameObject->QueryComponent<Rigidbody2D>();
        if (CanCarry(own, ignore))
            return own->GetBody();
    }
    if (transform != nullptr)
    {
        for (Transform* ancestor = transform->GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
        {
            GameObject* ancestorObject = ancestor->GetGameObjectPtr();
            Rigidbody2D* rigidbody = ancestorObject != nullptr ? ancestorObject->QueryComponent<Rigidbody2D>() : nullptr;
            // An unusable rigidbody does not end the search; a higher ancestor may still carry the
            // collider.
            if (!CanCarry(rigidbody, ignore))
                continue;
            Vector3f position;
            Quaternionf rotation;
            transform->GetPositionAndRotation(position, rotation);
            Matrix4x4f own;
            own.SetTR(position, rotation);
            // World to ancestor times collider to world leaves the offset from the ancestor:
            // without rotation, an ancestor at (5, 0) and a collider at (7, 1) give a translation
            // of (2, 1).
            MultiplyMatrices4x4(ancestor->GetWorldToLocalMatrixNoScale(), own, pose);
            return rigidbody->GetBody();
        }
        pose = transform->GetLocalToWorldMatrixNoScale();
    }
    m_OnGroundBody = true;
    return GetPhysics2DGroundBody();
}

// With a shapes array, def is a template whose shape is replaced on each turn; without one,
// def.shape is used as it stands. A shape the adapter refuses yields null and is left out, so
// m_Fixtures holds no null entries.
void Collider2D::CreateFixtures(b2FixtureDef& def, b2Body* body, b2Shape* const* shapes, size_t shapeCount)
{
    if (body == nullptr || !IsGameObjectActive() || !GetEnabled())
        return;
    // These values stand only when neither the collider nor the settings supply a material.
    float friction = 0.4f;
    float restitution = 0.0f;
    PhysicsMaterial2D* material = m_Material.Get();
    if (material == nullptr)
    {
        Physics2DSettings* settings = GetPhysics2DSettingsPtr();
        material = settings != nullptr ? settings->GetDefaultMaterial().Get() : nullptr;
    }
    if (material != nullptr)
    {
        friction = material->GetFriction();
        restitution = material->GetBounciness();
    }
    def.friction = friction;
    def.restitution = restitution;
    // On a dynamic body the adapter weighs each fixture by its area at this density, so a 2 by 1
    // box first counts as 2, before UpdateMass is called below.
    def.density = 1.0f;
    Box2DAdapter::SetUserData(def, this);
    def.isSensor = m_IsTrigger;
    if (shapes != nullptr)
    {
        m_Fixtures.reserve(m_Fixtures.size() + shapeCount);
        for (size_t i = 0; i < shapeCount; ++i)
        {
            def.shape = shapes[i];
            if (b2Fixture* fixture = Box2DAdapter::CreateFixture(*body, def))
                m_Fixtures.push_back(fixture);
        }
    }
    else if (b2Fixture* fixture = Box2DAdapter::CreateFixture(*body, def))
        m_Fixtures.push_back(fixture);
    // Runs once after all shapes are added. The ground body has no rigidbody in its user data and
    // is skipped.
    if (Rigidbody2D* rigidbody = Box2DAdapter::GetRigidbody(body))
        rigidbody->UpdateMass();
    // Records the local pose these fixtures were built from, for HasLocalPoseChanged to compare.
    if (Transform* transform = GetTransform())
    {
        m_CachedLocalPosition = transform->GetLocalPosition();
        m_CachedLocalRotation = transform->GetLocalRotation();
        m_CacheValid = true;
    }
}

void Collider2D::Cleanup()
{
    if (!m_Fixtures.empty())
    {
        b2World* world = GetPhysics2DWorld();
        if (world != nullptr && Box2DAdapter::CanChangeWorld(world))
        {
            if (m_OnGroundBody)
            {
                if (b2Body* ground = GetPhysics2DGroundBody())
                    for (b2Fixture* fixture : m_Fixtures)
                        Box2DAdapter::DestroyFixture(*ground, fixture);
            }
            else
            {
                // One build puts all its fixtures on one body, so the first names it. It is read
                // before the loop, which destroys that fixture.
                b2Body* body = m_Fixtures[0]->GetBody();
                Rigidbody2D* rigidbody = Box2DAdapter::GetRigidbody(body);
                if (body != nullptr && rigidbody != nullptr)
                {
                    for (b2Fixture* fixture : m_Fixtures)
                        Box2DAdapter::DestroyFixture(*body, fixture);
                    rigidbody->UpdateMass();
                }
            }
        }
        m_Fixtures.clear();
        if (Physics2DManager* manager = GetPhysics2DManager())
            manager->InvalidateCollider(*this);
    }
    m_OnGroundBody = false;
}

bool Collider2D::HasLocalPoseChanged()
{
    Transform* transform = GetTransform();
    if (!m_CacheValid || transform == nullptr)
        return true;
    const Vector3f& p = transform->GetLocalPosition();
    const Quaternionf& q = transform->GetLocalRotation();
    // Exact comparison without tolerance. Written as a negated equality, so a NaN component counts
    // as a change.
    return !(p.x == m_CachedLocalPosition.x && p.y == m_CachedLocalPosition.y && p.z == m_CachedLocalPosition.z &&
             q.x == m_CachedLocalRotation.x && q.y == m_CachedLocalRotation.y && q.z == m_CachedLocalRotation.z &&
             q.w == m_CachedLocalRotation.w);
}

// Tests the mask from the widest change to the narrowest and rebuilds at most once. Mask 0x21 with
// an unchanged rigidbody falls through the first test, skips the second and is settled by the low
// two bits.
void Collider2D::TransformChanged(uint32_t mask)
{
    Physics2DManager* manager = GetPhysics2DManager();
    if (manager == nullptr || !manager->GetTransformMessagesEnabled())
        return;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    if ((mask & 0x20u) != 0)
    {
        // Compares the rigidbody now holding the fixtures with the one a fresh search finds; an
        // equal result needs no rebuild on this account.
        if (GetAttachedRigidbody() != FindRigidbody2D(*gameObject, nullptr))
        {
            Create(nullptr);
            return;
        }
    }
    if ((mask & 8u) != 0)
    {
        Create(nullptr);
        return;
    }
    if ((mask & 3u) != 0)
    {
        // Ground fixtures are placed by the collider's world pose, so any move makes them stale.
        if (m_OnGroundBody)
        {
            Create(nullptr);
            return;
        }
        // With its own rigidbody the pose is the identity, so a move changes nothing in the body's
        // frame. On an ancestor's body, a move that leaves the local pose as cached needs no
        // rebuild.
        if (gameObject->QueryComponent<Rigidbody2D>() == nullptr && HasLocalPoseChanged())
            Create(nullptr);
    }
}

void Collider2D::SetIsTrigger(bool trigger)
{
    if (trigger == m_IsTrigger)
        return;
    m_IsTrigger = trigger;
    // The flag reaches Box2D through def.isSensor in CreateFixtures, so the fixtures are made anew
    // to take it.
    if (IsGameObjectActive() && GetEnabled())
        Create(nullptr);
}

Rigidbody2D* Collider2D::GetAttachedRigidbody()
{
    // The empty test also guards the access to the first fixture below.
    if (m_OnGroundBody || m_Fixtures.empty())
        return nullptr;
    return Box2DAdapter::GetRigidbody(m_Fixtures[0]->GetBody());
}

bool Collider2D::OverlapPoint(const Vector2f& point)
{
    if (!IsGameObjectActive() || !Box2DAdapter::IsFinite(point))
        return false;
    const b2Vec2 p(point.x, point.y);
    // The point is in world space and the first hit ends the search. Only the geometry is tested,
    // so triggers count as well, while Box2D edge shapes contain no point.
    for (b2Fixture* fixture : m_Fixtures)
        if (fixture->GetShape()->TestPoint(fixture->GetBody()->GetTransform(), p))
            return true;
    return false;
}

void Collider2D::SetSharedMaterial(PPtr<PhysicsMaterial2D> material)
{
    // Stores the reference only; CreateFixtures reads friction and bounciness from it when it
    // builds.
    if (material != m_Material)
        m_Material = material;
}
