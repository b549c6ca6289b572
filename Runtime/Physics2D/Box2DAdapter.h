#pragma once
// The thin layer between the 2D components and Box2D 2.4. The library is built with its assertions
// on and ends the process on a NaN damping, an unordered range or a call into a stepping world, so
// every value that comes from data or scripts passes through here first: NaN takes the lower end of
// its range, non-finite positions and centres are refused. The user-data structs carry the engine's
// objects: a fixture's is its Collider2D, a body's its Rigidbody2D (none on the ground body), a
// joint's its Joint2D.
#include <box2d/box2d.h>

#include <cmath>

#include "Runtime/Math/Vector2f.h"

class Collider2D;
class Rigidbody2D;
class Joint2D;

namespace Box2DAdapter
{
// value clamped to [lower, upper]; NaN becomes lower.
inline float Clamp(float value, float lower, float upper)
{
    if (!(value >= lower))
        return lower;
    return value > upper ? upper : value;
}
inline bool IsFinite(float value)
{
    return std::isfinite(value);
}
inline bool IsFinite(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}
inline bool IsFinite(const b2Vec2& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}
inline b2Vec2 ToB2(const Vector2f& v)
{
    return b2Vec2(v.x, v.y);
}
inline Vector2f FromB2(const b2Vec2& v)
{
    return Vector2f(v.x, v.y);
}

inline Collider2D* GetCollider(const b2Fixture* fixture)
{
    return fixture != nullptr ? reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer) : nullptr;
}
inline Rigidbody2D* GetRigidbody(const b2Body* body)
{
    return body != nullptr ? reinterpret_cast<Rigidbody2D*>(const_cast<b2Body*>(body)->GetUserData().pointer) : nullptr;
}
inline Joint2D* GetJoint(b2Joint* joint)
{
    return joint != nullptr ? reinterpret_cast<Joint2D*>(joint->GetUserData().pointer) : nullptr;
}
inline void SetUserData(b2FixtureDef& def, Collider2D* collider)
{
    def.userData.pointer = reinterpret_cast<uintptr_t>(collider);
}
inline void SetUserData(b2BodyDef& def, Rigidbody2D* rigidbody)
{
    def.userData.pointer = reinterpret_cast<uintptr_t>(rigidbody);
}
inline void SetUserData(b2JointDef& def, Joint2D* joint)
{
    def.userData.pointer = reinterpret_cast<uintptr_t>(joint);
}

// False (with an error) while the world steps: bodies, fixtures and joints cannot change then.
bool CanChangeWorld(const b2World* world);

// Wakes the body when it sleeps (a body already awake keeps its sleep time).
inline void Wake(b2Body& body)
{
    if (!body.IsAwake())
        body.SetAwake(true);
}

// Definitions made safe for the library: NaN or negative damping becomes 0, a non-finite gravity
// scale 0, a non-finite position or angle the origin and 0. Null when the world is locked.
b2Body* CreateBody(b2World& world, b2BodyDef def);
void DestroyBody(b2World& world, b2Body* body);
// Null when the world is locked or the shape is not finite. Creating and destroying fixtures,
// changing the body type or fixed rotation recompute a dynamic body's mass through ResetMassData.
b2Fixture* CreateFixture(b2Body& body, const b2FixtureDef& def);
void DestroyFixture(b2Body& body, b2Fixture* fixture);
// The library's mass recomputation without its assertion on far, small fixtures: the inertia about
// the centre that rounding leaves at or below zero becomes zero (the body does not turn).
void ResetMassData(b2Body& body);
bool SetFixedRotation(b2Body& body, bool fixed);
void DestroyJoint(b2World& world, b2Joint* joint);

// Each refuses a non-finite value (the body keeps its state) and a locked world.
bool SetTransform(b2Body& body, const b2Vec2& position, float angle);
bool SetLinearVelocity(b2Body& body, const b2Vec2& velocity);
bool SetAngularVelocity(b2Body& body, float radiansPerSecond);
// Damping is clamped to [0, 1000000] and the gravity scale to [-1000000, 1000000] (NaN: lower end).
void SetLinearDamping(b2Body& body, float damping);
void SetAngularDamping(b2Body& body, float damping);
void SetGravityScale(b2Body& body, float scale);
// Mass and inertia that the library would refuse (not finite, not positive) leave the body as it is.
bool SetMassData(b2Body& body, const b2MassData& data);
bool SetType(b2Body& body, b2BodyType type);
// Forces and torques: NaN and infinities refused, each component held within +-1e18.
bool ApplyForce(b2Body& body, const b2Vec2& force, const b2Vec2& point);
bool ApplyForceToCenter(b2Body& body, const b2Vec2& force);
bool ApplyTorque(b2Body& body, float torque);

// Shapes: false when a size, radius or centre is not finite (the shape is not touched).
bool SetAsBox(b2PolygonShape& shape, float halfWidth, float halfHeight, const b2Vec2& centre, float angle);
bool SetCircle(b2CircleShape& shape, float radius, const b2Vec2& centre);

// The 2.3 spring of a frequency (Hz) and damping ratio as 2.4's stiffness and damping for the two
// bodies' current masses (recompute when a mass changes). A non-positive or NaN frequency gives 0.
void LinearStiffness(float frequencyHertz, float dampingRatio, const b2Body* bodyA, const b2Body* bodyB,
                     float& stiffness, float& damping);
} // namespace Box2DAdapter
