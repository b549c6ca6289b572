#pragma once
// The one Box2D world of the player and its driver: the world and its static ground body (made by
// the class initialisation of Physics2DSettings), the contact filter over the 2D layer matrix, and
// the manager that the frame loop's three 2D hooks call: one world step per fixed step with the
// poses written back, interpolation of rigidbody poses once per frame, and the reset of
// interpolated poses before the first fixed step of a frame.
#include <box2d/box2d.h>

#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Physics2D/Physics2DQueries.h"

class Collider2D;
class Rigidbody2D;
class Physics2DManager;
class Ray;

// Links of the interpolation list: intrusive, circular, doubly linked, with a head of its own.
struct InterpolationLink2D
{
    InterpolationLink2D* prev = nullptr;
    InterpolationLink2D* next = nullptr;
};

// One per rigidbody whose interpolation is not "none"; owned by the rigidbody.
struct InterpolationRecord2D : InterpolationLink2D
{
    Vector3f previousPosition = Vector3f::zero;
    Quaternionf previousRotation = Quaternionf::identity();
    Rigidbody2D* owner = nullptr;
    // 1: left out of interpolation until the next fixed step.
    int32_t skip = 1;
};

// Asks the 2D layer matrix whether two fixtures' colliders may touch; disabled colliders never do.
class Physics2DContactFilter : public b2ContactFilter
{
public:
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};

// What the rest of the module needs of the contact listener (records of touching collider pairs and
// their messages). The contacts code installs its listener with SetPhysics2DContactListener.
class Physics2DContactListenerBase : public b2ContactListener
{
public:
    // Sends the messages of the records made during the step.
    virtual void SendContactMessages() = 0;
    // The collider's records get the state "none": their contacts end without exit messages.
    virtual void InvalidateCollider(Collider2D& collider) = 0;
    // The collider's records are erased.
    virtual void RemoveCollider(Collider2D& collider) = 0;
};

// The module's global record: null until start-up.
struct Physics2DState
{
    Physics2DManager* manager = nullptr;
    b2World* world = nullptr;
    b2Body* groundBody = nullptr;
    Physics2DContactListenerBase* contactListener = nullptr;
    Physics2DContactFilter contactFilter;
};
Physics2DState& GetPhysics2DState();

// The player core keeps the 2D module only as this opaque handle (it never reads it back).
class Physics2DInterface
{
};

// Not an engine object: made with plain new by the module's start-up.
class Physics2DManager final : public Physics2DInterface
{
public:
    Physics2DManager();
    Physics2DManager(const Physics2DManager&) = delete;
    Physics2DManager& operator=(const Physics2DManager&) = delete;

    virtual void FixedUpdate();
    virtual void UpdateInterpolation();
    virtual void ResetInterpolatedPoses();

    // False only while the manager writes poses into Transforms: the 2D components' OnTransformChanged
    // handlers return at once then.
    bool GetTransformMessagesEnabled() const { return m_TransformMessagesEnabled; }

    // Appended at the end; list order is the order the passes visit.
    void AddInterpolationRecord(InterpolationRecord2D& record);
    static void RemoveInterpolationRecord(InterpolationRecord2D& record);
    // Every record unlinked (links null); the records belong to their rigidbodies.
    void UnlinkAllInterpolationRecords();
    template<class F>
    void ForEachInterpolationRecord(F function)
    {
        for (InterpolationLink2D* link = m_Interpolation.next; link != &m_Interpolation;)
        {
            InterpolationLink2D* next = link->next;
            function(*static_cast<InterpolationRecord2D*>(link));
            link = next;
        }
    }
    const dynamic_array<int32_t>& GetColliderClassIDs() const { return m_ColliderClassIDs; }

    // The contact side (through the installed listener; nothing without one).
    void SendContactMessages();
    void InvalidateCollider(Collider2D& collider);
    void RemoveCollider(Collider2D& collider);

    // World queries (Physics2DQueries.cpp). The array forms write at most capacity results from the
    // start of the array and return the count; the list forms clear the list, fill it and return the
    // count. Casts are sorted by fraction, overlaps by the depth (world z) of their colliders.
    int Raycast(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask, float minimumDepth,
                float maximumDepth, RaycastHit2D* results, int capacity);
    int RaycastAll(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask,
                   float minimumDepth, float maximumDepth, RaycastHit2DList& results);
    int Linecast(const Vector2f& start, const Vector2f& end, int layerMask, float minimumDepth, float maximumDepth,
                 RaycastHit2D* results, int capacity);
    int LinecastAll(const Vector2f& start, const Vector2f& end, int layerMask, float minimumDepth, float maximumDepth,
                    RaycastHit2DList& results);
    int GetRayIntersection(const Ray& ray, float distance, int layerMask, RaycastHit2D* results, int capacity);
    int GetRayIntersectionAll(const Ray& ray, float distance, int layerMask, RaycastHit2DList& results);
    int OverlapPoint(const Vector2f& point, int layerMask, float minimumDepth, float maximumDepth,
                     Collider2D** results, int capacity);
    int OverlapPointAll(const Vector2f& point, int layerMask, float minimumDepth, float maximumDepth,
                        Collider2DList& results);
    int OverlapCircle(const Vector2f& centre, float radius, int layerMask, float minimumDepth, float maximumDepth,
                      Collider2D** results, int capacity);
    int OverlapCircleAll(const Vector2f& centre, float radius, int layerMask, float minimumDepth,
                         float maximumDepth, Collider2DList& results);
    int OverlapArea(const Vector2f& cornerA, const Vector2f& cornerB, int layerMask, float minimumDepth,
                    float maximumDepth, Collider2D** results, int capacity);
    int OverlapAreaAll(const Vector2f& cornerA, const Vector2f& cornerB, int layerMask, float minimumDepth,
                       float maximumDepth, Collider2DList& results);

    // Native result storage of the script queries that fill a caller's array: kept between calls
    // and only ever grown, so a large array does not cost an allocation every call. Null when
    // the room cannot be had.
    RaycastHit2D* GetHitScratch(int capacity);
    Collider2D** GetColliderScratch(int capacity);
    const RaycastHit2DList& GetHitScratch() const { return m_HitScratch; }
    const Collider2DList& GetColliderScratch() const { return m_ColliderScratch; }

private:
    void DisableTransformMessages(bool includeRigidbody);
    void EnableTransformMessages();

    dynamic_array<int32_t> m_ColliderClassIDs;
    bool m_TransformMessagesEnabled = true;
    InterpolationLink2D m_Interpolation;
    dynamic_array<MessageHandler::SuppressedMessage> m_SavedNotices;
    RaycastHit2DList m_HitScratch{kMemPhysics};
    Collider2DList m_ColliderScratch{kMemPhysics};
};

// Null before start-up and after shut-down.
Physics2DManager* GetPhysics2DManager();
b2World* GetPhysics2DWorld();
b2Body* GetPhysics2DGroundBody();

// Installs the contact listener into the world (and keeps it for a world made later).
void SetPhysics2DContactListener(Physics2DContactListenerBase* listener);

// The class callbacks of Physics2DSettings: the manager, the world with its listener and filter, the
// ground body, the three frame hooks; and their release.
void InitializePhysics2D();
void CleanupPhysics2D();
