/*
 * Runs a scene, actor and shape interface on top of a Bullet dynamics world. Validated
 * descriptions become shapes that own Bullet geometry and actors that own one Bullet body or
 * static object, which RebuildCollision takes out of the world and puts back when the pair
 * filter's inputs change. simulate prepares the bodies, steps Bullet, copies poses back and queues
 * trigger and contact events; fetchResults delivers them afterwards. Queries get from Bullet
 * objects to shapes through user pointers, with the user index telling actors from triggers.
 * Scenes must be released before the meshes their shapes refer to.
 */
#include "PhysicsKit.h"
#include "PhysicsKitHeightField.h"
#include "PhysicsKitMeshes.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include <btBulletCollisionCommon.h>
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
btQuaternion ToBt(const NxQuat& q)
{
    return btQuaternion(q.x, q.y, q.z, q.w);
}
NxQuat FromBt(const btQuaternion& q)
{
    return NxQuat(q.x(), q.y(), q.z(), q.w());
}
// Bullet transforms need a unit rotation, so the quaternion is normalised here: (0, 0, 0, 2)
// becomes (0, 0, 0, 1). One too short to have a direction, such as all zeros, becomes the identity
// instead of dividing by nearly zero.
btTransform ToBt(const NxPose& p)
{
    btQuaternion q = ToBt(p.q);
    if (q.length2() < 1e-12f)
        q = btQuaternion::getIdentity();
    else
        q.normalize();
    return btTransform(q, ToBt(p.t));
}
// Shape pairs are stored once, in address order.
std::pair<const NxShape*, const NxShape*> PairKey(const NxShape& a, const NxShape& b)
{
    // Both argument orders give the same key, so flags set for (a, b) are found when asking for
    // (b, a). The key is only valid while both shapes live; ~NxShape erases the entries that name
    // it.
    return &a < &b ? std::make_pair(&a, &b) : std::make_pair(&b, &a);
}

NxPose FromBt(const btTransform& t)
{
    NxPose pose;
    pose.q = FromBt(t.getRotation());
    pose.t = FromBt(t.getOrigin());
    return pose;
}

// A collision object's owner: the actor (its compound of solid shapes) or one trigger shape.
enum ObjectKind
{
    // Stored as the Bullet object's user index. It decides what the user pointer is cast to: an
    // NxActor for the first kind, an NxShape for the second. The two must be set together.
    kActorObject = 0,
    kTriggerObject = 1,
};

bool IsTrigger(const NxShape& shape)
{
    return (shape.getFlags() & NX_TRIGGER_ENABLE) != 0;
}

// The kit shape behind child `child` of an actor's collision object: a child of its compound, or
// the one shape the object carries itself (whatever the index).
NxShape* SolidShapeOf(const btCollisionObject& object, int child)
{
    const btCollisionShape* shape = object.getCollisionShape();
    if (shape == nullptr)
        return nullptr;
    // RebuildCollision installs a lone, unshifted shape without the compound, so the user pointer
    // is the kit shape itself.
    if (!shape->isCompound())
        return static_cast<NxShape*>(shape->getUserPointer());
    const btCompoundShape* compound = static_cast<const btCompoundShape*>(shape);
    // A mesh or height field inside the compound reports its triangle index in place of the child's.
    if (compound->getNumChildShapes() == 1)
        return static_cast<NxShape*>(compound->getChildShape(0)->getUserPointer());
    // Rejects an index that names no child, such as -1, before it reaches Bullet's child array.
    if (child < 0 || child >= compound->getNumChildShapes())
        return nullptr;
    return static_cast<NxShape*>(compound->getChildShape(child)->getUserPointer());
}

} // namespace

// The Bullet side of a shape. The actor's compound and the trigger object hold plain pointers to
// the geometry, so whoever replaces it must have the actor rebuild its collision afterwards.
struct NxShapeInternals
{
    std::unique_ptr<btCollisionShape> geometry;
    // Where the geometry sits in the shape's frame (height fields: Bullet centres them).
    btTransform offset = btTransform::getIdentity();
    std::unique_ptr<btCollisionObject> triggerObject;
    // True exactly while the trigger object is in the world. RebuildCollision and ~NxShape rely on
    // it to remove the object once and only if it was added.
    bool triggerInWorld = false;
};

// The Bullet side of an actor: either a body (dynamic) or a static object is set, never both. The
// compound is declared first and so destroyed last, after the object that points to it.
struct NxActorInternals
{
    btCompoundShape compound{true, 0};
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCollisionObject> staticObject;
    bool inWorld = false;
    // Trigger shapes of the actor in the world, which follow its pose after every step.
    int triggersInWorld = 0;

    // The one collision object of the actor, for code that does not care whether it is a body or
    // static.
    btCollisionObject* Object() { return body ? static_cast<btCollisionObject*>(body.get()) : staticObject.get(); }
};

// Bullet asks this filter when a broadphase pair first appears, not again while the pair lives.
// Objects therefore have to leave and re-enter the world for a changed answer to count.
class KitFilter : public btOverlapFilterCallback
{
public:
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
};

struct NxSceneInternals
{
    explicit NxSceneInternals(NxScene& owner) : scene(owner)
    {
        world.setGravity(btVector3(0, 0, 0));
        world.getPairCache()->setOverlapFilterCallback(&filter);
    }
    // The filter is declared after the world and so destroyed before it. Taking it out here keeps
    // the pair cache from holding a pointer to a dead filter while the world goes down.
    ~NxSceneInternals() { world.getPairCache()->setOverlapFilterCallback(nullptr); }

    // Solid shapes of a collision object's owner, or its one trigger shape.
    void OwnerShapes(const btCollisionObject& object, std::vector<const NxShape*>& shapes, const NxActor*& actor) const
    {
        shapes.clear();
        // A trigger object stands for a single shape, and its user pointer is that shape rather
        // than the actor.
        if (object.getUserIndex() == kTriggerObject)
        {
            const NxShape* shape = static_cast<const NxShape*>(object.getUserPointer());
            shapes.push_back(shape);
            actor = &shape->getActor();
            return;
        }
        actor = static_cast<const NxActor*>(object.getUserPointer());
        for (uint32_t i = 0; i < actor->getNbShapes(); ++i)
            if (!IsTrigger(*actor->getShapes()[i]))
                shapes.push_back(actor->getShapes()[i]);
    }

    // Decides for two whole Bullet objects, not for single shapes: one shape pair that
    // ShouldCollide accepts lets the object pair through. Cheap refusals come first (two triggers,
    // the same actor, nothing that can move) and the shape-by-shape search last.
    bool PairAllowed(const btCollisionObject& a, const btCollisionObject& b) const
    {
        if (a.getUserIndex() == kTriggerObject && b.getUserIndex() == kTriggerObject)
            return false;
        std::vector<const NxShape*> shapesA, shapesB;
        const NxActor* actorA = nullptr;
        const NxActor* actorB = nullptr;
        OwnerShapes(a, shapesA, actorA);
        OwnerShapes(b, shapesB, actorB);
        if (actorA == actorB)
            return false;
        // Triggers notice bodies (kinematic ones too), not other static shapes.
        if ((a.getUserIndex() == kTriggerObject || b.getUserIndex() == kTriggerObject) && !actorA->isDynamic() &&
            !actorB->isDynamic())
            return false;
        // A kinematic body moves only by command, so against static or other kinematic solids it
        // needs no contact: a moving platform and the floor under it form no pair. With a trigger
        // on one side the pair is still wanted, because triggers notice kinematic bodies.
        const bool movingA = actorA->isDynamic() && !actorA->readBodyFlag(NX_BF_KINEMATIC);
        const bool movingB = actorB->isDynamic() && !actorB->readBodyFlag(NX_BF_KINEMATIC);
        if (!movingA && !movingB && a.getUserIndex() != kTriggerObject && b.getUserIndex() != kTriggerObject)
            return false;
        for (const NxShape* shapeA : shapesA)
            for (const NxShape* shapeB : shapesB)
                if (scene.ShouldCollide(*shapeA, *shapeB))
                    return true;
        return false;
    }

    // Bullet fills its contact and pair-algorithm pools (4,096 records each by default, 4.4 MB a
    // scene) at construction, writing every record, and the player makes several scenes at start,
    // most of which never touch a contact; a pool that runs out falls back to the heap, so small
    // pools only move the first allocations to the scenes that have contacts.
    static btDefaultCollisionConstructionInfo PoolSizes()
    {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = kContactPoolRecords;
        info.m_defaultMaxCollisionAlgorithmPoolSize = kContactPoolRecords;
        return info;
    }
    // Records in each of the two pools set above.
    static constexpr int kContactPoolRecords = 32;

    NxScene& scene;
    btDefaultCollisionConfiguration configuration{PoolSizes()};
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    KitFilter filter;
    // Holds only non-zero flags; setShapePairFlags erases an entry that is set to 0, so a missing
    // entry means no special treatment.
    std::map<std::pair<const NxShape*, const NxShape*>, uint32_t> shapePairFlags;

    // The previous step's overlapping (trigger, other) shapes and touching actor pairs.
    std::map<std::pair<NxShape*, NxShape*>, int> triggerPairs;
    // Keyed with the lower actor address first, so that a pair whose bodies Bullet reports in the
    // other order next step still counts as the same touch.
    std::map<std::pair<NxActor*, NxActor*>, NxContactPair> contactPairs;
    struct TriggerEvent
    {
        NxShape* trigger;
        NxShape* other;
        uint32_t status;
    };
    struct ContactEvent
    {
        NxContactPair pair;
        uint32_t events;
    };
    // Events wait in these two queues, filled by CollectPairs and the Inject calls, until
    // fetchResults empties them.
    std::vector<TriggerEvent> pendingTriggers;
    std::vector<ContactEvent> pendingContacts;
};

bool KitFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const
{
    const btCollisionObject* a = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
    const btCollisionObject* b = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
    // An object without a proxy owner cannot be judged by kit rules, so the pair is refused.
    if (a == nullptr || b == nullptr)
        return false;
    // The filter has no scene of its own: it finds it through the first object's owner, which the
    // user index tells how to read. Both objects live in the same world, so either owner would
    // give the same scene.
    const NxActor* owner = a->getUserIndex() == kTriggerObject
                               ? &static_cast<const NxShape*>(a->getUserPointer())->getActor()
                               : static_cast<const NxActor*>(a->getUserPointer());
    return const_cast<NxScene&>(owner->getScene()).Internals().PairAllowed(*a, *b);
}

namespace
{
// Friction and restitution of each new contact point from the two shapes' materials.
bool CombineMaterials(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int partId0, int index0,
                      const btCollisionObjectWrapper* wrap1, int partId1, int index1)
{
    // Runs before the null checks below, so it sees each new point, even one whose shapes carry no
    // kit shape.
    NxSmoothSphereContact(point, wrap0, partId0, index0, wrap1, partId1, index1);
    // The wrappers carry the leaf geometry, not the compound, so the user pointer set in
    // RebuildGeometry leads straight to the kit shape.
    const NxShape* shape0 = static_cast<const NxShape*>(wrap0->getCollisionShape()->getUserPointer());
    const NxShape* shape1 = static_cast<const NxShape*>(wrap1->getCollisionShape()->getUserPointer());
    if (shape0 == nullptr || shape1 == nullptr)
        return false;
    const NxScene& scene = shape0->getActor().getScene();
    const NxMaterial* material0 = scene.getMaterialFromIndex(shape0->getMaterial());
    const NxMaterial* material1 = scene.getMaterialFromIndex(shape1->getMaterial());
    // An index whose material was released, or never existed, falls back to the default material
    // in slot 0.
    if (material0 == nullptr)
        material0 = scene.getMaterialFromIndex(0);
    if (material1 == nullptr)
        material1 = scene.getMaterialFromIndex(0);
    if (material0 == nullptr || material1 == nullptr)
        return false;
    const NxMaterialDesc& m0 = material0->getDesc();
    const NxMaterialDesc& m1 = material1->getDesc();
    // Bullet has a single friction value per contact point; the kit's dynamic friction is what
    // feeds it.
    float friction = NxCombine(m0.dynamicFriction, m1.dynamicFriction, m0.frictionCombineMode, m1.frictionCombineMode);
    // One side with friction disabled is enough to make the contact frictionless, whatever the
    // other material says.
    if (((m0.flags | m1.flags) & NX_MF_DISABLE_FRICTION) != 0)
        friction = 0.0f;
    point.m_combinedFriction = std::max(0.0f, friction);
    point.m_combinedRestitution = std::clamp(
        NxCombine(m0.restitution, m1.restitution, m0.restitutionCombineMode, m1.restitutionCombineMode), 0.0f, 1.0f);
    return true;
}

// Bullet has one global contact-added hook. A function-local static of this type in the scene
// constructor sets it once, before the first scene can step.
struct ContactCallbackInstaller
{
    ContactCallbackInstaller() { gContactAddedCallback = &CombineMaterials; }
};
} // namespace

bool NxVec3::IsFinite() const
{
    return Finite(x) && Finite(y) && Finite(z);
}

bool NxQuat::IsFinite() const
{
    return Finite(x) && Finite(y) && Finite(z) && Finite(w);
}

// The higher of the two modes decides for both sides. 0.2 with NX_CM_AVERAGE against 0.6 with
// NX_CM_MAX gives 0.6, not the average 0.4, since MAX is the top of the valid range.
float NxCombine(float a, float b, int modeA, int modeB)
{
    switch (std::max(modeA, modeB))
    {
        case NX_CM_MIN:
            return std::min(a, b);
        case NX_CM_MULTIPLY:
            return a * b;
        case NX_CM_MAX:
            return std::max(a, b);
        default:
            return (a + b) * 0.5f;
    }
}

bool NxMaterialDesc::isValid() const
{
    // Finiteness is tested first because comparisons with NaN are false: a NaN friction would slip
    // through the range checks below.
    if (!Finite(dynamicFriction) || !Finite(staticFriction) || !Finite(restitution) || !Finite(dynamicFrictionV) ||
        !Finite(staticFrictionV) || !dirOfAnisotropy.IsFinite())
        return false;
    if (dynamicFriction < 0.0f || staticFriction < 0.0f || restitution < 0.0f || restitution > 1.0f)
        return false;
    if (frictionCombineMode < NX_CM_AVERAGE || frictionCombineMode > NX_CM_MAX || restitutionCombineMode < NX_CM_AVERAGE ||
        restitutionCombineMode > NX_CM_MAX)
        return false;
    return true;
}

bool NxShapeDesc::isValid() const
{
    if (!localPose.IsFinite() || !Finite(density) || !Finite(mass) || !Finite(skinWidth))
        return false;
    // Collision groups index 32 words of 32 bits, one bit for each other group, so 31 is the
    // highest usable number.
    if (group >= 32)
        return false;
    switch (type)
    {
        case NX_SHAPE_BOX:
            // Zero extents are allowed for a box, so a flat one is valid, while the round shapes
            // below need a positive radius.
            return dimensions.IsFinite() && dimensions.x >= 0.0f && dimensions.y >= 0.0f && dimensions.z >= 0.0f;
        case NX_SHAPE_SPHERE:
            return Finite(radius) && radius > 0.0f;
        case NX_SHAPE_CAPSULE:
            return Finite(radius) && Finite(height) && radius > 0.0f && height >= 0.0f;
        case NX_SHAPE_CONVEX:
            return convexMesh != nullptr;
        case NX_SHAPE_MESH:
            return triangleMesh != nullptr;
        case NX_SHAPE_HEIGHTFIELD:
        {
            // Bullet's cell walk divides by the scales and steps through the field in float: scales
            // far below a millionth or a field wider than 1e9 leave it stepping without end.
            if (heightField == nullptr || heightField->getNbRows() < 2)
                return false;
            auto usable = [](float scale, float cells) {
                return std::isfinite(scale) && scale >= 1e-6f && (double)scale * cells <= 1e9;
            };
            // Heights are taken at their largest sample, 32767, so the height scale may reach
            // about 30,518. Rows and columns count cells, one fewer than samples: 257 rows at a
            // scale of 2 span 512 units.
            return usable(heightScale, 32767.0f) && usable(rowScale, (float)(heightField->getNbRows() - 1)) &&
                   usable(columnScale, (float)(heightField->getNbColumns() - 1));
        }
        case NX_SHAPE_WHEEL:
            return Finite(radius) && radius > 0.0f && wheel.isValid();
    }
    // A type outside the cases above is refused, which RebuildGeometry depends on: it has no case
    // for one either.
    return false;
}

bool NxBodyDesc::isValid() const
{
    if (!massLocalPose.IsFinite() || !massSpaceInertia.IsFinite() || !linearVelocity.IsFinite() ||
        !angularVelocity.IsFinite())
        return false;
    // A mass of 0 passes here and means that the mass is to come from the shapes;
    // NxActorDesc::isValid checks that they can supply it.
    if (!Finite(mass) || mass < 0.0f || !Finite(wakeUpCounter) || wakeUpCounter < 0.0f)
        return false;
    if (!Finite(linearDamping) || !Finite(angularDamping) || linearDamping < 0.0f || angularDamping < 0.0f)
        return false;
    if (massSpaceInertia.x < 0.0f || massSpaceInertia.y < 0.0f || massSpaceInertia.z < 0.0f)
        return false;
    // setSolverIterationCount clamps to this same range of 1 to 255.
    if (solverIterationCount < 1 || solverIterationCount > 255)
        return false;
    return true;
}

bool NxActorDesc::isValid() const
{
    if (!globalPose.IsFinite() || !Finite(density) || density < 0.0f)
        return false;
    for (const NxShapeDesc* shape : shapes)
        if (shape == nullptr || !shape->isValid())
            return false;
    if (body != nullptr)
    {
        if (!body->isValid())
            return false;
        // A body needs a mass: given, or from shapes with a density.
        const bool massGiven = body->mass > 0.0f;
        // The constructor takes a missing mass from the shapes' volumes, which needs both a
        // positive density and at least one shape. A body with its own mass may have no shapes at
        // all.
        if (!massGiven && (density <= 0.0f || shapes.empty()))
            return false;
    }
    else if (shapes.empty())
        return false;
    return true;
}

// ---- Shapes ----

NxShape::NxShape(NxActor& actor, const NxShapeDesc& desc)
    : userData(desc.userData), m_Actor(&actor), m_Desc(desc), m_Internals(new NxShapeInternals)
{
    // Meshes and height fields are shared between shapes and only counted here. The destructor
    // takes one off by the same type test, so the type must not change during the shape's life.
    if (m_Desc.type == NX_SHAPE_CONVEX)
        ++m_Desc.convexMesh->m_References;
    if (m_Desc.type == NX_SHAPE_MESH)
        ++m_Desc.triangleMesh->m_References;
    if (m_Desc.type == NX_SHAPE_HEIGHTFIELD)
        ++m_Desc.heightField->m_References;
    if (m_Desc.type == NX_SHAPE_WHEEL)
    {
        // The wheel's own state lives beside the shape, and the scene keeps a list of wheel
        // shapes. m_Wheel being set is also how raycast, the compound and the mass calculation
        // recognise a wheel.
        m_Wheel.reset(new NxWheelShape(*this, m_Desc.wheel));
        actor.getScene().m_Wheels.push_back(this);
    }
    RebuildGeometry();
}

btCollisionShape* NxShape::BulletShape() const
{
    return m_Internals->geometry.get();
}

NxShape::~NxShape()
{
    if (m_Desc.type == NX_SHAPE_CONVEX)
        --m_Desc.convexMesh->m_References;
    if (m_Desc.type == NX_SHAPE_MESH)
        --m_Desc.triangleMesh->m_References;
    if (m_Desc.type == NX_SHAPE_HEIGHTFIELD)
        --m_Desc.heightField->m_References;
    // The scene must drop its references while the shape's members still exist: cloth attachments,
    // known trigger pairs and queued events that would otherwise point to a deleted shape.
    m_Actor->getScene().ForgetShape(*this);
    m_Actor->getScene().ForgetWheelContacts(*this);
    // The trigger object is owned by this shape, so it has to leave the world before the member
    // that holds it is destroyed.
    if (m_Internals->triggerInWorld)
        m_Actor->getScene().Internals().world.removeCollisionObject(m_Internals->triggerObject.get());
    auto& pairs = m_Actor->getScene().Internals().shapePairFlags;
    // The map is ordered by the first shape of each pair, and this shape may be on either side, so
    // every entry is looked at.
    for (auto it = pairs.begin(); it != pairs.end();)
        it = (it->first.first == this || it->first.second == this) ? pairs.erase(it) : std::next(it);
}

// Makes new Bullet geometry from the description and frees the old. It does not touch the actor's
// compound or the trigger object, which still refer to the old geometry; the setters therefore
// call the actor's RebuildCollision right after it.
void NxShape::RebuildGeometry()
{
    switch (m_Desc.type)
    {
        case NX_SHAPE_BOX:
        {
            // Dimensions are half extents, as Bullet's box takes them. The margin below is half
            // the thinnest one, at most 0.04: half extents (1, 0.02, 1) get 0.01, a box of 0.5
            // each way gets 0.04.
            const btVector3 half = ToBt(m_Desc.dimensions);
            btBoxShape* box = new btBoxShape(half);
            // Bullet keeps its margin inside the box: thin boxes need a thinner one.
            box->setMargin(std::min(0.04f, 0.5f * std::max(1e-4f, std::min({half.x(), half.y(), half.z()}))));
            m_Internals->geometry.reset(box);
            break;
        }
        case NX_SHAPE_SPHERE:
        // A wheel's sphere gives its bounds only.
        case NX_SHAPE_WHEEL:
            m_Internals->geometry.reset(new btSphereShape(m_Desc.radius));
            break;
        case NX_SHAPE_CAPSULE:
            // Bullet's capsule runs along Y and its height is the distance between the centres of
            // the end spheres, caps not counted. Swept capsules get a minimum radius.
            m_Internals->geometry.reset(new btCapsuleShape(
                (m_Desc.capsuleFlags & NX_SWEPT_SHAPE) != 0 ? std::max(m_Desc.radius, kNxSweptCapsuleMinRadius)
                                                            : m_Desc.radius,
                m_Desc.height));
            break;
        case NX_SHAPE_CONVEX:
        case NX_SHAPE_MESH:
            m_Internals->geometry.reset(CreateCookedMeshGeometry(m_Desc));
            break;
        case NX_SHAPE_HEIGHTFIELD:
            // Also fills in the offset, which must then be applied wherever this geometry is
            // placed: in the compound, the trigger object, the bounds and the ray test.
            m_Internals->geometry.reset(CreateHeightFieldGeometry(m_Desc, m_Internals->offset));
            break;
    }
    // New geometry starts without a user pointer. SolidShapeOf and CombineMaterials both find the
    // kit shape through it, so a replaced geometry must be tagged again.
    m_Internals->geometry->setUserPointer(this);
}

void NxShape::setLocalPose(const NxPose& pose)
{
    if (!pose.IsFinite())
    {
        m_Actor->getScene().ReportError(NXE_INVALID_PARAMETER, "NxShape::setLocalPose: pose is not finite");
        return;
    }
    m_Desc.localPose = pose;
    // The local pose is baked into the compound's child transform, so the compound has to be built
    // again.
    m_Actor->RebuildCollision();
}

NxPose NxShape::getGlobalPose() const
{
    // Actor pose first, then the shape's local pose: an actor at y = 4 with a shape 1 above its
    // origin gives y = 5.
    return FromBt(ToBt(m_Actor->getGlobalPose()) * ToBt(m_Desc.localPose));
}

// Moves the whole actor so that this shape ends up at the pose; the local pose stays. A shape 1
// above the actor's origin that is sent to y = 5 puts the actor at y = 4.
void NxShape::setGlobalPose(const NxPose& pose)
{
    if (!pose.IsFinite())
    {
        m_Actor->getScene().ReportError(NXE_INVALID_PARAMETER, "NxShape::setGlobalPose: pose is not finite");
        return;
    }
    m_Actor->setGlobalPose(FromBt(ToBt(pose) * ToBt(m_Desc.localPose).inverse()));
}

void NxShape::setGroup(uint16_t group)
{
    if (group >= 32)
    {
        m_Actor->getScene().ReportError(NXE_INVALID_PARAMETER, "NxShape::setGroup: group must be below 32");
        return;
    }
    m_Desc.group = group;
    // The pair filter reads the group but is asked only about new pairs, so the actor's objects
    // must enter the world anew.
    m_Actor->RebuildCollision();
}

void NxShape::setFlag(uint32_t flag, bool value)
{
    const uint32_t before = m_Desc.shapeFlags;
    m_Desc.shapeFlags = value ? (before | flag) : (before & ~flag);
    // The exclusive or keeps only bits that really changed. Only a switch between solid and
    // trigger alters which Bullet object carries the shape; the other flags are read at the moment
    // they matter, so setting them costs no rebuild.
    if (((before ^ m_Desc.shapeFlags) & NX_TRIGGER_ENABLE) != 0)
        m_Actor->RebuildCollision();
}

void NxShape::setDimensions(const NxVec3& halfExtents)
{
    // A refused value is reported and leaves the old geometry in place, so the shape is never
    // without one.
    if (!halfExtents.IsFinite() || halfExtents.x < 0.0f || halfExtents.y < 0.0f || halfExtents.z < 0.0f)
    {
        m_Actor->getScene().ReportError(NXE_INVALID_PARAMETER, "NxBoxShape::setDimensions: invalid extents");
        return;
    }
    m_Desc.dimensions = halfExtents;
    RebuildGeometry();
    m_Actor->RebuildCollision();
}

void NxShape::setRadius(float radius)
{
    if (!Finite(radius) || radius <= 0.0f)
    {
        m_Actor->getScene().ReportError(NXE_INVALID_PARAMETER, "NxShape::setRadius: invalid radius");
        return;
    }
    m_Desc.radius = radius;
    // Geometry first, then collision: the rebuild collects the pointer that this call has just
    // replaced.
    RebuildGeometry();
    m_Actor->RebuildCollision();
}

void NxShape::setHeight(float height)
{
    if (!Finite(height) || height < 0.0f)
    {
        m_Actor->getScene().ReportError(NXE_INVALID_PARAMETER, "NxCapsuleShape::setHeight: invalid height");
        return;
    }
    m_Desc.height = height;
    RebuildGeometry();
    m_Actor->RebuildCollision();
}

// Axis-aligned bounds of the Bullet geometry at the shape's current pose, with the height-field
// offset included. They may be looser than the surface, so they serve for rejecting candidates and
// for choosing ray lengths.
void NxShape::getWorldBounds(NxVec3& minimum, NxVec3& maximum) const
{
    btVector3 lo, hi;
    const btTransform pose = ToBt(getGlobalPose()) * m_Internals->offset;
    m_Internals->geometry->getAabb(pose, lo, hi);
    minimum = FromBt(lo);
    maximum = FromBt(hi);
}

// Bullet's ray normals come from an approximate cast: the primitive's own normal at the impact is
// exact.
namespace
{
// Works out the normal in the shape's own frame and rotates it to the world. The caller's fallback
// is returned for triangle-based shapes and where the result has no direction, as at a sphere's
// very centre.
btVector3 SurfaceNormal(const NxShape& shape, const btVector3& worldPoint, const btVector3& fallback)
{
    const btTransform pose = ToBt(shape.getGlobalPose());
    const btVector3 local = pose.invXform(worldPoint);
    btVector3 normal = fallback;
    switch (shape.getType())
    {
        case NX_SHAPE_SPHERE:
        case NX_SHAPE_WHEEL:
            normal = local;
            break;
        case NX_SHAPE_CAPSULE:
        {
            const float half = 0.5f * shape.getHeight();
            // Subtracts the nearest point of the capsule's axis. With a half height of 1, the
            // impact (0.5, 1.7, 0) is measured from (0, 1, 0) and gives (0.5, 0.7, 0), a cap
            // normal; at y = 0.3 only the sideways part is left.
            normal = local - btVector3(0, std::clamp(local.y(), -half, half), 0);
            break;
        }
        case NX_SHAPE_BOX:
        {
            const btVector3 half = ToBt(shape.getDimensions());
            int axis = -1;
            float best = -1.0f;
            for (int i = 0; i < 3; ++i)
                if (half[i] > 0.0f && std::fabs(local[i]) / half[i] > best)
                {
                    best = std::fabs(local[i]) / half[i];
                    axis = i;
                }
            if (axis < 0)
                return fallback;
            normal = btVector3(0, 0, 0);
            normal[axis] = local[axis] < 0.0f ? -1.0f : 1.0f;
            break;
        }
        case NX_SHAPE_CONVEX:
        case NX_SHAPE_MESH:
        case NX_SHAPE_HEIGHTFIELD:
            // Bullet's triangle normal is exact; the hull's comes from its faces.
            return fallback;
    }
    // Too short to normalise: dividing by such a length would give noise or NaN.
    if (normal.length2() < 1e-12f)
        return fallback;
    return (pose.getBasis() * normal.normalized()).normalized();
}
} // namespace

bool NxShape::raycast(const NxVec3& origin, const NxVec3& direction, float maxDistance, NxRaycastHit& hit) const
{
    // An infinite maxDistance is accepted, because each path below either clips it to the shape or
    // only compares with it.
    if (!origin.IsFinite() || !direction.IsFinite() || std::isnan(maxDistance) || maxDistance < 0.0f)
        return false;
    // Wheels are found by their own ground rays, never by rays cast at them.
    if (m_Wheel)
        return false;
    btVector3 dir = ToBt(direction);
    if (dir.length2() < 1e-12f)
        return false;
    dir.normalize();
    if (m_Desc.type == NX_SHAPE_HEIGHTFIELD)
    {
        // Bullet's ray walk over a height field does not go through the hole filter: ours does. The
        // pose is worked out once: rays over terrains come by the thousand.
        const btTransform pose = ToBt(getGlobalPose()) * m_Internals->offset;
        btVector3 low, high;
        m_Internals->geometry->getAabb(pose, low, high);
        const btVector3 from = ToBt(origin);
        // No point of the bounds is farther than their centre distance plus their diagonal, so the
        // clip cannot lose a hit. With a diagonal of 4 and a centre 10 away the ray is at most 15
        // long.
        const float reach = (high - low).length() + ((low + high) * 0.5f - from).length() + 1.0f;
        const float length = std::min(maxDistance, reach);
        const btVector3 to = from + dir * length;
        float fraction = 1.0f;
        btVector3 normal;
        if (!HeightFieldRaycast(*m_Internals->geometry, pose, from, to, fraction, normal))
            return false;
        hit.shape = const_cast<NxShape*>(this);
        hit.worldImpact = FromBt(from + (to - from) * fraction);
        hit.worldNormal = FromBt(normal);
        // The fraction refers to the clipped ray, so it is scaled by the clipped length and not by
        // maxDistance.
        hit.distance = fraction * length;
        return hit.distance <= maxDistance;
    }
    if (m_Desc.type == NX_SHAPE_BOX)
    {
        // Bullet's convex ray cast misses rays that start within its margin of a box's surface, and
        // some short ones from further out: a box takes the exact slab test. A ray that starts
        // inside hits nothing, as Bullet's cast.
        const btTransform pose = ToBt(getGlobalPose());
        const btVector3 half = ToBt(getDimensions());
        // The ray is moved into the box's frame, where the box is six axis-aligned planes at plus
        // and minus the half extents. Rotation keeps lengths, so the parameters found below are
        // world distances.
        const btVector3 o = pose.invXform(ToBt(origin));
        const btVector3 d = pose.getBasis().transpose() * dir;
        // The ray is inside all slabs between nearT and farT. For half extents of 1, a start at x
        // = -3 and direction +x, the x slab gives 2 and 4: nearT becomes 2 and the hit lies at x =
        // -1.
        float nearT = 0.0f;
        float farT = maxDistance;
        int nearAxis = -1;
        for (int i = 0; i < 3; ++i)
        {
            // A ray parallel to this pair of planes never crosses them: it either stays between
            // them, and the axis sets no limit, or misses the box. Skipping also avoids a division
            // by nearly zero.
            if (std::fabs(d[i]) < 1e-12f)
            {
                if (o[i] < -half[i] || o[i] > half[i])
                    return false;
                continue;
            }
            float t1 = (-half[i] - o[i]) / d[i];
            float t2 = (half[i] - o[i]) / d[i];
            if (t1 > t2)
                std::swap(t1, t2);
            // Only an entry ahead of the start is recorded. Starting inside gives a negative t1 on
            // each axis, so nearAxis stays -1.
            if (t1 > nearT)
            {
                nearT = t1;
                nearAxis = i;
            }
            farT = std::min(farT, t2);
            // An empty interval means a miss. It also covers a box behind the ray, where farT
            // turns negative, and one that begins beyond maxDistance.
            if (nearT > farT)
                return false;
        }
        if (nearAxis < 0)
            return false;
        btVector3 normal(0, 0, 0);
        // The face that was entered looks against the ray: travelling towards +x hits the face
        // whose normal is -x.
        normal[nearAxis] = d[nearAxis] > 0.0f ? -1.0f : 1.0f;
        hit.shape = const_cast<NxShape*>(this);
        hit.worldImpact = FromBt(ToBt(origin) + dir * nearT);
        hit.worldNormal = FromBt((pose.getBasis() * normal).normalized());
        hit.distance = nearT;
        hit.faceID = 0;
        hit.u = hit.v = 0.0f;
        return true;
    }
    // Bullet's ray loses precision on huge lengths: clip the ray to the shape's neighbourhood.
    NxVec3 lo, hi;
    getWorldBounds(lo, hi);
    const btVector3 centre = (ToBt(lo) + ToBt(hi)) * 0.5f;
    // The same bound as for height fields, from the world box: its diagonal, the distance to its
    // centre and 1 to spare. The hit fraction is later multiplied by this shortened length.
    const float reach = (ToBt(hi) - ToBt(lo)).length() + (centre - ToBt(origin)).length() + 1.0f;
    const float length = std::min(maxDistance, reach);
    const btVector3 from = ToBt(origin);
    const btVector3 to = from + dir * length;
    // A temporary object lets Bullet's single-object test work on this shape alone, without the
    // world and without the actor's other shapes.
    btCollisionObject object;
    object.setCollisionShape(m_Internals->geometry.get());
    object.setWorldTransform(ToBt(getGlobalPose()));
    // The closest hit, with the triangle a mesh was hit on.
    struct ClosestWithTriangle : btCollisionWorld::ClosestRayResultCallback
    {
        using ClosestRayResultCallback::ClosestRayResultCallback;
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& ray, bool normalInWorldSpace) override
        {
            // Bullet may report several triangles in any order. The index is noted while
            // m_closestHitFraction still holds the earlier best, because the base call below
            // overwrites it; after a switch of order the comparison would say nothing.
            if (ray.m_hitFraction <= m_closestHitFraction)
                triangle = ray.m_localShapeInfo != nullptr ? ray.m_localShapeInfo->m_triangleIndex : -1;
            return ClosestRayResultCallback::addSingleResult(ray, normalInWorldSpace);
        }
        int triangle = -1;
    };
    ClosestWithTriangle result(from, to);
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                    btTransform(btQuaternion::getIdentity(), to), &object,
                                    m_Internals->geometry.get(), object.getWorldTransform(), result);
    if (!result.hasHit())
        return false;
    hit.shape = const_cast<NxShape*>(this);
    hit.worldImpact = FromBt(result.m_hitPointWorld);
    // Bullet's normal goes along as the fallback, which SurfaceNormal keeps for hulls and triangle
    // meshes.
    hit.worldNormal = FromBt(SurfaceNormal(*this, result.m_hitPointWorld, result.m_hitNormalWorld.normalized()));
    hit.distance = result.m_closestHitFraction * length;
    hit.faceID = 0;
    hit.u = hit.v = 0.0f;
    if (m_Desc.type == NX_SHAPE_MESH && result.triangle >= 0)
    {
        const std::vector<NxVec3>& points = m_Desc.triangleMesh->getPoints();
        const std::vector<uint32_t>& triangles = m_Desc.triangleMesh->getTriangles();
        const size_t first = (size_t)result.triangle * 3;
        // The triangle number comes from Bullet's geometry and is looked up in the kit's own
        // arrays, so both levels of indices are checked. If they do not fit, faceID, u and v stay
        // 0 and the hit still counts.
        if (first + 2 < triangles.size() && triangles[first] < points.size() && triangles[first + 1] < points.size() &&
            triangles[first + 2] < points.size())
        {
            // Barycentrics of the hit in the mesh's own frame: impact = (1 - u - v) p0 + u p1 + v p2.
            const btVector3 local = object.getWorldTransform().invXform(result.m_hitPointWorld);
            const btVector3 p0 = ToBt(points[triangles[first]]);
            const btVector3 e1 = ToBt(points[triangles[first + 1]]) - p0;
            const btVector3 e2 = ToBt(points[triangles[first + 2]]) - p0;
            const btVector3 d = local - p0;
            // Solves d = u e1 + v e2 by least squares, in double because the products of small
            // edges lose digits. With e1 = (1, 0, 0), e2 = (0, 1, 0) and d = (0.25, 0.5, 0) it
            // gives u = 0.25 and v = 0.5.
            const double d11 = e1.dot(e1), d12 = e1.dot(e2), d22 = e2.dot(e2);
            const double d1 = d.dot(e1), d2 = d.dot(e2);
            const double denominator = d11 * d22 - d12 * d12;
            hit.faceID = (uint32_t)result.triangle;
            // Zero for a triangle without area, whose edges are parallel; u and v then keep their
            // 0.
            if (denominator > 0.0)
            {
                hit.u = (float)std::clamp((d22 * d1 - d12 * d2) / denominator, 0.0, 1.0);
                // Limited by 1 - u so that the first corner's weight, 1 - u - v, cannot become
                // negative through rounding.
                hit.v = (float)std::clamp((d11 * d2 - d12 * d1) / denominator, 0.0, 1.0 - hit.u);
            }
        }
    }
    return hit.distance <= maxDistance;
}

// ---- Actors ----

NxActor::NxActor(NxScene& scene, const NxActorDesc& desc)
    : userData(desc.userData), m_Scene(&scene), m_Dynamic(desc.body != nullptr), m_Pose(desc.globalPose),
      m_ActorFlags(desc.flags), m_Group(desc.group), m_Internals(new NxActorInternals)
{
    if (m_Dynamic)
    {
        // The description is copied, so the caller's need not outlive the call. From here on
        // m_Body is the kit's record of the body, and the Bullet body is set from it.
        m_Body = *desc.body;
        m_WakeCounter = m_Body.wakeUpCounter;
        // The body starts with mass 0 and an empty compound; flags, mass, velocities and pose
        // follow below, once the shapes exist.
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, &m_Internals->compound);
        m_Internals->body.reset(new btRigidBody(info));
        m_Internals->body->setUserPointer(this);
        m_Internals->body->setUserIndex(kActorObject);
    }
    else
    {
        m_Body = NxBodyDesc();
        // A static actor keeps a default body record so that getters can read it without a null
        // check, with a mass of 0.
        m_Body.mass = 0.0f;
        m_Internals->staticObject.reset(new btCollisionObject);
        m_Internals->staticObject->setCollisionShape(&m_Internals->compound);
        m_Internals->staticObject->setUserPointer(this);
        m_Internals->staticObject->setUserIndex(kActorObject);
    }
    btCollisionObject* object = m_Internals->Object();
    // Bullet calls the contact-added hook only for objects with the custom-material flag; without
    // it CombineMaterials would not run and the materials would have no effect.
    object->setCollisionFlags(object->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK |
                              (m_Dynamic ? 0 : btCollisionObject::CF_STATIC_OBJECT));
    // The shapes must exist before the mass is worked out from their volumes and before
    // RebuildCollision puts them into the compound.
    for (const NxShapeDesc* shape : desc.shapes)
        m_Shapes.push_back(new NxShape(*this, *shape));
    if (m_Dynamic)
    {
        // Noted before updateMassFromShapes stores a positive mass in the same field.
        const bool fromShapes = m_Body.mass <= 0.0f;
        ApplyBodyFlags();
        if (fromShapes)
            updateMassFromShapes(desc.density, 0.0f);
        m_Internals->body->setLinearVelocity(ToBt(m_Body.linearVelocity));
        m_Internals->body->setAngularVelocity(ToBt(m_Body.angularVelocity));
    }
    RebuildCollision();
    if (m_Dynamic)
    {
        // Repeated because the earlier call ran before the body had its pose: the world-space
        // inertia depends on the orientation that RebuildCollision has just written.
        ApplyMass();
        // A wake counter of 0 asks for a body that begins asleep. putToSleep also clears the
        // velocities set above, except for a kinematic body, which it leaves alone.
        if (m_WakeCounter <= 0.0f)
            putToSleep();
    }
}

NxActor::~NxActor()
{
    // Known and queued contacts that name this actor go first, so no report can be handed a
    // deleted actor.
    m_Scene->ForgetActor(*this);
    NxSceneInternals& scene = m_Scene->Internals();
    // The collision object leaves the world while the shapes' geometry it refers to is still
    // alive; the shapes are deleted only after that.
    if (m_Internals->inWorld)
    {
        if (m_Internals->body)
            scene.world.removeRigidBody(m_Internals->body.get());
        else
            scene.world.removeCollisionObject(m_Internals->staticObject.get());
    }
    for (NxShape* shape : m_Shapes)
        delete shape;
}

// Gate for operations that need a Bullet body: on a static actor m_Internals->body is null. It
// reports under the caller's name and returns false, so a caller simply returns.
bool NxActor::CheckBody(const char* operation) const
{
    if (m_Dynamic)
        return true;
    m_Scene->ReportError(NXE_INVALID_OPERATION, (std::string(operation) + ": actor is not dynamic").c_str());
    return false;
}

// Keeps NaN and infinity out of Bullet, where one bad value would spread to everything the body
// touches.
bool NxActor::CheckFinite(const NxVec3& value, const char* operation) const
{
    if (value.IsFinite())
        return true;
    m_Scene->ReportError(NXE_INVALID_PARAMETER, (std::string(operation) + ": value is not finite").c_str());
    return false;
}

// Solid shapes go into the actor's compound (in the body's mass frame); each trigger shape gets a
// collision object of its own that never responds. Bullet only tests new pairs against the filter,
// so the objects leave and re-enter the world whenever what the filter reads changes.
void NxActor::RebuildCollision()
{
    NxSceneInternals& scene = m_Scene->Internals();
    btCollisionObject* object = m_Internals->Object();
    // Leaving the world also drops the object's overlapping pairs, so the filter is asked afresh
    // once it returns below.
    if (m_Internals->inWorld)
    {
        if (m_Internals->body)
            scene.world.removeRigidBody(m_Internals->body.get());
        else
            scene.world.removeCollisionObject(object);
        m_Internals->inWorld = false;
    }
    btCompoundShape& compound = m_Internals->compound;
    // Removing from the back keeps the indices of the children still to be removed valid.
    while (compound.getNumChildShapes() > 0)
        compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);
    const btTransform massFrame = m_Dynamic ? ToBt(m_Body.massLocalPose) : btTransform::getIdentity();
    // The Bullet body's origin is the centre of mass, not the actor's origin. With the mass frame
    // at (0, 1, 0), a shape at local (0, 3, 0) becomes a child at (0, 2, 0).
    const btTransform toMass = massFrame.inverse();
    bool hasSolid = false;
    bool ccd = false;
    float smallest = FLT_MAX;
    // Counted again from zero in the loop below. ReadBodyPose skips its trigger loop on 0 and
    // DetectReportedPairs looks for triggers through it, so it has to match the world.
    m_Internals->triggersInWorld = 0;
    for (NxShape* shape : m_Shapes)
    {
        NxShapeInternals& internals = *shape->m_Internals;
        if (internals.triggerInWorld)
        {
            scene.world.removeCollisionObject(internals.triggerObject.get());
            internals.triggerInWorld = false;
        }
        if (IsTrigger(*shape))
        {
            // The trigger object is made on first use and kept when the shape turns solid again;
            // triggerInWorld alone tells whether it takes part.
            if (!internals.triggerObject)
            {
                internals.triggerObject.reset(new btCollisionObject);
                internals.triggerObject->setUserIndex(kTriggerObject);
                internals.triggerObject->setUserPointer(shape);
            }
            btCollisionObject& trigger = *internals.triggerObject;
            trigger.setCollisionShape(internals.geometry.get());
            trigger.setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_KINEMATIC_OBJECT);
            // Bullet skips pairs in which neither object is active. A trigger that never
            // deactivates keeps a sleeping body inside it reported.
            trigger.setActivationState(DISABLE_DEACTIVATION);
            trigger.setWorldTransform(ToBt(shape->getGlobalPose()) * internals.offset);
            if ((m_ActorFlags & NX_AF_DISABLE_COLLISION) == 0)
            {
                scene.world.addCollisionObject(&trigger);
                internals.triggerInWorld = true;
                ++m_Internals->triggersInWorld;
            }
            continue;
        }
        // A wheel touches the ground through rays, so its sphere must not collide as a solid.
        if (shape->m_Wheel)
            continue;
        // Shape frame to actor frame to mass frame; the offset comes last because it belongs to
        // the geometry itself.
        compound.addChildShape(toMass * ToBt(shape->m_Desc.localPose) * internals.offset, internals.geometry.get());
        hasSolid = true;
        if (shape->m_Desc.ccdSkeleton != nullptr)
            ccd = true;
        btVector3 lo, hi;
        internals.geometry->getAabb(btTransform::getIdentity(), lo, hi);
        smallest = std::min(smallest, (hi - lo).minAxis() >= 0 ? (hi - lo)[(hi - lo).minAxis()] : smallest);
    }
    // Removing children can leave the compound with bounds that are too large, so they are
    // computed again from the present ones.
    compound.recalculateLocalAabb();
    // One solid shape in the body's own frame is the collision shape itself: Bullet's compound pair
    // algorithms cost several times the direct one for the same geometry.
    const bool single = compound.getNumChildShapes() == 1 &&
                        compound.getChildTransform(0).getOrigin() == btVector3(0, 0, 0) &&
                        compound.getChildTransform(0).getBasis() == btMatrix3x3::getIdentity();
    // SolidShapeOf has to cope with both results, a compound or a bare shape. Shifting the centre
    // of mass or giving the shape a local pose brings the compound back on the next rebuild.
    object->setCollisionShape(single ? compound.getChildShape(0) : static_cast<btCollisionShape*>(&compound));
    if (m_Internals->body)
    {
        btRigidBody& body = *m_Internals->body;
        // Continuous detection needs a CCD skeleton on some solid shape and the SDK parameter
        // switched on. With a thinnest extent of 0.5, motion above 0.25 in a step is swept with a
        // sphere of radius 0.2; a threshold of 0 turns it off.
        const bool continuous = ccd && m_Scene->getPhysicsSDK().getParameter(NX_CONTINUOUS_CD) != 0.0f;
        body.setCcdMotionThreshold(continuous ? smallest * 0.5f : 0.0f);
        body.setCcdSweptSphereRadius(continuous ? smallest * 0.4f : 0.0f);
    }
    // The pose is written before the object enters the world, so the broadphase gets the right
    // bounds from the start. inWorld is false here, which keeps WriteBodyPose from updating a
    // proxy that does not exist.
    WriteBodyPose();
    // A static actor made only of triggers or wheels needs no object of its own in the world; its
    // triggers were added above.
    if (!m_Dynamic && !hasSolid)
        return;
    // A body without solid shapes still moves, but meets nothing.
    if (m_Internals->body)
    {
        btRigidBody& body = *m_Internals->body;
        // The flag is taken off before being decided again, since an earlier rebuild may have set
        // it when the actor had no solid shape.
        int flags = body.getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
        if (!hasSolid || (m_ActorFlags & NX_AF_DISABLE_COLLISION) != 0)
            flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        body.setCollisionFlags(flags);
        // Adding a body can change its activation state: Bullet puts bodies without mass to sleep.
        // The saved state is forced back so that a rebuild neither wakes nor stops anything.
        const int state = body.getActivationState();
        scene.world.addRigidBody(&body);
        body.forceActivationState(state);
        // The world gives every added body its gravity.
        if ((m_Body.flags & NX_BF_DISABLE_GRAVITY) != 0)
            body.setGravity(btVector3(0, 0, 0));
    }
    else
    {
        // A static actor with collision disabled stays out of the world altogether, unlike a body,
        // which must remain there to be moved.
        if ((m_ActorFlags & NX_AF_DISABLE_COLLISION) != 0)
            return;
        scene.world.addCollisionObject(object);
    }
    // Reached only when the object was really added; both early returns leave the flag false.
    m_Internals->inWorld = true;
}

// Pushes m_Pose to Bullet as a jump. The order of factors is actor pose, then mass frame, the
// reverse of what ReadBodyPose undoes.
void NxActor::WriteBodyPose()
{
    const btTransform pose = ToBt(m_Pose) * (m_Dynamic ? ToBt(m_Body.massLocalPose) : btTransform::getIdentity());
    btCollisionObject* object = m_Internals->Object();
    object->setWorldTransform(pose);
    // Bullet derives a kinematic body's velocity from the difference between this transform and
    // the world transform. Setting both alike makes a teleport carry no velocity.
    object->setInterpolationWorldTransform(pose);
    if (m_Internals->body)
        m_Internals->body->setCenterOfMassTransform(pose);
    WriteBodyPoseOfTriggers();
    // Moving an object does not move its broadphase bounds; without this, queries before the next
    // step would look for it at the old place.
    if (m_Internals->inWorld)
        m_Scene->Internals().world.updateSingleAabb(object);
}

void NxActor::WriteBodyPoseOfTriggers()
{
    // Covers every trigger object that exists, in the world or not, so one that is added later
    // already has its pose.
    for (NxShape* shape : m_Shapes)
        if (shape->m_Internals->triggerObject)
            shape->m_Internals->triggerObject->setWorldTransform(ToBt(shape->getGlobalPose()) * shape->m_Internals->offset);
}

void NxActor::ReadBodyPose()
{
    const btTransform body = m_Internals->body->getWorldTransform();
    // The body's transform is actor pose times mass frame, so multiplying by the inverse mass
    // frame gives the actor's pose back.
    m_Pose = FromBt(body * ToBt(m_Body.massLocalPose).inverse());
    // Bullet refreshes a body's broadphase bounds at the start of its next step, swept along the
    // velocity it had then; contacts and joints may have moved it elsewhere since, and the scene's
    // ray queries walk the broadphase in between.
    if (m_Internals->inWorld && m_Internals->body->isActive())
        m_Scene->Internals().world.updateSingleAabb(m_Internals->body.get());
    // Most bodies have none: their shapes are not even looked at.
    if (m_Internals->triggersInWorld == 0)
        return;
    for (NxShape* shape : m_Shapes)
        if (shape->m_Internals->triggerInWorld)
        {
            shape->m_Internals->triggerObject->setWorldTransform(ToBt(shape->getGlobalPose()) * shape->m_Internals->offset);
            m_Scene->Internals().world.updateSingleAabb(shape->m_Internals->triggerObject.get());
        }
}

// Adds a shape to a living actor. The mass and inertia stay as they are; a caller who wants them
// to follow the new shape calls updateMassFromShapes.
NxShape* NxActor::createShape(const NxShapeDesc& desc)
{
    if (!desc.isValid())
    {
        m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxActor::createShape: shape description is invalid");
        return nullptr;
    }
    NxShape* shape = new NxShape(*this, desc);
    m_Shapes.push_back(shape);
    RebuildCollision();
    return shape;
}

void NxActor::releaseShape(NxShape& shape)
{
    // A shape of another actor is ignored, which prevents deleting something this actor does not
    // own.
    auto it = std::find(m_Shapes.begin(), m_Shapes.end(), &shape);
    if (it == m_Shapes.end())
        return;
    m_Shapes.erase(it);
    delete &shape;
    // Takes the deleted shape out of the compound and counts the triggers again. The mass is left
    // as it was.
    RebuildCollision();
}

// A teleport: the pose counts at once, velocities are kept and a sleeping body is not woken.
// moveGlobalPosition and moveGlobalOrientation are the way to move a kinematic body with a
// velocity.
void NxActor::setGlobalPose(const NxPose& pose)
{
    if (!pose.IsFinite())
    {
        m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxActor::setGlobalPose: pose is not finite");
        return;
    }
    m_Pose = pose;
    WriteBodyPose();
}

void NxActor::setGlobalPosition(const NxVec3& position)
{
    if (!CheckFinite(position, "NxActor::setGlobalPosition"))
        return;
    // The present orientation is kept; setGlobalPose does the rest.
    NxPose pose = m_Pose;
    pose.t = position;
    setGlobalPose(pose);
}

void NxActor::setGlobalOrientation(const NxQuat& orientation)
{
    if (!orientation.IsFinite())
    {
        m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxActor::setGlobalOrientation: value is not finite");
        return;
    }
    NxPose pose = m_Pose;
    pose.q = orientation;
    setGlobalPose(pose);
}

// Only records a target, which BeforeStep applies to a kinematic body on the next step. Nothing
// moves until then, and getGlobalPose still returns the old pose.
void NxActor::moveGlobalPosition(const NxVec3& position)
{
    if (!CheckBody("NxActor::moveGlobalPosition") || !CheckFinite(position, "NxActor::moveGlobalPosition"))
        return;
    // The first request since the last step starts from the current pose, so the part not asked
    // for stays put. A second request in the same interval adds to the first: position and
    // orientation can be given separately.
    if (!m_HasTarget)
        m_Target = m_Pose;
    m_Target.t = position;
    m_HasTarget = true;
}

void NxActor::moveGlobalOrientation(const NxQuat& orientation)
{
    if (!CheckBody("NxActor::moveGlobalOrientation"))
        return;
    if (!orientation.IsFinite())
    {
        m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxActor::moveGlobalOrientation: value is not finite");
        return;
    }
    if (!m_HasTarget)
        m_Target = m_Pose;
    m_Target.q = orientation;
    m_HasTarget = true;
}

void NxActor::raiseActorFlag(uint32_t flag)
{
    m_ActorFlags |= flag;
    // The pair filter reads this flag, and a static actor is in the world only without it, so both
    // need a rebuild; other flags need none.
    if ((flag & NX_AF_DISABLE_COLLISION) != 0)
        RebuildCollision();
}

void NxActor::clearActorFlag(uint32_t flag)
{
    m_ActorFlags &= ~flag;
    if ((flag & NX_AF_DISABLE_COLLISION) != 0)
        RebuildCollision();
}

// Copies the whole flag word to Bullet each time instead of only what changed, so it may be called
// again with any flags.
void NxActor::ApplyBodyFlags()
{
    btRigidBody& body = *m_Internals->body;
    const uint32_t f = m_Body.flags;
    // A factor of 0 freezes an axis and 1 leaves it free: with only NX_BF_FROZEN_POS_Y set the
    // linear factor is (1, 0, 1).
    body.setLinearFactor(btVector3((f & NX_BF_FROZEN_POS_X) ? 0 : 1, (f & NX_BF_FROZEN_POS_Y) ? 0 : 1,
                                   (f & NX_BF_FROZEN_POS_Z) ? 0 : 1));
    body.setAngularFactor(btVector3((f & NX_BF_FROZEN_ROT_X) ? 0 : 1, (f & NX_BF_FROZEN_ROT_Y) ? 0 : 1,
                                    (f & NX_BF_FROZEN_ROT_Z) ? 0 : 1));
    if ((f & NX_BF_DISABLE_GRAVITY) != 0)
    {
        // The flag keeps the world from handing its gravity to this body later, and the call after
        // it clears what the body already has.
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
    else
    {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(ToBt(m_Scene->getGravity()));
    }
    int collisionFlags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    // A kinematic body must not fall asleep, or a new target would not move it. Bullet ignores
    // ordinary state changes while deactivation is disabled, so leaving the mode below takes
    // forceActivationState.
    if ((f & NX_BF_KINEMATIC) != 0)
    {
        collisionFlags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        body.setActivationState(DISABLE_DEACTIVATION);
    }
    else if (body.getActivationState() == DISABLE_DEACTIVATION)
        body.forceActivationState(ACTIVE_TAG);
    body.setCollisionFlags(collisionFlags);
    // Comes last because the mass handed to Bullet depends on the kinematic flag.
    ApplyMass();
}

void NxActor::ApplyMass()
{
    btRigidBody& body = *m_Internals->body;
    if ((m_Body.flags & NX_BF_KINEMATIC) != 0)
        body.setMassProps(0.0f, btVector3(0, 0, 0));
    else
        body.setMassProps(m_Body.mass, ToBt(m_Body.massSpaceInertia));
    // The world-space inverse inertia is derived from the diagonal just set and would stay stale
    // without this.
    body.updateInertiaTensor();
}

void NxActor::raiseBodyFlag(uint32_t flag)
{
    if (!CheckBody("NxActor::raiseBodyFlag"))
        return;
    const uint32_t before = m_Body.flags;
    m_Body.flags |= flag;
    ApplyBodyFlags();
    // Only the kinematic flag takes part in the pair filter, through which static and kinematic
    // solids ignore each other. Raising it a second time changes nothing and skips the rebuild.
    if (((before ^ m_Body.flags) & NX_BF_KINEMATIC) != 0)
        RebuildCollision();
}

void NxActor::clearBodyFlag(uint32_t flag)
{
    if (!CheckBody("NxActor::clearBodyFlag"))
        return;
    const uint32_t before = m_Body.flags;
    m_Body.flags &= ~flag;
    ApplyBodyFlags();
    if (((before ^ m_Body.flags) & NX_BF_KINEMATIC) != 0)
    {
        // A target meant for the kinematic body must not be applied if the body becomes kinematic
        // again later.
        m_HasTarget = false;
        RebuildCollision();
    }
}

void NxActor::setMass(float mass)
{
    if (!CheckBody("NxActor::setMass"))
        return;
    if (!Finite(mass) || mass <= 0.0f)
    {
        m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxActor::setMass: mass must be positive and finite");
        return;
    }
    // The inertia is not scaled with the mass; it keeps the value given or worked out before.
    m_Body.mass = mass;
    ApplyMass();
}

void NxActor::setMassSpaceInertiaTensor(const NxVec3& inertia)
{
    if (!CheckBody("NxActor::setMassSpaceInertiaTensor") || !CheckFinite(inertia, "NxActor::setMassSpaceInertiaTensor"))
        return;
    // Zero is refused as well: Bullet reads a zero inertia as an axis that cannot rotate.
    if (inertia.x <= 0.0f || inertia.y <= 0.0f || inertia.z <= 0.0f)
    {
        m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxActor::setMassSpaceInertiaTensor: inertia must be positive");
        return;
    }
    m_Body.massSpaceInertia = inertia;
    ApplyMass();
}

void NxActor::setCMassOffsetLocalPose(const NxPose& pose)
{
    if (!CheckBody("NxActor::setCMassOffsetLocalPose"))
        return;
    if (!pose.IsFinite())
    {
        m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxActor::setCMassOffsetLocalPose: pose is not finite");
        return;
    }
    m_Body.massLocalPose = pose;
    // The actor's pose stays where it is, but the body's origin and all children of the compound
    // are relative to the mass frame, so everything is rebuilt around the new one.
    RebuildCollision();
}

void NxActor::setCMassOffsetLocalPosition(const NxVec3& position)
{
    // Keeps the orientation of the mass frame. The checks for a dynamic actor and finite values
    // happen in setCMassOffsetLocalPose.
    NxPose pose = m_Body.massLocalPose;
    pose.t = position;
    setCMassOffsetLocalPose(pose);
}

void NxActor::setCMassOffsetLocalOrientation(const NxQuat& orientation)
{
    NxPose pose = m_Body.massLocalPose;
    pose.q = orientation;
    setCMassOffsetLocalPose(pose);
}

NxVec3 NxActor::getCMassGlobalPosition() const
{
    if (!m_Dynamic)
        return m_Pose.t;
    // Worked out from the kit's pose and not from the Bullet body, so it agrees with
    // getGlobalPose.
    return FromBt(ToBt(m_Pose) * ToBt(m_Body.massLocalPose.t));
}

// Replaces mass, inertia and centre of mass with values from the solid shapes. A positive
// totalMass wins over the density, which then does not matter. Any failure returns false before
// the body record is changed.
bool NxActor::updateMassFromShapes(float density, float totalMass)
{
    if (!CheckBody("NxActor::updateMassFromShapes"))
        return false;
    if (!Finite(density) || !Finite(totalMass) || density < 0.0f || totalMass < 0.0f ||
        (density == 0.0f && totalMass == 0.0f))
    {
        m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxActor::updateMassFromShapes: needs a density or a mass");
        return false;
    }
    // Each solid shape weighs by its volume; the total is scaled to the mass asked for.
    std::vector<NxShape*> solids;
    for (NxShape* shape : m_Shapes)
        if (!IsTrigger(*shape) && !shape->m_Wheel)
            solids.push_back(shape);
    // Triggers and wheels weigh nothing; with nothing else there is no volume to share the mass
    // over.
    if (solids.empty())
        return false;
    // Owns the substitute boxes while the compound refers to them. Declared first, it is destroyed
    // after the compound.
    std::vector<std::unique_ptr<btCollisionShape>> stand;
    btCompoundShape compound(false, (int)solids.size());
    std::vector<btScalar> masses;
    float volume = 0.0f;
    for (NxShape* shape : solids)
    {
        float v = 0.0f;
        const NxShapeDesc& d = shape->m_Desc;
        switch (d.type)
        {
            case NX_SHAPE_BOX:
                // Half extents doubled on three axes: 0.5 each way gives a volume of 1.
                v = 8.0f * d.dimensions.x * d.dimensions.y * d.dimensions.z;
                break;
            case NX_SHAPE_SPHERE:
                v = 4.18879f * d.radius * d.radius * d.radius;
                break;
            case NX_SHAPE_CAPSULE:
                // Cylinder and two half spheres together. With radius 1 and height 2 it is pi
                // times 3.333, about 10.47.
                v = 3.14159265f * d.radius * d.radius * (d.height + 1.3333333f * d.radius);
                break;
            case NX_SHAPE_CONVEX:
            case NX_SHAPE_MESH:
                v = CookedMeshVolume(d);
                break;
            case NX_SHAPE_HEIGHTFIELD:
            {
                btVector3 lo, hi;
                shape->m_Internals->geometry->getAabb(btTransform::getIdentity(), lo, hi);
                // A height field counts with the full volume of its bounding box.
                v = (hi - lo).x() * (hi - lo).y() * (hi - lo).z();
                break;
            }
            case NX_SHAPE_WHEEL:
                break;
        }
        // A flat box has no volume; the minimum keeps the division by the total below from being 0
        // / 0.
        v = std::max(v, 1e-9f);
        volume += v;
        masses.push_back(v);
        // Triangle meshes have no inertia of their own in Bullet: their bounding box stands in.
        btCollisionShape* inertiaShape = shape->m_Internals->geometry.get();
        if (d.type == NX_SHAPE_MESH || d.type == NX_SHAPE_HEIGHTFIELD)
        {
            btVector3 lo, hi;
            inertiaShape->getAabb(btTransform::getIdentity(), lo, hi);
            // The box is centred on its own origin, so its child transform is shifted to the
            // middle of the geometry's bounds.
            stand.emplace_back(new btBoxShape((hi - lo) * 0.5f));
            inertiaShape = stand.back().get();
            compound.addChildShape(ToBt(d.localPose) * shape->m_Internals->offset *
                                       btTransform(btQuaternion::getIdentity(), (lo + hi) * 0.5f),
                                   inertiaShape);
            continue;
        }
        compound.addChildShape(ToBt(d.localPose), inertiaShape);
    }
    const float mass = totalMass > 0.0f ? totalMass : density * volume;
    // Volumes turn into shares of the mass. Volumes of 1 and 3 at a density of 2 make a mass of 8,
    // split into 2 and 6.
    for (btScalar& m : masses)
        m = m / volume * mass;
    // Huge shapes can overflow to infinity, and then the shares are NaN as well; the result is
    // dropped before anything uses it.
    if (!Finite(volume) || !Finite(mass) || mass <= 0.0f)
    {
        m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxActor::updateMassFromShapes: shapes too large for a mass");
        return false;
    }
    btTransform principal;
    btVector3 inertia;
    // Gives the common centre of mass with axes along which the inertia is diagonal. Bullet takes
    // only a diagonal inertia, so that frame becomes the body's mass frame.
    compound.calculatePrincipalAxisTransform(masses.data(), principal, inertia);
    const NxPose massPose = FromBt(principal);
    if (!massPose.IsFinite() || !FromBt(inertia).IsFinite())
    {
        m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxActor::updateMassFromShapes: shapes too large for a mass");
        return false;
    }
    // Written as a negated comparison so that zero and tiny values are both raised. Bullet would
    // take a zero as an axis locked against rotation.
    for (int axis = 0; axis < 3; ++axis)
        if (!(inertia[axis] > 1e-9f))
            inertia[axis] = 1e-9f;
    m_Body.mass = mass;
    m_Body.massSpaceInertia = FromBt(inertia);
    m_Body.massLocalPose = massPose;
    ApplyMass();
    // The mass frame has moved, so the compound's children must be placed relative to it again.
    RebuildCollision();
    return true;
}

NxVec3 NxActor::getLinearVelocity() const
{
    // Static actors report zero velocity without an error, unlike the setters.
    return m_Dynamic ? FromBt(m_Internals->body->getLinearVelocity()) : NxVec3();
}

void NxActor::setLinearVelocity(const NxVec3& velocity)
{
    if (!CheckBody("NxActor::setLinearVelocity") || !CheckFinite(velocity, "NxActor::setLinearVelocity"))
        return;
    m_Internals->body->setLinearVelocity(ToBt(velocity));
}

NxVec3 NxActor::getAngularVelocity() const
{
    return m_Dynamic ? FromBt(m_Internals->body->getAngularVelocity()) : NxVec3();
}

void NxActor::setAngularVelocity(const NxVec3& velocity)
{
    if (!CheckBody("NxActor::setAngularVelocity") || !CheckFinite(velocity, "NxActor::setAngularVelocity"))
        return;
    m_Internals->body->setAngularVelocity(ToBt(velocity));
}

void NxActor::setLinearDamping(float damping)
{
    if (!CheckBody("NxActor::setLinearDamping"))
        return;
    if (!Finite(damping) || damping < 0.0f)
    {
        m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxActor::setLinearDamping: invalid damping");
        return;
    }
    // Only stored. Bullet's own damping is set to 0 before every step, and AfterStep applies this
    // value itself.
    m_Body.linearDamping = damping;
}

void NxActor::setAngularDamping(float damping)
{
    if (!CheckBody("NxActor::setAngularDamping"))
        return;
    if (!Finite(damping) || damping < 0.0f)
    {
        m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxActor::setAngularDamping: invalid damping");
        return;
    }
    m_Body.angularDamping = damping;
}

float NxActor::getMaxAngularVelocity() const
{
    // A negative value stands for not set and follows the SDK parameter, whose initial value is 7;
    // later changes of the parameter then apply to this actor too. Zero counts as set.
    return m_Body.maxAngularVelocity >= 0.0f ? m_Body.maxAngularVelocity
                                             : m_Scene->getPhysicsSDK().getParameter(NX_MAX_ANGULAR_VELOCITY);
}

void NxActor::setMaxAngularVelocity(float velocity)
{
    if (!CheckBody("NxActor::setMaxAngularVelocity"))
        return;
    if (!Finite(velocity) || velocity < 0.0f)
    {
        m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxActor::setMaxAngularVelocity: invalid value");
        return;
    }
    m_Body.maxAngularVelocity = velocity;
}

float NxActor::getSleepLinearVelocity() const
{
    // The SDK keeps the default as a square while the actor's value is a plain speed: 0.0225 gives
    // 0.15.
    return m_Body.sleepLinearVelocity >= 0.0f
               ? m_Body.sleepLinearVelocity
               : std::sqrt(m_Scene->getPhysicsSDK().getParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED));
}

void NxActor::setSleepLinearVelocity(float velocity)
{
    if (!CheckBody("NxActor::setSleepLinearVelocity") || !Finite(velocity))
        return;
    // A negative value is accepted on purpose: the getter then returns to the SDK's default.
    m_Body.sleepLinearVelocity = velocity;
}

float NxActor::getSleepAngularVelocity() const
{
    return m_Body.sleepAngularVelocity >= 0.0f
               ? m_Body.sleepAngularVelocity
               : std::sqrt(m_Scene->getPhysicsSDK().getParameter(NX_DEFAULT_SLEEP_ANG_VEL_SQUARED));
}

void NxActor::setSleepAngularVelocity(float velocity)
{
    if (!CheckBody("NxActor::setSleepAngularVelocity") || !Finite(velocity))
        return;
    m_Body.sleepAngularVelocity = velocity;
}

void NxActor::setSolverIterationCount(uint32_t count)
{
    if (!CheckBody("NxActor::setSolverIterationCount"))
        return;
    // Out-of-range counts are clamped without an error: 0 becomes 1 and 300 becomes 255. simulate
    // uses the highest count among the dynamic actors for the whole world.
    m_Body.solverIterationCount = std::clamp(count, 1u, 255u);
}

void NxActor::addForce(const NxVec3& force, int mode, bool wake)
{
    if (!CheckBody("NxActor::addForce") || !CheckFinite(force, "NxActor::addForce"))
        return;
    // A kinematic body follows its targets alone, so pushes are dropped silently, and it is not
    // woken either.
    if ((m_Body.flags & NX_BF_KINEMATIC) != 0)
        return;
    btRigidBody& body = *m_Internals->body;
    const btVector3 f = ToBt(force);
    switch (mode)
    {
        case NX_IMPULSE:
        case NX_SMOOTH_IMPULSE:
            // Changes the velocity at once by impulse over mass, whereas the force cases
            // accumulate in the body until the next step.
            body.applyCentralImpulse(f);
            break;
        case NX_VELOCITY_CHANGE:
        case NX_SMOOTH_VELOCITY_CHANGE:
            // Set directly and independent of mass. The linear factor keeps frozen axes frozen,
            // which setLinearVelocity would not do by itself.
            body.setLinearVelocity(body.getLinearVelocity() + f * body.getLinearFactor());
            break;
        case NX_ACCELERATION:
            // Force is mass times acceleration: 2 on a body of mass 5 is applied as 10. Through
            // the mass the body speeds up alike whatever it weighs.
            body.applyCentralForce(f * m_Body.mass);
            break;
        default:
            body.applyCentralForce(f);
            break;
    }
    // A sleeping body would not be stepped, so the push would have no visible effect until
    // something else woke it.
    if (wake)
        wakeUp();
}

void NxActor::addLocalForce(const NxVec3& force, int mode, bool wake)
{
    if (!CheckFinite(force, "NxActor::addLocalForce"))
        return;
    // The vector is turned from the actor's axes to the world's by its orientation; the position
    // plays no part. addForce makes the remaining checks.
    addForce(FromBt(btMatrix3x3(ToBt(m_Pose.q)) * ToBt(force)), mode, wake);
}

void NxActor::addTorque(const NxVec3& torque, int mode, bool wake)
{
    if (!CheckBody("NxActor::addTorque") || !CheckFinite(torque, "NxActor::addTorque"))
        return;
    if ((m_Body.flags & NX_BF_KINEMATIC) != 0)
        return;
    btRigidBody& body = *m_Internals->body;
    const btVector3 t = ToBt(torque);
    switch (mode)
    {
        case NX_IMPULSE:
        case NX_SMOOTH_IMPULSE:
            body.applyTorqueImpulse(t);
            break;
        case NX_VELOCITY_CHANGE:
        case NX_SMOOTH_VELOCITY_CHANGE:
            // The angular factor plays the part of the linear one in addForce: frozen rotation
            // axes take nothing.
            body.setAngularVelocity(body.getAngularVelocity() + t * body.getAngularFactor());
            break;
        case NX_ACCELERATION:
            // The torque for an angular acceleration is inertia times acceleration, with the
            // inertia taken in world axes. Bullet stores only the inverse, hence the inversion.
            body.applyTorque(body.getInvInertiaTensorWorld().inverse() * t);
            break;
        default:
            body.applyTorque(t);
            break;
    }
    if (wake)
        wakeUp();
}

void NxActor::addLocalTorque(const NxVec3& torque, int mode, bool wake)
{
    if (!CheckFinite(torque, "NxActor::addLocalTorque"))
        return;
    addTorque(FromBt(btMatrix3x3(ToBt(m_Pose.q)) * ToBt(torque)), mode, wake);
}

void NxActor::addForceAtPos(const NxVec3& force, const NxVec3& position, int mode, bool wake)
{
    // Everything is checked before the first half is applied, so a bad position cannot leave the
    // force in place without its torque.
    if (!CheckBody("NxActor::addForceAtPos") || !CheckFinite(force, "NxActor::addForceAtPos") ||
        !CheckFinite(position, "NxActor::addForceAtPos"))
        return;
    if ((m_Body.flags & NX_BF_KINEMATIC) != 0)
        return;
    // The arm starts at the centre of mass, not at the actor's origin. A force (0, 10, 0) applied
    // 2 units along x adds the torque (0, 0, 20).
    const btVector3 arm = ToBt(position) - ToBt(getCMassGlobalPosition());
    addForce(force, mode, wake);
    addTorque(FromBt(arm.cross(ToBt(force))), mode, wake);
}

NxVec3 NxActor::getPointVelocity(const NxVec3& worldPoint) const
{
    if (!m_Dynamic)
        return NxVec3();
    const btRigidBody& body = *m_Internals->body;
    // Linear velocity plus angular velocity crossed with the offset from the centre of mass.
    // Spinning at 3 about z, a point 2 along x moves at 6 along y on top of the body's own motion.
    return FromBt(body.getVelocityInLocalPoint(ToBt(worldPoint) - body.getCenterOfMassPosition()));
}

NxVec3 NxActor::getLocalPointVelocity(const NxVec3& localPoint) const
{
    return getPointVelocity(FromBt(ToBt(m_Pose) * ToBt(localPoint)));
}

bool NxActor::isSleeping() const
{
    // A kinematic body has deactivation disabled and so never counts as sleeping; nor does a
    // static actor.
    return m_Dynamic && m_Internals->body->getActivationState() == ISLAND_SLEEPING;
}

void NxActor::wakeUp(float wakeCounter)
{
    if (!m_Dynamic)
        return;
    // The counter is the time the body stays awake while slow. A negative argument counts as 0, so
    // such a body may sleep after the next slow step.
    m_WakeCounter = std::max(0.0f, wakeCounter);
    btRigidBody& body = *m_Internals->body;
    if ((m_Body.flags & NX_BF_KINEMATIC) == 0)
        body.forceActivationState(ACTIVE_TAG);
}

void NxActor::putToSleep()
{
    // Kinematic bodies must stay active to follow their targets.
    if (!m_Dynamic || (m_Body.flags & NX_BF_KINEMATIC) != 0)
        return;
    btRigidBody& body = *m_Internals->body;
    // Velocities are cleared as well, so that waking the body later does not resume the old
    // motion.
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.forceActivationState(ISLAND_SLEEPING);
    m_WakeCounter = 0.0f;
}

namespace
{
// Every hit of one swept shape, with the kit shape it met.
class SweepCollector : public btCollisionWorld::ConvexResultCallback
{
public:
    SweepCollector(const NxActor& self, const NxShape& swept, uint32_t flags, float length)
        : m_Self(self), m_Swept(swept), m_Flags(flags), m_Length(length)
    {
    }
    bool needsCollision(btBroadphaseProxy*) const override { return true; }
    // Bullet calls this for each object met. Returning the unchanged fraction ignores the hit and
    // lets the sweep go on; a smaller fraction makes Bullet look only nearer.
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        const btCollisionObject* object = result.m_hitCollisionObject;
        const NxShape* shape = nullptr;
        if (object->getUserIndex() == kTriggerObject)
            return m_closestHitFraction;
        const NxActor* actor = static_cast<const NxActor*>(object->getUserPointer());
        // The swept shape starts inside its own actor's object and would otherwise hit itself at
        // distance 0.
        if (actor == &m_Self)
            return m_closestHitFraction;
        const bool moving = actor->isDynamic();
        if ((moving && (m_Flags & NX_SF_DYNAMICS) == 0) || (!moving && (m_Flags & NX_SF_STATICS) == 0))
            return m_closestHitFraction;
        // For a compound Bullet puts the child's index in the triangle field. Without shape
        // information the object is one plain shape, and SolidShapeOf ignores the index.
        const int child = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : 0;
        shape = SolidShapeOf(*object, child);
        if (shape == nullptr || !actor->getScene().ShouldCollide(m_Swept, *shape))
            return m_closestHitFraction;
        NxSweepQueryHit hit;
        // The fraction becomes a distance: 0.25 of a sweep of length 8 is a hit at 2.
        hit.t = result.m_hitFraction * m_Length;
        hit.hitShape = const_cast<NxShape*>(shape);
        hit.sweepShape = const_cast<NxShape*>(&m_Swept);
        hit.point = FromBt(result.m_hitPointLocal);
        // Bullet hands some normals over in the object's frame; those are rotated to the world.
        const btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal
                                                    : object->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        hit.normal = FromBt(normal);
        hits.push_back(hit);
        // Keep looking for every hit when all are wanted; else only nearer ones.
        if ((m_Flags & NX_SF_ALL_HITS) == 0)
            m_closestHitFraction = result.m_hitFraction;
        return m_closestHitFraction;
    }

    std::vector<NxSweepQueryHit> hits;

private:
    const NxActor& m_Self;
    const NxShape& m_Swept;
    uint32_t m_Flags;
    float m_Length;
};
} // namespace

// Sweeps each convex solid shape of the actor through the world and merges the hits, nearest
// first. The output list is emptied first, so on an error or without motion it comes back empty.
uint32_t NxActor::linearSweep(const NxVec3& motion, uint32_t flags, uint32_t maxHits,
                              std::vector<NxSweepQueryHit>& hits) const
{
    hits.clear();
    if (!motion.IsFinite())
    {
        m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxActor::linearSweep: motion is not finite");
        return 0;
    }
    const btVector3 move = ToBt(motion);
    const float length = move.length();
    if (length <= 0.0f || maxHits == 0)
        return 0;
    for (NxShape* shape : m_Shapes)
    {
        // Bullet sweeps only convex shapes; a triangle mesh or height field on the actor is left
        // out.
        if (IsTrigger(*shape) || !shape->m_Internals->geometry->isConvex())
            continue;
        const btConvexShape* convex = static_cast<const btConvexShape*>(shape->m_Internals->geometry.get());
        const btTransform from = ToBt(shape->getGlobalPose());
        btTransform to = from;
        // The orientation stays the same along the sweep: the motion is a pure translation.
        to.setOrigin(from.getOrigin() + move);
        SweepCollector collector(*this, *shape, flags, length);
        m_Scene->Internals().world.convexSweepTest(convex, from, to, collector);
        hits.insert(hits.end(), collector.hits.begin(), collector.hits.end());
    }
    std::sort(hits.begin(), hits.end(), [](const NxSweepQueryHit& a, const NxSweepQueryHit& b) { return a.t < b.t; });
    // With hits at 1, 2 and 5 and maxHits 2, NX_SF_ALL_HITS keeps the first two. Without that flag
    // only the nearest over all swept shapes is kept, whatever maxHits says.
    const size_t keep = (flags & NX_SF_ALL_HITS) != 0 ? std::min<size_t>(hits.size(), maxHits) : std::min<size_t>(hits.size(), 1);
    hits.resize(keep);
    return (uint32_t)hits.size();
}

btRigidBody* NxActor::BulletBody() const
{
    return m_Internals->body.get();
}

btDiscreteDynamicsWorld& NxScene::BulletWorld()
{
    return m_Internals->world;
}

bool NxActor::saveBodyToDesc(NxBodyDesc& desc) const
{
    if (!m_Dynamic)
        return false;
    // The stored description has the velocities it was created with, so the live ones and the wake
    // counter are written over the copy.
    desc = m_Body;
    desc.linearVelocity = getLinearVelocity();
    desc.angularVelocity = getAngularVelocity();
    desc.wakeUpCounter = isSleeping() ? 0.0f : m_WakeCounter;
    return true;
}

void NxActor::BeforeStep(float dt)
{
    btRigidBody& body = *m_Internals->body;
    if ((m_Body.flags & NX_BF_KINEMATIC) != 0)
    {
        // Bullet derives a kinematic body's velocity from the pose it finds at the step's start.
        if (m_HasTarget && dt > 0.0f)
        {
            // The old pose stays as the reference while the world transform jumps to the target.
            // Moving 1 unit with dt 0.02 gives a velocity of 50, which pushes bodies in the way;
            // WriteBodyPose would set both and lose it.
            body.setInterpolationWorldTransform(body.getWorldTransform());
            m_Pose = m_Target;
            body.setWorldTransform(ToBt(m_Pose) * ToBt(m_Body.massLocalPose));
            WriteBodyPoseOfTriggers();
        }
        // A target holds for one step only. Without a new one the body stands still in the next.
        m_HasTarget = false;
        return;
    }
    const float linear = getSleepLinearVelocity();
    const float angular = getSleepAngularVelocity();
    // Set anew each step because the defaults come from SDK parameters, which can change at any
    // time.
    body.setSleepingThresholds(linear, angular);
    // The kit's damping is applied after the step (AfterStep).
    body.setDamping(0.0f, 0.0f);
}

namespace
{
// Looks at all 18 numbers a step can spoil: the position, the three rows of the rotation and both
// velocities.
bool StepResultFinite(const btRigidBody& body)
{
    const btTransform& pose = body.getWorldTransform();
    const btVector3 vectors[6] = {pose.getOrigin(),         pose.getBasis()[0],          pose.getBasis()[1],
                                  pose.getBasis()[2],       body.getLinearVelocity(),    body.getAngularVelocity()};
    for (const btVector3& v : vectors)
        if (!Finite(v.x()) || !Finite(v.y()) || !Finite(v.z()))
            return false;
    return true;
}
} // namespace

void NxActor::AfterStep(float dt)
{
    // A kinematic body's pose was already taken from its target in BeforeStep; reading it back
    // would add nothing but rounding.
    if ((m_Body.flags & NX_BF_KINEMATIC) != 0)
        return;
    btRigidBody& body = *m_Internals->body;
    if (body.getActivationState() == ISLAND_SLEEPING)
        return;
    // Contact with geometry far beyond what single precision holds (a huge cooked hull) can blow a
    // body up: it stays where it was, at rest, and no NaN reaches the scene.
    if (!StepResultFinite(body))
    {
        // m_Pose still holds the pose from before this step, since ReadBodyPose has not run.
        // Writing it back, with velocities cleared, undoes the step for this body.
        m_Scene->ReportError(NXE_INVALID_OPERATION, "NxScene::simulate: a body's state became non-finite; it was put back");
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        WriteBodyPose();
        return;
    }
    // The kit's damping: velocity x (1 - damping x dt), never reversing.
    body.setLinearVelocity(body.getLinearVelocity() * std::max(0.0f, 1.0f - m_Body.linearDamping * dt));
    // With damping 0.5 and dt 0.02 the factor is 0.99; with damping 100 it would be -1 and is held
    // at 0, which stops the body.
    body.setAngularVelocity(body.getAngularVelocity() * std::max(0.0f, 1.0f - m_Body.angularDamping * dt));
    const float maxAngular = getMaxAngularVelocity();
    const btVector3 w = body.getAngularVelocity();
    // Scaling keeps the axis: at a limit of 7 a spin of 14 is halved. A limit of 0 means none.
    if (maxAngular > 0.0f && w.length2() > maxAngular * maxAngular)
        body.setAngularVelocity(w * (maxAngular / w.length()));
    // Must come before the sleep test, so that a body put to sleep below has already had its final
    // pose copied.
    ReadBodyPose();
    // Wake counter: a body slower than both sleep thresholds counts down and sleeps at 0.
    const float linear = getSleepLinearVelocity();
    const float angular = getSleepAngularVelocity();
    if (body.getLinearVelocity().length2() < linear * linear && body.getAngularVelocity().length2() < angular * angular)
    {
        // From a counter of 0.4 and a dt of 0.02 the body sleeps after about 20 slow steps in a
        // row. One faster step refills the counter to at least 0.4, and a larger value set by
        // wakeUp is kept.
        m_WakeCounter -= dt;
        if (m_WakeCounter <= 0.0f)
            putToSleep();
    }
    else
        m_WakeCounter = std::max(m_WakeCounter, 0.4f);
}

// ---- Scenes ----

NxScene::NxScene(NxPhysicsSDK& sdk, const NxSceneDesc& desc)
    : m_SDK(&sdk), m_Gravity(desc.gravity), m_Internals(new NxSceneInternals(*this))
{
    // A static local runs once for all scenes, even if two threads make their first scene
    // together.
    static ContactCallbackInstaller installer;
    // All bits set: every group collides with every other until told otherwise.
    for (uint32_t& word : m_GroupFlags)
        word = 0xFFFFFFFFu;
    m_Internals->world.setGravity(ToBt(m_Gravity));
    NxMaterialDesc defaults;
    defaults.dynamicFriction = 0.5f;
    defaults.staticFriction = 0.5f;
    // Slot 0 is the fallback CombineMaterials relies on; releaseMaterial never empties it.
    m_Materials.emplace_back(new NxMaterial(*this, 0, defaults));
}

NxScene::~NxScene()
{
    // Cloths and joints refer to actors, so they go first. The members, including the Bullet world
    // the actors remove themselves from, are destroyed only after this body.
    ReleaseCloths();
    while (!m_Joints.empty())
        releaseJoint(*m_Joints.back());
    while (!m_Actors.empty())
        releaseActor(*m_Actors.back());
}

void NxScene::ReportError(int code, const char* message) const
{
    m_SDK->ReportError(code, message, __FILE__, __LINE__);
}

// The NxActor constructor already puts the actor into the Bullet world; the list added here is
// what simulate and most queries walk.
NxActor* NxScene::createActor(const NxActorDesc& desc)
{
    if (!desc.isValid())
    {
        ReportError(NXE_INVALID_PARAMETER, "NxScene::createActor: actor description is invalid");
        return nullptr;
    }
    NxActor* actor = new NxActor(*this, desc);
    m_Actors.push_back(actor);
    Record(desc.body != nullptr ? "createActor dynamic" : "createActor static");
    return actor;
}

void NxScene::releaseActor(NxActor& actor)
{
    auto it = std::find(m_Actors.begin(), m_Actors.end(), &actor);
    // Also makes a second release, or an actor of another scene, do nothing instead of deleting.
    if (it == m_Actors.end())
        return;
    m_Actors.erase(it);
    // Joints hold on to the Bullet body, so they must be gone before it is deleted.
    ReleaseJointsOf(actor);
    delete &actor;
    Record("releaseActor");
}

// Counts all shapes of the dynamic actors, triggers and wheels included.
uint32_t NxScene::getNbDynamicShapes() const
{
    uint32_t count = 0;
    for (NxActor* actor : m_Actors)
        if (actor->isDynamic())
            count += actor->getNbShapes();
    return count;
}

uint32_t NxScene::getNbStaticShapes() const
{
    uint32_t count = 0;
    for (NxActor* actor : m_Actors)
        if (!actor->isDynamic())
            count += actor->getNbShapes();
    return count;
}

void NxScene::setGravity(const NxVec3& gravity)
{
    if (!gravity.IsFinite())
    {
        ReportError(NXE_INVALID_PARAMETER, "NxScene::setGravity: value is not finite");
        return;
    }
    m_Gravity = gravity;
    m_Internals->world.setGravity(ToBt(gravity));
    // Bodies with gravity disabled are set to zero again, so that the new world gravity never
    // shows on them.
    for (NxActor* actor : m_Actors)
        if (actor->isDynamic() && (actor->m_Body.flags & NX_BF_DISABLE_GRAVITY) != 0)
            actor->m_Internals->body->setGravity(btVector3(0, 0, 0));
}

void NxScene::setTiming(float maxTimestep, uint32_t maxIter, int)
{
    // Every simulate advances by exactly the time given; the iteration count sets the solver's.
    (void)maxTimestep;
    m_Internals->world.getSolverInfo().m_numIterations = (int)std::max(1u, maxIter);
}

void NxScene::setGroupCollisionFlag(uint16_t group1, uint16_t group2, bool enable)
{
    if (group1 >= 32 || group2 >= 32)
    {
        ReportError(NXE_INVALID_PARAMETER, "NxScene::setGroupCollisionFlag: group must be below 32");
        return;
    }
    const uint32_t before1 = m_GroupFlags[group1];
    const uint32_t before2 = m_GroupFlags[group2];
    if (enable)
    {
        // Both directions are stored, so a lookup needs only one word. Enabling groups 3 and 5
        // sets bit 5 in word 3 and bit 3 in word 5.
        m_GroupFlags[group1] |= 1u << group2;
        m_GroupFlags[group2] |= 1u << group1;
    }
    else
    {
        m_GroupFlags[group1] &= ~(1u << group2);
        m_GroupFlags[group2] &= ~(1u << group1);
    }
    // Existing pairs must be filtered anew, which means rebuilding every actor. The flag puts that
    // off to the next simulate, so setting up many groups costs one rebuild, and a call that
    // changes nothing costs none.
    if (before1 != m_GroupFlags[group1] || before2 != m_GroupFlags[group2])
        m_FilterDirty = true;
}

bool NxScene::getGroupCollisionFlag(uint16_t group1, uint16_t group2) const
{
    if (group1 >= 32 || group2 >= 32)
        return false;
    return (m_GroupFlags[group1] & (1u << group2)) != 0;
}

void NxScene::setActorGroupPairFlags(uint16_t group1, uint16_t group2, uint32_t flags)
{
    // Actor groups are separate from the shapes' 32 collision groups: there are three, and the
    // table holds one flag word for each ordered pair.
    if (group1 >= 3 || group2 >= 3)
        return;
    m_ActorGroupPairFlags[group1][group2] = flags;
    m_ActorGroupPairFlags[group2][group1] = flags;
}

uint32_t NxScene::getActorGroupPairFlags(uint16_t group1, uint16_t group2) const
{
    if (group1 >= 3 || group2 >= 3)
        return 0;
    return m_ActorGroupPairFlags[group1][group2];
}

void NxScene::setShapePairFlags(NxShape& a, NxShape& b, uint32_t flags)
{
    // Zero is the same as no entry, so storing it would only make the map grow.
    if (flags == 0)
        m_Internals->shapePairFlags.erase(PairKey(a, b));
    else
        m_Internals->shapePairFlags[PairKey(a, b)] = flags;
    m_FilterDirty = true;
}

uint32_t NxScene::getShapePairFlags(NxShape& a, NxShape& b) const
{
    auto it = m_Internals->shapePairFlags.find(PairKey(a, b));
    return it == m_Internals->shapePairFlags.end() ? 0 : it->second;
}

// The kit's rule for two shapes, used by the broadphase filter, the actor sweep and the wheel rays
// alike. It gives the same answer for (a, b) and (b, a), since group bits and pair keys are
// symmetric.
bool NxScene::ShouldCollide(const NxShape& a, const NxShape& b) const
{
    if (&a.getActor() == &b.getActor())
        return false;
    if (a.getActor().readActorFlag(NX_AF_DISABLE_COLLISION) || b.getActor().readActorFlag(NX_AF_DISABLE_COLLISION))
        return false;
    if (!getGroupCollisionFlag(a.getGroup(), b.getGroup()))
        return false;
    if (IsTrigger(a) && IsTrigger(b))
        return false;
    auto it = m_Internals->shapePairFlags.find(PairKey(a, b));
    // Only an explicit NX_IGNORE_PAIR refuses; any other stored flags leave the pair colliding.
    return it == m_Internals->shapePairFlags.end() || (it->second & NX_IGNORE_PAIR) == 0;
}

NxMaterial* NxScene::createMaterial(const NxMaterialDesc& desc)
{
    if (!desc.isValid())
    {
        ReportError(NXE_INVALID_PARAMETER, "NxScene::createMaterial: material description is invalid");
        return nullptr;
    }
    // Released slots are reused before the list grows. The search starts at 1 because slot 0
    // always holds the default.
    for (size_t i = 1; i < m_Materials.size(); ++i)
        if (!m_Materials[i])
        {
            m_Materials[i].reset(new NxMaterial(*this, (uint16_t)i, desc));
            return m_Materials[i].get();
        }
    // Indices are 16 bits wide; with this limit the highest one handed out is 65534.
    if (m_Materials.size() >= 0xFFFF)
    {
        ReportError(NXE_OUT_OF_MEMORY, "NxScene::createMaterial: too many materials");
        return nullptr;
    }
    m_Materials.emplace_back(new NxMaterial(*this, (uint16_t)m_Materials.size(), desc));
    return m_Materials.back().get();
}

void NxScene::releaseMaterial(NxMaterial& material)
{
    // The default material stays.
    if (material.getMaterialIndex() == 0 || material.getMaterialIndex() >= m_Materials.size())
        return;
    // The slot is emptied and not erased, because shapes store indices and the later materials
    // must keep theirs. Shapes still using this one fall back to the default, until a new material
    // takes over the slot.
    m_Materials[material.getMaterialIndex()].reset();
}

NxMaterial* NxScene::getMaterialFromIndex(uint16_t index) const
{
    return index < m_Materials.size() ? m_Materials[index].get() : nullptr;
}

uint32_t NxScene::getNbMaterials() const
{
    uint32_t count = 0;
    // Emptied slots are not counted, so the number can be lower than the highest index.
    for (const auto& material : m_Materials)
        count += material ? 1 : 0;
    return count;
}

void NxMaterial::loadFromDesc(const NxMaterialDesc& desc)
{
    if (!desc.isValid())
    {
        m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxMaterial::loadFromDesc: material description is invalid");
        return;
    }
    // Contact points take their friction when Bullet adds them, so the new values act on points
    // made from now on.
    m_Desc = desc;
}

void NxScene::Record(const std::string& call)
{
    // Only fake scenes keep a log of calls; a real one would let it grow without end.
    if (m_Fake)
        m_CallLog.push_back(call);
}

// Advances the scene by dt in a fixed order: filter changes, preparation of bodies, joints and
// wheels, the Bullet step, reading back, then events and cloths. Events are only queued;
// fetchResults delivers them.
void NxScene::simulate(float dt)
{
    if (!Finite(dt) || dt < 0.0f)
    {
        ReportError(NXE_INVALID_PARAMETER, "NxScene::simulate: time step must be finite and not negative");
        return;
    }
    // A fake scene logs the call and moves nothing, but still counts as simulated, so fetchResults
    // returns true.
    if (m_Fake)
    {
        char text[64];
        snprintf(text, sizeof(text), "simulate %g", (double)dt);
        Record(text);
        m_Simulated = true;
        ++m_SimulationCount;
        return;
    }
    btDiscreteDynamicsWorld& world = m_Internals->world;
    // Done before anything else touches the bodies, so that this step already sees the changed
    // filter.
    if (m_FilterDirty)
    {
        for (NxActor* actor : m_Actors)
            actor->RebuildCollision();
        m_FilterDirty = false;
    }
    const float bounce = m_SDK->getParameter(NX_BOUNCE_THRESHOLD);
    // The parameter is a negative speed: -2 means that approaches slower than 2 do not bounce. A
    // value of 0 or above leaves no threshold.
    world.getSolverInfo().m_restitutionVelocityThreshold = bounce < 0.0f ? -bounce : 0.0f;
    world.getSolverInfo().m_restitution = 0.0f;
    int iterations = 1;
    for (NxActor* actor : m_Actors)
        if (actor->isDynamic())
        {
            actor->BeforeStep(dt);
            // Bullet has one iteration count for the whole world, so the most demanding body sets
            // it for all: counts of 4, 8 and 20 give 20.
            iterations = std::max<int>(iterations, (int)actor->m_Body.solverIterationCount);
        }
    world.getSolverInfo().m_numIterations = iterations;
    BeforeStepJoints(dt);
    StepWheels(dt);
    // With 0 substeps Bullet takes a single step of exactly dt and carries no remainder over. A dt
    // of 0 only refreshes the contacts, without moving anything.
    if (dt > 0.0f)
        world.stepSimulation(dt, 0, dt);
    else
        world.performDiscreteCollisionDetection();
    // A second loop after the world step, because every body must have been stepped before any
    // result is read back.
    for (NxActor* actor : m_Actors)
        if (actor->isDynamic())
        {
            if (dt > 0.0f)
                actor->AfterStep(dt);
            else
                actor->ReadBodyPose();
        }
    AfterStepJoints(dt);
    // Contacts are reported for the poses the step ends with, the ones the engine writes back:
    // the step's own detection saw where the bodies began, so a first touch would wait a step and
    // arrive after the solver had already stopped the approach.
    if (dt > 0.0f)
        DetectReportedPairs();
    // Runs for dt 0 too, so touches are brought up to date without time passing.
    CollectPairs();
    if (dt > 0.0f)
        StepCloths(dt);
    m_Simulated = true;
    ++m_SimulationCount;
}

void NxScene::DetectReportedPairs()
{
    // Only the pairs whose touches are reported: a trigger on either side, or two actors whose
    // groups ask for reports. The others wait for the next step's own detection.
    NxSceneInternals& internals = *m_Internals;
    // The flags depend on actor groups alone, so it is enough to test pairs of the groups in use
    // instead of pairs of actors.
    std::vector<uint16_t> groups;
    bool triggers = false;
    for (const NxActor* actor : m_Actors)
    {
        triggers |= actor->m_Internals->triggersInWorld > 0;
        if (std::find(groups.begin(), groups.end(), actor->getGroup()) == groups.end())
            groups.push_back(actor->getGroup());
    }
    const uint32_t reported = NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_TOUCH | NX_NOTIFY_ON_END_TOUCH;
    bool any = triggers;
    // j starts at i, so a group that reports touches among its own actors is found as well.
    for (size_t i = 0; i < groups.size() && !any; ++i)
        for (size_t j = i; j < groups.size() && !any; ++j)
            any = (getActorGroupPairFlags(groups[i], groups[j]) & reported) != 0;
    // In a scene that wants no reports the second detection, which costs about as much as the
    // step's own, is skipped.
    if (!any)
        return;
    btDiscreteDynamicsWorld& world = internals.world;
    // Bounds first, then pairs, then the narrow phase: each stage works on the result of the one
    // before. New overlaps at the final poses would otherwise be missing from the pair array.
    world.updateAabbs();
    world.computeOverlappingPairs();
    btCollisionDispatcher& dispatcher = internals.dispatcher;
    btBroadphasePairArray& pairs = world.getPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i)
    {
        btBroadphasePair& pair = pairs[i];
        const btCollisionObject* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        const btCollisionObject* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        if (a->getUserIndex() != kTriggerObject && b->getUserIndex() != kTriggerObject)
        {
            const NxActor* actorA = static_cast<const NxActor*>(a->getUserPointer());
            const NxActor* actorB = static_cast<const NxActor*>(b->getUserPointer());
            if (actorA == nullptr || actorB == nullptr ||
                (getActorGroupPairFlags(actorA->getGroup(), actorB->getGroup()) & reported) == 0)
                continue;
        }
        // Bullet's own callback runs the narrow phase for this pair and refreshes its manifold,
        // which CollectPairs reads next.
        dispatcher.getNearCallback()(pair, dispatcher, world.getDispatchInfo());
    }
}

namespace
{
// The kit shape of one side of a contact point.
NxShape* ShapeOfContact(const btCollisionObject& object, int index)
{
    // A trigger object stands for a single shape, so the index of the contact point says nothing
    // there.
    if (object.getUserIndex() == kTriggerObject)
        return static_cast<NxShape*>(object.getUserPointer());
    return SolidShapeOf(object, index);
}

} // namespace

float NxShape::getSkinWidth() const
{
    // A negative width means that none was given for this shape, and the SDK parameter applies.
    if (m_Desc.skinWidth >= 0.0f)
        return m_Desc.skinWidth;
    return m_Actor->getScene().getPhysicsSDK().getParameter(NX_SKIN_WIDTH);
}

// Turns Bullet's manifolds into events by comparing this step's touching pairs with those of the
// previous one. Both sets are built completely before the comparison, since one pair can have
// several manifolds and points.
void NxScene::CollectPairs()
{
    NxSceneInternals& internals = *m_Internals;
    std::map<std::pair<NxShape*, NxShape*>, int> triggers;
    std::map<std::pair<NxActor*, NxActor*>, NxContactPair> contacts;
    btDispatcher& dispatcher = *internals.world.getDispatcher();
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i)
    {
        const btPersistentManifold& manifold = *dispatcher.getManifoldByIndexInternal(i);
        const btCollisionObject& a = *manifold.getBody0();
        const btCollisionObject& b = *manifold.getBody1();
        const bool triggerA = a.getUserIndex() == kTriggerObject;
        const bool triggerB = b.getUserIndex() == kTriggerObject;
        if (triggerA && triggerB)
            continue;
        // Pairs of solid objects whose actors' groups report nothing are passed over whole: every
        // point of a manifold belongs to the same two actors.
        if (!triggerA && !triggerB)
        {
            const NxActor* actorA = static_cast<const NxActor*>(a.getUserPointer());
            const NxActor* actorB = static_cast<const NxActor*>(b.getUserPointer());
            if (actorA == nullptr || actorB == nullptr ||
                (getActorGroupPairFlags(actorA->getGroup(), actorB->getGroup()) &
                 (NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_TOUCH | NX_NOTIFY_ON_END_TOUCH)) == 0)
                continue;
        }
        for (int j = 0; j < manifold.getNumContacts(); ++j)
        {
            const btManifoldPoint& point = manifold.getContactPoint(j);
            NxShape* shapeA = ShapeOfContact(a, point.m_index0);
            // Each side of the point has its own index, which picks the child when the object is a
            // compound.
            NxShape* shapeB = ShapeOfContact(b, point.m_index1);
            if (shapeA == nullptr || shapeB == nullptr)
                continue;
            // Shapes touch from within the skin of either (Bullet keeps points a little apart).
            if (point.getDistance() > std::max(shapeA->getSkinWidth(), shapeB->getSkinWidth()))
                continue;
            if (triggerA || triggerB)
            {
                NxShape* trigger = triggerA ? shapeA : shapeB;
                NxShape* other = triggerA ? shapeB : shapeA;
                // A map entry, so any number of points between the same two shapes makes a single
                // touch.
                triggers[{trigger, other}] = 1;
                continue;
            }
            NxActor* actorA = &shapeA->getActor();
            NxActor* actorB = &shapeB->getActor();
            const uint32_t flags = getActorGroupPairFlags(actorA->getGroup(), actorB->getGroup());
            if ((flags & (NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_TOUCH | NX_NOTIFY_ON_END_TOUCH)) == 0)
                continue;
            // Ordering by address makes the key independent of which body Bullet calls A.
            // Everything with a direction below, shapes, point and normal, is swapped along with
            // it.
            const bool ordered = actorA < actorB;
            NxContactPair& pair = contacts[ordered ? std::make_pair(actorA, actorB) : std::make_pair(actorB, actorA)];
            pair.actors[0] = ordered ? actorA : actorB;
            pair.actors[1] = ordered ? actorB : actorA;
            NxContactPoint contact;
            contact.shapes[0] = ordered ? shapeA : shapeB;
            contact.shapes[1] = ordered ? shapeB : shapeA;
            contact.point = FromBt(ordered ? point.getPositionWorldOnA() : point.getPositionWorldOnB());
            // Bullet's normal points from B to A.
            contact.normal = FromBt(ordered ? point.m_normalWorldOnB : -point.m_normalWorldOnB);
            contact.separation = point.getDistance();
            const btVector3 normalForce = point.m_normalWorldOnB * point.getAppliedImpulse();
            // Added up over all points of the actor pair, and always as seen from the first actor:
            // the sign flips when the order was swapped.
            pair.sumNormalForce = FromBt(ToBt(pair.sumNormalForce) + (ordered ? normalForce : -normalForce));
            pair.points.push_back(contact);
        }
    }
    // Enter and stay, then leave; start and touch, then end.
    for (const auto& entry : triggers)
    {
        NxShape* trigger = entry.first.first;
        // Known from the step before means stay, otherwise enter. The trigger gets the event only
        // if it has that very flag, but the pair is remembered either way, so a later leave is
        // still noticed.
        const bool known = internals.triggerPairs.count(entry.first) != 0;
        const uint32_t status = known ? NX_TRIGGER_ON_STAY : NX_TRIGGER_ON_ENTER;
        if (trigger->getFlag(status))
            internals.pendingTriggers.push_back({trigger, entry.first.second, status});
    }
    for (const auto& entry : internals.triggerPairs)
        if (triggers.count(entry.first) == 0 && entry.first.first->getFlag(NX_TRIGGER_ON_LEAVE))
            internals.pendingTriggers.push_back({entry.first.first, entry.first.second, NX_TRIGGER_ON_LEAVE});
    // The new set becomes the previous one for the next step; the old one is discarded with the
    // local.
    internals.triggerPairs.swap(triggers);
    for (auto& entry : contacts)
    {
        const uint32_t flags = getActorGroupPairFlags(entry.first.first->getGroup(), entry.first.second->getGroup());
        const bool known = internals.contactPairs.count(entry.first) != 0;
        // A new touch carries start and touch together, a lasting one touch alone. The mask then
        // leaves what the two groups asked for, and nothing is queued when that is empty.
        const uint32_t events = (known ? 0u : (uint32_t)NX_NOTIFY_ON_START_TOUCH) | (uint32_t)NX_NOTIFY_ON_TOUCH;
        if ((events & flags) != 0)
            internals.pendingContacts.push_back({entry.second, events & flags});
    }
    for (auto& entry : internals.contactPairs)
        if (contacts.count(entry.first) == 0)
        {
            const uint32_t flags = getActorGroupPairFlags(entry.first.first->getGroup(), entry.first.second->getGroup());
            if ((flags & NX_NOTIFY_ON_END_TOUCH) != 0)
            {
                // The touch is over, so the report names the actors but has no points and no
                // force.
                NxContactPair ended;
                ended.actors[0] = entry.first.first;
                ended.actors[1] = entry.first.second;
                internals.pendingContacts.push_back({ended, (uint32_t)NX_NOTIFY_ON_END_TOUCH});
            }
        }
    internals.contactPairs.swap(contacts);
}

void NxScene::InjectTrigger(NxShape& triggerShape, NxShape& otherShape, uint32_t status)
{
    m_Internals->pendingTriggers.push_back({&triggerShape, &otherShape, status});
}

void NxScene::InjectContact(const NxContactPair& pair, uint32_t events)
{
    m_Internals->pendingContacts.push_back({pair, events});
}

// Called from ~NxShape. After it, no remembered pair, queued event or contact point refers to the
// shape. Since the pair is erased and not ended, deleting a shape inside a trigger brings no leave
// event.
void NxScene::ForgetShape(const NxShape& shape)
{
    // Cloths let go of what was attached to the shape.
    for (NxCloth* cloth : m_Cloths)
        cloth->detachFromShape(&shape);
    NxSceneInternals& internals = *m_Internals;
    for (auto it = internals.triggerPairs.begin(); it != internals.triggerPairs.end();)
        it = (it->first.first == &shape || it->first.second == &shape) ? internals.triggerPairs.erase(it) : std::next(it);
    auto& triggers = internals.pendingTriggers;
    triggers.erase(std::remove_if(triggers.begin(), triggers.end(),
                                  [&](const NxSceneInternals::TriggerEvent& e) {
                                      return e.trigger == &shape || e.other == &shape;
                                  }),
                   triggers.end());
    // Actor pairs stay, because the actors live on; only the points that name the shape are taken
    // out.
    for (auto& entry : internals.contactPairs)
    {
        auto& points = entry.second.points;
        points.erase(std::remove_if(points.begin(), points.end(),
                                    [&](const NxContactPoint& p) { return p.shapes[0] == &shape || p.shapes[1] == &shape; }),
                     points.end());
    }
    for (auto& event : internals.pendingContacts)
    {
        auto& points = event.pair.points;
        points.erase(std::remove_if(points.begin(), points.end(),
                                    [&](const NxContactPoint& p) { return p.shapes[0] == &shape || p.shapes[1] == &shape; }),
                     points.end());
    }
}

// Called from ~NxActor before its shapes are deleted. Contacts are keyed by actor, so whole pairs
// go, and no end-of-touch event follows for them.
void NxScene::ForgetActor(const NxActor& actor)
{
    NxSceneInternals& internals = *m_Internals;
    for (auto it = internals.contactPairs.begin(); it != internals.contactPairs.end();)
        it = (it->first.first == &actor || it->first.second == &actor) ? internals.contactPairs.erase(it) : std::next(it);
    auto& contacts = internals.pendingContacts;
    contacts.erase(std::remove_if(contacts.begin(), contacts.end(),
                                  [&](const NxSceneInternals::ContactEvent& e) {
                                      return e.pair.actors[0] == &actor || e.pair.actors[1] == &actor;
                                  }),
                   contacts.end());
}

// Ends a simulate: writes the cloth results and delivers the queued reports. It returns true only
// for the first call after a simulate, but delivers queued events even without one, so injected
// events get through.
bool NxScene::fetchResults(bool)
{
    Record("fetchResults");
    const bool had = m_Simulated;
    m_Simulated = false;
    if (had)
        WriteClothResults();
    // Reports run here, after the step, and may release what they are told about: each event is
    // taken off the queue before it is delivered.
    NxSceneInternals& internals = *m_Internals;
    while (!internals.pendingTriggers.empty())
    {
        // Copied, not referenced: a report may release a shape, and ForgetShape then edits this
        // same queue. The loop asks for the front again each time for the same reason.
        const NxSceneInternals::TriggerEvent event = internals.pendingTriggers.front();
        internals.pendingTriggers.erase(internals.pendingTriggers.begin());
        if (m_TriggerReport != nullptr)
            m_TriggerReport->onTrigger(*event.trigger, *event.other, event.status);
    }
    while (!internals.pendingContacts.empty())
    {
        // Without a report object the event is still taken off, so the queue does not build up.
        NxSceneInternals::ContactEvent event = internals.pendingContacts.front();
        internals.pendingContacts.erase(internals.pendingContacts.begin());
        if (m_ContactReport != nullptr)
            m_ContactReport->onContactNotify(event.pair, event.events);
    }
    DeliverJointBreaks();
    return had;
}

// ---- SDK ----

NxPhysicsSDK::NxPhysicsSDK(NxUserOutputStream* output) : m_Output(output)
{
    // The kit's defaults until the game's settings arrive.
    m_Parameters[NX_SKIN_WIDTH] = 0.025f;
    // Stored squared, as the parameter's name says; getSleepLinearVelocity takes the root and gets
    // 0.15 back.
    m_Parameters[NX_DEFAULT_SLEEP_LIN_VEL_SQUARED] = 0.15f * 0.15f;
    m_Parameters[NX_BOUNCE_THRESHOLD] = -2.0f;
    m_Parameters[NX_DEFAULT_SLEEP_ANG_VEL_SQUARED] = 0.14f * 0.14f;
    m_Parameters[NX_MAX_ANGULAR_VELOCITY] = 7.0f;
    // Continuous collision is off at first, so CCD skeletons have no effect until this is set to
    // something other than 0 and the actor is rebuilt.
    m_Parameters[NX_CONTINUOUS_CD] = 0.0f;
    m_Parameters[NX_CCD_EPSILON] = 0.01f;
    m_Parameters[NX_IMPROVED_SPRING_SOLVER] = 1.0f;
}

NxPhysicsSDK::~NxPhysicsSDK()
{
    // Shapes lower their mesh's reference count when they are destroyed, so all scenes must go
    // before the meshes are deleted.
    while (!m_Scenes.empty())
        releaseScene(*m_Scenes.back());
    ReleaseClothMeshes();
    for (NxConvexMesh* mesh : m_ConvexMeshes)
        delete mesh;
    for (NxTriangleMesh* mesh : m_TriangleMeshes)
        delete mesh;
    for (NxHeightField* heightField : m_HeightFields)
        delete heightField;
}

namespace
{
NxUserAllocator* s_Allocator = nullptr;
// Once the library allocated from its own heap, its blocks must go back there.
bool s_LibraryAllocated = false;
// Counted from every thread the library allocates on (extra scenes step on worker jobs).
std::atomic<uint64_t> s_UserAllocations{0};

void* AllocateForLibrary(size_t size, int alignment)
{
    (void)alignment;
    // Only the total matters and no other data depends on it, so relaxed ordering is enough.
    s_UserAllocations.fetch_add(1, std::memory_order_relaxed);
    return s_Allocator->malloc(size);
}

void FreeForLibrary(void* memory)
{
    if (memory != nullptr)
        s_Allocator->free(memory);
}

bool InstallAllocator(NxUserAllocator* allocator, NxUserOutputStream* output)
{
    // No allocator, or the one already in use, changes nothing and counts as success, so several
    // SDKs can be made with the same one.
    if (allocator == nullptr || allocator == s_Allocator)
        return true;
    // A block must be freed by the allocator that made it. Once Bullet may hold blocks from one
    // heap, switching would send them to the wrong one.
    if (s_Allocator != nullptr || s_LibraryAllocated)
    {
        if (output != nullptr)
            output->reportError(NXE_INVALID_OPERATION, "The physics allocator can only be set before the first scene",
                                __FILE__, __LINE__);
        return false;
    }
    s_Allocator = allocator;
    btAlignedAllocSetCustomAligned(&AllocateForLibrary, &FreeForLibrary);
    return true;
}
} // namespace

uint64_t NxGetUserAllocationCount()
{
    return s_UserAllocations.load(std::memory_order_relaxed);
}

NxPhysicsSDK* NxPhysicsSDK::CreateFake(NxUserOutputStream* output)
{
    NxPhysicsSDK* sdk = new NxPhysicsSDK(output);
    sdk->m_Fake = true;
    return sdk;
}

NxPhysicsSDK* NxPhysicsSDK::Create(uint32_t version, NxUserOutputStream* output, NxUserAllocator* allocator)
{
    // The result is not needed here: a refused allocator has been reported, and the SDK works on
    // with the one already installed.
    InstallAllocator(allocator, output);
    if (version != kNxSDKVersion)
    {
        if (output != nullptr)
            output->reportError(NXE_INVALID_PARAMETER, "Wrong kit version", __FILE__, __LINE__);
        return nullptr;
    }
    return new NxPhysicsSDK(output);
}

void NxPhysicsSDK::ReportError(int code, const char* message, const char* file, int line) const
{
    if (m_Output != nullptr)
        m_Output->reportError(code, message, file, line);
}

bool NxPhysicsSDK::setParameter(NxParameter parameter, float value)
{
    // Checks the index before it reaches the array, and keeps NaN out of the values that every
    // step reads.
    if (parameter < 0 || parameter >= NX_PARAMS_NUM_VALUES || !Finite(value))
    {
        ReportError(NXE_INVALID_PARAMETER, "NxPhysicsSDK::setParameter: invalid parameter or value", __FILE__, __LINE__);
        return false;
    }
    m_Parameters[parameter] = value;
    return true;
}

float NxPhysicsSDK::getParameter(NxParameter parameter) const
{
    if (parameter < 0 || parameter >= NX_PARAMS_NUM_VALUES)
        return 0.0f;
    return m_Parameters[parameter];
}

NxScene* NxPhysicsSDK::createScene(const NxSceneDesc& desc)
{
    if (!desc.gravity.IsFinite())
    {
        ReportError(NXE_INVALID_PARAMETER, "NxPhysicsSDK::createScene: gravity is not finite", __FILE__, __LINE__);
        return nullptr;
    }
    // Set before the first Bullet object is made, because from then on the heap in use can no
    // longer be replaced.
    s_LibraryAllocated = true;
    NxScene* scene = new NxScene(*this, desc);
    // The scene copies the mode, so each of its calls can check it without asking the SDK.
    scene->m_Fake = m_Fake;
    scene->setTiming(desc.maxTimestep, desc.maxIter, desc.timeStepMethod);
    m_Scenes.push_back(scene);
    return scene;
}

void NxPhysicsSDK::releaseScene(NxScene& scene)
{
    auto it = std::find(m_Scenes.begin(), m_Scenes.end(), &scene);
    // A scene that is not listed is left alone, so releasing twice does not delete twice.
    if (it == m_Scenes.end())
        return;
    m_Scenes.erase(it);
    delete &scene;
}

NxCCDSkeleton* NxPhysicsSDK::createCCDSkeleton(const NxSimpleTriangleMesh& mesh)
{
    // A point is three floats and a triangle three 32-bit indices, 12 bytes each; a smaller stride
    // would make the entries overlap. Larger strides are fine and skip the data in between.
    if (mesh.points == nullptr || mesh.triangles == nullptr || mesh.numVertices == 0 || mesh.numTriangles == 0 ||
        mesh.pointStrideBytes < 12 || mesh.triangleStrideBytes < 12)
    {
        ReportError(NXE_INVALID_PARAMETER, "NxPhysicsSDK::createCCDSkeleton: invalid mesh", __FILE__, __LINE__);
        return nullptr;
    }
    // Owned by the pointer until it is stored, so the early return on a bad index frees it.
    std::unique_ptr<NxCCDSkeleton> skeleton(new NxCCDSkeleton);
    const uint8_t* points = static_cast<const uint8_t*>(mesh.points);
    for (uint32_t i = 0; i < mesh.numVertices; ++i)
    {
        const float* p = reinterpret_cast<const float*>(points + (size_t)i * mesh.pointStrideBytes);
        // Points are copied closely packed, so the caller's arrays may be freed after the call.
        skeleton->points.emplace_back(p[0], p[1], p[2]);
    }
    const uint8_t* triangles = static_cast<const uint8_t*>(mesh.triangles);
    for (uint32_t i = 0; i < mesh.numTriangles; ++i)
    {
        const uint32_t* t = reinterpret_cast<const uint32_t*>(triangles + (size_t)i * mesh.triangleStrideBytes);
        for (int k = 0; k < 3; ++k)
        {
            // Every index is checked here once, so users of the skeleton can look points up
            // without checking.
            if (t[k] >= mesh.numVertices)
            {
                ReportError(NXE_INVALID_PARAMETER, "NxPhysicsSDK::createCCDSkeleton: index out of range", __FILE__,
                            __LINE__);
                return nullptr;
            }
            skeleton->triangles.push_back(t[k]);
        }
    }
    m_Skeletons.push_back(std::move(skeleton));
    // The vector holds pointers, so the skeleton's address stays the same when the vector grows.
    return m_Skeletons.back().get();
}

void NxPhysicsSDK::releaseCCDSkeleton(NxCCDSkeleton& skeleton)
{
    for (auto it = m_Skeletons.begin(); it != m_Skeletons.end(); ++it)
        if (it->get() == &skeleton)
        {
            m_Skeletons.erase(it);
            return;
        }
}

// ---- World queries ----

namespace
{
// The point of segment [a, b] closest to p, as a parameter in [0, 1].
float ClosestOnSegment(const btVector3& a, const btVector3& b, const btVector3& p)
{
    const btVector3 ab = b - a;
    const float length2 = ab.length2();
    // Both ends at the same place: any parameter gives the same point, and 0 avoids the division.
    if (length2 <= 0.0f)
        return 0.0f;
    // For a segment from x = 0 to x = 4 a point at x = 3 gives 0.75, while one at x = 9 is clamped
    // to 1, the end point.
    return std::clamp((p - a).dot(ab) / length2, 0.0f, 1.0f);
}

// Squared distance between segments [p1, q1] and [p2, q2].
float SegmentSegmentDistance2(const btVector3& p1, const btVector3& q1, const btVector3& p2, const btVector3& q2)
{
    const btVector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const float a = d1.length2(), e = d2.length2(), f = d2.dot(r);
    float s = 0.0f, t = 0.0f;
    // Segments shorter than about a millionth count as points, so none of the divisions below has
    // a denominator near zero.
    if (a <= 1e-12f && e <= 1e-12f)
        return r.length2();
    if (a <= 1e-12f)
        t = std::clamp(f / e, 0.0f, 1.0f);
    else
    {
        const float c = d1.dot(r);
        if (e <= 1e-12f)
            s = std::clamp(-c / a, 0.0f, 1.0f);
        else
        {
            const float b = d1.dot(d2), denominator = a * e - b * b;
            // The denominator is zero for parallel segments. Any s is then as good as another, and
            // t is worked out to match 0.
            s = denominator > 0.0f ? std::clamp((b * f - c * e) / denominator, 0.0f, 1.0f) : 0.0f;
            // The best t for this s may lie beyond the second segment's end. It is then clamped,
            // and s is worked out again for that end point; otherwise the result could be larger
            // than the true distance.
            t = (b * s + f) / e;
            if (t < 0.0f)
            {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            }
            else if (t > 1.0f)
            {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    return ((p1 + d1 * s) - (p2 + d2 * t)).length2();
}

float PointBoxDistance2(const btVector3& p, const btVector3& half)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        // Only the part outside the box counts on each axis. For half extents of 1 the point (3,
        // 0.5, 2) exceeds by 2, 0 and 1, which makes 5; any point inside gives 0.
        const float excess = std::max(std::fabs(p[i]) - half[i], 0.0f);
        sum += excess * excess;
    }
    return sum;
}

bool FiniteRadius(float radius)
{
    return Finite(radius) && radius >= 0.0f;
}

bool BoundsTouch(const NxVec3& lo1, const NxVec3& hi1, const NxVec3& lo2, const NxVec3& hi2)
{
    // Boxes that only share a face count as touching.
    return lo1.x <= hi2.x && lo2.x <= hi1.x && lo1.y <= hi2.y && lo2.y <= hi1.y && lo1.z <= hi2.z && lo2.z <= hi1.z;
}

// The common selection rule of the scene queries: the actor's collision is enabled, the shape is
// no wheel, the actor is of a wanted kind and the bit of the shape's group is set. Group 3 is
// selected by a mask of 8.
bool Selected(const NxShape& shape, NxShapesType types, uint32_t groups)
{
    const NxActor& actor = shape.getActor();
    if (actor.readActorFlag(NX_AF_DISABLE_COLLISION) || shape.isWheel() != nullptr)
        return false;
    if ((types & (actor.isDynamic() ? NX_DYNAMIC_SHAPES : NX_STATIC_SHAPES)) == 0)
        return false;
    return shape.getGroup() < 32 && ((groups >> shape.getGroup()) & 1u) != 0;
}

// Rays skip shapes that are not raycastable; a ray needs a finite origin, a direction that can be
// made unit and a distance that is not negative or NaN.
bool PrepareRay(const NxScene& scene, const NxRay& ray, float maxDist, const char* operation, btVector3& direction)
{
    if (!ray.orig.IsFinite() || !ray.dir.IsFinite() || std::isnan(maxDist))
    {
        scene.ReportError(NXE_INVALID_PARAMETER, (std::string(operation) + ": ray is not finite").c_str());
        return false;
    }
    direction = ToBt(ray.dir);
    // A negative length or missing direction is an ordinary miss and is not reported, unlike
    // values that are not finite. An infinite length passes.
    if (maxDist < 0.0f || direction.length2() < 1e-12f)
        return false;
    // Unit length makes ray parameters equal to distances for the callers.
    direction.normalize();
    return true;
}
} // namespace

bool NxShape::checkOverlapSphere(const NxVec3& centre, float radius) const
{
    if (!centre.IsFinite() || !FiniteRadius(radius))
        return false;
    const btTransform pose = ToBt(getGlobalPose());
    // The sphere is taken into the shape's frame, where each primitive sits at the origin along
    // its own axes. A rigid transform leaves the radius as it is.
    const btVector3 local = pose.invXform(ToBt(centre));
    switch (m_Desc.type)
    {
        case NX_SHAPE_SPHERE:
            // Touching exactly counts as overlap, here and in the cases below.
            return local.length() <= radius + m_Desc.radius;
        case NX_SHAPE_BOX:
            return PointBoxDistance2(local, ToBt(m_Desc.dimensions)) <= radius * radius;
        case NX_SHAPE_CAPSULE:
        {
            const btVector3 a(0, -0.5f * m_Desc.height, 0), b(0, 0.5f * m_Desc.height, 0);
            // The capsule is the set of points within its radius of the axis, so the nearest axis
            // point is all that is needed.
            const float t = ClosestOnSegment(a, b, local);
            return (local - (a + (b - a) * t)).length() <= radius + m_Desc.radius;
        }
        case NX_SHAPE_CONVEX:
        case NX_SHAPE_MESH:
            // A sphere is a segment whose two ends coincide, so the capsule test serves for both.
            return CookedMeshOverlapsSegment(*m_Internals->geometry, local, local, radius);
        case NX_SHAPE_HEIGHTFIELD:
        {
            // Height-field geometry is centred by Bullet; undoing the offset moves the point into
            // the frame its triangles are stored in.
            const btVector3 inGeometry = m_Internals->offset.invXform(local);
            return CookedMeshOverlapsSegment(*m_Internals->geometry, inGeometry, inGeometry, radius);
        }
        case NX_SHAPE_WHEEL:
            return false;
    }
    return false;
}

bool NxShape::checkOverlapCapsule(const NxVec3& p0, const NxVec3& p1, float radius) const
{
    if (!p0.IsFinite() || !p1.IsFinite() || !FiniteRadius(radius))
        return false;
    const btTransform pose = ToBt(getGlobalPose());
    // Both ends are moved into the shape's frame; the segment between them stays straight, so
    // nothing else has to be transformed.
    const btVector3 a = pose.invXform(ToBt(p0)), b = pose.invXform(ToBt(p1));
    switch (m_Desc.type)
    {
        case NX_SHAPE_SPHERE:
        {
            // The sphere's centre is the origin of the local frame.
            const float t = ClosestOnSegment(a, b, btVector3(0, 0, 0));
            return (a + (b - a) * t).length() <= radius + m_Desc.radius;
        }
        case NX_SHAPE_CAPSULE:
        {
            const btVector3 c(0, -0.5f * m_Desc.height, 0), d(0, 0.5f * m_Desc.height, 0);
            const float reach = radius + m_Desc.radius;
            return SegmentSegmentDistance2(a, b, c, d) <= reach * reach;
        }
        case NX_SHAPE_CONVEX:
        case NX_SHAPE_MESH:
            return CookedMeshOverlapsSegment(*m_Internals->geometry, a, b, radius);
        case NX_SHAPE_HEIGHTFIELD:
            return CookedMeshOverlapsSegment(*m_Internals->geometry, m_Internals->offset.invXform(a),
                                             m_Internals->offset.invXform(b), radius);
        case NX_SHAPE_WHEEL:
            return false;
        case NX_SHAPE_BOX:
        {
            // The distance to a box is convex along the segment: a golden-section search finds its
            // smallest value.
            const btVector3 half = ToBt(m_Desc.dimensions);
            const float limit = radius * radius;
            float lo = 0.0f, hi = 1.0f;
            const float ratio = 0.618034f;
            // Each round keeps 0.618 of the interval, so it shrinks from 1 to below 1e-7 in about
            // 34 rounds; 64 is only a stop. The first two probes lie at about 0.382 and 0.618, and
            // the part beyond the worse one is cut off.
            for (int i = 0; i < 64 && hi - lo > 1e-7f; ++i)
            {
                const float m1 = hi - ratio * (hi - lo), m2 = lo + ratio * (hi - lo);
                if (PointBoxDistance2(a + (b - a) * m1, half) < PointBoxDistance2(a + (b - a) * m2, half))
                    hi = m2;
                else
                    lo = m1;
            }
            // The ends are tested exactly, since the search only approaches 0 and 1 when the
            // smallest distance lies there.
            const float best = std::min({PointBoxDistance2(a, half), PointBoxDistance2(b, half),
                                         PointBoxDistance2(a + (b - a) * (0.5f * (lo + hi)), half)});
            return best <= limit;
        }
    }
    return false;
}

namespace
{
// Calls visit(shape) for every selected, raycastable shape whose collision object's bounds the ray
// crosses, through the world's broadphase; visit returns false to stop. The ray is clipped to the
// world's bounds (Bullet's ray loses precision on huge lengths). A fake scene's world holds nothing:
// every actor's shapes are visited.
template<class Visit>
void ForEachRayCandidate(const NxScene& scene, const std::vector<NxActor*>& actors, btCollisionWorld* world,
                         const NxVec3& origin, const btVector3& direction, float maxDist, NxShapesType types,
                         uint32_t groups, Visit visit)
{
    // Returning true for a shape that is passed over means carry on with the next, not that it was
    // hit.
    auto visitShape = [&](const NxShape& shape) {
        if (!Selected(shape, types, groups) || shape.getFlag(NX_SF_DISABLE_RAYCASTING))
            return true;
        return visit(shape);
    };
    if (world == nullptr)
    {
        for (NxActor* actor : actors)
            for (uint32_t i = 0; i < actor->getNbShapes(); ++i)
                if (!visitShape(*actor->getShapes()[i]))
                    return;
        return;
    }
    btVector3 lo, hi;
    world->getBroadphase()->getBroadphaseAabb(lo, hi);
    const btVector3 from = ToBt(origin);
    // The farther world corner plus the diagonal reaches beyond anything in the broadphase, so an
    // infinite maxDist turns into a usable length.
    const float reach = std::max((hi - from).length(), (lo - from).length()) + (hi - lo).length() + 1.0f;
    const float length = std::min(maxDist, reach);
    struct Callback : btBroadphaseRayCallback
    {
        decltype(visitShape)& visitOne;
        bool stopped = false;
        Callback(decltype(visitShape)& v, const btVector3& dir, float len) : visitOne(v)
        {
            for (int i = 0; i < 3; ++i)
            {
                // The broadphase tests its boxes with the inverse direction. An axis the ray does
                // not move along gets a huge number instead of a division by zero.
                m_rayDirectionInverse[i] = dir[i] == 0.0f ? (btScalar)BT_LARGE_FLOAT : 1.0f / dir[i];
                m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
            }
            m_lambda_max = len;
        }
        bool process(const btBroadphaseProxy* proxy) override
        {
            // Once visit has asked to stop, any further proxies handed over are turned away here
            // without being tested.
            if (stopped)
                return false;
            const btCollisionObject& object = *static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (object.getUserIndex() == kTriggerObject)
                stopped = !visitOne(*static_cast<const NxShape*>(object.getUserPointer()));
            else if (const NxActor* actor = static_cast<const NxActor*>(object.getUserPointer()))
            {
                // The actor's triggers have objects of their own.
                for (uint32_t i = 0; i < actor->getNbShapes() && !stopped; ++i)
                    if (!IsTrigger(*actor->getShapes()[i]))
                        stopped = !visitOne(*actor->getShapes()[i]);
            }
            return !stopped;
        }
    };
    Callback callback(visitShape, direction, length);
    world->getBroadphase()->rayTest(from, from + direction * length, callback);
}
} // namespace

NxShape* NxScene::raycastClosestShape(const NxRay& ray, NxShapesType types, NxRaycastHit& hit, uint32_t groups,
                                      float maxDist) const
{
    btVector3 direction;
    if (!PrepareRay(*this, ray, maxDist, "NxScene::raycastClosestShape", direction))
        return nullptr;
    NxRaycastHit best;
    bool found = false;
    float limit = maxDist;
    const NxVec3 unit = FromBt(direction);
    ForEachRayCandidate(*this, m_Actors, m_Fake ? nullptr : &m_Internals->world, ray.orig, direction, maxDist, types,
                        groups, [&](const NxShape& shape) {
                            NxRaycastHit candidate;
                            // The limit shrinks to the nearest hit so far, so later shapes can
                            // only answer with something as near or nearer: after a hit at 5 a
                            // shape at 8 misses at once. The order in which the broadphase hands
                            // out shapes does not matter.
                            if (shape.raycast(ray.orig, unit, limit, candidate) &&
                                (!found || candidate.distance < best.distance))
                            {
                                best = candidate;
                                found = true;
                                limit = candidate.distance;
                            }
                            return true;
                        });
    if (!found)
        return nullptr;
    // Written only on success; a miss leaves the caller's hit as it was.
    hit = best;
    return hit.shape;
}

// The nearest solid shape a wheel can stand on. It works as raycastClosestShape does, but selects
// by ShouldCollide with the wheel's shape in place of a group mask, so the ground under a wheel
// follows the same rules as contacts.
NxShape* NxScene::RaycastWheelGround(const NxShape& wheel, const NxRay& ray, float maxDist, NxRaycastHit& hit) const
{
    btVector3 direction;
    if (!PrepareRay(*this, ray, maxDist, "NxWheelShape", direction))
        return nullptr;
    NxRaycastHit best;
    bool found = false;
    float limit = maxDist;
    const NxVec3 unit = FromBt(direction);
    ForEachRayCandidate(*this, m_Actors, m_Fake ? nullptr : &m_Internals->world, ray.orig, direction, maxDist,
                        NX_ALL_SHAPES, 0xFFFFFFFFu, [&](const NxShape& shape) {
                            // The ray starts at the vehicle, so its own shapes would be the first
                            // hit; triggers are no ground.
                            if (&shape.getActor() == &wheel.getActor() || IsTrigger(shape) ||
                                !ShouldCollide(wheel, shape))
                                return true;
                            NxRaycastHit candidate;
                            if (shape.raycast(ray.orig, unit, limit, candidate) &&
                                (!found || candidate.distance < best.distance))
                            {
                                best = candidate;
                                found = true;
                                limit = candidate.distance;
                            }
                            return true;
                        });
    if (!found)
        return nullptr;
    hit = best;
    return hit.shape;
}

bool NxScene::raycastAnyShape(const NxRay& ray, NxShapesType types, uint32_t groups, float maxDist) const
{
    btVector3 direction;
    if (!PrepareRay(*this, ray, maxDist, "NxScene::raycastAnyShape", direction))
        return false;
    bool found = false;
    const NxVec3 unit = FromBt(direction);
    ForEachRayCandidate(*this, m_Actors, m_Fake ? nullptr : &m_Internals->world, ray.orig, direction, maxDist, types,
                        groups, [&](const NxShape& shape) {
                            NxRaycastHit candidate;
                            found = shape.raycast(ray.orig, unit, maxDist, candidate);
                            // Returning false on the first hit ends the search. Which shape it was
                            // is not known to be the nearest, hence only a yes or no.
                            return !found;
                        });
    return found;
}

uint32_t NxScene::raycastAllShapes(const NxRay& ray, NxUserRaycastReport& report, NxShapesType types, uint32_t groups,
                                   float maxDist) const
{
    btVector3 direction;
    if (!PrepareRay(*this, ray, maxDist, "NxScene::raycastAllShapes", direction))
        return 0;
    // The shapes met are gathered first: the report may change the scene.
    std::vector<NxRaycastHit> hits;
    // Walks the actor list and not the broadphase, so hits come in the order of actors and shapes,
    // not by distance.
    for (NxActor* actor : m_Actors)
        for (uint32_t i = 0; i < actor->getNbShapes(); ++i)
        {
            const NxShape* shape = actor->getShapes()[i];
            NxRaycastHit candidate;
            if (Selected(*shape, types, groups) && !shape->getFlag(NX_SF_DISABLE_RAYCASTING) &&
                shape->raycast(ray.orig, FromBt(direction), maxDist, candidate))
                hits.push_back(candidate);
        }
    uint32_t reported = 0;
    for (const NxRaycastHit& hit : hits)
    {
        // The hit at which the report asks to stop is counted too: stopping at the second of five
        // returns 2.
        ++reported;
        if (!report.onHit(hit))
            break;
    }
    return reported;
}

namespace
{
// Every hit of a swept capsule against the selected solid shapes.
class SceneSweepCollector : public btCollisionWorld::ConvexResultCallback
{
public:
    SceneSweepCollector(uint32_t flags, uint32_t groups, float length) : m_Flags(flags), m_Groups(groups), m_Length(length) {}
    bool needsCollision(btBroadphaseProxy*) const override { return true; }
    // Same contract as Bullet's other sweep callbacks: a rejected hit returns the fraction
    // unchanged. Selection goes by group mask and kind of actor, since no swept actor exists that
    // ShouldCollide could compare with.
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        const btCollisionObject* object = result.m_hitCollisionObject;
        if (object->getUserIndex() == kTriggerObject)
            return m_closestHitFraction;
        const NxActor* actor = static_cast<const NxActor*>(object->getUserPointer());
        const int child = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : 0;
        const NxShape* shape = actor != nullptr ? SolidShapeOf(*object, child) : nullptr;
        // The sweep's flags are translated into the shape kinds that Selected understands; with
        // neither flag set nothing is selected.
        const uint32_t types = ((m_Flags & NX_SF_STATICS) != 0 ? NX_STATIC_SHAPES : 0) |
                               ((m_Flags & NX_SF_DYNAMICS) != 0 ? NX_DYNAMIC_SHAPES : 0);
        if (shape == nullptr || !Selected(*shape, (NxShapesType)types, m_Groups))
            return m_closestHitFraction;
        NxSweepQueryHit hit;
        hit.t = result.m_hitFraction * m_Length;
        hit.hitShape = const_cast<NxShape*>(shape);
        hit.point = FromBt(result.m_hitPointLocal);
        const btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal
                                                    : object->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        // Normalised only if it has a length, so a zero normal does not become NaN.
        hit.normal = FromBt(normal.length2() > 0.0f ? normal.normalized() : normal);
        hits.push_back(hit);
        if ((m_Flags & NX_SF_ALL_HITS) == 0)
            m_closestHitFraction = result.m_hitFraction;
        return m_closestHitFraction;
    }

    std::vector<NxSweepQueryHit> hits;

private:
    uint32_t m_Flags;
    uint32_t m_Groups;
    float m_Length;
};
} // namespace

uint32_t NxScene::linearCapsuleSweep(const NxVec3& p0, const NxVec3& p1, float radius, const NxVec3& motion,
                                     uint32_t flags, uint32_t groups, uint32_t maxHits,
                                     std::vector<NxSweepQueryHit>& hits) const
{
    hits.clear();
    if (!p0.IsFinite() || !p1.IsFinite() || !motion.IsFinite() || !Finite(radius))
    {
        ReportError(NXE_INVALID_PARAMETER, "NxScene::linearCapsuleSweep: capsule or motion is not finite");
        return 0;
    }
    const btVector3 a = ToBt(p0), b = ToBt(p1), move = ToBt(motion);
    const float length = move.length();
    if (radius < 0.0f || length <= 0.0f || maxHits == 0)
        return 0;
    // Bullet loses precision on long sweeps: nothing lies beyond the farthest shape bound.
    const btVector3 centre = (a + b) * 0.5f;
    float reach = 0.0f;
    for (NxActor* actor : m_Actors)
        for (uint32_t i = 0; i < actor->getNbShapes(); ++i)
        {
            NxVec3 lo, hi;
            actor->getShapes()[i]->getWorldBounds(lo, hi);
            // From the capsule's centre, the distance to the bounds' centre plus their diagonal
            // reaches past every point of the shape. With no shapes at all it stays 0 and the
            // sweep is very short.
            reach = std::max(reach, ((ToBt(lo) + ToBt(hi)) * 0.5f - centre).length() + (ToBt(hi) - ToBt(lo)).length());
        }
    const float travel = std::min(length, reach + (b - a).length() + radius + 1.0f);
    const btVector3 direction = move / length;
    const float axisLength = (b - a).length();
    // A zero radius is allowed for the caller, but Bullet gets a tiny one in its place, since its
    // convex shapes need some extent.
    btSphereShape sphere(std::max(radius, 1e-6f));
    btCapsuleShape capsule(std::max(radius, 1e-6f), axisLength);
    const btConvexShape* swept = &sphere;
    btQuaternion rotation = btQuaternion::getIdentity();
    // With both ends at the same point there is no axis to align to, so the sphere is swept
    // instead and needs no rotation.
    if (axisLength > 1e-6f)
    {
        swept = &capsule;
        btVector3 up(0, 1, 0);
        btVector3 axis = (b - a) / axisLength;
        // Bullet's capsule stands along Y; the shortest rotation from Y to the real axis places
        // its ends at p0 and p1.
        rotation = shortestArcQuatNormalize2(up, axis);
    }
    const btTransform from(rotation, centre);
    const btTransform to(rotation, centre + direction * travel);
    // Gets the clipped travel, not the requested length: the fractions refer to what was actually
    // swept, and this makes t a true distance.
    SceneSweepCollector collector(flags, groups, travel);
    m_Internals->world.convexSweepTest(swept, from, to, collector);
    hits = std::move(collector.hits);
    // Stable, so hits at the same distance keep the order in which Bullet found them.
    std::stable_sort(hits.begin(), hits.end(), [](const NxSweepQueryHit& x, const NxSweepQueryHit& y) { return x.t < y.t; });
    const size_t keep = (flags & NX_SF_ALL_HITS) != 0 ? std::min<size_t>(hits.size(), maxHits) : std::min<size_t>(hits.size(), 1);
    hits.resize(keep);
    return (uint32_t)hits.size();
}

uint32_t NxScene::overlapSphereShapes(const NxVec3& centre, float radius, NxShapesType types, NxUserShapeReport& report,
                                      uint32_t groups) const
{
    if (!centre.IsFinite() || !Finite(radius))
    {
        ReportError(NXE_INVALID_PARAMETER, "NxScene::overlapSphereShapes: sphere is not finite");
        return 0;
    }
    if (radius < 0.0f)
        return 0;
    // Only bounds are compared, the cube around the sphere with each shape's box, so a shape near
    // a corner of the cube is listed though the sphere does not reach it.
    // NxShape::checkOverlapSphere is the exact test.
    const NxVec3 lo(centre.x - radius, centre.y - radius, centre.z - radius);
    const NxVec3 hi(centre.x + radius, centre.y + radius, centre.z + radius);
    std::vector<NxShape*> found;
    for (NxActor* actor : m_Actors)
        for (uint32_t i = 0; i < actor->getNbShapes(); ++i)
        {
            NxShape* shape = actor->getShapes()[i];
            NxVec3 shapeLo, shapeHi;
            shape->getWorldBounds(shapeLo, shapeHi);
            if (Selected(*shape, types, groups) && BoundsTouch(lo, hi, shapeLo, shapeHi))
                found.push_back(shape);
        }
    // One call with all shapes after the loops are done, so the report may change the scene. With
    // nothing found it is not called.
    if (!found.empty())
        report.onEvent((uint32_t)found.size(), found.data());
    return (uint32_t)found.size();
}

uint32_t NxScene::overlapAABBShapes(const NxVec3& minimum, const NxVec3& maximum, NxShapesType types, uint32_t maxShapes,
                                    NxShape** shapes, uint32_t groups) const
{
    if (!minimum.IsFinite() || !maximum.IsFinite())
    {
        ReportError(NXE_INVALID_PARAMETER, "NxScene::overlapAABBShapes: box is not finite");
        return 0;
    }
    uint32_t count = 0;
    for (NxActor* actor : m_Actors)
        for (uint32_t i = 0; i < actor->getNbShapes() && count < maxShapes; ++i)
        {
            NxShape* shape = actor->getShapes()[i];
            NxVec3 shapeLo, shapeHi;
            shape->getWorldBounds(shapeLo, shapeHi);
            if (Selected(*shape, types, groups) && BoundsTouch(minimum, maximum, shapeLo, shapeHi))
                shapes[count++] = shape;
        }
    return count;
}

bool NxScene::checkOverlapSphere(const NxVec3& centre, float radius, NxShapesType types, uint32_t groups) const
{
    if (!centre.IsFinite() || !Finite(radius))
    {
        ReportError(NXE_INVALID_PARAMETER, "NxScene::checkOverlapSphere: sphere is not finite");
        return false;
    }
    for (NxActor* actor : m_Actors)
        for (uint32_t i = 0; i < actor->getNbShapes(); ++i)
        {
            const NxShape* shape = actor->getShapes()[i];
            // The exact test of each shape, and the first overlap ends the search. A negative
            // radius overlaps nothing, because each shape refuses it.
            if (Selected(*shape, types, groups) && shape->checkOverlapSphere(centre, radius))
                return true;
        }
    return false;
}

bool NxScene::checkOverlapCapsule(const NxVec3& p0, const NxVec3& p1, float radius, NxShapesType types,
                                  uint32_t groups) const
{
    if (!p0.IsFinite() || !p1.IsFinite() || !Finite(radius))
    {
        ReportError(NXE_INVALID_PARAMETER, "NxScene::checkOverlapCapsule: capsule is not finite");
        return false;
    }
    for (NxActor* actor : m_Actors)
        for (uint32_t i = 0; i < actor->getNbShapes(); ++i)
        {
            const NxShape* shape = actor->getShapes()[i];
            // Selection is cheap and comes first; the exact test, which may search many triangles,
            // runs only for shapes that were asked for.
            if (Selected(*shape, types, groups) && shape->checkOverlapCapsule(p0, p1, radius))
                return true;
        }
    return false;
}
