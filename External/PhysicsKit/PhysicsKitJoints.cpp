/*
 * Turns joint descriptions into Bullet constraints and does, around each Bullet step, the work
 * those constraints do not do themselves. Each joint keeps a description as its source of truth:
 * setters write to it, and the constraint is then rebuilt, updated in place, or left for the next
 * step to read it. NxScene::BeforeStepJoints applies springs and drives as impulses, Bullet
 * solves, and AfterStepJoints compares the resulting loads with the break limits and projects
 * joints that drifted apart. NxJointInternals carries the constraint, its feedback and the extra
 * forces from one phase to the next. Breaks are queued during the step, and DeliverJointBreaks
 * hands them out later, when joints may be deleted.
 */
#include "PhysicsKit/PhysicsKitJoints.h"

#include <algorithm>
#include <cmath>

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

namespace
{
bool Finite(float v)
{
    return std::isfinite(v);
}
bool Finite(const NxVec3& v)
{
    return v.IsFinite();
}
btVector3 ToBt(const NxVec3& v)
{
    return btVector3(v.x, v.y, v.z);
}
btQuaternion ToBt(const NxQuat& q)
{
    return btQuaternion(q.x, q.y, q.z, q.w);
}
btTransform ToBt(const NxPose& p)
{
    btQuaternion q = ToBt(p.q);
    // A quaternion of near-zero length cannot be normalized without dividing by zero, so it counts
    // as no rotation.
    if (q.length2() < 1e-12f)
        q = btQuaternion::getIdentity();
    return btTransform(q.normalized(), ToBt(p.t));
}
// Compares exactly, without a tolerance, because it detects whether a mass frame changed at all
// since the constraint was built. The quaternions q and -q count as different although they are
// the same rotation, which costs no more than a rebuild.
bool SamePose(const NxPose& a, const NxPose& b)
{
    return a.q.x == b.q.x && a.q.y == b.q.y && a.q.z == b.q.z && a.q.w == b.q.w && a.t.x == b.t.x && a.t.y == b.t.y &&
           a.t.z == b.t.z;
}

// Axis first, normal made perpendicular to it (any perpendicular when parallel).
void Orthonormal(const NxVec3& axisIn, const NxVec3& normalIn, btVector3& axis, btVector3& normal)
{
    axis = ToBt(axisIn);
    // An axis too short to have a direction becomes z, so the frames built from it stay
    // orthonormal.
    axis = axis.length2() > 1e-12f ? axis.normalized() : btVector3(0, 0, 1);
    normal = ToBt(normalIn);
    // Takes away the part of the normal that lies along the axis. With axis (0, 0, 1) and normal
    // (1, 0, 1) the dot product is 1, leaving (1, 0, 0).
    normal -= axis * axis.dot(normal);
    if (normal.length2() < 1e-12f)
    {
        // A normal parallel to the axis leaves nothing after the subtraction. btPlaneSpace1 yields
        // two perpendiculars and the second one, q, is dropped.
        btVector3 q;
        btPlaneSpace1(axis, normal, q);
    }
    normal.normalize();
}

bool Unit(float v)
{
    return Finite(v) && v >= 0.0f && v <= 1.0f;
}
bool NotNegative(float v)
{
    return Finite(v) && v >= 0.0f;
}
// The force limit may be infinite, meaning unlimited, so it is tested for NaN by itself instead of
// through NotNegative, which refuses infinity.
bool ValidDrive(const NxJointDriveDesc& drive)
{
    return NotNegative(drive.spring) && NotNegative(drive.damping) && !std::isnan(drive.forceLimit) && drive.forceLimit >= 0.0f;
}
// The sign of the value is not checked here, because a twist limit may be negative.
// NxD6JointDesc::isValid refuses negative linear and swing limits itself.
bool ValidSoftLimit(const NxJointLimitSoftDesc& limit)
{
    return Finite(limit.value) && Unit(limit.restitution) && NotNegative(limit.spring) && NotNegative(limit.damping);
}
// A range test, so it relies on LOCKED being the lowest and FREE the highest of the motion
// constants.
bool ValidMotion(int motion)
{
    return motion >= NX_D6JOINT_MOTION_LOCKED && motion <= NX_D6JOINT_MOTION_FREE;
}

// Bullet's XYZ Euler decomposition (the order of the six-degree-of-freedom constraint).
btVector3 EulerXYZ(const btMatrix3x3& m)
{
    // This element is the sine of the y angle. At 1 or -1 the x and z turns share one axis, so z
    // is set to 0 and x takes the whole turn: 90 degrees about y gives (0, pi/2, 0). A value
    // rounded past 1 also ends in those branches, which keeps it away from asin.
    const float fi = m[0][2];
    if (fi < 1.0f)
    {
        if (fi > -1.0f)
            return btVector3(std::atan2(-m[1][2], m[2][2]), std::asin(m[0][2]), std::atan2(-m[0][1], m[0][0]));
        return btVector3(-std::atan2(m[1][0], m[1][1]), -SIMD_HALF_PI, 0.0f);
    }
    return btVector3(std::atan2(m[1][0], m[1][1]), SIMD_HALF_PI, 0.0f);
}

// Minimum and maximum distance between two anchors; one row, only while a bound is passed.
class DistanceConstraint : public btTypedConstraint
{
public:
    // The pivots are in each body's centre-of-mass frame, as FrameInBody returns them. The
    // point-to-point type is only a tag for the base class; this object is no
    // btPoint2PointConstraint and must not be cast to one because of it.
    DistanceConstraint(btRigidBody& a, btRigidBody& b, const btVector3& pivotA, const btVector3& pivotB)
        : btTypedConstraint(POINT2POINT_CONSTRAINT_TYPE, a, b), m_PivotA(pivotA), m_PivotB(pivotB)
    {
    }

    btVector3 m_PivotA, m_PivotB;
    float m_Min = 0.0f, m_Max = 0.0f;
    // With m_Hard false the constraint adds no solver row, and BeforeStepJoints applies the
    // joint's spring instead.
    bool m_MinEnabled = false, m_MaxEnabled = false, m_Hard = true;

    // Gives the anchors in world space and the unit direction from A to B. Coinciding anchors have
    // no direction, so +y is used, which still lets a minimum distance push the bodies apart.
    void Measure(btVector3& worldA, btVector3& worldB, btVector3& direction, float& distance) const
    {
        worldA = m_rbA.getCenterOfMassTransform() * m_PivotA;
        worldB = m_rbB.getCenterOfMassTransform() * m_PivotB;
        const btVector3 d = worldB - worldA;
        distance = d.length();
        direction = distance > 1e-6f ? d / distance : btVector3(0, 1, 0);
    }

    // Bullet asks for the row count first and then has getInfo2 fill the rows. Both measure the
    // same body transforms, so they agree on which bound is passed. With a maximum of 2 and a
    // distance of 2.5 there is one row, inside the bounds none.
    void getInfo1(btConstraintInfo1* info) override
    {
        btVector3 a, b, n;
        float d;
        Measure(a, b, n, d);
        const bool active = m_Hard && ((m_MaxEnabled && d > m_Max) || (m_MinEnabled && d < m_Min));
        info->m_numConstraintRows = active ? 1 : 0;
        info->nub = active ? 5 : 6;
    }

    void getInfo2(btConstraintInfo2* info) override
    {
        btVector3 a, b, n;
        float d;
        Measure(a, b, n, d);
        const btVector3 rA = a - m_rbA.getCenterOfMassPosition();
        const btVector3 rB = b - m_rbB.getCenterOfMassPosition();
        // The row measures how fast the distance grows: n dotted with B's anchor velocity minus
        // A's. A body's spin w moves its anchor by w x r, and n dotted with that equals w dotted
        // with r x n, hence these cross products and the minus sign for A.
        const btVector3 j1Angular = -rA.cross(n);
        const btVector3 j2Angular = rB.cross(n);
        for (int i = 0; i < 3; ++i)
        {
            info->m_J1linearAxis[i] = -n[i];
            info->m_J1angularAxis[i] = j1Angular[i];
            info->m_J2linearAxis[i] = n[i];
            info->m_J2angularAxis[i] = j2Angular[i];
        }
        // The share of the error removed per step, turned into a speed. With fps 50, erp 0.2, a
        // maximum of 2 and a distance of 2.5, k is 10 and the target is -5, an approach at 5 units
        // per second.
        const float k = info->fps * info->erp;
        if (m_MaxEnabled && d > m_Max)
        {
            info->m_constraintError[0] = k * (m_Max - d);
            // The impulse may only be negative, so the row pulls the bodies together and never
            // holds them apart.
            info->m_lowerLimit[0] = -SIMD_INFINITY;
            info->m_upperLimit[0] = 0.0f;
        }
        else
        {
            // No second test is needed: getInfo1 asks for the row only when a bound is passed, so
            // here it must be the minimum. The signs are mirrored, and the row can only push
            // apart.
            info->m_constraintError[0] = k * (m_Min - d);
            info->m_lowerLimit[0] = 0.0f;
            info->m_upperLimit[0] = SIMD_INFINITY;
        }
    }

    // btTypedConstraint declares these two pure virtual, so they must exist. This constraint has
    // no solver parameters of its own: what is set is ignored and reads back as 0.
    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0.0f; }
};

// The six-degree-of-freedom joint with the kit's own rows beside Bullet's: the linear limit is one
// distance over the limited linear motions together (a sphere for three, a cylinder for two, a slab
// for one), and the gear ties the two actors' turns about their twist axes.
class KitD6Constraint : public btGeneric6DofSpring2Constraint
{
public:
    KitD6Constraint(btRigidBody& a, btRigidBody& b, const btTransform& frameA, const btTransform& frameB)
        : btGeneric6DofSpring2Constraint(a, b, frameA, frameB, RO_XYZ)
    {
    }

    // One flag for each linear axis of frame A, filled by ApplyD6. Bullet itself is told that
    // these axes are free, so the shared distance limit is the only thing that holds them.
    bool m_Limited[3] = {false, false, false};
    // True only for a limit without spring and damping. A soft limit gets no row here and is
    // applied as an impulse by StepD6Forces.
    bool m_HardLinearLimit = false;
    float m_LinearLimit = 0.0f;
    float m_LinearBounce = 0.0f;
    bool m_Gear = false;
    float m_GearRatio = 1.0f;

    // The anchors' offset over the limited motions (world space) and its length.
    float LimitedOffset(btVector3& offset) const
    {
        // Works on the transforms the base class stored last, so calculateTransforms must have run
        // for the current body poses. The base getInfo1 does that for the solver, while
        // StepD6Forces calls it directly.
        const btTransform& a = getCalculatedTransformA();
        // The offset is taken into frame A, where single axes can be dropped, and then turned back
        // to world space. With x and y limited, a local offset of (3, 4, 7) becomes (3, 4, 0) and
        // its length is 5.
        const btVector3 local = a.getBasis().transpose() * (getCalculatedTransformB().getOrigin() - a.getOrigin());
        btVector3 limited(0, 0, 0);
        for (int i = 0; i < 3; ++i)
            if (m_Limited[i])
                limited[i] = local[i];
        offset = a.getBasis() * limited;
        return limited.length();
    }

    void getInfo1(btConstraintInfo1* info) override
    {
        // Must come first: it refreshes the transforms that LimitedOffset reads and counts
        // Bullet's own rows, after which the kit's rows are placed.
        btGeneric6DofSpring2Constraint::getInfo1(info);
        m_BaseRows = info->m_numConstraintRows;
        // Kept on inside the limit too: it may only pull back, so it acts only on a body that would
        // cross the limit within the step, and stops it there rather than after.
        btVector3 offset;
        // At almost zero offset there is no direction to build a row from, so the row is left out.
        m_RadialRow = m_HardLinearLimit && LimitedOffset(offset) > 1e-6f;
        const int extra = (m_RadialRow ? 1 : 0) + (m_Gear ? 1 : 0);
        info->m_numConstraintRows += extra;
        info->nub = std::max(0, info->nub - extra);
    }

    void getInfo2(btConstraintInfo2* info) override
    {
        btGeneric6DofSpring2Constraint::getInfo2(info);
        // The base class has filled rows 0 to m_BaseRows - 1. The kit's rows follow in the order
        // radial, then gear, and their number must match what getInfo1 asked for, since the solver
        // reserved no more.
        int row = m_BaseRows;
        const btTransform& a = getCalculatedTransformA();
        const btTransform& b = getCalculatedTransformB();
        if (m_RadialRow)
        {
            btVector3 offset;
            const float distance = LimitedOffset(offset);
            const btVector3 n = distance > 1e-6f ? offset / distance : btVector3(0, 0, 0);
            const btVector3 rA = a.getOrigin() - m_rbA.getCenterOfMassPosition();
            const btVector3 rB = b.getOrigin() - m_rbB.getCenterOfMassPosition();
            // The row's speed is that at which B's anchor moves away from A's along the offset; a
            // negative impulse pulls it back.
            Row(info, row, -n, -rA.cross(n), n, rB.cross(n));
            const float gap = m_LinearLimit - distance;
            // Inside the limit the target is the outward speed that just reaches it in one step:
            // limit 1, distance 0.98 and fps 50 allow 1 unit per second. Beyond it, only the erp
            // share of the overshoot is removed: distance 1.1 with erp 0.2 gives -1.
            float target = info->fps * (gap >= 0.0f ? gap : info->erp * gap);
            // Bouncing off the limit sends back part of the speed that would cross it.
            const float outward = n.dot(m_rbB.getVelocityInLocalPoint(rB) - m_rbA.getVelocityInLocalPoint(rA));
            // Bounces only if this step would cross the limit. With an outward speed of 4, room
            // for 1 and a bounce of 0.5 the target becomes -2; the minimum keeps a stronger pull
            // that was already asked for.
            if (m_LinearBounce > 0.0f && outward > 0.0f && outward > gap * info->fps)
                target = std::min(target, -m_LinearBounce * outward);
            info->m_constraintError[row * info->rowskip] = target;
            info->m_lowerLimit[row * info->rowskip] = -SIMD_INFINITY;
            // The upper limit of 0 makes the row one-sided. Slower outward or inward motion
            // already satisfies the target and is not sped up towards it.
            info->m_upperLimit[row * info->rowskip] = 0.0f;
            ++row;
        }
        if (m_Gear)
        {
            // Column 0 is the twist axis, as D6Frame lays it out.
            const btVector3 twistA = a.getBasis().getColumn(0);
            const btVector3 twistB = b.getBasis().getColumn(0);
            const btVector3 zero(0, 0, 0);
            // Asks for A's spin about its twist axis to equal the gear ratio times B's: with a
            // ratio of 2, A turns at 2 rad/s while B turns at 1. It ties speeds, not angles, so
            // the error is 0, and both signs of impulse are allowed.
            Row(info, row, zero, twistA, zero, -m_GearRatio * twistB);
            info->m_constraintError[row * info->rowskip] = 0.0f;
            info->m_lowerLimit[row * info->rowskip] = -SIMD_INFINITY;
            info->m_upperLimit[row * info->rowskip] = SIMD_INFINITY;
        }
    }

private:
    // Writes the Jacobian of one row. Bullet lays the rows out rowskip floats apart, so every
    // index has to be scaled by it.
    static void Row(btConstraintInfo2* info, int row, const btVector3& linearA, const btVector3& angularA,
                    const btVector3& linearB, const btVector3& angularB)
    {
        const int at = row * info->rowskip;
        for (int i = 0; i < 3; ++i)
        {
            info->m_J1linearAxis[at + i] = linearA[i];
            info->m_J1angularAxis[at + i] = angularA[i];
            info->m_J2linearAxis[at + i] = linearB[i];
            info->m_J2angularAxis[at + i] = angularB[i];
        }
    }

    // Set by getInfo1 and read by getInfo2 of the same solve, so that the second call fills
    // exactly the rows the first one counted.
    int m_BaseRows = 0;
    bool m_RadialRow = false;
};
} // namespace

// What a joint keeps between steps. The constraint holds raw pointers to this object and to its
// feedback, so it has to stay at one address as long as the constraint exists.
struct NxJointInternals
{
    // Owned here, while the Bullet world keeps a plain pointer: the constraint must leave the
    // world before it is destroyed. It is null in a fake scene.
    std::unique_ptr<btTypedConstraint> constraint;
    // Filled by Bullet during the solve and read by AfterStepJoints for the break test.
    btJointFeedback feedback;
    // True while the world lists the constraint. A broken joint keeps its constraint object but
    // has this false, so it is not removed a second time.
    bool inWorld = false;
    bool collide = false;
    // The mass frames the constraint's frames were made for: a changed centre of mass moves them.
    NxPose massFrames[2];
    // Forces our own code applied in the last step (spring of the distance joint, hinge spring).
    btVector3 extraForce{0, 0, 0};
    btVector3 extraTorque{0, 0, 0};
    float dt = 0.02f;
};

namespace
{
// The world and static actors are both represented by Bullet's shared fixed body, which has no
// pose of its own to offer. FrameInBody therefore gives their frames in world space, and the two
// functions must treat the same actors alike.
btRigidBody& BodyOf(NxActor* actor)
{
    if (actor != nullptr && actor->isDynamic() && actor->BulletBody() != nullptr)
        return *actor->BulletBody();
    return btTypedConstraint::getFixedBody();
}

// Anything that is not dynamic gets the default pose, so it does not trigger a rebuild by way of
// its mass frame.
NxPose MassFrameOf(NxActor* actor)
{
    return actor != nullptr && actor->isDynamic() ? actor->getCMassLocalPose() : NxPose();
}

// A frame given in the actor's space into its Bullet body's space (world space for the world and
// for static actors, which stand on the fixed body).
btTransform FrameInBody(NxActor* actor, const btTransform& local)
{
    if (actor == nullptr)
        return local;
    // Bullet's body origin is the centre of mass, not the actor's origin. With an unrotated centre
    // of mass at (0, 1, 0), an anchor at (0, 3, 0) in the actor becomes (0, 2, 0) in the body.
    if (actor->isDynamic())
        return ToBt(actor->getCMassLocalPose()).inverse() * local;
    // The static actor's pose is read at this moment and becomes part of the frame.
    return ToBt(actor->getGlobalPose()) * local;
}

// Revolute frames turn about z (Bullet's hinge axis): x = normal, z = axis.
btTransform RevoluteFrame(const NxVec3& anchor, const NxVec3& axisIn, const NxVec3& normalIn)
{
    btVector3 axis, normal;
    Orthonormal(axisIn, normalIn, axis, normal);
    // Axis x normal as the y column gives a right-handed frame together with x = normal and z =
    // axis.
    const btVector3 third = axis.cross(normal);
    // btMatrix3x3 takes its values row by row, so the three vectors are interleaved to end up as
    // columns.
    btMatrix3x3 basis(normal.x(), third.x(), axis.x(), normal.y(), third.y(), axis.y(), normal.z(), third.z(), axis.z());
    return btTransform(basis, ToBt(anchor));
}

// Six-degree-of-freedom and distance frames: x = axis (twist), y = normal (swing 1).
btTransform D6Frame(const NxVec3& anchor, const NxVec3& axisIn, const NxVec3& normalIn)
{
    btVector3 axis, normal;
    Orthonormal(axisIn, normalIn, axis, normal);
    const btVector3 third = axis.cross(normal);
    // Columns again, now axis, normal, axis x normal. This order is what makes angular index 0 the
    // twist and 1 and 2 the swings in ApplyD6 and StepD6Forces.
    btMatrix3x3 basis(axis.x(), normal.x(), third.x(), axis.y(), normal.y(), third.y(), axis.z(), normal.z(), third.z());
    return btTransform(basis, ToBt(anchor));
}

const char* TypeName(NxJointType type)
{
    return type == NX_JOINT_REVOLUTE ? "revolute" : type == NX_JOINT_D6 ? "d6" : "distance";
}
} // namespace

// ---- Descriptions ----

bool NxJointDesc::isValid() const
{
    // A null actor means the world, and a joint needs at least one real actor.
    if (actor[0] == nullptr && actor[1] == nullptr)
        return false;
    if (actor[0] == actor[1])
        return false;
    if ((actor[0] != nullptr && !actor[0]->isDynamic()) && (actor[1] == nullptr || !actor[1]->isDynamic()))
        return false;
    for (int i = 0; i < 2; ++i)
    {
        if (!Finite(localNormal[i]) || !Finite(localAxis[i]) || !Finite(localAnchor[i]))
            return false;
        const NxVec3& a = localAxis[i];
        // The axis need not have unit length, since Orthonormal scales it, but it must have a
        // direction. The normal may even be zero, because Orthonormal then finds a perpendicular.
        if (a.x * a.x + a.y * a.y + a.z * a.z < 1e-12f)
            return false;
    }
    // Infinity passes, and AfterStepJoints treats it as unbreakable. NaN needs its own test
    // because it compares false with everything.
    if (std::isnan(maxForce) || maxForce < 0.0f || std::isnan(maxTorque) || maxTorque < 0.0f)
        return false;
    return Finite(solverExtrapolationFactor) && solverExtrapolationFactor >= 0.5f && solverExtrapolationFactor <= 2.0f;
}

bool NxRevoluteJointDesc::isValid() const
{
    const NxJointLimitDesc* limits[2] = {&limit.low, &limit.high};
    for (const NxJointLimitDesc* l : limits)
        if (!Finite(l->value) || !Unit(l->restitution) || !Unit(l->hardness))
            return false;
    // Swapped limits are refused only while the limit is switched on; otherwise the values have no
    // effect.
    if ((flags & NX_RJF_LIMIT_ENABLED) != 0 && limit.low.value > limit.high.value)
        return false;
    // The target speed may be infinite, as BeforeStepJoints clamps it before the hinge sees it.
    if (std::isnan(motor.velTarget) || !NotNegative(motor.maxForce))
        return false;
    if (!NotNegative(spring.spring) || !NotNegative(spring.damper) || !Finite(spring.targetValue))
        return false;
    if (!NotNegative(projectionDistance) || !NotNegative(projectionAngle))
        return false;
    return NxJointDesc::isValid();
}

bool NxDistanceJointDesc::isValid() const
{
    if (!NotNegative(maxDistance) || !NotNegative(minDistance))
        return false;
    // The two distances are compared only when both are switched on, so one left unused may hold
    // any valid value.
    if ((flags & NX_DJF_MAX_DISTANCE_ENABLED) != 0 && (flags & NX_DJF_MIN_DISTANCE_ENABLED) != 0 && minDistance > maxDistance)
        return false;
    if (!NotNegative(spring.spring) || !NotNegative(spring.damper))
        return false;
    return NxJointDesc::isValid();
}

bool NxD6JointDesc::isValid() const
{
    const int motions[6] = {xMotion, yMotion, zMotion, swing1Motion, swing2Motion, twistMotion};
    for (int motion : motions)
        if (!ValidMotion(motion))
            return false;
    const NxJointLimitSoftDesc* limits[5] = {&linearLimit, &swing1Limit, &swing2Limit, &twistLimit.low, &twistLimit.high};
    for (const NxJointLimitSoftDesc* l : limits)
        if (!ValidSoftLimit(*l))
            return false;
    // A swing limit stands for the range from -value to value, which a negative number would turn
    // inside out. The twist has separate low and high limits and is checked for order instead.
    if (linearLimit.value < 0.0f || swing1Limit.value < 0.0f || swing2Limit.value < 0.0f)
        return false;
    if (twistLimit.low.value > twistLimit.high.value)
        return false;
    const NxJointDriveDesc* drives[6] = {&xDrive, &yDrive, &zDrive, &swingDrive, &twistDrive, &slerpDrive};
    for (const NxJointDriveDesc* d : drives)
        if (!ValidDrive(*d))
            return false;
    if (!Finite(drivePosition) || !driveOrientation.IsFinite() || !Finite(driveLinearVelocity) ||
        !Finite(driveAngularVelocity))
        return false;
    if (!NotNegative(projectionDistance) || !NotNegative(projectionAngle) || !Finite(gearRatio))
        return false;
    return NxJointDesc::isValid();
}

// ---- Joints ----

NxJoint::NxJoint(NxScene& scene, const NxJointDesc& desc)
    : userData(desc.userData), m_Scene(&scene), m_Type(desc.type), m_Internals(new NxJointInternals)
{
}

// The constraint has to leave the world before m_Internals destroys it, or the world would keep a
// dangling pointer. This also requires the scene to outlive its joints.
NxJoint::~NxJoint()
{
    if (m_Internals->inWorld)
        m_Scene->BulletWorld().removeConstraint(m_Internals->constraint.get());
}

void NxJoint::Record(const char* call) const
{
    m_Scene->Record(std::string(call) + " " + TypeName(m_Type));
}

// The cast trusts m_Type, which comes from the description's type field, while createJoint chooses
// the class by the description's C++ type. The two have to agree.
NxRevoluteJoint* NxJoint::isRevoluteJoint()
{
    return m_Type == NX_JOINT_REVOLUTE ? static_cast<NxRevoluteJoint*>(this) : nullptr;
}
NxD6Joint* NxJoint::isD6Joint()
{
    return m_Type == NX_JOINT_D6 ? static_cast<NxD6Joint*>(this) : nullptr;
}
NxDistanceJoint* NxJoint::isDistanceJoint()
{
    return m_Type == NX_JOINT_DISTANCE ? static_cast<NxDistanceJoint*>(this) : nullptr;
}

void NxJoint::getActors(NxActor** actor0, NxActor** actor1) const
{
    const NxJointDesc& desc = GetCommonDesc();
    if (actor0 != nullptr)
        *actor0 = desc.actor[0];
    if (actor1 != nullptr)
        *actor1 = desc.actor[1];
}

// Nothing is passed on to the constraint: AfterStepJoints reads both limits from the description,
// so new values count from the next break test.
void NxJoint::setBreakable(float maxForce, float maxTorque)
{
    if (std::isnan(maxForce) || maxForce < 0.0f || std::isnan(maxTorque) || maxTorque < 0.0f)
    {
        m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxJoint::setBreakable: limits must not be negative");
        return;
    }
    NxJointDesc& desc = CommonDesc();
    desc.maxForce = maxForce;
    desc.maxTorque = maxTorque;
    Record("setBreakable");
}

void NxJoint::getBreakable(float& maxForce, float& maxTorque) const
{
    const NxJointDesc& desc = GetCommonDesc();
    maxForce = desc.maxForce;
    maxTorque = desc.maxTorque;
}

// The checks shared by every loadFromDesc, made before anything is changed, so a refused
// description leaves the joint as it was. A broken joint refuses silently and cannot be brought
// back by loading.
bool NxJoint::LoadCommon(const NxJointDesc& desc, const char* operation)
{
    if (m_State == NX_JS_BROKEN)
        return false;
    if (!desc.isValid())
    {
        m_Scene->ReportError(NXE_INVALID_PARAMETER, (std::string(operation) + ": joint description is invalid").c_str());
        return false;
    }
    for (NxActor* actor : desc.actor)
        if (actor != nullptr && &actor->getScene() != m_Scene)
        {
            m_Scene->ReportError(NXE_INVALID_PARAMETER, (std::string(operation) + ": actor of another scene").c_str());
            return false;
        }
    return true;
}

namespace
{
// Puts a freshly made constraint into the world in place of the old one.
void InstallConstraint(NxScene& scene, NxJointInternals& internals, btTypedConstraint* constraint, const NxJointDesc& desc)
{
    // Takes ownership of the constraint. The old one leaves the world first, because the reset
    // below deletes it.
    btDiscreteDynamicsWorld& world = scene.BulletWorld();
    if (internals.inWorld)
        world.removeConstraint(internals.constraint.get());
    internals.inWorld = false;
    internals.constraint.reset(constraint);
    // Remembered so that BeforeStepJoints can tell when a centre of mass has moved and the frames
    // no longer fit.
    internals.massFrames[0] = MassFrameOf(desc.actor[0]);
    internals.massFrames[1] = MassFrameOf(desc.actor[1]);
    if (constraint == nullptr)
        return;
    constraint->setUserConstraintPtr(&internals);
    // Without feedback enabled Bullet would not report the applied forces, and the break test
    // would have nothing to measure.
    constraint->enableFeedback(true);
    constraint->setJointFeedback(&internals.feedback);
    internals.collide = (desc.jointFlags & NX_JF_COLLISION_ENABLED) != 0;
    // Bullet's second argument disables collision between the two bodies, hence the negation.
    world.addConstraint(constraint, !internals.collide);
    internals.inWorld = true;
    // A sleeping body would not react to the new constraint. Kinematic actors are left out, since
    // the solver does not move them.
    for (NxActor* actor : desc.actor)
        if (actor != nullptr && actor->isDynamic() && !actor->readBodyFlag(NX_BF_KINEMATIC))
            actor->wakeUp();
}

btTransform LocalFrameRevolute(const NxJointDesc& d, int i)
{
    return FrameInBody(d.actor[i], RevoluteFrame(d.localAnchor[i], d.localAxis[i], d.localNormal[i]));
}
btTransform LocalFrameD6(const NxJointDesc& d, int i)
{
    return FrameInBody(d.actor[i], D6Frame(d.localAnchor[i], d.localAxis[i], d.localNormal[i]));
}
} // namespace

// -- Revolute --

NxRevoluteJoint::NxRevoluteJoint(NxScene& scene, const NxRevoluteJointDesc& desc) : NxJoint(scene, desc), m_Desc(desc)
{
    // Called here and not in the NxJoint constructor, because Rebuild reads m_Desc, which exists
    // only once the base part has been constructed.
    Rebuild();
}

void NxRevoluteJoint::Rebuild()
{
    // A fake scene gets no constraint at all, so code that uses the constraint has to expect null.
    // A broken joint stays as it is.
    if (m_State == NX_JS_BROKEN || m_Scene->IsFake())
        return;
    btHingeConstraint* hinge = new btHingeConstraint(BodyOf(m_Desc.actor[0]), BodyOf(m_Desc.actor[1]),
                                                     LocalFrameRevolute(m_Desc, 0), LocalFrameRevolute(m_Desc, 1));
    InstallConstraint(*m_Scene, *m_Internals, hinge, m_Desc);
    // Comes after the installation because setLimits finds the hinge through m_Internals. Motor
    // and spring need no such call: BeforeStepJoints sets them up on each step.
    setLimits(m_Desc.limit);
}

void NxRevoluteJoint::saveToDesc(NxRevoluteJointDesc& desc) const
{
    desc = m_Desc;
}

void NxRevoluteJoint::loadFromDesc(const NxRevoluteJointDesc& desc)
{
    if (!LoadCommon(desc, "NxRevoluteJoint::loadFromDesc"))
        return;
    // The description is replaced only after LoadCommon accepted it, and before Rebuild, which
    // reads it.
    m_Desc = desc;
    userData = desc.userData;
    Record("loadFromDesc");
    Rebuild();
}

void NxRevoluteJoint::setLimits(const NxJointLimitPairDesc& pair)
{
    if (!Finite(pair.low.value) || !Finite(pair.high.value))
    {
        m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxRevoluteJoint::setLimits: limits must be finite");
        return;
    }
    // Rebuild and setFlags pass m_Desc.limit itself, so this can be a self-assignment.
    m_Desc.limit = pair;
    if (btHingeConstraint* hinge = static_cast<btHingeConstraint*>(m_Internals->constraint.get()))
    {
        // For Bullet a low limit above the high one means no limit, which is what the pair 1, -1
        // in the other branch asks for.
        if ((m_Desc.flags & NX_RJF_LIMIT_ENABLED) != 0)
        {
            // Hardness is how much of the error one step removes; restitution bounces off the stop.
            const float hardness = std::clamp(0.5f * (pair.low.hardness + pair.high.hardness), 0.0f, 1.0f);
            // The hinge takes one value for both stops, so low and high are averaged: 0.2 and 0.6
            // give 0.4. The clamp is needed because this setter checks only the angles, not these
            // factors.
            const float restitution = std::clamp(0.5f * (pair.low.restitution + pair.high.restitution), 0.0f, 1.0f);
            // Hardness 0 to 1 maps to a bias factor of 0.05 to 0.35, so even the softest stop
            // still corrects some of its error.
            hinge->setLimit(pair.low.value, pair.high.value, 0.9f, 0.3f * hardness + 0.05f, 1.0f - 0.5f * restitution);
        }
        else
            hinge->setLimit(1.0f, -1.0f);
    }
}

void NxRevoluteJoint::setMotor(const NxMotorDesc& motor)
{
    if (std::isnan(motor.velTarget) || !NotNegative(motor.maxForce))
    {
        m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxRevoluteJoint::setMotor: motor is invalid");
        return;
    }
    // Stored only. BeforeStepJoints hands the motor to the hinge on each step, as its impulse
    // limit depends on the step length.
    m_Desc.motor = motor;
}

void NxRevoluteJoint::setSpring(const NxSpringDesc& spring)
{
    if (!NotNegative(spring.spring) || !NotNegative(spring.damper) || !Finite(spring.targetValue))
    {
        m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxRevoluteJoint::setSpring: spring is invalid");
        return;
    }
    // Stored only; the torque is computed from the description at each step.
    m_Desc.spring = spring;
}

// Of these flags only the limit flag is held in the constraint, so re-applying the limits is
// enough. The motor and spring flags are read from the description at every step.
void NxRevoluteJoint::setFlags(uint32_t flags)
{
    m_Desc.flags = flags;
    setLimits(m_Desc.limit);
}

float NxRevoluteJoint::getAngle() const
{
    btHingeConstraint* hinge = static_cast<btHingeConstraint*>(m_Internals->constraint.get());
    // Without a constraint, as in a fake scene, the angle reads as 0.
    if (hinge == nullptr)
        return 0.0f;
    return hinge->getHingeAngle(hinge->getRigidBodyA().getCenterOfMassTransform(),
                                hinge->getRigidBodyB().getCenterOfMassTransform());
}

float NxRevoluteJoint::getVelocity() const
{
    btHingeConstraint* hinge = static_cast<btHingeConstraint*>(m_Internals->constraint.get());
    if (hinge == nullptr)
        return 0.0f;
    const btRigidBody& a = hinge->getRigidBodyA();
    const btRigidBody& b = hinge->getRigidBodyB();
    const btVector3 axis = a.getCenterOfMassTransform().getBasis() * hinge->getAFrame().getBasis().getColumn(2);
    // A's spin minus B's, about the hinge axis in world space, so it has the same sign as the
    // angle: both grow as actor 0 turns against actor 1. The spring's damping relies on that.
    return (a.getAngularVelocity() - b.getAngularVelocity()).dot(axis);
}

// -- Six degrees of freedom --

NxD6Joint::NxD6Joint(NxScene& scene, const NxD6JointDesc& desc) : NxJoint(scene, desc), m_Desc(desc)
{
    Rebuild();
}

namespace
{
// A limit with neither spring nor damping is hard and goes to the solver; with either one the kit
// applies it as a force.
bool Soft(const NxJointLimitSoftDesc& limit)
{
    return limit.spring > 0.0f || limit.damping > 0.0f;
}

void ApplyD6(KitD6Constraint& c, const NxD6JointDesc& d)
{
    // Limited linear motions share one distance limit (the kit's rows); a soft one is a spring.
    const int linear[3] = {d.xMotion, d.yMotion, d.zMotion};
    // Linear axes are constraint indices 0 to 2 and angular ones 3 to 5. A low limit above the
    // high one means free, and a limited axis is also free for Bullet because the kit handles it
    // as one shared distance.
    for (int i = 0; i < 3; ++i)
    {
        if (linear[i] == NX_D6JOINT_MOTION_LOCKED)
            c.setLimit(i, 0.0f, 0.0f);
        else
            c.setLimit(i, 1.0f, -1.0f);
        c.m_Limited[i] = linear[i] == NX_D6JOINT_MOTION_LIMITED;
        c.setBounce(i, d.linearLimit.restitution);
    }
    // Without this test for a limited axis the offset would be zero anyway; a soft limit must be
    // left out, or it would act twice, as a row and as a spring.
    c.m_HardLinearLimit = (c.m_Limited[0] || c.m_Limited[1] || c.m_Limited[2]) && !Soft(d.linearLimit);
    c.m_LinearLimit = d.linearLimit.value;
    c.m_LinearBounce = d.linearLimit.restitution;
    c.m_Gear = (d.flags & NX_D6JOINT_GEAR_ENABLED) != 0;
    c.m_GearRatio = d.gearRatio;
    // In the order of D6Frame's axes: x is the twist, y swing 1, z swing 2. The arrays below must
    // keep this order.
    const int angular[3] = {d.twistMotion, d.swing1Motion, d.swing2Motion};
    const float low[3] = {d.twistLimit.low.value, -d.swing1Limit.value, -d.swing2Limit.value};
    const float high[3] = {d.twistLimit.high.value, d.swing1Limit.value, d.swing2Limit.value};
    // The constraint has one bounce value per axis, so the two twist limits are averaged. The
    // swings are symmetric and have just one.
    const float bounce[3] = {0.5f * (d.twistLimit.low.restitution + d.twistLimit.high.restitution),
                             d.swing1Limit.restitution, d.swing2Limit.restitution};
    const bool soft[3] = {Soft(d.twistLimit.low) || Soft(d.twistLimit.high), Soft(d.swing1Limit), Soft(d.swing2Limit)};
    for (int i = 0; i < 3; ++i)
    {
        if (angular[i] == NX_D6JOINT_MOTION_LOCKED)
            c.setLimit(3 + i, 0.0f, 0.0f);
        // A soft limit is a spring the kit applies beyond the limit (NxScene::BeforeStepJoints).
        else if (angular[i] == NX_D6JOINT_MOTION_LIMITED && !soft[i])
            c.setLimit(3 + i, low[i], high[i]);
        else
            c.setLimit(3 + i, 1.0f, -1.0f);
        c.setBounce(3 + i, bounce[i]);
    }
    // The slerp drive turns along the shortest arc to the target as one drive (applied by the
    // kit); it replaces the swing and twist drives, which act per axis.
    const bool slerp = (d.flags & NX_D6JOINT_SLERP_DRIVE) != 0;
    const NxJointDriveDesc none;
    // The one swing drive serves both swing axes, so it appears twice. With the slerp drive on,
    // the three angular entries point to a default description instead.
    const NxJointDriveDesc* drives[6] = {&d.xDrive, &d.yDrive, &d.zDrive, slerp ? &none : &d.twistDrive,
                                         slerp ? &none : &d.swingDrive, slerp ? &none : &d.swingDrive};
    // The target need not have unit length. One of near-zero length counts as no rotation.
    btMatrix3x3 orientation(ToBt(d.driveOrientation).length2() > 1e-12f ? ToBt(d.driveOrientation).normalized()
                                                                         : btQuaternion::getIdentity());
    const btVector3 angles = EulerXYZ(orientation);
    const float targets[6] = {d.drivePosition.x, d.drivePosition.y, d.drivePosition.z, angles.x(), angles.y(), angles.z()};
    const float velocities[6] = {d.driveLinearVelocity.x,  d.driveLinearVelocity.y,  d.driveLinearVelocity.z,
                                 d.driveAngularVelocity.x, d.driveAngularVelocity.y, d.driveAngularVelocity.z};
    for (int i = 0; i < 6; ++i)
    {
        const NxJointDriveDesc& drive = *drives[i];
        const bool position = (drive.driveType & NX_D6JOINT_DRIVE_POSITION) != 0;
        const bool velocity = (drive.driveType & NX_D6JOINT_DRIVE_VELOCITY) != 0;
        // Set either way, not only when wanted, because this function also runs on a live
        // constraint and must switch off a spring that an earlier description had on.
        c.enableSpring(i, position);
        if (position)
        {
            c.setStiffness(i, drive.spring);
            c.setDamping(i, drive.damping);
            c.setEquilibriumPoint(i, targets[i]);
        }
        c.enableMotor(i, velocity);
        if (velocity)
        {
            c.setTargetVelocity(i, velocities[i]);
            // An infinite force limit becomes a large finite one, since infinity times zero in the
            // solver would give NaN.
            c.setMaxMotorForce(i, std::min(drive.forceLimit, 1e30f));
        }
    }
}
} // namespace

void NxD6Joint::Rebuild()
{
    if (m_State == NX_JS_BROKEN || m_Scene->IsFake())
        return;
    KitD6Constraint* c = new KitD6Constraint(BodyOf(m_Desc.actor[0]), BodyOf(m_Desc.actor[1]), LocalFrameD6(m_Desc, 0),
                                             LocalFrameD6(m_Desc, 1));
    // The constraint is fully set up before it enters the world.
    ApplyD6(*c, m_Desc);
    InstallConstraint(*m_Scene, *m_Internals, c, m_Desc);
}

void NxD6Joint::saveToDesc(NxD6JointDesc& desc) const
{
    desc = m_Desc;
}

void NxD6Joint::loadFromDesc(const NxD6JointDesc& desc)
{
    if (!LoadCommon(desc, "NxD6Joint::loadFromDesc"))
        return;
    m_Desc = desc;
    userData = desc.userData;
    Record("loadFromDesc");
    Rebuild();
}

namespace
{
// Updates the constraint in place, which keeps it in the world and spares a rebuild; that is
// possible because the drive targets do not affect its frames. In a fake scene there is nothing to
// update and the description alone holds the new value.
void ReapplyD6(NxJointInternals& internals, const NxD6JointDesc& desc)
{
    if (KitD6Constraint* c = static_cast<KitD6Constraint*>(internals.constraint.get()))
    {
        ApplyD6(*c, desc);
        // A body asleep at the old target would not notice the new one.
        for (int i = 0; i < 2; ++i)
            if (desc.actor[i] != nullptr && desc.actor[i]->isDynamic() && !desc.actor[i]->readBodyFlag(NX_BF_KINEMATIC))
                desc.actor[i]->wakeUp();
    }
}
} // namespace

// The drive setters share one pattern: refuse a value that is not finite, store it, then re-apply
// the whole description. Storing has to come first, because ReapplyD6 reads the description.
void NxD6Joint::setDrivePosition(const NxVec3& position)
{
    if (!Finite(position))
        return m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxD6Joint::setDrivePosition: value is not finite");
    m_Desc.drivePosition = position;
    ReapplyD6(*m_Internals, m_Desc);
}

// The length of the quaternion does not matter, as both readers, ApplyD6 and StepD6Forces,
// normalize it.
void NxD6Joint::setDriveOrientation(const NxQuat& orientation)
{
    if (!orientation.IsFinite())
        return m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxD6Joint::setDriveOrientation: value is not finite");
    m_Desc.driveOrientation = orientation;
    ReapplyD6(*m_Internals, m_Desc);
}

void NxD6Joint::setDriveLinearVelocity(const NxVec3& velocity)
{
    if (!Finite(velocity))
        return m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxD6Joint::setDriveLinearVelocity: value is not finite");
    m_Desc.driveLinearVelocity = velocity;
    ReapplyD6(*m_Internals, m_Desc);
}

// For the slerp drive the velocity is given along the axes of actor 0's joint frame, and
// StepD6Forces turns it to world space.
void NxD6Joint::setDriveAngularVelocity(const NxVec3& velocity)
{
    if (!Finite(velocity))
        return m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxD6Joint::setDriveAngularVelocity: value is not finite");
    m_Desc.driveAngularVelocity = velocity;
    ReapplyD6(*m_Internals, m_Desc);
}

// -- Distance --

NxDistanceJoint::NxDistanceJoint(NxScene& scene, const NxDistanceJointDesc& desc) : NxJoint(scene, desc), m_Desc(desc)
{
    Rebuild();
}

void NxDistanceJoint::Rebuild()
{
    if (m_State == NX_JS_BROKEN || m_Scene->IsFake())
        return;
    // A distance needs points but no axes, so the anchor goes through FrameInBody with an identity
    // rotation and only the origin is kept.
    const btVector3 pivotA = FrameInBody(m_Desc.actor[0], btTransform(btQuaternion::getIdentity(), ToBt(m_Desc.localAnchor[0]))).getOrigin();
    const btVector3 pivotB = FrameInBody(m_Desc.actor[1], btTransform(btQuaternion::getIdentity(), ToBt(m_Desc.localAnchor[1]))).getOrigin();
    DistanceConstraint* c = new DistanceConstraint(BodyOf(m_Desc.actor[0]), BodyOf(m_Desc.actor[1]), pivotA, pivotB);
    c->m_Min = m_Desc.minDistance;
    c->m_Max = m_Desc.maxDistance;
    c->m_MinEnabled = (m_Desc.flags & NX_DJF_MIN_DISTANCE_ENABLED) != 0;
    c->m_MaxEnabled = (m_Desc.flags & NX_DJF_MAX_DISTANCE_ENABLED) != 0;
    // A spring that is switched on but has neither stiffness nor damping counts as a hard limit.
    // BeforeStepJoints then computes a force of zero, so the two do not compete.
    c->m_Hard = (m_Desc.flags & NX_DJF_SPRING_ENABLED) == 0 || (m_Desc.spring.spring <= 0.0f && m_Desc.spring.damper <= 0.0f);
    InstallConstraint(*m_Scene, *m_Internals, c, m_Desc);
}

void NxDistanceJoint::saveToDesc(NxDistanceJointDesc& desc) const
{
    desc = m_Desc;
}

void NxDistanceJoint::loadFromDesc(const NxDistanceJointDesc& desc)
{
    if (!LoadCommon(desc, "NxDistanceJoint::loadFromDesc"))
        return;
    m_Desc = desc;
    userData = desc.userData;
    Record("loadFromDesc");
    Rebuild();
}

// ---- Scene ----

NxJoint* NxScene::createJoint(const NxJointDesc& desc)
{
    if (!desc.isValid())
    {
        ReportError(NXE_INVALID_PARAMETER, "NxScene::createJoint: joint description is invalid");
        return nullptr;
    }
    // Membership is tested by address in the scene's own list, so an actor of another scene is
    // refused.
    for (NxActor* actor : desc.actor)
        if (actor != nullptr && std::find(m_Actors.begin(), m_Actors.end(), actor) == m_Actors.end())
        {
            ReportError(NXE_INVALID_PARAMETER, "NxScene::createJoint: actor is not in this scene");
            return nullptr;
        }
    NxJoint* joint = nullptr;
    // The class follows the C++ type of the description, not its type field; a plain NxJointDesc
    // matches none and is refused below.
    if (const NxRevoluteJointDesc* revolute = dynamic_cast<const NxRevoluteJointDesc*>(&desc))
        joint = new NxRevoluteJoint(*this, *revolute);
    else if (const NxD6JointDesc* d6 = dynamic_cast<const NxD6JointDesc*>(&desc))
        joint = new NxD6Joint(*this, *d6);
    else if (const NxDistanceJointDesc* distance = dynamic_cast<const NxDistanceJointDesc*>(&desc))
        joint = new NxDistanceJoint(*this, *distance);
    if (joint == nullptr)
    {
        ReportError(NXE_INVALID_PARAMETER, "NxScene::createJoint: unknown joint type");
        return nullptr;
    }
    m_Joints.push_back(joint);
    Record(std::string("createJoint ") + TypeName(desc.type));
    return joint;
}

void NxScene::releaseJoint(NxJoint& joint)
{
    auto it = std::find(m_Joints.begin(), m_Joints.end(), &joint);
    if (it == m_Joints.end())
    {
        ReportError(NXE_INVALID_OPERATION, "NxScene::releaseJoint: joint is not in this scene");
        return;
    }
    m_Joints.erase(it);
    // A break still waiting in the queue would otherwise leave DeliverJointBreaks with a pointer
    // to the deleted joint.
    m_JointBreaks.erase(std::remove_if(m_JointBreaks.begin(), m_JointBreaks.end(),
                                       [&](const JointBreak& b) { return b.joint == &joint; }),
                        m_JointBreaks.end());
    // Recorded before the delete, since it reads the joint's type. The destructor then takes the
    // constraint out of the world.
    Record(std::string("releaseJoint ") + TypeName(joint.getType()));
    delete &joint;
}

void NxScene::ReleaseJointsOf(const NxActor& actor)
{
    // Runs backwards because releaseJoint erases from this list. Of joints A, B, C, releasing B
    // moves C to index 1, which has already been visited. An empty list ends the loop at once,
    // although the index is unsigned.
    for (size_t i = m_Joints.size(); i-- > 0;)
    {
        NxActor* a0 = nullptr;
        NxActor* a1 = nullptr;
        m_Joints[i]->getActors(&a0, &a1);
        if (a0 == &actor || a1 == &actor)
            releaseJoint(*m_Joints[i]);
    }
}

// Also the way AfterStepJoints breaks a joint. The joint object stays in the scene with its
// constraint out of the world, and a joint that is already broken is ignored, so it is queued no
// more than once.
void NxScene::InjectJointBreak(NxJoint& joint, float breakingImpulse)
{
    if (joint.m_State == NX_JS_BROKEN)
        return;
    joint.m_State = NX_JS_BROKEN;
    NxJointInternals& internals = joint.Internals();
    if (internals.inWorld)
        BulletWorld().removeConstraint(internals.constraint.get());
    internals.inWorld = false;
    // The value is passed on to the notify object unchanged. From AfterStepJoints it is the force
    // or torque that exceeded its limit.
    m_JointBreaks.push_back({&joint, breakingImpulse});
}

namespace
{
// Takes impulse and point in world space. The world, static and kinematic actors are skipped, so a
// joint to one of them acts on the other side alone.
void Impulse(NxActor* actor, const btVector3& impulse, const btVector3& point)
{
    if (actor == nullptr || !actor->isDynamic() || actor->readBodyFlag(NX_BF_KINEMATIC) || actor->BulletBody() == nullptr)
        return;
    btRigidBody& body = *actor->BulletBody();
    // The impulse would have no effect on a sleeping body, so the body is woken first.
    body.activate(true);
    body.applyImpulse(impulse, point - body.getCenterOfMassPosition());
}
void TorqueImpulse(NxActor* actor, const btVector3& impulse)
{
    if (actor == nullptr || !actor->isDynamic() || actor->readBodyFlag(NX_BF_KINEMATIC) || actor->BulletBody() == nullptr)
        return;
    btRigidBody& body = *actor->BulletBody();
    body.activate(true);
    body.applyTorqueImpulse(impulse);
}
btVector3 PointVelocity(const btRigidBody& body, const btVector3& point)
{
    return body.getVelocityInLocalPoint(point - body.getCenterOfMassPosition());
}

// What a six-degree-of-freedom joint applies itself before the step: the springs of its soft limits
// (only beyond a limit, only pulling back) and the slerp drive. The force and torque on actor 1 come
// back for the break test.
void StepD6Forces(KitD6Constraint& c, const NxD6JointDesc& d, float dt, btVector3& force, btVector3& torque)
{
    // Cleared first, so the caller gets zero when none of the cases below applies.
    force = btVector3(0, 0, 0);
    torque = btVector3(0, 0, 0);
    // The bodies have moved since the last solve, and LimitedOffset, getAngle and getAxis read
    // stored values.
    c.calculateTransforms();
    const btTransform& a = c.getCalculatedTransformA();
    const btTransform& b = c.getCalculatedTransformB();
    const btRigidBody& bodyA = c.getRigidBodyA();
    const btRigidBody& bodyB = c.getRigidBodyB();
    btVector3 offset;
    const float distance = c.LimitedOffset(offset);
    if (Soft(d.linearLimit) && (c.m_Limited[0] || c.m_Limited[1] || c.m_Limited[2]) && distance > d.linearLimit.value &&
        distance > 1e-6f)
    {
        const btVector3 n = offset / distance;
        const float rate = n.dot(PointVelocity(bodyB, b.getOrigin()) - PointVelocity(bodyA, a.getOrigin()));
        // With spring 100, limit 1, distance 1.5 and no motion, the force is -50, and over a step
        // of 0.02 an impulse of -1 on actor 1. The minimum with 0 keeps damping from pushing
        // outwards while the bodies return: damping 10 at a rate of -8 would give +30, and becomes
        // 0.
        const float f =
            std::min(0.0f, -d.linearLimit.spring * (distance - d.linearLimit.value) - d.linearLimit.damping * rate);
        Impulse(d.actor[1], n * (f * dt), b.getOrigin());
        Impulse(d.actor[0], n * (-f * dt), a.getOrigin());
        force += n * f;
    }
    const int motions[3] = {d.twistMotion, d.swing1Motion, d.swing2Motion};
    // The swings are symmetric, so one description serves both of their sides.
    const NxJointLimitSoftDesc* lows[3] = {&d.twistLimit.low, &d.swing1Limit, &d.swing2Limit};
    const NxJointLimitSoftDesc* highs[3] = {&d.twistLimit.high, &d.swing1Limit, &d.swing2Limit};
    const float low[3] = {d.twistLimit.low.value, -d.swing1Limit.value, -d.swing2Limit.value};
    const float high[3] = {d.twistLimit.high.value, d.swing1Limit.value, d.swing2Limit.value};
    const btVector3 relativeSpin = bodyB.getAngularVelocity() - bodyA.getAngularVelocity();
    for (int i = 0; i < 3; ++i)
    {
        if (motions[i] != NX_D6JOINT_MOTION_LIMITED || !(Soft(*lows[i]) || Soft(*highs[i])))
            continue;
        const float angle = c.getAngle(i);
        // Signed overshoot: a limit of 0.3 gives 0.2 at an angle of 0.5 and -0.2 at -0.5. Between
        // the limits it is exactly 0, which the next test relies on.
        const float excess = angle > high[i] ? angle - high[i] : angle < low[i] ? angle - low[i] : 0.0f;
        if (excess == 0.0f)
            continue;
        const NxJointLimitSoftDesc& limit = excess > 0.0f ? *highs[i] : *lows[i];
        // Bullet's angle grows as actor 0 turns about the axis against actor 1.
        const btVector3 axis = c.getAxis(i);
        // This is the torque on actor 0. The relative spin is actor 1's minus actor 0's, so the
        // angle changes at minus that rate and damping enters with a plus sign.
        float t = -limit.spring * excess + limit.damping * relativeSpin.dot(axis);
        // Whichever limit was passed, the torque may only turn back towards it and damping cannot
        // reverse it.
        t = excess > 0.0f ? std::min(t, 0.0f) : std::max(t, 0.0f);
        TorqueImpulse(d.actor[0], axis * (t * dt));
        TorqueImpulse(d.actor[1], axis * (-t * dt));
        // Subtracted because the result is the torque on actor 1, the opposite of t.
        torque -= axis * t;
    }
    const NxJointDriveDesc& slerp = d.slerpDrive;
    if ((d.flags & NX_D6JOINT_SLERP_DRIVE) != 0 && slerp.driveType != 0)
    {
        // Actor 1's frame relative to actor 0's, turned the short way to the target orientation.
        btQuaternion current;
        (a.getBasis().transpose() * b.getBasis()).getRotation(current);
        btQuaternion target = ToBt(d.driveOrientation);
        target = target.length2() > 1e-12f ? target.normalized() : btQuaternion::getIdentity();
        // The turn still missing, expressed in actor 0's joint frame: applied after the current
        // orientation, it gives the target.
        btQuaternion error = target * current.inverse();
        // The quaternions q and -q are the same rotation. A negative w stands for more than half a
        // turn, and negating it picks the shorter way round.
        if (error.w() < 0.0f)
            error = -error;
        // Rounding can push w slightly past 1, where acos would return NaN.
        const float w = std::clamp((float)error.w(), -1.0f, 1.0f);
        const float angle = 2.0f * std::acos(w);
        const float sine = std::sqrt(std::max(0.0f, 1.0f - w * w));
        // The vector part of the quaternion has the length sine, so dividing by it gives the unit
        // axis. When the target is reached there is no axis, and zero removes the spring term.
        const btVector3 axis =
            sine > 1e-6f ? a.getBasis() * (btVector3(error.x(), error.y(), error.z()) / sine) : btVector3(0, 0, 0);
        const bool position = (slerp.driveType & NX_D6JOINT_DRIVE_POSITION) != 0;
        const bool velocity = (slerp.driveType & NX_D6JOINT_DRIVE_VELOCITY) != 0;
        // Without the velocity bit the wanted relative spin is zero, and the damping term simply
        // brakes the motion.
        const btVector3 targetSpin = velocity ? a.getBasis() * ToBt(d.driveAngularVelocity) : btVector3(0, 0, 0);
        btVector3 t = (targetSpin - relativeSpin) * slerp.damping;
        if (position)
            t += axis * (slerp.spring * angle);
        const float magnitude = t.length();
        // Limits the vector as a whole, which keeps its direction: a torque of 10 with a limit of
        // 4 is scaled by 0.4.
        if (magnitude > slerp.forceLimit)
            t *= slerp.forceLimit / magnitude;
        TorqueImpulse(d.actor[1], t * dt);
        TorqueImpulse(d.actor[0], -t * dt);
        torque += t;
    }
}

bool Movable(const NxActor* actor)
{
    return actor != nullptr && actor->isDynamic() && !actor->readBodyFlag(NX_BF_KINEMATIC) && actor->BulletBody() != nullptr;
}

// Joint projection after the step: when the joint's error is over the projection distance (and,
// point projection, its turn over the projection angle), one body is put back to that distance
// (and angle), actor 0 when it can move, else actor 1; velocities are left alone. The six-degree-of-
// freedom joint's angle is projected when all its angular motions are locked.
bool ProjectionOf(NxJoint& joint, NxActor*& mover, btTransform& moved)
{
    // Only computes the corrected pose of the centre of mass; AfterStepJoints writes it to the
    // body.
    btTypedConstraint* constraint = joint.Internals().constraint.get();
    if (constraint == nullptr)
        return false;
    const NxJointDesc& common = joint.GetCommonDesc();
    // Stays NONE for distance joints, which have no branch below and so are never projected.
    int mode = NX_JPM_NONE;
    float distance = 0.0f, maxAngle = 0.0f;
    btTransform a, b;
    btVector3 error;
    btQuaternion turn = btQuaternion::getIdentity();
    float over = 0.0f;
    if (joint.getType() == NX_JOINT_REVOLUTE)
    {
        const NxRevoluteJointDesc& d = static_cast<const NxRevoluteJointDesc&>(common);
        mode = d.projectionMode;
        distance = d.projectionDistance;
        maxAngle = d.projectionAngle;
        const btHingeConstraint& hinge = static_cast<const btHingeConstraint&>(*constraint);
        a = hinge.getRigidBodyA().getCenterOfMassTransform() * hinge.getAFrame();
        b = hinge.getRigidBodyB().getCenterOfMassTransform() * hinge.getBFrame();
        error = b.getOrigin() - a.getOrigin();
        const btVector3 axisA = a.getBasis().getColumn(2);
        const btVector3 axisB = b.getBasis().getColumn(2);
        // The angle between the two hinge axes; turning about the hinge itself is not an error.
        // The clamp guards acos against a dot product rounded past 1.
        const float angle = std::acos(std::clamp((float)axisA.dot(axisB), -1.0f, 1.0f));
        // The axis about which A's hinge axis turns onto B's. Parallel or opposite axes give no
        // such direction, and then no turn is made.
        const btVector3 across = axisA.cross(axisB);
        if (angle > maxAngle && across.length2() > 1e-12f)
        {
            over = angle - maxAngle;
            // The quaternion only carries the axis here, and its angle of 1 is arbitrary. The
            // amount to turn is kept in over.
            turn = btQuaternion(across.normalized(), 1.0f);
        }
    }
    else if (joint.getType() == NX_JOINT_D6)
    {
        const NxD6JointDesc& d = static_cast<const NxD6JointDesc&>(common);
        mode = d.projectionMode;
        distance = d.projectionDistance;
        maxAngle = d.projectionAngle;
        KitD6Constraint& c = static_cast<KitD6Constraint&>(*constraint);
        c.calculateTransforms();
        a = c.getCalculatedTransformA();
        b = c.getCalculatedTransformB();
        const btVector3 local = a.getBasis().transpose() * (b.getOrigin() - a.getOrigin());
        const int motions[3] = {d.xMotion, d.yMotion, d.zMotion};
        btVector3 locked(0, 0, 0), limited(0, 0, 0);
        // Free axes stay out of the error, since any offset along them is allowed.
        for (int i = 0; i < 3; ++i)
        {
            if (motions[i] == NX_D6JOINT_MOTION_LOCKED)
                locked[i] = local[i];
            else if (motions[i] == NX_D6JOINT_MOTION_LIMITED)
                limited[i] = local[i];
        }
        const float reach = limited.length();
        // Only the part beyond the shared limit is an error: a reach of 5 with a limit of 2 gives
        // the factor 0.6, leaving a vector of length 3.
        if (reach > d.linearLimit.value && reach > 0.0f)
            locked += limited * (1.0f - d.linearLimit.value / reach);
        error = a.getBasis() * locked;
        if (d.twistMotion == NX_D6JOINT_MOTION_LOCKED && d.swing1Motion == NX_D6JOINT_MOTION_LOCKED &&
            d.swing2Motion == NX_D6JOINT_MOTION_LOCKED)
        {
            btQuaternion qa, qb;
            a.getBasis().getRotation(qa);
            b.getBasis().getRotation(qb);
            // The world-space turn from A's orientation to B's. Like the hinge case, it turns
            // actor 0 forwards or actor 1 backwards.
            btQuaternion relative = qb * qa.inverse();
            if (relative.w() < 0.0f)
                relative = -relative;
            const float angle = relative.getAngle();
            if (angle > maxAngle && angle > 1e-6f)
            {
                over = angle - maxAngle;
                turn = btQuaternion(relative.getAxis(), 1.0f);
            }
        }
    }
    if (mode == NX_JPM_NONE)
        return false;
    const bool moveA = Movable(common.actor[0]);
    if (!moveA && !Movable(common.actor[1]))
        return false;
    mover = common.actor[moveA ? 0 : 1];
    // Works on the centre of mass, the point by which Bullet places a body.
    btTransform pose = mover->BulletBody()->getCenterOfMassTransform();
    bool changed = false;
    // Only this mode corrects the angle. At an angle of 0.5 with 0.2 allowed, the body turns by
    // 0.3 and the permitted 0.2 remains.
    if (mode == NX_JPM_POINT_MINDIST && over > 0.0f)
    {
        // About the mover's own anchor, which stays where it is.
        const btQuaternion rotation(turn.getAxis(), moveA ? over : -over);
        const btVector3 pivot = moveA ? a.getOrigin() : b.getOrigin();
        // The centre of mass swings round the anchor, since turning the body in place would move
        // the anchor.
        pose.setOrigin(pivot + quatRotate(rotation, pose.getOrigin() - pivot));
        pose.setRotation((rotation * pose.getRotation()).normalized());
        changed = true;
    }
    // Still the offset measured before the turn, which is valid because the turn left the mover's
    // anchor where it was.
    const float length = error.length();
    if (length > distance && length > 0.0f)
    {
        // With an offset of 0.5 and 0.1 allowed, the factor is 0.8: the body moves by 0.4 and the
        // permitted 0.1 remains. The error points from A to B, so actor 0 moves along it and actor
        // 1 against it.
        const btVector3 correction = error * (1.0f - distance / length);
        pose.setOrigin(pose.getOrigin() + (moveA ? correction : -correction));
        changed = true;
    }
    moved = pose;
    return changed;
}
} // namespace

// Must run just before Bullet's step with the same dt, because forces are turned into impulses for
// exactly that length of time.
void NxScene::BeforeStepJoints(float dt)
{
    if (m_Fake || dt <= 0.0f)
        return;
    for (NxJoint* joint : m_Joints)
    {
        if (joint->m_State != NX_JS_SIMULATING)
            continue;
        NxJointInternals& internals = joint->Internals();
        btTypedConstraint* constraint = internals.constraint.get();
        if (constraint == nullptr)
            continue;
        internals.dt = dt;
        // Results of the last step are dropped, so the break test sees loads of this step alone.
        internals.feedback = btJointFeedback();
        internals.extraForce = btVector3(0, 0, 0);
        internals.extraTorque = btVector3(0, 0, 0);
        const NxJointDesc& common = joint->GetCommonDesc();
        // A moved centre of mass moves the frames with it.
        if (!SamePose(internals.massFrames[0], MassFrameOf(common.actor[0])) ||
            !SamePose(internals.massFrames[1], MassFrameOf(common.actor[1])))
        {
            joint->Rebuild();
            // Rebuild has deleted the constraint this pointer referred to, so it must be fetched
            // again.
            constraint = internals.constraint.get();
        }
        if (NxRevoluteJoint* revolute = joint->isRevoluteJoint())
        {
            const NxRevoluteJointDesc& d = static_cast<const NxRevoluteJointDesc&>(common);
            btHingeConstraint& hinge = *static_cast<btHingeConstraint*>(constraint);
            // May be switched off for this step by the free-spin rule: with a target of 5 the
            // motor rests at a velocity of 6 and drives again at 4.
            bool motor = (d.flags & NX_RJF_MOTOR_ENABLED) != 0;
            const bool spring = (d.flags & NX_RJF_SPRING_ENABLED) != 0 && (d.spring.spring > 0.0f || d.spring.damper > 0.0f);
            const float velocity = (motor && d.motor.freeSpin != 0) || spring ? revolute->getVelocity() : 0.0f;
            // A free-spinning motor only drives, never brakes.
            if (motor && d.motor.freeSpin != 0 && ((d.motor.velTarget >= 0.0f && velocity >= d.motor.velTarget) ||
                                                   (d.motor.velTarget < 0.0f && velocity <= d.motor.velTarget)))
                motor = false;
            // An infinite target passes validation, and the clamp gives the hinge a finite number.
            const float target = std::clamp(d.motor.velTarget, -1e6f, 1e6f);
            // Bullet's hinge expects the largest impulse per step, hence force times dt. The call
            // is made with the motor off as well, which stops one that ran in an earlier step.
            hinge.enableAngularMotor(motor, target, d.motor.maxForce * dt);
            if (spring)
            {
                // The torque on actor 0, whose turning makes the angle grow. With spring 20, angle
                // 0.5, target 0.2 and no motion it is -6.
                const float torque = -d.spring.spring * (revolute->getAngle() - d.spring.targetValue) - d.spring.damper * velocity;
                const btVector3 axis =
                    hinge.getRigidBodyA().getCenterOfMassTransform().getBasis() * hinge.getAFrame().getBasis().getColumn(2);
                TorqueImpulse(common.actor[0], axis * (torque * dt));
                TorqueImpulse(common.actor[1], axis * (-torque * dt));
                internals.extraTorque = axis * torque;
            }
        }
        else if (joint->isD6Joint() != nullptr)
        {
            StepD6Forces(*static_cast<KitD6Constraint*>(constraint), static_cast<const NxD6JointDesc&>(common), dt,
                         internals.extraForce, internals.extraTorque);
        }
        else if (joint->isDistanceJoint() != nullptr)
        {
            const NxDistanceJointDesc& d = static_cast<const NxDistanceJointDesc&>(common);
            // Without the spring the constraint's own row holds the bounds.
            if ((d.flags & NX_DJF_SPRING_ENABLED) == 0)
                continue;
            DistanceConstraint& c = *static_cast<DistanceConstraint*>(constraint);
            btVector3 a, b, n;
            float length;
            c.Measure(a, b, n, length);
            float bound = length;
            if ((d.flags & NX_DJF_MAX_DISTANCE_ENABLED) != 0 && length > d.maxDistance)
                bound = d.maxDistance;
            else if ((d.flags & NX_DJF_MIN_DISTANCE_ENABLED) != 0 && length < d.minDistance)
                bound = d.minDistance;
            // An exact comparison is enough here, because bound was copied from length and differs
            // only if a limit was passed.
            if (bound == length)
                continue;
            const float rate = n.dot(PointVelocity(c.getRigidBodyB(), b) - PointVelocity(c.getRigidBodyA(), a));
            // The sign follows from the bound passed: with spring 100 and no motion, a length of 3
            // against a maximum of 2 gives -100 and pulls actor 1 in, while a length under the
            // minimum gives a positive force that pushes it away.
            const float force = -d.spring.spring * (length - bound) - d.spring.damper * rate;
            Impulse(d.actor[1], n * (force * dt), b);
            Impulse(d.actor[0], n * (-force * dt), a);
            internals.extraForce = n * force;
        }
    }
}

void NxScene::AfterStepJoints(float dt)
{
    if (m_Fake || dt <= 0.0f)
        return;
    for (NxJoint* joint : m_Joints)
    {
        if (joint->m_State != NX_JS_SIMULATING)
            continue;
        NxJointInternals& internals = joint->Internals();
        btTypedConstraint* constraint = internals.constraint.get();
        const NxJointDesc& common = joint->GetCommonDesc();
        // FLT_MAX or more in both limits means unbreakable, and the test is skipped.
        if (constraint == nullptr || (common.maxForce >= FLT_MAX && common.maxTorque >= FLT_MAX))
            continue;
        // The constraint's force and its torque about the anchor, on the side that is a body.
        const bool sideA = common.actor[0] != nullptr && common.actor[0]->isDynamic();
        // Reads the side of a dynamic actor, preferring actor 0, because the other may be the
        // shared fixed body.
        const btRigidBody& body = sideA ? constraint->getRigidBodyA() : constraint->getRigidBodyB();
        btVector3 force = sideA ? internals.feedback.m_appliedForceBodyA : internals.feedback.m_appliedForceBodyB;
        btVector3 torque = sideA ? internals.feedback.m_appliedTorqueBodyA : internals.feedback.m_appliedTorqueBodyB;
        btVector3 anchor = body.getCenterOfMassPosition();
        if (NxActor* actor = common.actor[sideA ? 0 : 1])
        {
            const NxPose pose = actor->getGlobalPose();
            anchor = ToBt(pose) * ToBt(common.localAnchor[sideA ? 0 : 1]);
        }
        // Bullet reports the torque about the centre of mass, which includes the lever of the
        // force. A force of 10 along y acting 2 along x from the centre adds 20 about z; taking it
        // away leaves the torque about the anchor.
        torque -= (anchor - body.getCenterOfMassPosition()).cross(force);
        force += internals.extraForce;
        torque += internals.extraTorque;
        const float forceMagnitude = force.length();
        const float torqueMagnitude = torque.length();
        // If both limits are exceeded, the force is the value reported.
        if (forceMagnitude > common.maxForce || torqueMagnitude > common.maxTorque)
            InjectJointBreak(*joint, forceMagnitude > common.maxForce ? forceMagnitude : torqueMagnitude);
    }
    // A second pass, after all the break tests, so a joint that has just broken is not projected.
    // Joints are handled in list order, and each sees the bodies as earlier ones left them.
    for (NxJoint* joint : m_Joints)
    {
        NxActor* mover = nullptr;
        btTransform moved;
        if (joint->m_State != NX_JS_SIMULATING || !ProjectionOf(*joint, mover, moved))
            continue;
        btRigidBody& body = *mover->BulletBody();
        body.setCenterOfMassTransform(moved);
        // Set along with the real pose, so that Bullet's interpolation between steps does not show
        // the body where it was before the projection.
        body.setInterpolationWorldTransform(moved);
        mover->ReadBodyPose();
    }
}

// Joints may be deleted here, so it must not be called while m_Joints is being walked, as in the
// step functions.
void NxScene::DeliverJointBreaks()
{
    // Taken off the queue before delivery: the notify object may release joints.
    while (!m_JointBreaks.empty())
    {
        // A copy, because the erase on the next line destroys the queued entry.
        const JointBreak event = m_JointBreaks.front();
        m_JointBreaks.erase(m_JointBreaks.begin());
        // Returning true asks for the joint to be released. Otherwise, or without a notify object,
        // the joint stays in the scene as broken until someone releases it.
        if (m_Notify != nullptr && m_Notify->onJointBreak(event.impulse, *event.joint))
            releaseJoint(*event.joint);
    }
}
