#pragma once
// The 3D physics kit: SDK, scenes, actors, shapes and materials with the kit's flags, groups and
// descriptions, simulated by Bullet (single precision). Our own code covers what Bullet has no
// notion of: 32 collision groups with group-pair and shape-pair flags, three actor groups, material
// combine modes and the bounce threshold, wake counters, kinematic targets, frozen axes, validity
// tests of every description, and the output stream that reports refused values.
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct NxVec3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    NxVec3() = default;
    NxVec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
    bool IsFinite() const;
};

struct NxQuat
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
    NxQuat() = default;
    NxQuat(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
    bool IsFinite() const;
};

// A rigid pose: rotation, then translation.
struct NxPose
{
    NxQuat q;
    NxVec3 t;
    bool IsFinite() const { return q.IsFinite() && t.IsFinite(); }
};

enum { kNxSDKVersion = 0x02080300 };

enum NxErrorCode
{
    NXE_NO_ERROR = 0,
    NXE_INVALID_PARAMETER = 1,
    NXE_INVALID_OPERATION = 2,
    NXE_OUT_OF_MEMORY = 3,
    NXE_INTERNAL_ERROR = 4,
};

// Where the kit reports what it refuses or notices.
class NxUserOutputStream
{
public:
    virtual ~NxUserOutputStream() {}
    virtual void reportError(int code, const char* message, const char* file, int line) = 0;
    // 0: continue.
    virtual int reportAssertViolation(const char* message, const char* file, int line) = 0;
    virtual void print(const char* message) = 0;
};

// Where every block the physics library allocates comes from (16-byte aligned). The kit takes the
// allocator given with the first SDK, before the library allocates anything, for the whole process.
class NxUserAllocator
{
public:
    virtual ~NxUserAllocator() {}
    virtual void* malloc(size_t size) = 0;
    virtual void free(void* memory) = 0;
    // The entries below default to the two above; realloc answers null where it is not offered.
    virtual void* mallocDebug(size_t size, const char* /*fileName*/, int /*line*/) { return malloc(size); }
    virtual void* realloc(void* /*memory*/, size_t /*size*/) { return nullptr; }
};
// Blocks taken from the installed allocator so far (0 without one).
uint64_t NxGetUserAllocationCount();

enum NxParameter
{
    NX_SKIN_WIDTH,
    NX_DEFAULT_SLEEP_LIN_VEL_SQUARED,
    NX_BOUNCE_THRESHOLD,
    NX_DEFAULT_SLEEP_ANG_VEL_SQUARED,
    NX_MAX_ANGULAR_VELOCITY,
    NX_CONTINUOUS_CD,
    NX_CCD_EPSILON,
    NX_IMPROVED_SPRING_SOLVER,
    NX_PARAMS_NUM_VALUES
};

enum NxShapeType
{
    NX_SHAPE_SPHERE = 1,
    NX_SHAPE_BOX = 2,
    NX_SHAPE_CAPSULE = 3,
    NX_SHAPE_WHEEL = 4,
    NX_SHAPE_CONVEX = 5,
    NX_SHAPE_MESH = 6,
    NX_SHAPE_HEIGHTFIELD = 7,
};

enum NxShapeFlag
{
    NX_TRIGGER_ON_ENTER = 1,
    NX_TRIGGER_ON_LEAVE = 2,
    NX_TRIGGER_ON_STAY = 4,
    NX_TRIGGER_ENABLE = 7,
    NX_SF_VISUALIZATION = 8,
    NX_SF_DISABLE_RAYCASTING = 0x40,
    NX_SF_DYNAMIC_DYNAMIC_CCD = 0x2000,
};

enum NxBodyFlag
{
    NX_BF_DISABLE_GRAVITY = 1,
    NX_BF_FROZEN_POS_X = 2,
    NX_BF_FROZEN_POS_Y = 4,
    NX_BF_FROZEN_POS_Z = 8,
    NX_BF_FROZEN_ROT_X = 16,
    NX_BF_FROZEN_ROT_Y = 32,
    NX_BF_FROZEN_ROT_Z = 64,
    NX_BF_FROZEN = 0x7e,
    NX_BF_KINEMATIC = 128,
};

enum NxActorFlag
{
    NX_AF_DISABLE_COLLISION = 1,
    NX_AF_FORCE_CONE_FRICTION = 32,
};

enum NxForceMode
{
    NX_FORCE = 0,
    NX_IMPULSE = 1,
    NX_VELOCITY_CHANGE = 2,
    NX_SMOOTH_IMPULSE = 3,
    NX_SMOOTH_VELOCITY_CHANGE = 4,
    NX_ACCELERATION = 5,
};

// The mode of the two materials with the higher value wins.
enum NxCombineMode
{
    NX_CM_AVERAGE = 0,
    NX_CM_MIN = 1,
    NX_CM_MULTIPLY = 2,
    NX_CM_MAX = 3,
};

enum NxMaterialFlag
{
    NX_MF_ANISOTROPIC = 1,
    NX_MF_DISABLE_FRICTION = 0x10,
    NX_MF_DISABLE_STRONG_FRICTION = 0x20,
};

enum NxContactPairFlag
{
    NX_IGNORE_PAIR = 1,
    NX_NOTIFY_ON_START_TOUCH = 2,
    NX_NOTIFY_ON_END_TOUCH = 4,
    NX_NOTIFY_ON_TOUCH = 8,
};

// Combines two material values by the winning mode.
float NxCombine(float a, float b, int modeA, int modeB);

struct NxMaterialDesc
{
    float dynamicFriction = 0.0f;
    float staticFriction = 0.0f;
    float restitution = 0.0f;
    float dynamicFrictionV = 0.0f;
    float staticFrictionV = 0.0f;
    NxVec3 dirOfAnisotropy{1.0f, 0.0f, 0.0f};
    uint32_t flags = 0;
    int frictionCombineMode = NX_CM_AVERAGE;
    int restitutionCombineMode = NX_CM_AVERAGE;
    bool isValid() const;
};

class NxCCDSkeleton;
class NxHeightField;
struct NxHeightFieldDesc;
class NxStream;
class NxConvexMesh;
class NxTriangleMesh;
class NxWheelShape;

// Wheel shapes (PhysicsKitWheel.cpp): a spring along the shape's -Y axis and a ray of suspension
// travel plus radius from the shape's origin (the wheel centre when fully compressed).
struct NxSpringDesc
{
    float spring = 0.0f;
    float damper = 0.0f;
    // The rest point as a share of the travel: 0 fully extended, 1 fully compressed.
    float targetValue = 0.0f;
    bool isValid() const;
};

// A tire force (newtons per unit of stiffness) over the slip: rises to the extremum, falls to the
// asymptote and stays there.
struct NxTireFunctionDesc
{
    float extremumSlip = 1.0f;
    float extremumValue = 0.02f;
    float asymptoteSlip = 2.0f;
    float asymptoteValue = 0.01f;
    float stiffnessFactor = 1000000.0f;
    bool isValid() const;
    // The curve's value at a slip (its magnitude counts), stiffness left out.
    float hermiteEval(float slip) const;
};

// The tire curves take slip velocities (the only input the kit offers; the flags are kept as given).
enum NxWheelShapeFlags
{
    NX_WF_INPUT_LAT_SLIPVELOCITY = 2,
    NX_WF_INPUT_LNG_SLIPVELOCITY = 4,
};

struct NxWheelDesc
{
    float suspensionTravel = 1.0f;
    NxSpringDesc suspension;
    NxTireFunctionDesc longitudalTireForceFunction;
    NxTireFunctionDesc lateralTireForceFunction;
    float inverseWheelMass = 1.0f;
    uint32_t wheelFlags = 0;
    float motorTorque = 0.0f;
    float brakeTorque = 0.0f;
    // Radians about the shape's Y axis.
    float steerAngle = 0.0f;
    bool isValid() const;
};

// What a grounded wheel touched in the last step; slips are slip velocities.
struct NxWheelContactData
{
    NxVec3 contactPoint;
    NxVec3 contactNormal;
    NxVec3 longitudalDirection;
    NxVec3 lateralDirection;
    float contactForce = 0.0f;
    float longitudalSlip = 0.0f;
    float lateralSlip = 0.0f;
    float lateralImpulse = 0.0f;
    float longitudalImpulse = 0.0f;
    uint32_t otherShapeMaterialIndex = 0;
    // Distance of the wheel centre below the shape's origin.
    float contactPosition = 0.0f;
};

struct NxShapeDesc
{
    NxShapeType type = NX_SHAPE_BOX;
    NxPose localPose;
    uint32_t shapeFlags = 0x120008;
    uint16_t group = 0;
    uint16_t materialIndex = 0;
    NxCCDSkeleton* ccdSkeleton = nullptr;
    float density = 1.0f;
    float mass = -1.0f;
    float skinWidth = -1.0f;
    void* userData = nullptr;
    // Box half extents; sphere and capsule radius; capsule height of the cylinder part (axis Y).
    NxVec3 dimensions{1.0f, 1.0f, 1.0f};
    float radius = 1.0f;
    float height = 1.0f;
    // Convex and triangle-mesh shapes: the SDK's mesh and the shape's mesh flags.
    NxConvexMesh* convexMesh = nullptr;
    NxTriangleMesh* triangleMesh = nullptr;
    uint32_t meshFlags = 0;
    // Capsules: NX_SWEPT_SHAPE.
    uint32_t capsuleFlags = 0;
    // Height-field shapes (PhysicsKitHeightField.cpp): world height of a sample = value x
    // heightScale; rows run along X at rowScale apart, columns along Z at columnScale. A cell whose
    // sample has the hole material (not 0) in its low 7 material bits is a hole; the shape's material of a
    // sample is (materialIndexHighBits << 7) | those bits. All three scales must be above 0.
    NxHeightField* heightField = nullptr;
    float heightScale = 1.0f;
    float rowScale = 1.0f;
    float columnScale = 1.0f;
    uint16_t materialIndexHighBits = 0;
    uint16_t holeMaterial = 0;
    // Wheels (radius above).
    NxWheelDesc wheel;
    bool isValid() const;
};

// A swept capsule stands for a ray (or a moving sphere) along its axis: however thin it is
// described, it meets other shapes with a collision radius of at least kNxSweptCapsuleMinRadius,
// which keeps Bullet's convex tests robust; its described radius is what the shape reports.
enum NxCapsuleShapeFlag
{
    NX_SWEPT_SHAPE = 1,
};
const float kNxSweptCapsuleMinRadius = 0.005f;

struct NxBodyDesc
{
    NxPose massLocalPose;
    NxVec3 massSpaceInertia;
    float mass = 0.0f;
    NxVec3 linearVelocity;
    NxVec3 angularVelocity;
    float wakeUpCounter = 0.4f;
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    float maxAngularVelocity = -1.0f;
    float CCDMotionThreshold = 0.0f;
    uint32_t flags = 0x900;
    float sleepLinearVelocity = -1.0f;
    float sleepAngularVelocity = -1.0f;
    uint32_t solverIterationCount = 4;
    float sleepEnergyThreshold = -1.0f;
    float sleepDamping = 0.0f;
    float contactReportThreshold = FLT_MAX;
    bool isValid() const;
};

struct NxActorDesc
{
    NxPose globalPose;
    const NxBodyDesc* body = nullptr;
    float density = 0.0f;
    uint32_t flags = 0;
    uint16_t group = 0;
    std::vector<const NxShapeDesc*> shapes;
    void* userData = nullptr;
    bool isValid() const;
};

// A coarse mesh for continuous collision; Bullet sweeps the shape itself, so the kit only keeps it.
class NxCCDSkeleton
{
public:
    std::vector<NxVec3> points;
    std::vector<uint32_t> triangles;
};
struct NxSimpleTriangleMesh
{
    uint32_t numVertices = 0;
    uint32_t numTriangles = 0;
    uint32_t pointStrideBytes = 12;
    uint32_t triangleStrideBytes = 12;
    const void* points = nullptr;
    const void* triangles = nullptr;
    uint32_t flags = 0;
};

struct NxRaycastHit
{
    class NxShape* shape = nullptr;
    NxVec3 worldImpact;
    NxVec3 worldNormal;
    // Triangle index and barycentrics: 0 on primitive shapes.
    uint32_t faceID = 0;
    float distance = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
};

struct NxRay
{
    NxVec3 orig;
    // Unit length.
    NxVec3 dir;
};

enum NxShapesType
{
    NX_STATIC_SHAPES = 1,
    NX_DYNAMIC_SHAPES = 2,
    NX_ALL_SHAPES = 3,
};

// Every hit of an all-hits raycast; answer false to stop.
class NxUserRaycastReport
{
public:
    virtual ~NxUserRaycastReport() {}
    virtual bool onHit(const NxRaycastHit& hit) = 0;
};

// Batches of shapes found by an overlap query; answer false to stop.
class NxUserShapeReport
{
public:
    virtual ~NxUserShapeReport() {}
    virtual bool onEvent(uint32_t count, class NxShape** shapes) = 0;
};

enum NxSweepFlags
{
    NX_SF_STATICS = 1,
    NX_SF_DYNAMICS = 2,
    NX_SF_ALL_HITS = 8,
};

struct NxSweepQueryHit
{
    float t = 0.0f;
    class NxShape* hitShape = nullptr;
    class NxShape* sweepShape = nullptr;
    NxVec3 point;
    NxVec3 normal;
};

class NxScene;
class NxActor;
class NxPhysicsSDK;
class NxShape;
class NxCloth;
class NxClothMesh;
struct NxClothDesc;
struct NxClothWorld;

// Trigger events: a shape with trigger flags overlapping another shape (status: one of
// NX_TRIGGER_ON_ENTER, NX_TRIGGER_ON_STAY, NX_TRIGGER_ON_LEAVE). Called inside fetchResults only.
class NxUserTriggerReport
{
public:
    virtual ~NxUserTriggerReport() {}
    virtual void onTrigger(NxShape& triggerShape, NxShape& otherShape, uint32_t status) = 0;
};

struct NxContactPoint
{
    NxShape* shapes[2] = {nullptr, nullptr};
    NxVec3 point;
    // From the second actor towards the first.
    NxVec3 normal;
    float separation = 0.0f;
};

struct NxContactPair
{
    NxActor* actors[2] = {nullptr, nullptr};
    NxVec3 sumNormalForce;
    NxVec3 sumFrictionForce;
    std::vector<NxContactPoint> points;
};

// Touching actor pairs whose actor groups ask for reports (events: NX_NOTIFY_ON_START_TOUCH,
// NX_NOTIFY_ON_TOUCH, NX_NOTIFY_ON_END_TOUCH). Called inside fetchResults only.
class NxUserContactReport
{
public:
    virtual ~NxUserContactReport() {}
    virtual void onContactNotify(NxContactPair& pair, uint32_t events) = 0;
};

// Joint breaks (answer true to have the kit release the broken joint; the value is the force, or the
// torque, that went over its limit), wake and sleep notices.
class NxJoint;
struct NxJointDesc;
class NxUserNotify
{
public:
    virtual ~NxUserNotify() {}
    virtual bool onJointBreak(float breakingImpulse, NxJoint& brokenJoint) = 0;
    virtual void onWake(NxActor**, uint32_t) {}
    virtual void onSleep(NxActor**, uint32_t) {}
};

struct NxSceneInternals;
struct NxActorInternals;
struct NxShapeInternals;

class NxMaterial
{
public:
    uint16_t getMaterialIndex() const { return m_Index; }
    void loadFromDesc(const NxMaterialDesc& desc);
    void saveToDesc(NxMaterialDesc& desc) const { desc = m_Desc; }
    NxScene& getScene() const { return *m_Scene; }
    const NxMaterialDesc& getDesc() const { return m_Desc; }

private:
    friend class NxScene;
    NxMaterial(NxScene& scene, uint16_t index, const NxMaterialDesc& desc) : m_Scene(&scene), m_Index(index), m_Desc(desc) {}
    NxScene* m_Scene;
    uint16_t m_Index;
    NxMaterialDesc m_Desc;
};

class NxShape
{
public:
    ~NxShape();
    NxActor& getActor() const { return *m_Actor; }
    NxShapeType getType() const { return m_Desc.type; }
    void* userData = nullptr;

    NxPose getLocalPose() const { return m_Desc.localPose; }
    void setLocalPose(const NxPose& pose);
    NxPose getGlobalPose() const;
    // Moves the actor so that the shape lands there (static actors).
    void setGlobalPose(const NxPose& pose);
    uint16_t getGroup() const { return m_Desc.group; }
    void setGroup(uint16_t group);
    bool getFlag(uint32_t flag) const { return (m_Desc.shapeFlags & flag) != 0; }
    uint32_t getFlags() const { return m_Desc.shapeFlags; }
    void setFlag(uint32_t flag, bool value);
    uint16_t getMaterial() const { return m_Desc.materialIndex; }
    void setMaterial(uint16_t index) { m_Desc.materialIndex = index; }
    NxCCDSkeleton* getCCDSkeleton() const { return m_Desc.ccdSkeleton; }
    void setCCDSkeleton(NxCCDSkeleton* skeleton) { m_Desc.ccdSkeleton = skeleton; }
    // Box half extents, sphere or capsule radius, capsule height; non-finite or negative values
    // are refused through the output stream.
    NxVec3 getDimensions() const { return m_Desc.dimensions; }
    void setDimensions(const NxVec3& halfExtents);
    float getRadius() const { return m_Desc.radius; }
    void setRadius(float radius);
    float getHeight() const { return m_Desc.height; }
    void setHeight(float height);
    NxConvexMesh* getConvexMesh() const { return m_Desc.convexMesh; }
    NxTriangleMesh* getTriangleMesh() const { return m_Desc.triangleMesh; }
    uint32_t getMeshFlags() const { return m_Desc.meshFlags; }
    // The description's skin width, or the SDK's NX_SKIN_WIDTH when it has none (negative).
    float getSkinWidth() const;
    uint32_t getCapsuleFlags() const { return m_Desc.capsuleFlags; }
    NxHeightField* getHeightField() const { return m_Desc.heightField; }
    float getHeightScale() const { return m_Desc.heightScale; }
    float getRowScale() const { return m_Desc.rowScale; }
    float getColumnScale() const { return m_Desc.columnScale; }
    // World-space bounding box.
    void getWorldBounds(NxVec3& minimum, NxVec3& maximum) const;
    // Against this shape alone; the closest hit.
    bool raycast(const NxVec3& origin, const NxVec3& direction, float maxDistance, NxRaycastHit& hit) const;
    // Exact geometry tests (touching counts).
    bool checkOverlapSphere(const NxVec3& centre, float radius) const;
    bool checkOverlapCapsule(const NxVec3& p0, const NxVec3& p1, float radius) const;
    // The Bullet geometry in the shape's own frame (null in a fake scene).
    class btCollisionShape* BulletShape() const;
    // The wheel part of a wheel shape, else null.
    NxWheelShape* isWheel() const { return m_Wheel.get(); }

private:
    friend class NxActor;
    friend struct NxActorInternals;
    NxShape(NxActor& actor, const NxShapeDesc& desc);
    void RebuildGeometry();
    NxActor* m_Actor;
    NxShapeDesc m_Desc;
    std::unique_ptr<NxShapeInternals> m_Internals;
    std::unique_ptr<NxWheelShape> m_Wheel;
};

class NxActor
{
public:
    ~NxActor();
    NxScene& getScene() const { return *m_Scene; }
    bool isDynamic() const { return m_Dynamic; }
    void* userData = nullptr;

    NxShape* createShape(const NxShapeDesc& desc);
    void releaseShape(NxShape& shape);
    uint32_t getNbShapes() const { return (uint32_t)m_Shapes.size(); }
    NxShape* const* getShapes() const { return m_Shapes.data(); }

    NxPose getGlobalPose() const { return m_Pose; }
    NxVec3 getGlobalPosition() const { return m_Pose.t; }
    NxQuat getGlobalOrientation() const { return m_Pose.q; }
    void setGlobalPose(const NxPose& pose);
    void setGlobalPosition(const NxVec3& position);
    void setGlobalOrientation(const NxQuat& orientation);
    // Kinematic targets, reached during the next simulate.
    void moveGlobalPosition(const NxVec3& position);
    void moveGlobalOrientation(const NxQuat& orientation);

    uint16_t getGroup() const { return m_Group; }
    void setGroup(uint16_t group) { m_Group = group; }
    void raiseActorFlag(uint32_t flag);
    void clearActorFlag(uint32_t flag);
    bool readActorFlag(uint32_t flag) const { return (m_ActorFlags & flag) != 0; }

    // Body operations (dynamic actors only; static actors answer zero values and refuse changes).
    void raiseBodyFlag(uint32_t flag);
    void clearBodyFlag(uint32_t flag);
    bool readBodyFlag(uint32_t flag) const { return (m_Body.flags & flag) != 0; }
    float getMass() const { return m_Body.mass; }
    void setMass(float mass);
    NxVec3 getMassSpaceInertiaTensor() const { return m_Body.massSpaceInertia; }
    void setMassSpaceInertiaTensor(const NxVec3& inertia);
    NxPose getCMassLocalPose() const { return m_Body.massLocalPose; }
    void setCMassOffsetLocalPose(const NxPose& pose);
    void setCMassOffsetLocalPosition(const NxVec3& position);
    void setCMassOffsetLocalOrientation(const NxQuat& orientation);
    NxVec3 getCMassGlobalPosition() const;
    // Mass, centre of mass and inertia from the non-trigger shapes: a total mass above 0 wins over
    // the density.
    bool updateMassFromShapes(float density, float totalMass);
    NxVec3 getLinearVelocity() const;
    void setLinearVelocity(const NxVec3& velocity);
    NxVec3 getAngularVelocity() const;
    void setAngularVelocity(const NxVec3& velocity);
    float getLinearDamping() const { return m_Body.linearDamping; }
    void setLinearDamping(float damping);
    float getAngularDamping() const { return m_Body.angularDamping; }
    void setAngularDamping(float damping);
    float getMaxAngularVelocity() const;
    void setMaxAngularVelocity(float velocity);
    float getSleepLinearVelocity() const;
    void setSleepLinearVelocity(float velocity);
    float getSleepAngularVelocity() const;
    void setSleepAngularVelocity(float velocity);
    uint32_t getSolverIterationCount() const { return m_Body.solverIterationCount; }
    void setSolverIterationCount(uint32_t count);

    void addForce(const NxVec3& force, int mode = NX_FORCE, bool wakeUp = true);
    void addLocalForce(const NxVec3& force, int mode = NX_FORCE, bool wakeUp = true);
    void addTorque(const NxVec3& torque, int mode = NX_FORCE, bool wakeUp = true);
    void addLocalTorque(const NxVec3& torque, int mode = NX_FORCE, bool wakeUp = true);
    void addForceAtPos(const NxVec3& force, const NxVec3& position, int mode = NX_FORCE, bool wakeUp = true);
    NxVec3 getPointVelocity(const NxVec3& worldPoint) const;
    NxVec3 getLocalPointVelocity(const NxVec3& localPoint) const;

    bool isSleeping() const;
    void wakeUp(float wakeCounter = 0.4f);
    void putToSleep();
    // Sweeps the actor's solid shapes along motion against the scene's other solid shapes, nearest
    // first: the closest hit only, or (NX_SF_ALL_HITS) up to maxHits; t is the distance travelled.
    uint32_t linearSweep(const NxVec3& motion, uint32_t flags, uint32_t maxHits, std::vector<NxSweepQueryHit>& hits) const;
    // The body state into a description (re-creating the actor elsewhere).
    bool saveBodyToDesc(NxBodyDesc& desc) const;
    // The Bullet body of a dynamic actor (null for static ones and in a fake scene).
    class btRigidBody* BulletBody() const;

private:
    friend class NxScene;
    friend class NxShape;
    friend struct NxSceneInternals;
    friend struct NxActorInternals;
    NxActor(NxScene& scene, const NxActorDesc& desc);
    bool CheckBody(const char* operation) const;
    bool CheckFinite(const NxVec3& value, const char* operation) const;
    void RebuildCollision();
    void ApplyBodyFlags();
    void ApplyMass();
    void WriteBodyPose();
    void WriteBodyPoseOfTriggers();
    void ReadBodyPose();
    void BeforeStep(float dt);
    void AfterStep(float dt);

    NxScene* m_Scene;
    bool m_Dynamic;
    NxPose m_Pose;
    NxBodyDesc m_Body;
    uint32_t m_ActorFlags = 0;
    uint16_t m_Group = 0;
    float m_WakeCounter = 0.4f;
    bool m_HasTarget = false;
    NxPose m_Target;
    std::vector<NxShape*> m_Shapes;
    std::unique_ptr<NxActorInternals> m_Internals;
};

struct NxSceneDesc
{
    NxVec3 gravity;
    uint32_t flags = 0x40;
    float maxTimestep = 1.0f / 60.0f;
    uint32_t maxIter = 8;
    int timeStepMethod = 0;
};

class NxScene
{
public:
    ~NxScene();
    NxPhysicsSDK& getPhysicsSDK() const { return *m_SDK; }

    NxActor* createActor(const NxActorDesc& desc);
    void releaseActor(NxActor& actor);
    uint32_t getNbActors() const { return (uint32_t)m_Actors.size(); }
    NxActor* const* getActors() const { return m_Actors.data(); }
    uint32_t getNbDynamicShapes() const;
    uint32_t getNbStaticShapes() const;

    void setGravity(const NxVec3& gravity);
    NxVec3 getGravity() const { return m_Gravity; }
    void setTiming(float maxTimestep, uint32_t maxIter, int method);

    void setGroupCollisionFlag(uint16_t group1, uint16_t group2, bool enable);
    bool getGroupCollisionFlag(uint16_t group1, uint16_t group2) const;
    void setActorGroupPairFlags(uint16_t group1, uint16_t group2, uint32_t flags);
    uint32_t getActorGroupPairFlags(uint16_t group1, uint16_t group2) const;
    void setShapePairFlags(NxShape& a, NxShape& b, uint32_t flags);
    uint32_t getShapePairFlags(NxShape& a, NxShape& b) const;
    // Whether the two shapes' collision is on (groups, pair flags, actor flags, triggers).
    bool ShouldCollide(const NxShape& a, const NxShape& b) const;

    // Index 0 always exists (the default material); released indices are reused.
    NxMaterial* createMaterial(const NxMaterialDesc& desc);
    void releaseMaterial(NxMaterial& material);
    NxMaterial* getMaterialFromIndex(uint16_t index) const;
    uint32_t getNbMaterials() const;

    void setUserTriggerReport(NxUserTriggerReport* report) { m_TriggerReport = report; }
    NxUserTriggerReport* getUserTriggerReport() const { return m_TriggerReport; }
    void setUserContactReport(NxUserContactReport* report) { m_ContactReport = report; }
    NxUserContactReport* getUserContactReport() const { return m_ContactReport; }
    void setUserNotify(NxUserNotify* notify) { m_Notify = notify; }
    NxUserNotify* getUserNotify() const { return m_Notify; }

    // World queries over the shapes of the selected actor kinds whose group bit is set in `groups`.
    // Shapes with NX_SF_DISABLE_RAYCASTING and shapes of actors with NX_AF_DISABLE_COLLISION are not
    // seen by rays; sweeps meet solid shapes only. Non-finite inputs, negative distances and radii
    // find nothing (reported through the output stream when not finite).
    NxShape* raycastClosestShape(const NxRay& ray, NxShapesType types, NxRaycastHit& hit, uint32_t groups = 0xFFFFFFFFu,
                                 float maxDist = FLT_MAX) const;
    bool raycastAnyShape(const NxRay& ray, NxShapesType types, uint32_t groups = 0xFFFFFFFFu,
                         float maxDist = FLT_MAX) const;
    // Hits in actor and shape order, not sorted by distance; answers the number reported.
    uint32_t raycastAllShapes(const NxRay& ray, NxUserRaycastReport& report, NxShapesType types,
                              uint32_t groups = 0xFFFFFFFFu, float maxDist = FLT_MAX) const;
    // A capsule between p0 and p1 swept along motion (flags NX_SF_STATICS, NX_SF_DYNAMICS,
    // NX_SF_ALL_HITS); hits nearest first, t the distance travelled.
    uint32_t linearCapsuleSweep(const NxVec3& p0, const NxVec3& p1, float radius, const NxVec3& motion, uint32_t flags,
                                uint32_t groups, uint32_t maxHits, std::vector<NxSweepQueryHit>& hits) const;
    // Shapes whose world bounds touch the sphere's box (bounds only), in one batch.
    uint32_t overlapSphereShapes(const NxVec3& centre, float radius, NxShapesType types, NxUserShapeReport& report,
                                 uint32_t groups = 0xFFFFFFFFu) const;
    bool checkOverlapSphere(const NxVec3& centre, float radius, NxShapesType types, uint32_t groups = 0xFFFFFFFFu) const;
    // Up to maxShapes shapes whose world bounds touch the box (bounds only), written to shapes.
    uint32_t overlapAABBShapes(const NxVec3& minimum, const NxVec3& maximum, NxShapesType types, uint32_t maxShapes,
                               NxShape** shapes, uint32_t groups = 0xFFFFFFFFu) const;
    bool checkOverlapCapsule(const NxVec3& p0, const NxVec3& p1, float radius, NxShapesType types,
                             uint32_t groups = 0xFFFFFFFFu) const;

    // Advances by exactly dt on the calling thread (0: contacts are found, nothing moves). The
    // step's trigger and contact pairs are compared with the previous step's: enter, stay and
    // leave, start, touch and end go to the reports at the next fetchResults.
    void simulate(float dt);
    void flushStream() {}
    bool fetchResults(bool block = true);
    void flushCaches() {}
    uint32_t getSimulationCount() const { return m_SimulationCount; }

    NxSceneInternals& Internals() { return *m_Internals; }
    class btDiscreteDynamicsWorld& BulletWorld();
    void ReportError(int code, const char* message) const;

    // Joints (PhysicsKitJoints.cpp). Null for an invalid description (reported). Releasing an actor
    // releases its joints; breaks found by a step reach the notify object at the next fetchResults.
    NxJoint* createJoint(const NxJointDesc& desc);
    void releaseJoint(NxJoint& joint);
    uint32_t getNbJoints() const { return (uint32_t)m_Joints.size(); }
    NxJoint* const* getJoints() const { return m_Joints.data(); }
    // A fake scene's break, delivered at the next fetchResults like a measured one.
    void InjectJointBreak(NxJoint& joint, float breakingImpulse);

    // Cloths (PhysicsKitCloth.cpp): stepped after the bodies in simulate, results written into
    // their receive buffers at fetchResults. Null for an invalid description (reported).
    NxCloth* createCloth(const NxClothDesc& desc);
    void releaseCloth(NxCloth& cloth);
    uint32_t getNbCloths() const { return (uint32_t)m_Cloths.size(); }
    NxCloth* const* getCloths() const { return m_Cloths.data(); }

    // Scenes of a fake SDK (NxPhysicsSDK::CreateFake) do not simulate: they record the calls made
    // to them and deliver the reports a test injects at the next fetchResults.
    bool IsFake() const { return m_Fake; }
    const std::vector<std::string>& GetCallLog() const { return m_CallLog; }
    void ClearCallLog() { m_CallLog.clear(); }
    void InjectTrigger(NxShape& triggerShape, NxShape& otherShape, uint32_t status);
    void InjectContact(const NxContactPair& pair, uint32_t events);
    // The pairs of a shape or actor going away leave without a report.
    void ForgetShape(const NxShape& shape);
    void ForgetActor(const NxActor& actor);

private:
    friend class NxPhysicsSDK;
    friend class NxActor;
    friend class NxShape;
    NxScene(NxPhysicsSDK& sdk, const NxSceneDesc& desc);
    NxPhysicsSDK* m_SDK;
    NxVec3 m_Gravity;
    uint32_t m_GroupFlags[32];
    uint32_t m_ActorGroupPairFlags[3][3] = {};
    std::vector<NxActor*> m_Actors;
    std::vector<std::unique_ptr<NxMaterial>> m_Materials;
    bool m_FilterDirty = false;
    bool m_Simulated = false;
    bool m_Fake = false;
    NxUserTriggerReport* m_TriggerReport = nullptr;
    NxUserContactReport* m_ContactReport = nullptr;
    NxUserNotify* m_Notify = nullptr;
    std::vector<std::string> m_CallLog;
    // The narrow phase again after the step for the pairs whose touches are reported.
    void DetectReportedPairs();
    void CollectPairs();
    void Record(const std::string& call);
    friend class NxJoint;
    friend class NxCloth;
    void ReleaseJointsOf(const NxActor& actor);
    void BeforeStepJoints(float dt);
    void AfterStepJoints(float dt);
    void DeliverJointBreaks();
    std::vector<NxJoint*> m_Joints;
    struct JointBreak
    {
        NxJoint* joint;
        float impulse;
    };
    std::vector<JointBreak> m_JointBreaks;
    // Wheel shapes (PhysicsKitWheel.cpp): suspension, tire and axle forces before each step.
    friend class NxWheelShape;
    void StepWheels(float dt);
    void ForgetWheelContacts(const NxShape& shape);
    // The closest solid shape of another actor that the wheel meets along the ray (PhysicsKit.cpp).
    NxShape* RaycastWheelGround(const NxShape& wheel, const NxRay& ray, float maxDist, NxRaycastHit& hit) const;
    std::vector<NxShape*> m_Wheels;
    uint32_t m_SimulationCount = 0;
    std::unique_ptr<NxSceneInternals> m_Internals;
    std::vector<NxCloth*> m_Cloths;
    NxClothWorld* m_ClothWorld = nullptr;
    void StepCloths(float dt);
    void WriteClothResults();
    void ReleaseCloths();
};

class NxPhysicsSDK
{
public:
    ~NxPhysicsSDK();
    // Null for a version the kit does not implement.
    static NxPhysicsSDK* Create(uint32_t version, NxUserOutputStream* output, NxUserAllocator* allocator = nullptr);
    // The same kit whose scenes do not simulate (engine-logic tests): see NxScene::IsFake.
    static NxPhysicsSDK* CreateFake(NxUserOutputStream* output);
    bool IsFake() const { return m_Fake; }
    void release() { delete this; }

    bool setParameter(NxParameter parameter, float value);
    float getParameter(NxParameter parameter) const;

    NxScene* createScene(const NxSceneDesc& desc);
    void releaseScene(NxScene& scene);
    uint32_t getNbScenes() const { return (uint32_t)m_Scenes.size(); }

    NxCCDSkeleton* createCCDSkeleton(const NxSimpleTriangleMesh& mesh);
    void releaseCCDSkeleton(NxCCDSkeleton& skeleton);
    uint32_t getNbCCDSkeletons() const { return (uint32_t)m_Skeletons.size(); }

    // Meshes from cooked data (null, reported, when the data is refused). A mesh still used by a
    // shape is not released (reported).
    NxConvexMesh* createConvexMesh(const NxStream& stream);
    NxTriangleMesh* createTriangleMesh(const NxStream& stream);
    void releaseConvexMesh(NxConvexMesh& mesh);
    void releaseTriangleMesh(NxTriangleMesh& mesh);
    uint32_t getNbConvexMeshes() const { return (uint32_t)m_ConvexMeshes.size(); }
    uint32_t getNbTriangleMeshes() const { return (uint32_t)m_TriangleMeshes.size(); }
    // Height fields from a description (null, reported, when refused); one still used by a shape is
    // not released (reported).
    NxHeightField* createHeightField(const NxHeightFieldDesc& desc);
    void releaseHeightField(NxHeightField& heightField);
    uint32_t getNbHeightFields() const { return (uint32_t)m_HeightFields.size(); }
    // Cloth meshes (PhysicsKitCloth.cpp); one still used by a cloth is not released (reported).
    NxClothMesh* createClothMesh(const NxStream& stream);
    void releaseClothMesh(NxClothMesh& mesh);
    uint32_t getNbClothMeshes() const { return (uint32_t)m_ClothMeshes.size(); }

    NxUserOutputStream* getOutputStream() const { return m_Output; }
    void ReportError(int code, const char* message, const char* file, int line) const;

private:
    explicit NxPhysicsSDK(NxUserOutputStream* output);
    NxUserOutputStream* m_Output;
    bool m_Fake = false;
    float m_Parameters[NX_PARAMS_NUM_VALUES];
    std::vector<NxScene*> m_Scenes;
    std::vector<std::unique_ptr<NxCCDSkeleton>> m_Skeletons;
    std::vector<NxConvexMesh*> m_ConvexMeshes;
    std::vector<NxTriangleMesh*> m_TriangleMeshes;
    std::vector<NxHeightField*> m_HeightFields;
    std::vector<NxClothMesh*> m_ClothMeshes;
    void ReleaseClothMeshes();
};

// The kit's cooking library: nothing to set up for Bullet; cooking reports what it refuses to the stream.
bool NxInitCooking(void* allocator, NxUserOutputStream* output);

// ---- Cooked meshes (PhysicsKitMeshes.cpp) ----
// The kit's stream interface: cooking writes cooked data into one, mesh creation reads it back. A
// read past the end leaves the destination as it was; bytesLeft() says how much can still be read,
// so that the reader checks every count before it trusts it.
class NxStream
{
public:
    virtual ~NxStream() {}
    virtual uint8_t readByte() const = 0;
    virtual uint16_t readWord() const = 0;
    virtual uint32_t readDword() const = 0;
    virtual float readFloat() const = 0;
    virtual double readDouble() const = 0;
    virtual void readBuffer(void* buffer, uint32_t size) const = 0;
    virtual NxStream& storeByte(uint8_t value) = 0;
    virtual NxStream& storeWord(uint16_t value) = 0;
    virtual NxStream& storeDword(uint32_t value) = 0;
    virtual NxStream& storeFloat(float value) = 0;
    virtual NxStream& storeDouble(double value) = 0;
    virtual NxStream& storeBuffer(const void* buffer, uint32_t size) = 0;
    virtual uint64_t bytesLeft() const = 0;
};

// Shape mesh flags.
enum { NX_MESH_SMOOTH_SPHERE_COLLISIONS = 1 };
// Cooking flags: convex description, triangle-mesh description.
enum { NX_CF_COMPUTE_CONVEX = 4 };
enum { NX_MF_FLIPNORMALS = 1, NX_MF_16_BIT_INDICES = 2 };

struct NxConvexMeshDesc : NxSimpleTriangleMesh
{
};
struct NxTriangleMeshDesc : NxSimpleTriangleMesh
{
    uint32_t materialIndexStride = 0;
    const void* materialIndices = nullptr;
    // 255: not a height field.
    uint32_t heightFieldVerticalAxis = 255;
    float heightFieldVerticalExtent = 0.0f;
    const void* pmap = nullptr;
    float convexEdgeThreshold = 0.001f;
};

// Cooks into the stream; false (reported, nothing usable written) for a description the kit
// refuses: no points, a stride below 12 bytes, indices naming no vertex, a hull that cannot be built.
bool NxCookConvexMesh(const NxConvexMeshDesc& desc, NxStream& stream);
bool NxCookTriangleMesh(const NxTriangleMeshDesc& desc, NxStream& stream);

struct NxCookedMeshInternals;
// Meshes made by the SDK from cooked data; shapes refer to them, the SDK owns them.
class NxConvexMesh
{
public:
    ~NxConvexMesh();
    uint32_t getReferenceCount() const { return m_References; }
    const std::vector<NxVec3>& getPoints() const { return m_Points; }
    NxCookedMeshInternals& Internals() { return *m_Internals; }

private:
    friend class NxPhysicsSDK;
    friend class NxShape;
    NxConvexMesh();
    std::vector<NxVec3> m_Points;
    uint32_t m_References = 0;
    std::unique_ptr<NxCookedMeshInternals> m_Internals;
};

class NxTriangleMesh
{
public:
    ~NxTriangleMesh();
    uint32_t getReferenceCount() const { return m_References; }
    const std::vector<NxVec3>& getPoints() const { return m_Points; }
    const std::vector<uint32_t>& getTriangles() const { return m_Triangles; }
    NxCookedMeshInternals& Internals() { return *m_Internals; }

private:
    friend class NxPhysicsSDK;
    friend class NxShape;
    NxTriangleMesh();
    std::vector<NxVec3> m_Points;
    std::vector<uint32_t> m_Triangles;
    uint32_t m_References = 0;
    std::unique_ptr<NxCookedMeshInternals> m_Internals;
};
// ---- Height fields (PhysicsKitHeightField.cpp) ----
enum { NX_HF_S16_TM = 1 };
// Bits of a sample's material word: the first triangle's material (0 to 6), the tessellation flag
// (7: the cell's diagonal runs from its first corner to the opposite one), the second triangle's
// material (8 to 14).
struct NxHeightFieldSample
{
    int16_t height = 0;
    uint16_t materialWord = 0;
};

struct NxHeightFieldDesc
{
    uint32_t nbRows = 0;
    uint32_t nbColumns = 0;
    uint32_t format = NX_HF_S16_TM;
    uint32_t sampleStride = 4;
    // Row-major: sample (row, column) at byte (row x nbColumns + column) x sampleStride.
    const void* samples = nullptr;
    float verticalExtent = 0.0f;
    float thickness = 0.0f;
    float convexEdgeThreshold = 0.0f;
    uint32_t flags = 0;
    // The bytes the samples block holds: a block shorter than the rows and columns need is refused.
    uint64_t samplesByteSize = 0;
    // At least 2 x 2 samples (at most 2^24), format NX_HF_S16_TM, a stride of at least 4 bytes,
    // enough sample bytes, finite values and no flags.
    bool isValid() const;
};

struct NxHeightFieldData;
class NxHeightField
{
public:
    ~NxHeightField();
    uint32_t getNbRows() const;
    uint32_t getNbColumns() const;
    NxHeightFieldSample getSample(uint32_t row, uint32_t column) const;
    float getConvexEdgeThreshold() const { return m_ConvexEdgeThreshold; }
    // Replaces the samples (false, reported, when the description is refused: the old ones stay).
    // Shapes made before keep the samples they were made with until they are created again.
    bool loadFromDesc(const NxHeightFieldDesc& desc);
    // Replaces a block of rows x columns samples from (startRow, startColumn); the samples lie row
    // by row, rowStride bytes apart. False (reported) for a block outside the field. Shapes made
    // before keep the samples they were made with.
    bool modifySamples(uint32_t startRow, uint32_t startColumn, uint32_t rows, uint32_t columns,
                       const NxHeightFieldSample* samples, uint32_t rowStride);
    uint32_t getReferenceCount() const { return m_References; }
    const std::shared_ptr<const NxHeightFieldData>& Data() const { return m_Data; }

private:
    friend class NxPhysicsSDK;
    friend class NxShape;
    explicit NxHeightField(NxPhysicsSDK& sdk) : m_SDK(&sdk) {}
    NxPhysicsSDK* m_SDK;
    std::shared_ptr<const NxHeightFieldData> m_Data;
    float m_ConvexEdgeThreshold = 0.0f;
    uint32_t m_References = 0;
};

// ---- Character controllers ----
// Capsule controllers moved by explicit displacements: sweep and slide over the scene's solid shapes
// with a skin width, a step offset and a slope limit. Each controller keeps a kinematic actor with
// one capsule shape (axis Y) so that bodies and queries meet it. Hits are reported during the move.

struct NxExtendedVec3
{
    double x = 0.0, y = 0.0, z = 0.0;
    NxExtendedVec3() = default;
    NxExtendedVec3(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
};

enum NxControllerFlag
{
    NXCC_COLLISION_SIDES = 1,
    NXCC_COLLISION_UP = 2,
    NXCC_COLLISION_DOWN = 4,
};

enum NxControllerAction
{
    NX_ACTION_NONE = 0,
    NX_ACTION_PUSH = 1,
};

// How a controller meets other controllers.
enum NxCCTInteractionFlag
{
    NXIF_INTERACTION_INCLUDE = 0,
    NXIF_INTERACTION_EXCLUDE = 1,
    NXIF_INTERACTION_USE_FILTER = 2,
};

enum NxCapsuleClimbingMode
{
    CLIMB_EASY = 0,
    CLIMB_CONSTRAINED = 1,
};

class NxController;

struct NxControllerShapeHit
{
    NxController* controller = nullptr;
    NxShape* shape = nullptr;
    NxExtendedVec3 worldPos;
    NxVec3 worldNormal;
    uint32_t id = 0;
    NxVec3 dir;
    float length = 0.0f;
};

struct NxControllersHit
{
    NxController* controller = nullptr;
    NxController* other = nullptr;
};

class NxUserControllerHitReport
{
public:
    virtual ~NxUserControllerHitReport() {}
    virtual NxControllerAction onShapeHit(const NxControllerShapeHit& hit) = 0;
    virtual NxControllerAction onControllerHit(const NxControllersHit& hit) = 0;
};

struct NxCapsuleControllerDesc
{
    NxExtendedVec3 position;
    // 1: the Y axis (the only one the kit offers).
    int upDirection = 1;
    // Cosine of the steepest walkable slope; 0: every slope is walkable.
    float slopeLimit = 0.707f;
    float skinWidth = 0.1f;
    float stepOffset = 0.5f;
    NxUserControllerHitReport* callback = nullptr;
    int interactionFlag = NXIF_INTERACTION_INCLUDE;
    void* userData = nullptr;
    float radius = 0.0f;
    // The cylinder part only.
    float height = 0.0f;
    int climbingMode = CLIMB_CONSTRAINED;
    // Finite values; radius and height above 0; skin width, step offset and slope limit not negative.
    bool isValid() const;
};

struct NxControllerInternals;
class NxControllerManager;

class NxController
{
public:
    // Moves by disp against the shapes whose group bit is set in activeGroups, and reports what it
    // touched to the callback before returning. collisionFlags receives NxControllerFlag bits.
    void move(const NxVec3& disp, uint32_t activeGroups, float minDist, uint32_t& collisionFlags,
              float sharpness = 1.0f, const void* groupsMask = nullptr);
    // Places the capsule centre without collision.
    bool setPosition(const NxExtendedVec3& position);
    // The smoothed position (equal to the debug position with sharpness 1) and the exact one.
    const NxExtendedVec3& getFilteredPosition() const { return m_Filtered; }
    const NxExtendedVec3& getPosition() const { return m_Filtered; }
    const NxExtendedVec3& getDebugPosition() const { return m_Position; }
    NxActor* getActor() const { return m_Actor; }
    void setStepOffset(float offset);
    float getStepOffset() const { return m_Desc.stepOffset; }
    // Off: the controller passes through everything and nothing meets it.
    void setCollision(bool enabled);
    bool getCollision() const { return m_Collision; }
    bool setRadius(float radius);
    float getRadius() const { return m_Desc.radius; }
    bool setHeight(float height);
    float getHeight() const { return m_Desc.height; }
    float getSkinWidth() const { return m_Desc.skinWidth; }
    float getSlopeLimit() const { return m_Desc.slopeLimit; }
    int getInteraction() const { return m_Desc.interactionFlag; }
    // Cached scene data is dropped (the kit keeps none: every move sweeps the live scene).
    void reportSceneChanged() {}
    NxScene& getScene() const { return *m_Scene; }
    void* getUserData() const { return m_Desc.userData; }
    void* userData = nullptr;

private:
    friend class NxControllerManager;
    friend struct NxControllerInternals;
    NxController(NxControllerManager& manager, NxScene& scene, const NxCapsuleControllerDesc& desc, NxActor& actor);
    ~NxController();
    void PlaceActor();

    NxControllerManager* m_Manager;
    NxScene* m_Scene;
    NxCapsuleControllerDesc m_Desc;
    NxActor* m_Actor;
    NxExtendedVec3 m_Position;
    NxExtendedVec3 m_Filtered;
    bool m_Collision = true;
    bool m_Grounded = false;
};

class NxControllerManager
{
public:
    // Null (reported through the scene) for an invalid description.
    NxController* createController(NxScene* scene, const NxCapsuleControllerDesc& desc);
    void releaseController(NxController& controller);
    uint32_t getNbControllers() const { return m_Count; }
    NxController* getController(uint32_t index) const { return index < m_Count ? m_Controllers[index] : nullptr; }
    // The controller whose actor this is, or null.
    NxController* FindByActor(const NxActor& actor) const;
    void purgeControllers();
    NxUserAllocator& getAllocator() const { return *m_Allocator; }

private:
    friend NxControllerManager* NxCreateControllerManager(NxUserAllocator* allocator);
    friend void NxReleaseControllerManager(NxControllerManager* manager);
    explicit NxControllerManager(NxUserAllocator& allocator) : m_Allocator(&allocator) {}
    ~NxControllerManager();
    bool Grow();

    NxUserAllocator* m_Allocator;
    NxController** m_Controllers = nullptr;
    uint32_t m_Count = 0;
    uint32_t m_Capacity = 0;
};

// The manager and its controllers live in blocks of the given allocator (required).
NxControllerManager* NxCreateControllerManager(NxUserAllocator* allocator);
// Releases the remaining controllers, then the manager.
void NxReleaseControllerManager(NxControllerManager* manager);

// ---- Cloth (PhysicsKitCloth.cpp) ----
// A triangle mesh simulated as particles joined by stretching and bending links (Bullet's
// btSoftBody in a soft-rigid world of the scene's own), colliding with the scene's solid shapes
// (triangle meshes included) and, with NX_CLF_COLLISION_TWOWAY or a two-way attachment, pushing the
// bodies back. Tearing, attachments, sleeping and the receive buffers are the kit's own code.

enum NxClothFlag
{
    NX_CLF_PRESSURE = 0x1,
    NX_CLF_STATIC = 0x2,
    NX_CLF_DISABLE_COLLISION = 0x4,
    NX_CLF_SELFCOLLISION = 0x8,
    NX_CLF_GRAVITY = 0x20,
    NX_CLF_BENDING = 0x40,
    NX_CLF_DAMPING = 0x100,
    NX_CLF_COLLISION_TWOWAY = 0x200,
    NX_CLF_TEARABLE = 0x1000,
};
// Cloth-mesh cooking flags (NX_MF_16_BIT_INDICES as for triangle meshes).
enum { NX_CLOTH_MESH_TEARABLE = 0x100 };
enum NxClothAttachmentFlag
{
    NX_CLOTH_ATTACHMENT_TWOWAY = 1,
    NX_CLOTH_ATTACHMENT_TEARABLE = 2,
};
// Receive-buffer flags.
enum { NX_MDF_16_BIT_INDICES = 1 };

struct NxClothMeshDesc : NxSimpleTriangleMesh
{
    const void* vertexMasses = nullptr;
    uint32_t vertexMassStrideBytes = 0;
    const void* vertexFlags = nullptr;
    uint32_t vertexFlagStrideBytes = 0;
};

// Cooks into the stream; false (reported) for what the kit refuses: no points or triangles, a stride
// too small, non-finite points, indices naming no vertex.
bool NxCookClothMesh(const NxClothMeshDesc& desc, NxStream& stream);

class NxClothMesh
{
public:
    uint32_t getReferenceCount() const { return m_References; }
    const std::vector<NxVec3>& getPoints() const { return m_Points; }
    const std::vector<uint32_t>& getTriangles() const { return m_Triangles; }
    bool isTearable() const { return m_Tearable; }

private:
    friend class NxPhysicsSDK;
    friend class NxScene;
    friend class NxCloth;
    std::vector<NxVec3> m_Points;
    std::vector<uint32_t> m_Triangles;
    bool m_Tearable = false;
    uint32_t m_References = 0;
};

// Where the kit writes a cloth's results: positions and normals (maxVertices), indices (maxIndices),
// and for every vertex tearing adds the index of the vertex it was split from; the counters receive
// the current numbers after each simulation.
struct NxMeshData
{
    void* verticesPosBegin = nullptr;
    void* verticesNormalBegin = nullptr;
    uint32_t verticesPosByteStride = 0;
    uint32_t verticesNormalByteStride = 0;
    uint32_t maxVertices = 0;
    uint32_t* numVerticesPtr = nullptr;
    void* indicesBegin = nullptr;
    uint32_t indicesByteStride = 0;
    uint32_t maxIndices = 0;
    uint32_t* numIndicesPtr = nullptr;
    void* parentIndicesBegin = nullptr;
    uint32_t parentIndicesByteStride = 0;
    uint32_t maxParentIndices = 0;
    uint32_t* numParentIndicesPtr = nullptr;
    uint32_t flags = 0;
};

struct NxBounds3
{
    NxVec3 min{FLT_MAX, FLT_MAX, FLT_MAX};
    NxVec3 max{-FLT_MAX, -FLT_MAX, -FLT_MAX};
};

struct NxClothDesc
{
    NxClothMesh* clothMesh = nullptr;
    NxPose globalPose;
    float thickness = 0.01f;
    float selfCollisionThickness = 0.2f;
    float density = 1.0f;
    float bendingStiffness = 1.0f;
    float stretchingStiffness = 1.0f;
    float hardStretchLimitationFactor = 1.0f;
    float dampingCoefficient = 0.5f;
    float friction = 0.5f;
    float pressure = 1.0f;
    float tearFactor = 1.5f;
    float collisionResponseCoefficient = 0.2f;
    float attachmentResponseCoefficient = 0.2f;
    float attachmentTearFactor = 1.5f;
    float toFluidResponseCoefficient = 1.0f;
    float fromFluidResponseCoefficient = 1.0f;
    float minAdhereVelocity = 1.0f;
    uint32_t solverIterations = 5;
    uint32_t hierarchicalSolverIterations = 2;
    NxVec3 externalAcceleration;
    NxVec3 windAcceleration;
    float wakeUpCounter = 0.39999998f;
    float sleepLinearVelocity = -1.0f;
    NxMeshData meshData;
    uint16_t collisionGroup = 0;
    uint32_t groupsMask[4] = {0, 0, 0, 0};
    uint16_t forceFieldMaterial = 0;
    NxBounds3 validBounds;
    float relativeGridSpacing = 0.25f;
    uint32_t flags = NX_CLF_GRAVITY;
    void* userData = nullptr;
    const char* name = nullptr;
    void* compartment = nullptr;
    // A cloth mesh, finite values in range, receive buffers that hold the mesh.
    bool isValid() const;
};

// How far a constrained particle may leave its constrain position (skinned cloth): within
// maxDistance of it (the sphere moved by maxDistanceBias x maxDistance along the constrain normal),
// and outside the sphere of collisionSphereRadius whose centre lies collisionSphereRadius +
// collisionSphereDistance behind it along the normal (only while normals are given).
struct NxClothConstrainCoefficients
{
    float maxDistance = 0.0f;
    float maxDistanceBias = 0.0f;
    float collisionSphereRadius = 0.0f;
    float collisionSphereDistance = 0.0f;
};

struct NxClothInternals;

class NxCloth
{
public:
    NxScene& getScene() const { return *m_Scene; }
    NxClothMesh* getClothMesh() const { return m_Desc.clothMesh; }
    void* userData = nullptr;

    uint32_t getFlags() const { return m_Desc.flags; }
    void setFlags(uint32_t flags);
    float getBendingStiffness() const { return m_Desc.bendingStiffness; }
    void setBendingStiffness(float value);
    float getStretchingStiffness() const { return m_Desc.stretchingStiffness; }
    void setStretchingStiffness(float value);
    float getDampingCoefficient() const { return m_Desc.dampingCoefficient; }
    void setDampingCoefficient(float value);
    float getThickness() const { return m_Desc.thickness; }
    void setThickness(float value);
    float getSelfCollisionThickness() const { return m_Desc.selfCollisionThickness; }
    void setSelfCollisionThickness(float value);
    float getFriction() const { return m_Desc.friction; }
    void setFriction(float value);
    float getDensity() const { return m_Desc.density; }
    float getPressure() const { return m_Desc.pressure; }
    void setPressure(float value);
    float getTearFactor() const { return m_Desc.tearFactor; }
    void setTearFactor(float value);
    float getCollisionResponseCoefficient() const { return m_Desc.collisionResponseCoefficient; }
    void setCollisionResponseCoefficient(float value);
    float getAttachmentTearFactor() const { return m_Desc.attachmentTearFactor; }
    void setAttachmentTearFactor(float value);
    float getAttachmentResponseCoefficient() const { return m_Desc.attachmentResponseCoefficient; }
    void setAttachmentResponseCoefficient(float value);
    NxVec3 getExternalAcceleration() const { return m_Desc.externalAcceleration; }
    void setExternalAcceleration(const NxVec3& acceleration);
    uint16_t getGroup() const { return m_Desc.collisionGroup; }

    bool isSleeping() const;
    void putToSleep();
    void wakeUp(float wakeCounter = 0.39999998f);
    // A force on the particles within radius of position, falling off linearly (mode NxForceMode).
    void addDirectedForceAtPos(const NxVec3& position, const NxVec3& force, float radius, int mode = NX_FORCE);
    // The particles touching the shape (within the thickness) follow it from now on.
    void attachToShape(const NxShape* shape, uint32_t attachmentFlags);
    void detachFromShape(const NxShape* shape);
    uint32_t getNumberOfParticles() const;
    // Current particle positions (as the receive buffers get them).
    void getPositions(std::vector<NxVec3>& positions) const;
    // One entry per particle, read at the byte stride (at least 12, or 16 for coefficients): the
    // particles placed (at rest), and the constraints every later step keeps them within.
    void setPositions(const void* buffer, uint32_t byteStride);
    void setConstrainPositions(const void* buffer, uint32_t byteStride);
    void setConstrainNormals(const void* buffer, uint32_t byteStride);
    void setConstrainCoefficients(const NxClothConstrainCoefficients* coefficients, uint32_t byteStride);
    const std::vector<NxClothConstrainCoefficients>& getConstrainCoefficients() const;
    const std::vector<NxVec3>& getConstrainPositions() const;

    // The calls a fake scene's cloth recorded.
    const std::vector<std::string>& GetCallLog() const { return m_CallLog; }
    NxClothInternals& Internals() { return *m_Internals; }

private:
    friend class NxScene;
    NxCloth(NxScene& scene, const NxClothDesc& desc);
    ~NxCloth();
    void Record(const std::string& call);
    NxScene* m_Scene;
    NxClothDesc m_Desc;
    std::vector<std::string> m_CallLog;
    NxClothInternals* m_Internals;
};

// ---- Wheel shapes (PhysicsKitWheel.cpp) ----
// The wheel part of a shape of type NX_SHAPE_WHEEL. The wheel meets nothing but the ray of its
// suspension: it has no collision and no mass on its actor, and scene queries do not see it.
// Values that are not finite, or out of range, are refused through the output stream.
class NxWheelShape
{
public:
    NxShape& getShape() const { return *m_Shape; }
    void setRadius(float radius) { m_Shape->setRadius(radius); }
    float getRadius() const { return m_Shape->getRadius(); }
    void setSuspensionTravel(float travel);
    float getSuspensionTravel() const { return m_Desc.suspensionTravel; }
    void setSuspension(const NxSpringDesc& spring);
    NxSpringDesc getSuspension() const { return m_Desc.suspension; }
    void setLongitudalTireForceFunction(const NxTireFunctionDesc& function);
    NxTireFunctionDesc getLongitudalTireForceFunction() const { return m_Desc.longitudalTireForceFunction; }
    void setLateralTireForceFunction(const NxTireFunctionDesc& function);
    NxTireFunctionDesc getLateralTireForceFunction() const { return m_Desc.lateralTireForceFunction; }
    void setInverseWheelMass(float inverseMass);
    float getInverseWheelMass() const { return m_Desc.inverseWheelMass; }
    void setWheelFlags(uint32_t flags) { m_Desc.wheelFlags = flags; }
    uint32_t getWheelFlags() const { return m_Desc.wheelFlags; }
    void setMotorTorque(float torque);
    float getMotorTorque() const { return m_Desc.motorTorque; }
    // Negative brake torques brake nothing.
    void setBrakeTorque(float torque);
    float getBrakeTorque() const { return m_Desc.brakeTorque; }
    void setSteerAngle(float radians);
    float getSteerAngle() const { return m_Desc.steerAngle; }
    // Radians per second about the axle.
    void setAxleSpeed(float speed);
    float getAxleSpeed() const { return m_AxleSpeed; }
    // The shape touched in the last step, with its contact data; null (data untouched) in the air.
    NxShape* getContact(NxWheelContactData& data) const;

private:
    friend class NxShape;
    friend class NxScene;
    NxWheelShape(NxShape& shape, const NxWheelDesc& desc) : m_Shape(&shape), m_Desc(desc) {}
    bool Refuse(bool valid, const char* message) const;

    NxShape* m_Shape;
    NxWheelDesc m_Desc;
    float m_AxleSpeed = 0.0f;
    NxShape* m_ContactShape = nullptr;
    NxWheelContactData m_Contact;
};
