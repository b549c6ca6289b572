/*
 * Drives the Box2D world through three frame hooks and shares one static state record holding the
 * manager, world, ground body and contact listener. A fixed step saves the old poses of
 * interpolated rigidbodies, steps the world, writes body poses into Transforms and then sends
 * contact messages. Between steps, interpolation overwrites those Transforms with blended or
 * predicted poses, and the reset puts the physics poses back. Pose writes in the step and in
 * interpolation run between a paired disabling and enabling of transform notices, so the
 * components do not treat the manager's own writes as moves. Start-up and shut-down order matters,
 * because the hooks, the world and the interpolation list hold pointers into this state.
 */
#include "Runtime/Physics2D/Physics2DManager.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/PlayerLoopHooks.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DContacts.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/ModuleInterfaces.h"

namespace
{
// The world is given the address of the contactFilter held here, so this record has to outlive the
// world.
Physics2DState s_State;

// The hooks look the manager up on every call instead of capturing it, so a call without a manager
// does nothing.
void HookInterpolate()
{
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->UpdateInterpolation();
}
void HookFixedUpdate()
{
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->FixedUpdate();
}
void HookResetInterpolation()
{
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->ResetInterpolatedPoses();
}

Transform* BodyTransformOf(Rigidbody2D& rigidbody)
{
    GameObject* gameObject = rigidbody.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Transform*>(gameObject->QueryComponentExactType(ClassID_Transform))
                                 : nullptr;
}
} // namespace

Physics2DState& GetPhysics2DState()
{
    return s_State;
}
Physics2DManager* GetPhysics2DManager()
{
    return s_State.manager;
}
b2World* GetPhysics2DWorld()
{
    return s_State.world;
}
b2Body* GetPhysics2DGroundBody()
{
    return s_State.groundBody;
}

// The listener is stored even without a world; InitializePhysics2D relies on this, since it
// installs the contacts first and hands the stored listener to the world it then creates.
void SetPhysics2DContactListener(Physics2DContactListenerBase* listener)
{
    s_State.contactListener = listener;
    if (s_State.world != nullptr)
        s_State.world->SetContactListener(listener);
}

// Box2D asks this when a contact is about to be made or has been flagged for refiltering, not on
// every step, so a changed layer does not by itself end a contact that already exists.
bool Physics2DContactFilter::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    Collider2D* a = Box2DAdapter::GetCollider(fixtureA);
    Collider2D* b = Box2DAdapter::GetCollider(fixtureB);
    // Fixtures without a collider fall back to Box2D's own category, mask and group rules.
    if (a == nullptr || b == nullptr)
        return b2ContactFilter::ShouldCollide(fixtureA, fixtureB);
    if (!a->GetEnabled() || !b->GetEnabled())
        return false;
    GameObject* objectA = a->GetGameObjectPtr();
    GameObject* objectB = b->GetGameObjectPtr();
    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    // Without game objects or settings there is no layer to test, so the pair is allowed to
    // collide.
    if (objectA == nullptr || objectB == nullptr || settings == nullptr)
        return true;
    return settings->LayersCollide(objectA->GetLayer(), objectB->GetLayer());
}

// The list head links to itself when empty, so adding and removing need no null checks for the
// neighbours. Collider class IDs are gathered once because transform notices are suppressed per
// concrete class.
Physics2DManager::Physics2DManager()
{
    m_Interpolation.prev = m_Interpolation.next = &m_Interpolation;
    Object::FindAllDerivedClasses(ClassID_Collider2D, m_ColliderClassIDs, true);
}

namespace
{
// Returns room for at least capacity elements, growing but never shrinking: after a request for
// 32, a request for 8 returns the same storage. Growing may move the storage, so pointers from
// earlier calls must not be kept.
template<class List>
typename List::value_type* GrowScratch(List& list, int capacity)
{
    if (capacity <= 0)
        return list.data();
    if ((size_t)capacity > list.size())
    {
        list.resize_uninitialized((size_t)capacity);
        // The size is checked again because a failed allocation leaves the list too small; callers
        // then get null.
        if (list.size() < (size_t)capacity)
            return nullptr;
    }
    return list.data();
}
} // namespace

RaycastHit2D* Physics2DManager::GetHitScratch(int capacity)
{
    return GrowScratch(m_HitScratch, capacity);
}

Collider2D** Physics2DManager::GetColliderScratch(int capacity)
{
    return GrowScratch(m_ColliderScratch, capacity);
}

void Physics2DManager::AddInterpolationRecord(InterpolationRecord2D& record)
{
    // A non-null next marks a linked record, so adding one twice moves it to the end instead of
    // corrupting the ring.
    if (record.next != nullptr)
        RemoveInterpolationRecord(record);
    record.prev = m_Interpolation.prev;
    record.next = &m_Interpolation;
    m_Interpolation.prev->next = &record;
    m_Interpolation.prev = &record;
}

void Physics2DManager::RemoveInterpolationRecord(InterpolationRecord2D& record)
{
    if (record.next == nullptr)
        return;
    record.prev->next = record.next;
    record.next->prev = record.prev;
    record.prev = record.next = nullptr;
}

void Physics2DManager::UnlinkAllInterpolationRecords()
{
    // ForEachInterpolationRecord reads the next link before calling the function, which is why the
    // links can be cleared during the walk.
    ForEachInterpolationRecord([](InterpolationRecord2D& record) { record.prev = record.next = nullptr; });
    m_Interpolation.prev = m_Interpolation.next = &m_Interpolation;
}

void Physics2DManager::SendContactMessages()
{
    if (s_State.contactListener != nullptr)
        s_State.contactListener->SendContactMessages();
}
void Physics2DManager::InvalidateCollider(Collider2D& collider)
{
    if (s_State.contactListener != nullptr)
        s_State.contactListener->InvalidateCollider(collider);
}
void Physics2DManager::RemoveCollider(Collider2D& collider)
{
    if (s_State.contactListener != nullptr)
        s_State.contactListener->RemoveCollider(collider);
}

// Must be paired with EnableTransformMessages and not nested: a second call would clear the saved
// entries before they were restored. The flag is lowered even when there is no message handler.
void Physics2DManager::DisableTransformMessages(bool includeRigidbody)
{
    m_TransformMessagesEnabled = false;
    m_SavedNotices.clear();
    MessageHandler* handler = GetMessageHandlerPtr();
    if (handler == nullptr)
        return;
    auto suppress = [&](int32_t classID) {
        MessageHandler::SuppressedMessage saved;
        if (handler->SuppressMessage(classID, kOnTransformChanged.messageID, saved))
            m_SavedNotices.push_back(saved);
    };
    for (int32_t classID : m_ColliderClassIDs)
        suppress(classID);
    if (includeRigidbody)
        suppress(ClassID_Rigidbody2D);
}

void Physics2DManager::EnableTransformMessages()
{
    if (MessageHandler* handler = GetMessageHandlerPtr())
        for (const MessageHandler::SuppressedMessage& saved : m_SavedNotices)
            handler->RestoreMessage(saved);
    m_SavedNotices.clear();
    m_TransformMessagesEnabled = true;
}

void Physics2DManager::FixedUpdate()
{
    b2World* world = s_State.world;
    if (world == nullptr)
        return;
    // The pose before the step becomes the start of the blend. Clearing skip lets a new record
    // join interpolation only after a fixed step, once its previous pose is no longer the default.
    ForEachInterpolationRecord([](InterpolationRecord2D& record) {
        record.skip = 0;
        Rigidbody2D* owner = record.owner;
        if (owner != nullptr && owner->GetBody() != nullptr && owner->GetInterpolation() == Rigidbody2D::kInterpolate)
        {
            record.previousPosition = owner->GetPhysicsPosition();
            record.previousRotation = owner->GetPhysicsRotation();
        }
    });

    TimeManager* time = GetTimeManagerPtr();
    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    const float step = time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
    const int32_t velocityIterations = settings != nullptr ? settings->GetVelocityIterations() : 8;
    const int32_t positionIterations = settings != nullptr ? settings->GetPositionIterations() : 3;
    world->Step(step, velocityIterations, positionIterations);

    DisableTransformMessages(false);
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        Rigidbody2D* rigidbody = Box2DAdapter::GetRigidbody(body);
        // Static bodies, the ground body among them, and sleeping bodies are passed over, so their
        // Transforms keep the pose they have.
        if (rigidbody == nullptr || body->GetType() == b2_staticBody || !body->IsAwake())
            continue;
        Transform* transform = BodyTransformOf(*rigidbody);
        if (transform == nullptr)
            continue;
        // The Transform's pose is read first because Box2D knows only x, y and one angle; the
        // depth z has to survive the write.
        Vector3f position;
        Quaternionf rotation;
        transform->GetPositionAndRotation(position, rotation);
        const b2Vec2& p = body->GetPosition();
        position.x = p.x;
        position.y = p.y;
        // Rotations about x and y stay; only the angle about z is the body's. Without them the
        // Euler round trip is the plain rotation about z, built directly.
        const float angle = body->GetAngle();
        // A quaternion about z is (0, 0, sin(a/2), cos(a/2)): a body turned by 90 degrees gives
        // about (0, 0, 0.707, 0.707).
        if (rotation.x == 0.0f && rotation.y == 0.0f)
            rotation = Quaternionf(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f));
        else
        {
            Vector3f euler = QuaternionToEuler(rotation);
            euler.z = angle;
            rotation = EulerToQuaternion(euler);
        }
        transform->SetPositionAndRotation(position, rotation);
    }
    // Notices come back before the contact messages go out, so Transforms moved by message
    // receivers are reported as usual.
    EnableTransformMessages();

    // The previous setting is restored rather than set to false, so a caller that had already
    // forbidden immediate destruction keeps it so.
    const bool disabled = GetDisableImmediateDestruction();
    SetDisableImmediateDestruction(true);
    SendContactMessages();
    SetDisableImmediateDestruction(disabled);
}

// Interpolation draws between the last two physics poses, trailing the simulation by up to one
// step; extrapolation runs ahead of the last pose by its velocity.
void Physics2DManager::UpdateInterpolation()
{
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr || m_Interpolation.next == &m_Interpolation)
        return;
    DisableTransformMessages(true);
    const float h = time->GetFixedDeltaTime();
    const float d = (float)time->GetCurrentTime() - (float)time->GetFixedClock().currentTime;
    const float r = d / h;
    // With a step of 0.02 and 0.005 seconds since the last one, t is 0.25: three quarters previous
    // pose, one quarter current. The negated test also sends NaN, as from 0 / 0, to 0.
    const float t = !(r >= 0.0f) ? 0.0f : std::min(1.0f, r);
    ForEachInterpolationRecord([&](InterpolationRecord2D& record) {
        Rigidbody2D* owner = record.owner;
        if (record.skip != 0 || owner == nullptr || owner->GetInterpolation() == Rigidbody2D::kNoInterpolation ||
            owner->IsSleeping())
            return;
        b2Body* body = owner->GetBody();
        Transform* transform = BodyTransformOf(*owner);
        if (body == nullptr || transform == nullptr)
            return;
        const Vector3f p = owner->GetPhysicsPosition();
        const Quaternionf q = owner->GetPhysicsRotation();
        if (owner->GetInterpolation() == Rigidbody2D::kInterpolate)
        {
            transform->SetPositionAndRotation(record.previousPosition * (1.0f - t) + p * t,
                                              Slerp(record.previousRotation, q, t));
        }
        else if (owner->GetInterpolation() == Rigidbody2D::kExtrapolate)
        {
            // Prediction uses the elapsed seconds d, not the clamped t: at 4 units per second and
            // d of 0.005 the body is shown 0.02 units ahead.
            const b2Vec2 v = body->GetLinearVelocity();
            const Vector3f position(p.x + v.x * d, p.y + v.y * d, p.z);
            const float w = body->GetAngularVelocity();
            Quaternionf rotation = q;
            if (std::fabs(w) > 0.00001f)
            {
                Quaternionf delta(0.0f, 0.0f, std::sin(w * d * 0.5f), std::cos(w * d * 0.5f));
                const float length = Magnitude(delta);
                // A degenerate or non-finite turn becomes the identity, which leaves the physics
                // rotation unchanged.
                delta = length < 0.00001f || !std::isfinite(length) ? Quaternionf::identity() : delta / length;
                rotation = delta * q;
            }
            transform->SetPositionAndRotation(position, rotation);
        }
    });
    EnableTransformMessages();
}

// Replaces the shown poses with the physics ones, so that the fixed step does not start from
// blended Transforms. The write sends no notification, hence no disabling pair around it.
void Physics2DManager::ResetInterpolatedPoses()
{
    ForEachInterpolationRecord([](InterpolationRecord2D& record) {
        Rigidbody2D* owner = record.owner;
        if (owner == nullptr || owner->GetBody() == nullptr || owner->IsSleeping())
            return;
        if (Transform* transform = BodyTransformOf(*owner))
            transform->SetPositionAndRotationWithoutNotification(owner->GetPhysicsPosition(),
                                                                 owner->GetPhysicsRotation());
    });
}

// The null checks let a repeated call keep the existing manager and world. The hooks are set last,
// when everything they reach exists.
void InitializePhysics2D()
{
    // The contact listener and the script side of the 2D collision messages.
    InstallPhysics2DContacts();
    if (s_State.manager == nullptr)
        s_State.manager = new Physics2DManager();
    SetPhysics2DInterface(s_State.manager);
    if (s_State.world == nullptr)
    {
        s_State.world = new b2World(b2Vec2(0.0f, -9.81f));
        s_State.world->SetContactListener(s_State.contactListener);
        s_State.world->SetContactFilter(&s_State.contactFilter);
        b2BodyDef ground;
        s_State.groundBody = s_State.world->CreateBody(&ground);
    }
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.physics2DInterpolate = &HookInterpolate;
    hooks.physics2DFixedUpdate = &HookFixedUpdate;
    hooks.physics2DResetInterpolation = &HookResetInterpolation;
}

// The hooks go first so that no frame callback enters a half-released module.
void CleanupPhysics2D()
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.physics2DInterpolate = nullptr;
    hooks.physics2DFixedUpdate = nullptr;
    hooks.physics2DResetInterpolation = nullptr;
    // Components still alive let go of their bodies and fixtures before the world takes them away.
    dynamic_array<Object*> live(kMemTempAlloc);
    // Colliders are released before rigidbodies because destroying a Box2D body also destroys its
    // fixtures.
    Object::FindObjectsOfType(ClassID_Collider2D, &live, false);
    for (Object* object : live)
        static_cast<Collider2D*>(object)->Cleanup();
    live.clear();
    Object::FindObjectsOfType(ClassID_Rigidbody2D, &live, false);
    for (Object* object : live)
        static_cast<Rigidbody2D*>(object)->Cleanup();
    if (s_State.world != nullptr)
    {
        delete s_State.world;
        s_State.world = nullptr;
    }
    // The ground body was freed with its world, so only the pointer is cleared.
    s_State.groundBody = nullptr;
    if (s_State.manager != nullptr)
    {
        // The list head lives inside the manager, so records owned by surviving rigidbodies must
        // be unlinked first or their links would point into freed memory.
        s_State.manager->UnlinkAllInterpolationRecords();
        delete s_State.manager;
        s_State.manager = nullptr;
    }
    SetPhysics2DInterface(nullptr);
    RemovePhysics2DContacts();
}
