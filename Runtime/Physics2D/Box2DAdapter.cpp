#include "Runtime/Physics2D/Box2DAdapter.h"

#include "Runtime/Foundation/LogAssert.h"

#include <cmath>
#include <vector>

namespace Box2DAdapter
{
namespace
{
const float kDampingLimit = 1000000.0f;
// Box2D sums forces and torques until the step and clamps the step's translation by scaling the
// velocity: a sum that overflowed to infinity becomes NaN there and spreads through the world. Each
// force component and torque is held within a bound that no realistic number of calls overflows.
const float kForceLimit = 1e18f;

b2Vec2 LimitForce(const b2Vec2& force)
{
    return b2Vec2(b2Clamp(force.x, -kForceLimit, kForceLimit), b2Clamp(force.y, -kForceLimit, kForceLimit));
}

bool IsLocked(const b2Body& body)
{
    return body.GetWorld()->IsLocked();
}

bool RefuseLocked(const b2Body& body)
{
    if (!IsLocked(body))
        return false;
    ErrorString("A 2D body cannot change while the physics world steps");
    return true;
}

bool IsFiniteShape(const b2Shape* shape)
{
    if (shape == nullptr || !std::isfinite(shape->m_radius) || shape->m_radius < 0.0f)
        return false;
    switch (shape->GetType())
    {
        case b2Shape::e_circle:
            return IsFinite(static_cast<const b2CircleShape*>(shape)->m_p);
        case b2Shape::e_polygon:
        {
            const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(shape);
            if (polygon->m_count < 3 || polygon->m_count > b2_maxPolygonVertices || !IsFinite(polygon->m_centroid))
                return false;
            for (int32 i = 0; i < polygon->m_count; ++i)
                if (!IsFinite(polygon->m_vertices[i]) || !IsFinite(polygon->m_normals[i]))
                    return false;
            return true;
        }
        case b2Shape::e_edge:
        {
            const b2EdgeShape* edge = static_cast<const b2EdgeShape*>(shape);
            return IsFinite(edge->m_vertex0) && IsFinite(edge->m_vertex1) && IsFinite(edge->m_vertex2) &&
                   IsFinite(edge->m_vertex3);
        }
        default:
            return false;
    }
}
} // namespace

bool CanChangeWorld(const b2World* world)
{
    if (world == nullptr)
        return false;
    if (!world->IsLocked())
        return true;
    ErrorString("The 2D physics world cannot change while it steps");
    return false;
}

b2Body* CreateBody(b2World& world, b2BodyDef def)
{
    if (!CanChangeWorld(&world))
        return nullptr;
    if (!IsFinite(def.position) || !std::isfinite(def.angle))
    {
        def.position.SetZero();
        def.angle = 0.0f;
    }
    if (!IsFinite(def.linearVelocity))
        def.linearVelocity.SetZero();
    if (!std::isfinite(def.angularVelocity))
        def.angularVelocity = 0.0f;
    def.linearDamping = Clamp(def.linearDamping, 0.0f, kDampingLimit);
    def.angularDamping = Clamp(def.angularDamping, 0.0f, kDampingLimit);
    if (!std::isfinite(def.gravityScale))
        def.gravityScale = 0.0f;
    return world.CreateBody(&def);
}

void DestroyBody(b2World& world, b2Body* body)
{
    if (body != nullptr && CanChangeWorld(&world))
        world.DestroyBody(body);
}

namespace
{
// The library recomputes a dynamic body's mass inside several calls and asserts that the inertia
// about the centre, I - m |c|^2, stays positive; a small fixture far from the body's origin loses
// that to rounding and would end the process. Within this scope every fixture weighs nothing, so
// those calls find no mass; the mass is then recomputed by ResetMassData below.
class MassFreeScope
{
public:
    explicit MassFreeScope(b2Body& body) : m_Body(body)
    {
        if (body.GetType() != b2_dynamicBody)
            return;
        for (b2Fixture* f = body.GetFixtureList(); f != nullptr; f = f->GetNext())
        {
            m_Saved.push_back({f, f->GetDensity()});
            f->SetDensity(0.0f);
        }
    }
    ~MassFreeScope()
    {
        // A fixture destroyed within the scope is no longer listed; the rest get their density back.
        for (b2Fixture* f = m_Body.GetFixtureList(); f != nullptr; f = f->GetNext())
            for (const Saved& saved : m_Saved)
                if (saved.fixture == f)
                {
                    f->SetDensity(saved.density);
                    break;
                }
    }

private:
    struct Saved
    {
        b2Fixture* fixture;
        float density;
    };
    b2Body& m_Body;
    std::vector<Saved> m_Saved;
};
} // namespace

void ResetMassData(b2Body& body)
{
    if (RefuseLocked(body))
        return;
    if (body.GetType() != b2_dynamicBody)
    {
        // Static and kinematic bodies get no mass: nothing is asserted on that path.
        body.ResetMassData();
        return;
    }
    // The library's own sums, in its order and precision, handed to the checked SetMassData.
    float mass = 0.0f;
    float inertia = 0.0f;
    b2Vec2 centre(0.0f, 0.0f);
    for (const b2Fixture* f = body.GetFixtureList(); f != nullptr; f = f->GetNext())
    {
        if (f->GetDensity() == 0.0f)
            continue;
        b2MassData data;
        f->GetMassData(&data);
        mass += data.mass;
        centre += data.mass * data.center;
        inertia += data.I;
    }
    if (mass > 0.0f && std::isfinite(mass) && IsFinite(centre) && std::isfinite(inertia))
    {
        centre *= 1.0f / mass;
        b2MassData data;
        data.mass = mass;
        data.center = centre;
        data.I = inertia;
        if (SetMassData(body, data))
            return;
    }
    // No mass (fixtures without area or density): the library's reset finds nothing to subtract.
    MassFreeScope scope(body);
    body.ResetMassData();
}

b2Fixture* CreateFixture(b2Body& body, const b2FixtureDef& def)
{
    if (RefuseLocked(body) || !IsFiniteShape(def.shape))
        return nullptr;
    b2FixtureDef safe = def;
    safe.density = Clamp(def.density, 0.0f, 1e30f);
    safe.friction = Clamp(def.friction, 0.0f, 1e30f);
    safe.restitution = Clamp(def.restitution, 0.0f, 1e30f);
    if (body.GetType() != b2_dynamicBody || safe.density == 0.0f)
        return body.CreateFixture(&safe);
    // Made without weight (the library then leaves the mass alone), weighed by ResetMassData.
    const float density = safe.density;
    safe.density = 0.0f;
    b2Fixture* fixture = body.CreateFixture(&safe);
    if (fixture != nullptr)
    {
        fixture->SetDensity(density);
        ResetMassData(body);
    }
    return fixture;
}

void DestroyFixture(b2Body& body, b2Fixture* fixture)
{
    if (fixture == nullptr || RefuseLocked(body))
        return;
    {
        MassFreeScope scope(body);
        body.DestroyFixture(fixture);
    }
    ResetMassData(body);
}

bool SetFixedRotation(b2Body& body, bool fixed)
{
    if (RefuseLocked(body))
        return false;
    {
        MassFreeScope scope(body);
        body.SetFixedRotation(fixed);
    }
    ResetMassData(body);
    return true;
}

void DestroyJoint(b2World& world, b2Joint* joint)
{
    if (joint != nullptr && CanChangeWorld(&world))
        world.DestroyJoint(joint);
}

bool SetTransform(b2Body& body, const b2Vec2& position, float angle)
{
    if (!IsFinite(position) || !std::isfinite(angle) || RefuseLocked(body))
        return false;
    body.SetTransform(position, angle);
    return true;
}

bool SetLinearVelocity(b2Body& body, const b2Vec2& velocity)
{
    if (!IsFinite(velocity))
        return false;
    body.SetLinearVelocity(velocity);
    return true;
}

bool SetAngularVelocity(b2Body& body, float radiansPerSecond)
{
    if (!std::isfinite(radiansPerSecond))
        return false;
    body.SetAngularVelocity(radiansPerSecond);
    return true;
}

void SetLinearDamping(b2Body& body, float damping)
{
    body.SetLinearDamping(Clamp(damping, 0.0f, kDampingLimit));
}

void SetAngularDamping(b2Body& body, float damping)
{
    body.SetAngularDamping(Clamp(damping, 0.0f, kDampingLimit));
}

void SetGravityScale(b2Body& body, float scale)
{
    body.SetGravityScale(Clamp(scale, -kDampingLimit, kDampingLimit));
}

bool SetMassData(b2Body& body, const b2MassData& data)
{
    if (RefuseLocked(body) || !std::isfinite(data.mass) || !(data.mass > 0.0f) || !IsFinite(data.center) ||
        !std::isfinite(data.I) || data.I < 0.0f)
        return false;
    b2MassData safe = data;
    // The library keeps I - m |c|^2 and asserts that it is positive: a rounding loss far from the
    // origin would end the process, so the inertia about the centre is kept just above zero.
    const float aboutCentre = safe.I - safe.mass * b2Dot(safe.center, safe.center);
    if (safe.I > 0.0f && !(aboutCentre > 0.0f))
        safe.I = 0.0f;
    body.SetMassData(&safe);
    return true;
}

bool SetType(b2Body& body, b2BodyType type)
{
    if (RefuseLocked(body))
        return false;
    {
        MassFreeScope scope(body);
        body.SetType(type);
    }
    ResetMassData(body);
    return true;
}

bool ApplyForce(b2Body& body, const b2Vec2& force, const b2Vec2& point)
{
    if (!IsFinite(force) || !IsFinite(point))
        return false;
    body.ApplyForce(LimitForce(force), point, true);
    return true;
}

bool ApplyForceToCenter(b2Body& body, const b2Vec2& force)
{
    if (!IsFinite(force))
        return false;
    body.ApplyForceToCenter(LimitForce(force), true);
    return true;
}

bool ApplyTorque(b2Body& body, float torque)
{
    if (!std::isfinite(torque))
        return false;
    body.ApplyTorque(b2Clamp(torque, -kForceLimit, kForceLimit), true);
    return true;
}

bool SetAsBox(b2PolygonShape& shape, float halfWidth, float halfHeight, const b2Vec2& centre, float angle)
{
    if (!std::isfinite(halfWidth) || !std::isfinite(halfHeight) || !(halfWidth > 0.0f) || !(halfHeight > 0.0f) ||
        !IsFinite(centre) || !std::isfinite(angle))
        return false;
    shape.SetAsBox(halfWidth, halfHeight, centre, angle);
    return IsFiniteShape(&shape);
}

bool SetCircle(b2CircleShape& shape, float radius, const b2Vec2& centre)
{
    if (!std::isfinite(radius) || !(radius > 0.0f) || !IsFinite(centre))
        return false;
    shape.m_radius = radius;
    shape.m_p = centre;
    return true;
}

void LinearStiffness(float frequencyHertz, float dampingRatio, const b2Body* bodyA, const b2Body* bodyB,
                     float& stiffness, float& damping)
{
    stiffness = 0.0f;
    damping = 0.0f;
    if (!(frequencyHertz > 0.0f) || !std::isfinite(frequencyHertz) || bodyA == nullptr || bodyB == nullptr)
        return;
    b2LinearStiffness(stiffness, damping, frequencyHertz, Clamp(dampingRatio, 0.0f, 1e30f), bodyA, bodyB);
    if (!std::isfinite(stiffness) || !std::isfinite(damping))
        stiffness = damping = 0.0f;
}
} // namespace Box2DAdapter
