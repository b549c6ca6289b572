/*
 * Ties a collider component to at most one kit shape, with a null m_Shape meaning that none
 * exists. FinalizeCreate looks for an active Rigidbody on the object or its ancestors: if there is
 * one, the shape joins that body's actor at a relative pose, otherwise it gets a static actor of
 * its own. Cleanup undoes whichever case applies, and changes that cannot be pushed into a live
 * shape go through Cleanup followed by Create. The shape's user data points to the collider, and
 * the actor's user data leads to the attached body.
 */
#include "Runtime/Physics/Collider.h"

#include <cfloat>
#include <cmath>

#include "PhysicsKit/PhysicsKit.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Rendering/MeshFilter.h"

KAVRA_IMPLEMENT_SERIALIZE(Collider)

namespace
{
// The kit group mirrors the object's layer, as set in FinalizeCreate, so a layer change needs no
// new shape. Without a shape there is nothing to update, because creation reads the current layer.
void HandleLayersChanged(Object* receiver, int32_t, MessageData&)
{
    Collider& collider = *static_cast<Collider*>(receiver);
    if (NxShape* shape = collider.GetKitShape())
        if (GameObject* gameObject = collider.GetGameObjectPtr())
            shape->setGroup((uint16_t)gameObject->GetLayer());
}

void HandleForceRecreate(Object* receiver, int32_t, MessageData&)
{
    static_cast<Collider*>(receiver)->CreateIfActiveAndEnabled(nullptr);
}

void HandleColliderTransformChanged(Object* receiver, int32_t, MessageData& data)
{
    static_cast<Collider*>(receiver)->TransformChanged((uint32_t)data.GetInt());
}
} // namespace

Collider::~Collider()
{
    Cleanup();
}

// The declared parameter kind must match what the handler reads: only the transform handler takes
// an integer, the mask of what changed.
void Collider::InitializeClass()
{
    GameObject::RegisterMessageHandler(ClassID_Collider, kOnLayersChanged, &HandleLayersChanged, ParamNone);
    GameObject::RegisterMessageHandler(ClassID_Collider, kForceRecreateCollider, &HandleForceRecreate, ParamNone);
    GameObject::RegisterMessageHandler(ClassID_Collider, kOnTransformChanged, &HandleColliderTransformChanged, ParamInt);
}

Transform* Collider::GetTransform()
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
}

bool Collider::IsActiveAndEnabled()
{
    GameObject* gameObject = GetGameObjectPtr();
    return m_Enabled && gameObject != nullptr && gameObject->IsActive();
}

// Null when there is no game object, no filter, or the filter's mesh reference resolves to
// nothing.
Mesh* Collider::GetMeshFromFilter()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    MeshFilter* filter = static_cast<MeshFilter*>(gameObject->QueryComponent(ClassID_MeshFilter));
    return filter != nullptr ? filter->GetSharedMesh().Get() : nullptr;
}

// Serves a first load as well as a reload over a live collider. An inactive or disabled one loses
// its shape, an existing shape gets only its material and trigger state pushed again, and
// otherwise a shape is created.
void Collider::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    if (!IsActiveAndEnabled())
    {
        Cleanup();
        return;
    }
    if (m_Shape != nullptr)
    {
        // SetSharedMaterial reports an error for types without material support, so they are kept
        // away from it here.
        if (SupportsMaterial())
            SetSharedMaterial(m_Material);
        SetIsTrigger(m_IsTrigger);
    }
    else
        Create(nullptr);
}

void Collider::Deactivate(int32_t mode)
{
    Cleanup();
    Super::Deactivate(mode);
}

// Only a static actor belongs to this collider alone. A dynamic one is shared with its Rigidbody,
// so its group is left untouched.
void Collider::SupportedMessagesDidChange(uint32_t mask)
{
    if (m_Shape != nullptr && !m_Shape->getActor().isDynamic())
        m_Shape->getActor().setGroup(ActorGroupForMask(mask));
}

void Collider::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    // Cleanup leaves m_Shape null. When enabling, the shape is then built from current settings;
    // when disabling, IsActiveAndEnabled is already false and nothing is built.
    Cleanup();
    if (m_Shape == nullptr && IsActiveAndEnabled())
        Create(nullptr);
}

// The value is stored even without a shape, and FinalizeCreate applies it later with the same
// raycast rule.
void Collider::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    if (m_Shape == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    const bool raycastsHitTriggers = manager == nullptr || manager->GetRaycastsHitTriggers();
    m_Shape->setFlag(NX_TRIGGER_ENABLE, trigger);
    // Rays skip the shape only if it is a trigger and the manager says that rays do not hit
    // triggers. A missing manager counts as rays hitting them.
    m_Shape->setFlag(NX_SF_DISABLE_RAYCASTING, trigger && !raycastsHitTriggers);
    if (Rigidbody* body = GetAttachedRigidbody())
        body->UpdateMassDistribution();
}

// The kit's corners become centre and half size: (1,0,0) and (3,4,2) give centre (2,2,1) and
// extents (1,2,1). Without a shape the result is a box of zero size at the transform's position.
AABB Collider::GetBounds()
{
    if (m_Shape != nullptr)
    {
        NxVec3 lo, hi;
        m_Shape->getWorldBounds(lo, hi);
        const Vector3f minimum = FromNx(lo);
        const Vector3f maximum = FromNx(hi);
        return AABB((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f);
    }
    Transform* transform = GetTransform();
    return AABB(transform != nullptr ? transform->GetPosition() : Vector3f::zero, Vector3f::zero);
}

void Collider::Cleanup()
{
    if (m_Shape == nullptr)
        return;
    // The skeleton and actor are fetched first because the shape cannot be asked once it is
    // released.
    NxCCDSkeleton* skeleton = m_Shape->getCCDSkeleton();
    NxActor& actor = m_Shape->getActor();
    // A dynamic actor belongs to the body and may carry other colliders' shapes, so only this
    // shape is removed. A static actor was made for this shape and goes with it.
    if (actor.isDynamic())
        actor.releaseShape(*m_Shape);
    else
        actor.getScene().releaseActor(actor);
    // Released after the shape, so that no living shape refers to a freed skeleton.
    if (skeleton != nullptr && GetPhysicsSDK() != nullptr)
        GetPhysicsSDK()->releaseCCDSkeleton(*skeleton);
    m_Shape = nullptr;
}

// Does nothing without a shape, so it cannot bring a disabled collider to life. Create searches
// for the body again and may attach to a different one.
void Collider::Recreate()
{
    if (m_Shape == nullptr)
        return;
    Cleanup();
    Create(nullptr);
}

// Expresses a world pose in the body's frame, ignoring the body's scale. With the body at (10,0,0)
// turned 180 degrees about Y, a collider at (10,0,5) gets the local position (0,0,-5). A result
// that is not finite is reported and returns false, and the caller must not use the pose then.
bool Collider::RelativePose(const Vector3f& position, const Quaternionf& rotation, Transform& rigidbody, NxPose& pose)
{
    const Quaternionf inverse = Inverse(rigidbody.GetRotation());
    const Vector3f local = RotateVectorByQuat(inverse, position - rigidbody.GetPosition());
    const Quaternionf localRotation = inverse * rotation;
    pose = MakeNxPose(local, localRotation);
    if (!pose.IsFinite())
    {
        ErrorString("Invalid parameter because it was infinity or nan.");
        return false;
    }
    return true;
}

bool Collider::GetRelativePose(Transform& collider, Transform& rigidbody, NxPose& pose)
{
    // A collider on the body's own object needs no offset; the default pose also avoids rounding
    // from inverting and multiplying the same rotation.
    if (&collider == &rigidbody)
    {
        pose = NxPose();
        return true;
    }
    return RelativePose(collider.GetPosition(), collider.GetRotation(), rigidbody, pose);
}

// The center is in the collider's local space, so it is taken to world space before being made
// relative to the body.
bool Collider::CalculateRelativePose(Transform& collider, Transform& rigidbody, const Vector3f& center, NxPose& pose)
{
    return RelativePose(collider.TransformPoint(center), collider.GetRotation(), rigidbody, pose);
}

// Only a change of parent is handled here, since it can put a different Rigidbody above the
// collider. If the search still finds the body the shape is attached to, the shape is kept.
void Collider::TransformChanged(uint32_t mask)
{
    if (m_Shape == nullptr || (mask & kParentChanged) == 0)
        return;
    if (FindAttachedRigidbody(nullptr) != GetAttachedRigidbody())
        Recreate();
}

void Collider::UpdateStaticPose()
{
    if (m_Shape == nullptr)
        return;
    if (Transform* transform = GetTransform())
        m_Shape->setGlobalPose(MakeNxPose(transform->GetPosition(), transform->GetRotation()));
}

void Collider::UpdateStaticPoseWithCenter(const Vector3f& center)
{
    if (m_Shape == nullptr)
        return;
    if (Transform* transform = GetTransform())
        m_Shape->setGlobalPose(MakeNxPose(transform->TransformPoint(center), transform->GetRotation()));
}

// Relies on a body's actor carrying its Rigidbody as user data. The static actor made in
// FinalizeCreate is given none, so this returns null for it.
Rigidbody* Collider::GetAttachedRigidbody()
{
    if (m_Shape == nullptr)
        return nullptr;
    return static_cast<Rigidbody*>(m_Shape->getActor().userData);
}

void Collider::SetSharedMaterial(PPtr<PhysicMaterial> material)
{
    if (!SupportsMaterial())
        ErrorStringObject(std::string("Setting the Material property is not supported for Colliders of type ") +
                              GetClassName() + ".",
                          GetInstanceID());
    m_Material = material;
    if (m_Shape != nullptr)
        m_Shape->setMaterial(GetMaterialIndex());
}

uint16_t Collider::GetMaterialIndex()
{
    // The reference resolves only to a PhysicMaterial: anything else it names counts as none.
    PhysicMaterial* material = m_Material.Get();
    // A negative index means that the material has no usable kit index; it is treated like a
    // missing material and gives 0.
    if (material == nullptr || material->GetMaterialIndex() < 0)
        return 0;
    return (uint16_t)material->GetMaterialIndex();
}

// Measures to the bounding box, not to the shape's surface, and the distance is squared. Without a
// shape the transform's position is the closest point: from (3,4,0) to the origin the result is
// 25, not 5.
void Collider::ClosestPointOnBounds(const Vector3f& point, Vector3f& closest, float& sqrDistance)
{
    sqrDistance = INFINITY;
    if (m_Shape != nullptr)
    {
        CalculateClosestPoint(point, GetBounds(), closest, sqrDistance);
        return;
    }
    Transform* transform = GetTransform();
    closest = transform != nullptr ? transform->GetPosition() : Vector3f::zero;
    sqrDistance = SqrMagnitude(point - closest);
}

bool Collider::Internal_Raycast(const Ray& ray, float maxDistance, RaycastHit& hit)
{
    if (m_Shape == nullptr)
        return false;
    // An infinite range is replaced by the largest finite float, so the kit is never passed
    // infinity.
    const float distance = maxDistance >= INFINITY ? FLT_MAX : maxDistance;
    NxRaycastHit kitHit;
    if (!m_Shape->raycast(ToNx(ray.GetOrigin()), ToNx(ray.GetDirection()), distance, kitHit))
        return false;
    // Written only after a hit; on a miss the caller's structure stays untouched. This general
    // version fills in no face or texture coordinate and sets both to zero.
    hit.point = FromNx(kitHit.worldImpact);
    hit.normal = FromNx(kitHit.worldNormal);
    hit.distance = kitHit.distance;
    hit.faceID = 0;
    hit.uv = Vector2f(0.0f, 0.0f);
    hit.collider = this;
    return true;
}

// Returns the nearest active body, starting with the collider's own object. An inactive or
// excluded body does not end the search: if the parent's body is excluded and the grandparent has
// an active one, the grandparent's is returned.
Rigidbody* Collider::FindAttachedRigidbody(Rigidbody* excluded)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    auto usable = [excluded](GameObject& go) -> Rigidbody* {
        Rigidbody* body = static_cast<Rigidbody*>(go.QueryComponent(ClassID_Rigidbody));
        return body != nullptr && body != excluded && go.IsActive() ? body : nullptr;
    };
    if (Rigidbody* body = usable(*gameObject))
        return body;
    Transform* transform = GetTransform();
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
        if (GameObject* ancestor = parent->GetGameObjectPtr())
            if (Rigidbody* body = usable(*ancestor))
                return body;
    return nullptr;
}

// Creates the shape on demand. The result can still be null if the collider is inactive or
// disabled, or if creation failed.
NxShape* Collider::GetShape()
{
    if (m_Shape == nullptr && IsActiveAndEnabled())
        Create(nullptr);
    return m_Shape;
}

void Collider::CreateIfActiveAndEnabled(Rigidbody* excluded)
{
    if (IsActiveAndEnabled())
        Create(excluded);
}

void Collider::UpdateRigidbodyMass()
{
    if (Rigidbody* body = GetAttachedRigidbody())
        body->UpdateMassDistribution();
}

void Collider::UpdateCCDSkeleton()
{
    Rigidbody* body = GetAttachedRigidbody();
    if (m_Shape == nullptr || body == nullptr || body->GetCollisionDetectionMode() == 0)
        return;
    NxCCDSkeleton* previous = m_Shape->getCCDSkeleton();
    // The new skeleton is attached before the old one is released, so the shape never points to
    // freed memory.
    m_Shape->setCCDSkeleton(CreateCCDSkeleton(0.5f));
    if (previous != nullptr && GetPhysicsSDK() != nullptr)
        GetPhysicsSDK()->releaseCCDSkeleton(*previous);
}

// Completes a shape description and creates the shape from it. On failure it returns without
// setting m_Shape, so callers learn the outcome from that field. The excluded body is passed over
// in the search for an attached Rigidbody.
void Collider::FinalizeCreate(NxShapeDesc& desc, bool assignMaterial, Rigidbody* excluded)
{
    NxScene* scene = GetDynamicsScene();
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = GetTransform();
    if (scene == nullptr || gameObject == nullptr || transform == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (m_IsTrigger)
    {
        desc.shapeFlags |= NX_TRIGGER_ENABLE;
        if (manager != nullptr && !manager->GetRaycastsHitTriggers())
            desc.shapeFlags |= NX_SF_DISABLE_RAYCASTING;
    }
    Rigidbody* body = FindAttachedRigidbody(excluded);
    desc.userData = this;
    if (assignMaterial)
        desc.materialIndex = GetMaterialIndex();
    desc.group = (uint16_t)gameObject->GetLayer();
    // Checked after the flags, material and group are filled in, so the test covers the
    // description with those values included.
    if (!desc.isValid())
    {
        ErrorStringObject("This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it.",
                          GetInstanceID());
        return;
    }
    if (body != nullptr)
    {
        // Mode 0 leaves continuous collision off. Any other mode gives the shape a skeleton, and
        // mode 2 also sets the flag for collisions between two dynamic shapes.
        if (body->GetCollisionDetectionMode() != 0)
        {
            if (body->GetCollisionDetectionMode() == 2)
                desc.shapeFlags |= NX_SF_DYNAMIC_DYNAMIC_CCD;
            desc.ccdSkeleton = CreateCCDSkeleton(0.5f);
        }
        // The body may not have its actor yet, so it is asked to create one before GetActor is
        // read.
        body->Create(true);
        NxActor* actor = body->GetActor();
        if (actor == nullptr)
        {
            ErrorStringObject("Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?",
                              GetInstanceID());
            return;
        }
        Transform* bodyTransform = body->GetGameObject().QueryComponent<Transform>();
        NxPose pose;
        // If the relative pose is not finite, no shape is made and m_Shape is not assigned.
        if (bodyTransform != nullptr && GetRelativePose(*transform, *bodyTransform, pose))
        {
            desc.localPose = pose;
            m_Shape = actor->createShape(desc);
        }
        // A ray adds no mass to its body.
        if (!m_IsTrigger && actor->getNbShapes() > 0 && GetClassID() != ClassID_RaycastCollider)
            actor->updateMassFromShapes(0.0f, actor->getMass());
        return;
    }
    // No body description is given, which makes the kit create a static actor.
    NxActorDesc actorDesc;
    actorDesc.shapes.push_back(&desc);
    NxActor* actor = scene->createActor(actorDesc);
    if (actor == nullptr)
    {
        ErrorStringObject("Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?",
                          GetInstanceID());
        return;
    }
    // The actor was described with exactly one shape, so index 0 is this collider's. Both calls
    // below return early while m_Shape is null and must come after this: the first moves the shape
    // to the transform, the second sets the actor's group.
    m_Shape = actor->getShapes()[0];
    UpdateStaticPose();
    SupportedMessagesDidChange(gameObject->GetSupportedMessages());
}
