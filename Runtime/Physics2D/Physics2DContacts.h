#pragma once
// The bridge between Box2D's fixture contacts and the 2D collision and trigger messages: the world's
// contact listener folds the library's contacts into one record per collider pair, keeps the
// geometry of the step in which a pair began touching, and the dispatch after the world step turns
// each record's state into the enter, stay and exit messages of both colliders' game objects.
#include <cstdint>

#include <sparsehash/dense_hash_map>

#include "Runtime/Math/Vector2f.h"
#include "Runtime/Physics2D/Physics2DManager.h"

class Collider2D;
class Rigidbody2D;

// The key of a collider pair: the collider with the lower instance ID first. The IDs travel with the
// pointers so that hashing never reads a collider (the table rehashes every key when it grows).
struct ColliderPair2D
{
    Collider2D* first = nullptr;
    Collider2D* second = nullptr;
    int32_t firstID = 0;
    int32_t secondID = 0;

    // The IDs take part too: a record left behind by a destroyed collider never matches a new one
    // made at the same address.
    bool operator==(const ColliderPair2D& other) const
    {
        return first == other.first && second == other.second && firstID == other.firstID &&
               secondID == other.secondID;
    }
    bool Holds(const Collider2D* collider) const { return first == collider || second == collider; }
};

struct ColliderPair2DHash
{
    size_t operator()(const ColliderPair2D& pair) const;
};

enum Collision2DState
{
    kCollision2DNone = 0,
    kCollision2DEntered = 1,
    kCollision2DExited = 2,
    kCollision2DStaying = 3
};

// One touching collider pair. Rigidbodies and colliders are A and B as the creating contact had
// them (not the key order); the normal points from A to B.
struct Collision2DRecord
{
    Rigidbody2D* rigidbodyA = nullptr;
    Rigidbody2D* rigidbodyB = nullptr;
    Collider2D* colliderA = nullptr;
    Collider2D* colliderB = nullptr;
    int pointCount = 0;
    int contactCount = 0;
    Vector2f normal = Vector2f(0, 0);
    Vector2f points[2] = {Vector2f(0, 0), Vector2f(0, 0)};
    // Velocity of B's point minus A's at the first contact point.
    Vector2f relativeVelocity = Vector2f(0, 0);
    int state = kCollision2DNone;
    // Set while the message for collider A goes out (the receiver sees B as the other side).
    bool flip = false;
    bool trigger = false;
};

class Physics2DContactListener : public Physics2DContactListenerBase
{
public:
    typedef google::dense_hash_map<ColliderPair2D, Collision2DRecord, ColliderPair2DHash> ContactMap;

    Physics2DContactListener();
    ~Physics2DContactListener() override;

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;

    // The dispatch, with immediate destruction forbidden by the caller.
    void SendContactMessages() override;
    // Records holding the collider get the state none (no exit message follows).
    void InvalidateCollider(Collider2D& collider) override;
    // Records holding the collider are erased.
    void RemoveCollider(Collider2D& collider) override;

    // Every record dropped (the world and its contacts are gone).
    void Clear() { m_Contacts.clear(); }

    const ContactMap& GetContactMap() const { return m_Contacts; }
    bool IsSending() const { return m_Sending; }

private:
    ContactMap m_Contacts;
    bool m_Sending = false;
};

// The process's one listener (built by static initialisation, living to the end), installed into the
// world with the script side of the 2D collision messages at the 2D world's start-up.
Physics2DContactListener& GetPhysics2DContactListener();
void InstallPhysics2DContacts();
void RemovePhysics2DContacts();

// The key of two colliders: the lower instance ID first.
ColliderPair2D MakeColliderPair2D(Collider2D* a, Collider2D* b);
