#include "Runtime/Physics2D/Physics2DContacts.h"

#include <box2d/b2_body.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>

#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Physics2D/Collision2DScriptObject.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
// Keys no collider pair can have.
ColliderPair2D EmptyKey()
{
    return ColliderPair2D();
}
ColliderPair2D DeletedKey()
{
    ColliderPair2D key;
    key.first = reinterpret_cast<Collider2D*>(~uintptr_t(0));
    key.second = reinterpret_cast<Collider2D*>(~uintptr_t(0));
    return key;
}

// Whether the collider can still receive an exit message: an existing, active game object and enabled.
bool IsLiveCollider(Collider2D* collider)
{
    if (collider == nullptr || !collider->GetEnabled())
        return false;
    GameObject* gameObject = collider->GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive();
}

b2Body* BodyOfCollider(Collider2D* collider)
{
    Rigidbody2D* rigidbody = collider != nullptr ? collider->GetAttachedRigidbody() : nullptr;
    b2Body* body = rigidbody != nullptr ? rigidbody->GetBody() : nullptr;
    return body != nullptr ? body : GetPhysics2DGroundBody();
}

Vector2f PointVelocity(const b2Body* body, const b2Vec2& point)
{
    if (body == nullptr)
        return Vector2f(0, 0);
    const b2Vec2 v = body->GetLinearVelocity();
    const float w = body->GetAngularVelocity();
    const b2Vec2 c = body->GetWorldCenter();
    return Vector2f(v.x - w * (point.y - c.y), v.y + w * (point.x - c.x));
}

void SendTriggerMessage(Collider2D* receiver, const MessageDescriptor& message, Collider2D* other)
{
    MessageData data;
    data.SetObject(other, ClassID_Collider2D);
    receiver->SendMessageToComponents(message, data);
}
} // namespace

size_t ColliderPair2DHash::operator()(const ColliderPair2D& pair) const
{
    uint32_t h = (uint32_t)pair.firstID * 0x1001u + 0x7ed55d16u;
    h = h ^ (uint32_t)pair.secondID ^ (h >> 19) ^ 0xc761c23cu;
    return (size_t)((h * 0x21u + 0xe9f8cc1du) ^ (h * 0x4200u + 0xaccf6200u));
}

ColliderPair2D MakeColliderPair2D(Collider2D* a, Collider2D* b)
{
    ColliderPair2D key;
    const int32_t idA = a != nullptr ? a->GetInstanceID() : 0;
    const int32_t idB = b != nullptr ? b->GetInstanceID() : 0;
    if (idA <= idB)
    {
        key.first = a;
        key.second = b;
        key.firstID = idA;
        key.secondID = idB;
    }
    else
    {
        key.first = b;
        key.second = a;
        key.firstID = idB;
        key.secondID = idA;
    }
    return key;
}

Physics2DContactListener::Physics2DContactListener()
{
    m_Contacts.set_empty_key(EmptyKey());
    m_Contacts.set_deleted_key(DeletedKey());
}

Physics2DContactListener::~Physics2DContactListener() = default;

void Physics2DContactListener::BeginContact(b2Contact* contact)
{
    Collider2D* colliderA = Box2DAdapter::GetCollider(contact->GetFixtureA());
    Collider2D* colliderB = Box2DAdapter::GetCollider(contact->GetFixtureB());
    // Fixtures that are not colliders' (none are made so) take no part.
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    const ColliderPair2D key = MakeColliderPair2D(colliderA, colliderB);
    ContactMap::iterator found = m_Contacts.find(key);
    // A record of state none waits only for the dispatch to erase it: every contact it counted is
    // gone and its rigidbodies may be too (a removed rigidbody invalidates its colliders' records).
    // The new contact starts the pair afresh.
    if (found != m_Contacts.end() && found->second.state == kCollision2DNone)
    {
        m_Contacts.erase(found);
        found = m_Contacts.end();
    }
    if (found != m_Contacts.end())
    {
        Collision2DRecord& record = found->second;
        ++record.contactCount;
        // A pair still touching through another of its contacts stays; one that left within this
        // step and came back stays too; one entered in this step stays entered.
        if (record.state == kCollision2DExited || record.state == kCollision2DStaying)
            record.state = kCollision2DStaying;
        return;
    }
    Collision2DRecord record;
    record.rigidbodyA = colliderA->GetAttachedRigidbody();
    record.rigidbodyB = colliderB->GetAttachedRigidbody();
    record.colliderA = colliderA;
    record.colliderB = colliderB;
    record.contactCount = 1;
    record.state = kCollision2DEntered;
    record.trigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
    m_Contacts.insert(ContactMap::value_type(key, record));
}

void Physics2DContactListener::EndContact(b2Contact* contact)
{
    // Fixtures removed by a message handler: the removal invalidates the records itself.
    if (m_Sending)
        return;
    Collider2D* colliderA = Box2DAdapter::GetCollider(contact->GetFixtureA());
    Collider2D* colliderB = Box2DAdapter::GetCollider(contact->GetFixtureB());
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    ContactMap::iterator found = m_Contacts.find(MakeColliderPair2D(colliderA, colliderB));
    if (found == m_Contacts.end())
        return;
    Collision2DRecord& record = found->second;
    if (record.contactCount > 0)
        --record.contactCount;
    if (record.contactCount > 0)
        return;
    record.state = IsLiveCollider(colliderA) && IsLiveCollider(colliderB) ? kCollision2DExited : kCollision2DNone;
}

void Physics2DContactListener::PreSolve(b2Contact* contact, const b2Manifold* oldManifold)
{
    (void)oldManifold;
    Collider2D* colliderA = Box2DAdapter::GetCollider(contact->GetFixtureA());
    Collider2D* colliderB = Box2DAdapter::GetCollider(contact->GetFixtureB());
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    ContactMap::iterator found = m_Contacts.find(MakeColliderPair2D(colliderA, colliderB));
    // Only the step in which the pair began touching is captured.
    if (found == m_Contacts.end() || found->second.state != kCollision2DEntered)
        return;
    Collision2DRecord& record = found->second;
    const b2Manifold* manifold = contact->GetManifold();
    const b2Fixture* fixtureA = contact->GetFixtureA();
    const b2Fixture* fixtureB = contact->GetFixtureB();
    // Without points Initialize leaves the normal unset.
    if (manifold->pointCount <= 0)
        return;
    b2WorldManifold world;
    world.Initialize(manifold, fixtureA->GetBody()->GetTransform(), fixtureA->GetShape()->m_radius,
                     fixtureB->GetBody()->GetTransform(), fixtureB->GetShape()->m_radius);
    record.pointCount = manifold->pointCount > 2 ? 2 : manifold->pointCount;
    // The manifold's normal points from this contact's fixture A to B; a further contact of the pair
    // may have its fixtures the other way round from the record's colliders.
    const float sign = colliderA == record.colliderA ? 1.0f : -1.0f;
    record.normal = Vector2f(world.normal.x * sign, world.normal.y * sign);
    // Initialize fills only the manifold's points.
    for (int i = 0; i < 2; ++i)
        record.points[i] = i < record.pointCount ? Vector2f(world.points[i].x, world.points[i].y) : Vector2f(0, 0);
    const b2Vec2 p(record.points[0].x, record.points[0].y);
    const Vector2f velocityA = PointVelocity(BodyOfCollider(record.colliderA), p);
    const Vector2f velocityB = PointVelocity(BodyOfCollider(record.colliderB), p);
    record.relativeVelocity = velocityB - velocityA;
}

void Physics2DContactListener::SendContactMessages()
{
    m_Sending = true;
    const MessageDescriptor* triggerMessages[4] = {nullptr, &kOnTriggerEnter2D, &kOnTriggerExit2D, &kOnTriggerStay2D};
    const MessageDescriptor* collisionMessages[4] = {nullptr, &kOnCollisionEnter2D, &kOnCollisionExit2D,
                                                     &kOnCollisionStay2D};
    // Handlers may only set states to none or erase records (nothing is inserted outside the world
    // step), so the walk goes on over the same table. Each record is sent from a copy: a handler that
    // deactivates a collider erases records, the one being sent among them.
    for (ContactMap::iterator it = m_Contacts.begin(); it != m_Contacts.end(); ++it)
    {
        const ColliderPair2D key = it->first;
        Collision2DRecord record = it->second;
        if (record.state >= kCollision2DEntered && record.state <= kCollision2DStaying)
        {
            if (record.trigger)
            {
                const MessageDescriptor& message = *triggerMessages[record.state];
                SendTriggerMessage(record.colliderA, message, record.colliderB);
                SendTriggerMessage(record.colliderB, message, record.colliderA);
            }
            else
            {
                const MessageDescriptor& message = *collisionMessages[record.state];
                MessageData data;
                record.flip = true;
                data.SetPointer(ParamCollision2D, &record);
                record.colliderA->SendMessageToComponents(message, data);
                record.flip = false;
                MessageData dataB;
                dataB.SetPointer(ParamCollision2D, &record);
                record.colliderB->SendMessageToComponents(message, dataB);
            }
        }
        // The state again: a handler may have invalidated or removed the pair.
        ContactMap::iterator current = m_Contacts.find(key);
        if (current == m_Contacts.end())
            continue;
        const int state = current->second.state;
        if (state == kCollision2DEntered || state == kCollision2DStaying)
            current->second.state = kCollision2DStaying;
        else
            m_Contacts.erase(current);
    }
    m_Sending = false;
}

void Physics2DContactListener::InvalidateCollider(Collider2D& collider)
{
    for (ContactMap::iterator it = m_Contacts.begin(); it != m_Contacts.end(); ++it)
        if (it->first.Holds(&collider))
            it->second.state = kCollision2DNone;
}

void Physics2DContactListener::RemoveCollider(Collider2D& collider)
{
    for (ContactMap::iterator it = m_Contacts.begin(); it != m_Contacts.end(); ++it)
        if (it->first.Holds(&collider))
            m_Contacts.erase(it);
}

namespace
{
Physics2DContactListener s_ContactListener;
}

Physics2DContactListener& GetPhysics2DContactListener()
{
    return s_ContactListener;
}

void InstallPhysics2DContacts()
{
    SetPhysics2DContactListener(&s_ContactListener);
    InstallCollision2DScriptServices();
}

void RemovePhysics2DContacts()
{
    s_ContactListener.Clear();
    RemoveCollision2DScriptServices();
}
