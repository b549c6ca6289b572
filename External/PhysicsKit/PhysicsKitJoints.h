#pragma once
// The kit's joints: revolute (over btHingeConstraint), six degrees of freedom (over
// btGeneric6DofSpring2Constraint) and distance (our own constraint: minimum and maximum distance,
// softened by an explicit spring). Bullet only knows a breaking impulse, so the break force and
// torque are measured by the kit from the solver's joint feedback after each step. A joint goes
// with either of its actors: releasing an actor releases its joints.
#include <cfloat>
#include <cstdint>
#include <memory>

#include "PhysicsKit/PhysicsKit.h"

enum NxJointType
{
    NX_JOINT_REVOLUTE = 1,
    NX_JOINT_DISTANCE = 6,
    NX_JOINT_D6 = 9,
};

enum NxJointState
{
    NX_JS_UNBOUND = 0,
    NX_JS_SIMULATING = 1,
    NX_JS_BROKEN = 2,
};

enum NxJointFlag
{
    NX_JF_COLLISION_ENABLED = 1,
    NX_JF_VISUALIZATION = 2,
};

enum NxRevoluteJointFlag
{
    NX_RJF_LIMIT_ENABLED = 1,
    NX_RJF_MOTOR_ENABLED = 2,
    NX_RJF_SPRING_ENABLED = 4,
};

enum NxDistanceJointFlag
{
    NX_DJF_MAX_DISTANCE_ENABLED = 1,
    NX_DJF_MIN_DISTANCE_ENABLED = 2,
    NX_DJF_SPRING_ENABLED = 4,
};

enum NxD6JointMotion
{
    NX_D6JOINT_MOTION_LOCKED = 0,
    NX_D6JOINT_MOTION_LIMITED = 1,
    NX_D6JOINT_MOTION_FREE = 2,
};

enum NxD6JointDriveType
{
    NX_D6JOINT_DRIVE_POSITION = 1,
    NX_D6JOINT_DRIVE_VELOCITY = 2,
};

enum NxD6JointFlag
{
    NX_D6JOINT_SLERP_DRIVE = 1,
    NX_D6JOINT_GEAR_ENABLED = 2,
};

enum NxJointProjectionMode
{
    NX_JPM_NONE = 0,
    NX_JPM_POINT_MINDIST = 1,
    NX_JPM_LINEAR_MINDIST = 2,
};

// The part every joint description shares. Frames are given in each actor's space (rotation and
// position relative to the actor's pose); a null actor is the world, whose frame is world space.
struct NxJointDesc
{
    NxJointType type;
    NxActor* actor[2] = {nullptr, nullptr};
    NxVec3 localNormal[2] = {NxVec3(1, 0, 0), NxVec3(1, 0, 0)};
    NxVec3 localAxis[2] = {NxVec3(0, 0, 1), NxVec3(0, 0, 1)};
    NxVec3 localAnchor[2];
    float maxForce = FLT_MAX;
    float maxTorque = FLT_MAX;
    float solverExtrapolationFactor = 1.0f;
    uint32_t useAccelerationSpring = 0;
    void* userData = nullptr;
    const char* name = nullptr;
    uint32_t jointFlags = NX_JF_VISUALIZATION;

    virtual ~NxJointDesc() {}
    virtual bool isValid() const;

protected:
    explicit NxJointDesc(NxJointType t) : type(t) {}
    NxJointDesc(const NxJointDesc&) = default;
    NxJointDesc& operator=(const NxJointDesc&) = default;
};

struct NxJointLimitDesc
{
    float value = 0.0f;
    float restitution = 0.0f;
    float hardness = 1.0f;
};

struct NxJointLimitPairDesc
{
    NxJointLimitDesc low;
    NxJointLimitDesc high;
};

struct NxMotorDesc
{
    float velTarget = FLT_MAX;
    float maxForce = 0.0f;
    uint32_t freeSpin = 0;
};

// NxSpringDesc (spring, damper, target) is shared with wheel shapes: PhysicsKit.h.

struct NxRevoluteJointDesc : NxJointDesc
{
    NxRevoluteJointDesc() : NxJointDesc(NX_JOINT_REVOLUTE) {}
    NxJointLimitPairDesc limit;
    NxMotorDesc motor;
    NxSpringDesc spring;
    float projectionDistance = 1.0f;
    float projectionAngle = 0.0872f;
    uint32_t flags = 0;
    int projectionMode = NX_JPM_NONE;
    bool isValid() const override;
};

struct NxDistanceJointDesc : NxJointDesc
{
    NxDistanceJointDesc() : NxJointDesc(NX_JOINT_DISTANCE) {}
    float maxDistance = 0.0f;
    float minDistance = 0.0f;
    NxSpringDesc spring;
    uint32_t flags = 0;
    bool isValid() const override;
};

struct NxJointLimitSoftDesc
{
    float value = 0.0f;
    float restitution = 0.0f;
    float spring = 0.0f;
    float damping = 0.0f;
};

struct NxJointLimitSoftPairDesc
{
    NxJointLimitSoftDesc low;
    NxJointLimitSoftDesc high;
};

struct NxJointDriveDesc
{
    uint32_t driveType = 0;
    float spring = 0.0f;
    float damping = 0.0f;
    float forceLimit = FLT_MAX;
};

// Twist turns about the frame's axis (x), swing 1 about its normal (y), swing 2 about their cross
// product (z); linear motions follow the same three directions.
struct NxD6JointDesc : NxJointDesc
{
    NxD6JointDesc() : NxJointDesc(NX_JOINT_D6) {}
    int xMotion = NX_D6JOINT_MOTION_FREE, yMotion = NX_D6JOINT_MOTION_FREE, zMotion = NX_D6JOINT_MOTION_FREE;
    int swing1Motion = NX_D6JOINT_MOTION_FREE, swing2Motion = NX_D6JOINT_MOTION_FREE, twistMotion = NX_D6JOINT_MOTION_FREE;
    NxJointLimitSoftDesc linearLimit;
    NxJointLimitSoftDesc swing1Limit;
    NxJointLimitSoftDesc swing2Limit;
    NxJointLimitSoftPairDesc twistLimit;
    NxJointDriveDesc xDrive, yDrive, zDrive;
    NxJointDriveDesc swingDrive, twistDrive, slerpDrive;
    NxVec3 drivePosition;
    NxQuat driveOrientation;
    NxVec3 driveLinearVelocity;
    NxVec3 driveAngularVelocity;
    int projectionMode = NX_JPM_NONE;
    float projectionDistance = 0.1f;
    float projectionAngle = 0.0872f;
    float gearRatio = 1.0f;
    uint32_t flags = 0;
    bool isValid() const override;
};

struct NxJointInternals;
class NxRevoluteJoint;
class NxD6Joint;
class NxDistanceJoint;

class NxJoint
{
public:
    virtual ~NxJoint();
    NxJointType getType() const { return m_Type; }
    NxScene& getScene() const { return *m_Scene; }
    NxJointState getState() const { return m_State; }
    void getActors(NxActor** actor0, NxActor** actor1) const;
    // Force and torque above which the joint breaks (FLT_MAX: never).
    void setBreakable(float maxForce, float maxTorque);
    void getBreakable(float& maxForce, float& maxTorque) const;
    void* userData = nullptr;

    NxRevoluteJoint* isRevoluteJoint();
    NxD6Joint* isD6Joint();
    NxDistanceJoint* isDistanceJoint();

    NxJointInternals& Internals() { return *m_Internals; }
    const NxJointDesc& GetCommonDesc() const { return const_cast<NxJoint*>(this)->CommonDesc(); }

protected:
    friend class NxScene;
    NxJoint(NxScene& scene, const NxJointDesc& desc);
    virtual NxJointDesc& CommonDesc() = 0;
    // Whether a new description may replace the live one: a refused description (or a broken
    // joint) changes nothing.
    bool LoadCommon(const NxJointDesc& desc, const char* operation);
    void Record(const char* call) const;
    // Rebuilds the Bullet constraint from the stored description.
    virtual void Rebuild() = 0;

    NxScene* m_Scene;
    NxJointType m_Type;
    NxJointState m_State = NX_JS_SIMULATING;
    std::unique_ptr<NxJointInternals> m_Internals;
};

class NxRevoluteJoint : public NxJoint
{
public:
    void saveToDesc(NxRevoluteJointDesc& desc) const;
    void loadFromDesc(const NxRevoluteJointDesc& desc);
    void setLimits(const NxJointLimitPairDesc& pair);
    void getLimits(NxJointLimitPairDesc& pair) const { pair = m_Desc.limit; }
    void setMotor(const NxMotorDesc& motor);
    void getMotor(NxMotorDesc& motor) const { motor = m_Desc.motor; }
    void setSpring(const NxSpringDesc& spring);
    void getSpring(NxSpringDesc& spring) const { spring = m_Desc.spring; }
    void setFlags(uint32_t flags);
    uint32_t getFlags() const { return m_Desc.flags; }
    // Actor 0's turn relative to actor 1 about the axis, radians in [-pi, pi]; and its rate.
    float getAngle() const;
    float getVelocity() const;

private:
    friend class NxScene;
    NxRevoluteJoint(NxScene& scene, const NxRevoluteJointDesc& desc);
    void Rebuild() override;
    NxJointDesc& CommonDesc() override { return m_Desc; }
    NxRevoluteJointDesc m_Desc;
};

class NxD6Joint : public NxJoint
{
public:
    void saveToDesc(NxD6JointDesc& desc) const;
    void loadFromDesc(const NxD6JointDesc& desc);
    void setDrivePosition(const NxVec3& position);
    void setDriveOrientation(const NxQuat& orientation);
    void setDriveLinearVelocity(const NxVec3& velocity);
    void setDriveAngularVelocity(const NxVec3& velocity);

private:
    friend class NxScene;
    NxD6Joint(NxScene& scene, const NxD6JointDesc& desc);
    void Rebuild() override;
    NxJointDesc& CommonDesc() override { return m_Desc; }
    NxD6JointDesc m_Desc;
};

class NxDistanceJoint : public NxJoint
{
public:
    void saveToDesc(NxDistanceJointDesc& desc) const;
    void loadFromDesc(const NxDistanceJointDesc& desc);

private:
    friend class NxScene;
    NxDistanceJoint(NxScene& scene, const NxDistanceJointDesc& desc);
    void Rebuild() override;
    NxJointDesc& CommonDesc() override { return m_Desc; }
    NxDistanceJointDesc m_Desc;
};
