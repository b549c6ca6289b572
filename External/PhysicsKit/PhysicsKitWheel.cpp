// Wheel shapes. Bullet's vehicle is a whole-vehicle object; a wheel here is a shape of its own on
// any body: before each step its suspension ray finds the ground, the spring and damper push the
// body up along the shape's Y axis, and the two tire curves turn the slip velocities into forward
// and sideways impulses at the contact point, in proportion to the load the spring carries,
// coupled with the wheel's own axle speed, motor torque and brake torque.
#include "PhysicsKit.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <btBulletDynamicsCommon.h>

namespace
{
bool Finite(float v)
{
    return std::isfinite(v);
}

btVector3 ToBt(const NxVec3& v)
{
    return btVector3(v.x, v.y, v.z);
}

NxVec3 FromBt(const btVector3& v)
{
    return NxVec3(v.x(), v.y(), v.z());
}

btTransform ToBt(const NxPose& p)
{
    btQuaternion q(p.q.x, p.q.y, p.q.z, p.q.w);
    if (q.length2() < 1e-12f)
        q = btQuaternion::getIdentity();
    return btTransform(q.normalized(), ToBt(p.t));
}

// Inverse mass of a body seen along a direction at a point relative to its centre of mass.
float InverseMassAlong(const btRigidBody& body, const btVector3& relative, const btVector3& direction)
{
    const btVector3 arm = relative.cross(direction);
    return body.getInvMass() + arm.dot(body.getInvInertiaTensorWorld() * arm);
}

// Bullet casts rays at boxes and spheres as convex casts, whose hit points drift by millimetres on
// large shapes; a suspension needs them exact. Answers false (hit unchanged) when the ray misses.
bool ExactPrimitiveHit(const NxShape& shape, const btVector3& origin, const btVector3& direction, float maxDistance,
                       NxRaycastHit& hit)
{
    const btTransform pose = ToBt(shape.getGlobalPose());
    const btVector3 from = pose.invXform(origin);
    const btVector3 dir = pose.getBasis().transpose() * direction;
    float distance = 0.0f;
    btVector3 normal;
    if (shape.getType() == NX_SHAPE_BOX)
    {
        const NxVec3 half = shape.getDimensions();
        const float extents[3] = {half.x, half.y, half.z};
        float enter = -FLT_MAX, leave = FLT_MAX;
        int axis = -1;
        for (int i = 0; i < 3; ++i)
        {
            if (std::fabs(dir[i]) < 1e-12f)
            {
                if (std::fabs(from[i]) > extents[i])
                    return false;
                continue;
            }
            float t0 = (-extents[i] - from[i]) / dir[i];
            float t1 = (extents[i] - from[i]) / dir[i];
            if (t0 > t1)
                std::swap(t0, t1);
            if (t0 > enter)
            {
                enter = t0;
                axis = i;
            }
            leave = std::min(leave, t1);
        }
        if (axis < 0 || enter > leave || enter < 0.0f)
            return false;
        distance = enter;
        normal = btVector3(0, 0, 0);
        normal[axis] = dir[axis] > 0.0f ? -1.0f : 1.0f;
    }
    else if (shape.getType() == NX_SHAPE_SPHERE)
    {
        const float radius = shape.getRadius();
        const float b = from.dot(dir);
        const float c = from.length2() - radius * radius;
        const float discriminant = b * b - c;
        if (discriminant < 0.0f)
            return false;
        distance = -b - std::sqrt(discriminant);
        if (distance < 0.0f)
            return false;
        normal = (from + dir * distance).normalized();
    }
    else
        return false;
    if (distance > maxDistance)
        return false;
    hit.distance = distance;
    hit.worldImpact = FromBt(origin + direction * distance);
    hit.worldNormal = FromBt(pose.getBasis() * normal);
    return true;
}

// The tire load the curves' values are the forces for: a tire pressed down by another load gives
// forces in proportion (the reset curves then grip about twice the load at best, once sliding).
const float kNominalTireLoad = 10000.0f;

// A tire impulse solved implicitly: the impulse J (of the slip's sign, at most what removes the slip)
// with J = curve(slip left over) x stiffness x load / nominal load x dt, where each unit of J takes
// `inverseMass` off the slip. The axle of a light wheel turns much faster than a step resolves: a
// force taken at the slip the step starts from would let it spin up without end.
float TireImpulse(const NxTireFunctionDesc& curve, float slip, float inverseMass, float load, float dt)
{
    if (!(inverseMass > 0.0f) || slip == 0.0f || !Finite(slip) || !(load > 0.0f))
        return 0.0f;
    const float magnitude = std::fabs(slip);
    const float scale = curve.stiffnessFactor * (load / kNominalTireLoad) * dt;
    // g(J) = curve(magnitude - inverseMass J) scale - J falls from g(0) >= 0 to g(all) = -all.
    float lo = 0.0f, hi = magnitude / inverseMass;
    for (int i = 0; i < 32; ++i)
    {
        const float mid = 0.5f * (lo + hi);
        if (curve.hermiteEval(magnitude - inverseMass * mid) * scale > mid)
            lo = mid;
        else
            hi = mid;
    }
    return std::copysign(0.5f * (lo + hi), slip);
}

} // namespace

bool NxSpringDesc::isValid() const
{
    return Finite(spring) && Finite(damper) && Finite(targetValue) && spring >= 0.0f && damper >= 0.0f;
}

bool NxTireFunctionDesc::isValid() const
{
    if (!Finite(extremumSlip) || !Finite(extremumValue) || !Finite(asymptoteSlip) || !Finite(asymptoteValue) ||
        !Finite(stiffnessFactor))
        return false;
    return extremumSlip >= 0.0f && asymptoteSlip > extremumSlip && extremumValue > 0.0f && asymptoteValue > 0.0f &&
           stiffnessFactor >= 0.0f;
}

float NxTireFunctionDesc::hermiteEval(float slip) const
{
    const float t = std::fabs(slip);
    if (!Finite(t))
        return asymptoteValue;
    if (t <= extremumSlip)
    {
        // Steepest at no slip, flat at the extremum.
        if (extremumSlip <= 0.0f)
            return 0.0f;
        const float x = t / extremumSlip;
        return extremumValue * x * (2.0f - x);
    }
    if (t < asymptoteSlip)
    {
        const float x = (t - extremumSlip) / (asymptoteSlip - extremumSlip);
        return extremumValue + (asymptoteValue - extremumValue) * x * x * (3.0f - 2.0f * x);
    }
    return asymptoteValue;
}

bool NxWheelDesc::isValid() const
{
    return Finite(suspensionTravel) && suspensionTravel >= 0.0f && suspension.isValid() &&
           longitudalTireForceFunction.isValid() && lateralTireForceFunction.isValid() && Finite(inverseWheelMass) &&
           inverseWheelMass > 0.0f && Finite(motorTorque) && Finite(brakeTorque) && Finite(steerAngle);
}

bool NxWheelShape::Refuse(bool valid, const char* message) const
{
    if (!valid)
        m_Shape->getActor().getScene().ReportError(NXE_INVALID_PARAMETER, message);
    return !valid;
}

void NxWheelShape::setSuspensionTravel(float travel)
{
    if (Refuse(Finite(travel) && travel >= 0.0f, "NxWheelShape::setSuspensionTravel: invalid travel"))
        return;
    m_Desc.suspensionTravel = travel;
}

void NxWheelShape::setSuspension(const NxSpringDesc& spring)
{
    if (Refuse(spring.isValid(), "NxWheelShape::setSuspension: invalid spring"))
        return;
    m_Desc.suspension = spring;
}

void NxWheelShape::setLongitudalTireForceFunction(const NxTireFunctionDesc& function)
{
    if (Refuse(function.isValid(), "NxWheelShape::setLongitudalTireForceFunction: invalid tire function"))
        return;
    m_Desc.longitudalTireForceFunction = function;
}

void NxWheelShape::setLateralTireForceFunction(const NxTireFunctionDesc& function)
{
    if (Refuse(function.isValid(), "NxWheelShape::setLateralTireForceFunction: invalid tire function"))
        return;
    m_Desc.lateralTireForceFunction = function;
}

void NxWheelShape::setInverseWheelMass(float inverseMass)
{
    if (Refuse(Finite(inverseMass) && inverseMass > 0.0f, "NxWheelShape::setInverseWheelMass: invalid inverse mass"))
        return;
    m_Desc.inverseWheelMass = inverseMass;
}

void NxWheelShape::setMotorTorque(float torque)
{
    if (Refuse(Finite(torque), "NxWheelShape::setMotorTorque: torque is not finite"))
        return;
    m_Desc.motorTorque = torque;
}

void NxWheelShape::setBrakeTorque(float torque)
{
    if (Refuse(Finite(torque), "NxWheelShape::setBrakeTorque: torque is not finite"))
        return;
    m_Desc.brakeTorque = torque;
}

void NxWheelShape::setSteerAngle(float radians)
{
    if (Refuse(Finite(radians), "NxWheelShape::setSteerAngle: angle is not finite"))
        return;
    m_Desc.steerAngle = radians;
}

void NxWheelShape::setAxleSpeed(float speed)
{
    if (Refuse(Finite(speed), "NxWheelShape::setAxleSpeed: speed is not finite"))
        return;
    m_AxleSpeed = speed;
}

NxShape* NxWheelShape::getContact(NxWheelContactData& data) const
{
    if (m_ContactShape != nullptr)
        data = m_Contact;
    return m_ContactShape;
}

void NxScene::ForgetWheelContacts(const NxShape& shape)
{
    if (m_Wheels.empty())
        return;
    m_Wheels.erase(std::remove(m_Wheels.begin(), m_Wheels.end(), &shape), m_Wheels.end());
    for (NxShape* wheel : m_Wheels)
        if (wheel->isWheel()->m_ContactShape == &shape)
            wheel->isWheel()->m_ContactShape = nullptr;
}

void NxScene::StepWheels(float dt)
{
    if (m_Wheels.empty() || m_Fake)
        return;
    // Every wheel's forces come from the state before the step: the bodies' velocities are read for
    // all wheels before any impulse goes in, and each grounded wheel of a body takes its share of
    // the body's mass, so that the wheels together never overshoot.
    struct Work
    {
        NxWheelShape* wheel;
        btRigidBody* body;
        btVector3 point, up, forward, lateral, relativeVelocity;
        float compression;
        int* grounded;
    };
    std::vector<Work> work;
    std::vector<std::pair<NxActor*, int>> groundedCounts;
    work.reserve(m_Wheels.size());
    for (NxShape* shape : m_Wheels)
    {
        NxWheelShape& wheel = *shape->isWheel();
        NxActor& actor = shape->getActor();
        btRigidBody* body = actor.BulletBody();
        if (body == nullptr || actor.isSleeping())
            continue;
        wheel.m_ContactShape = nullptr;
        if ((shape->getFlags() & NX_TRIGGER_ENABLE) != 0 || actor.readActorFlag(NX_AF_DISABLE_COLLISION))
            continue;
        const bool driven = dt > 0.0f && !actor.readBodyFlag(NX_BF_KINEMATIC);
        const btTransform pose = ToBt(shape->getGlobalPose());
        const btVector3 up = (pose.getBasis() * btVector3(0, 1, 0)).normalized();
        const float radius = shape->getRadius();
        const float travel = wheel.m_Desc.suspensionTravel;
        const float inertia = 0.5f * radius * radius / wheel.m_Desc.inverseWheelMass;
        // The slip reported is the one the step starts from, before the motor turns the axle.
        const float axleSpeed = wheel.m_AxleSpeed;
        if (driven)
            wheel.m_AxleSpeed += wheel.m_Desc.motorTorque * dt / inertia;

        NxRay ray;
        ray.orig = FromBt(pose.getOrigin());
        ray.dir = FromBt(-up);
        NxRaycastHit hit;
        NxShape* touched = RaycastWheelGround(*shape, ray, travel + radius, hit);
        if (touched != nullptr)
            ExactPrimitiveHit(*touched, pose.getOrigin(), -up, travel + radius, hit);
        if (touched == nullptr)
        {
            // In the air only the brake acts on the axle.
            if (driven)
            {
                const float braking = std::max(0.0f, wheel.m_Desc.brakeTorque) * dt / inertia;
                const float speed = std::fabs(wheel.m_AxleSpeed);
                wheel.m_AxleSpeed =
                    speed <= braking ? 0.0f : wheel.m_AxleSpeed - std::copysign(braking, wheel.m_AxleSpeed);
            }
            continue;
        }
        btVector3 normal = ToBt(hit.worldNormal);
        if (normal.length2() < 1e-12f)
            normal = up;
        normal.normalize();
        if (normal.dot(up) < 0.0f)
            normal = -normal;
        // The steer angle turns the rolling direction about the shape's Y axis; the tire's axes lie
        // in the ground plane.
        const float steer = wheel.m_Desc.steerAngle;
        btVector3 forward = pose.getBasis() * btVector3(std::sin(steer), 0.0f, std::cos(steer));
        forward -= normal * forward.dot(normal);
        if (forward.length2() < 1e-12f)
            forward = (pose.getBasis() * btVector3(0, 0, 1)).cross(normal).cross(normal);
        forward.normalize();
        const btVector3 lateral = normal.cross(forward).normalized();
        const btVector3 point = ToBt(hit.worldImpact);
        btVector3 velocity = body->getVelocityInLocalPoint(point - body->getCenterOfMassPosition());
        NxActor& ground = hit.shape->getActor();
        if (btRigidBody* groundBody = ground.BulletBody())
            velocity -= groundBody->getVelocityInLocalPoint(point - groundBody->getCenterOfMassPosition());
        const float centre = std::clamp(hit.distance - radius, 0.0f, travel);

        wheel.m_ContactShape = hit.shape;
        NxWheelContactData& contact = wheel.m_Contact;
        contact = NxWheelContactData();
        contact.contactPoint = hit.worldImpact;
        contact.contactNormal = FromBt(normal);
        contact.longitudalDirection = FromBt(forward);
        contact.lateralDirection = FromBt(lateral);
        contact.longitudalSlip = axleSpeed * radius - velocity.dot(forward);
        contact.lateralSlip = velocity.dot(lateral);
        contact.otherShapeMaterialIndex = hit.shape->getMaterial();
        contact.contactPosition = centre;
        if (!driven)
            continue;
        auto count = std::find_if(groundedCounts.begin(), groundedCounts.end(),
                                  [&](const std::pair<NxActor*, int>& entry) { return entry.first == &actor; });
        if (count == groundedCounts.end())
            count = groundedCounts.insert(groundedCounts.end(), {&actor, 0});
        ++count->second;
        work.push_back({&wheel, body, point, up, forward, lateral, velocity, travel - centre, nullptr});
    }
    for (Work& item : work)
        for (std::pair<NxActor*, int>& entry : groundedCounts)
            if (entry.first == &item.wheel->getShape().getActor())
                item.grounded = &entry.second;

    for (Work& item : work)
    {
        NxWheelShape& wheel = *item.wheel;
        const NxWheelDesc& desc = wheel.m_Desc;
        btRigidBody& body = *item.body;
        NxWheelContactData& contact = wheel.m_Contact;
        const float share = (float)*item.grounded;
        const btVector3 arm = item.point - body.getCenterOfMassPosition();
        const float radius = wheel.m_Shape->getRadius();
        const float inertia = 0.5f * radius * radius / desc.inverseWheelMass;

        // Suspension: the spring rests at the target share of the travel; the damper never takes
        // out more than the compression speed in one step.
        const float travel = desc.suspensionTravel;
        const float closing = item.relativeVelocity.dot(-item.up);
        const float inverseUp = share * InverseMassAlong(body, arm, item.up);
        float damping = desc.suspension.damper * closing;
        if (inverseUp > 0.0f)
        {
            const float limit = std::fabs(closing) / (inverseUp * dt);
            damping = std::clamp(damping, -limit, limit);
        }
        const float rest = desc.suspension.targetValue * travel;
        const float force = std::max(0.0f, desc.suspension.spring * (item.compression - rest) + damping);
        contact.contactForce = force;
        // The tires grip with what the suspension presses them down with.

        // Forward: the axle and the body meet at the contact, and the brake acts on the axle in the
        // same solve: it holds the axle when it can, else it gives all it has.
        const NxTireFunctionDesc& forwardCurve = desc.longitudalTireForceFunction;
        const float inverseForward = share * InverseMassAlong(body, arm, item.forward);
        const float forwardSpeed = item.relativeVelocity.dot(item.forward);
        const float brake = std::max(0.0f, desc.brakeTorque) * dt;
        float forwardImpulse = 0.0f;
        float brakeImpulse = 0.0f;
        bool held = false;
        if (brake > 0.0f && inverseForward > 0.0f)
        {
            forwardImpulse = TireImpulse(forwardCurve, -forwardSpeed, inverseForward, force, dt);
            brakeImpulse = forwardImpulse * radius - inertia * wheel.m_AxleSpeed;
            held = std::fabs(brakeImpulse) <= brake;
            if (held)
                wheel.m_AxleSpeed = 0.0f;
            else
                brakeImpulse = std::copysign(brake, brakeImpulse);
        }
        if (!held)
        {
            const float slip = (wheel.m_AxleSpeed + brakeImpulse / inertia) * radius - forwardSpeed;
            forwardImpulse = TireImpulse(forwardCurve, slip, radius * radius / inertia + inverseForward, force, dt);
            wheel.m_AxleSpeed += (brakeImpulse - forwardImpulse * radius) / inertia;
        }

        // Sideways: the curve's force, never more than stops the sliding.
        const float inverseLateral = share * InverseMassAlong(body, arm, item.lateral);
        const float sideSpeed = item.relativeVelocity.dot(item.lateral);
        const float lateralImpulse = TireImpulse(desc.lateralTireForceFunction, -sideSpeed, inverseLateral, force, dt);
        contact.longitudalImpulse = forwardImpulse;
        contact.lateralImpulse = lateralImpulse;

        const btVector3 impulse =
            item.up * (force * dt) + item.forward * forwardImpulse + item.lateral * lateralImpulse;
        if (!Finite(impulse.x()) || !Finite(impulse.y()) || !Finite(impulse.z()))
            continue;
        body.applyImpulse(impulse, arm);
        NxActor& ground = wheel.m_ContactShape->getActor();
        btRigidBody* groundBody = ground.BulletBody();
        if (groundBody != nullptr && !ground.readBodyFlag(NX_BF_KINEMATIC) && !ground.isSleeping())
            groundBody->applyImpulse(-impulse, item.point - groundBody->getCenterOfMassPosition());
    }
}
