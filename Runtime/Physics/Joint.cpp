/*
 * Keeps a component's settings and one kit joint in step. On a live game object, PostLoad and
 * SetConnectedBody call Create, which a derived class supplies; SetupActors fills a description
 * with limits, actors and frames, and Commit applies it to the live kit joint or makes a new one.
 * A map from actor to joints records who holds a handle, because the kit can free a joint along
 * with an actor. SetKitJoint and ForgetKitJoint change the handle and the map together, so the two
 * agree.
 */
#include "Runtime/Physics/Joint.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "PhysicsKit/PhysicsKitJoints.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/VectorOperations.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/JointKit.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Rendering/GameObjectBounds.h"

namespace
{
// The joints with a kit joint, by the actors it ties: the kit releases a joint together with either
// actor without telling anyone, so a rigidbody releasing its actor makes these joints forget theirs.
std::unordered_map<const NxActor*, std::vector<Joint*>>& JointsByActor()
{
    static std::unordered_map<const NxActor*, std::vector<Joint*>> map;
    return map;
}

// An unknown actor or joint is ignored, and a joint listed twice under one actor goes in a single
// call.
void Unregister(const NxActor* actor, Joint* joint)
{
    auto& map = JointsByActor();
    auto it = map.find(actor);
    if (it == map.end())
        return;
    std::vector<Joint*>& joints = it->second;
    joints.erase(std::remove(joints.begin(), joints.end(), joint), joints.end());
    // An emptied list goes with its key, so the map keeps no pointer to an actor that has no
    // joints left.
    if (joints.empty())
        map.erase(it);
}
} // namespace

Joint::Joint(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

Joint::~Joint()
{
    // Without this the map would keep a pointer to a destroyed Joint, and a later
    // ForgetKitJointsOfActor would call into it.
    ReleaseKitJoint();
}

void Joint::SetKitJoint(NxJoint* joint)
{
    // The old entries must go first: they are found through m_KitActors, which getActors
    // overwrites below.
    ForgetKitJoint();
    m_Joint = joint;
    if (joint == nullptr)
        return;
    joint->getActors(&m_KitActors[0], &m_KitActors[1]);
    // A null actor is the world and gets no list: a joint between actor A and the world is listed
    // under A alone.
    for (NxActor* actor : m_KitActors)
        if (actor != nullptr)
            JointsByActor()[actor].push_back(this);
}

void Joint::ForgetKitJoint()
{
    // Both actors' lists drop this joint, whichever actor is going away. The loop takes references
    // so that it can null the slots, which makes a second call harmless.
    for (NxActor*& actor : m_KitActors)
    {
        if (actor != nullptr)
            Unregister(actor, this);
        actor = nullptr;
    }
    m_Joint = nullptr;
}

void Joint::ReleaseKitJoint()
{
    if (m_Joint == nullptr)
        return;
    // Copied because ForgetKitJoint nulls m_Joint. The scene comes from the joint itself, so the
    // release needs no lookup of the current scene.
    NxJoint* joint = m_Joint;
    ForgetKitJoint();
    joint->getScene().releaseJoint(*joint);
}

void Joint::KitJointBroke()
{
    ForgetKitJoint();
}

void Joint::ForgetKitJointsOfActor(const NxActor* actor)
{
    auto& map = JointsByActor();
    auto it = map.find(actor);
    if (it == map.end())
        return;
    // A copy, because each ForgetKitJoint edits the list in the map. With joints A and B,
    // forgetting A shortens the list and forgetting B erases the whole entry, which would break a
    // loop over the original.
    const std::vector<Joint*> joints = it->second;
    for (Joint* joint : joints)
        joint->ForgetKitJoint();
}

bool Joint::IsLive()
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive();
}

Transform* Joint::GetOwnTransform()
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
}

Transform* Joint::GetConnectedTransform()
{
    Rigidbody* body = m_ConnectedBody;
    GameObject* gameObject = body != nullptr ? body->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
}

void Joint::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    // Loaded values may differ from the live kit joint's, so Create runs even when one exists; an
    // inactive object must not keep one.
    if (IsLive())
        Create();
    else
        ReleaseKitJoint();
}

void Joint::Deactivate(int32_t mode)
{
    ReleaseKitJoint();
    Super::Deactivate(mode);
}

void Joint::CheckConsistency()
{
    Super::CheckConsistency();
    GameObject* gameObject = GetGameObjectPtr();
    Rigidbody* own = gameObject != nullptr ? gameObject->QueryComponent<Rigidbody>() : nullptr;
    // An empty reference means the world, so a joint pointed at its own body ties that body to the
    // world instead.
    if (own != nullptr && m_ConnectedBody.GetInstanceID() == own->GetInstanceID())
        m_ConnectedBody = PPtr<Rigidbody>();
}

void Joint::Reset()
{
    Super::Reset();
    m_Anchor = Vector3f::zero;
    GameObject* gameObject = GetGameObjectPtr();
    AABB bounds;
    // The default anchor is the top of the object's bounds, on the local y axis: a centre y of 0.5
    // with an extent y of 1 gives (0, 1.5, 0). Without bounds it stays zero.
    if (gameObject != nullptr && CalculateLocalAABB(*gameObject, bounds))
        m_Anchor = Vector3f(0.0f, bounds.GetCenter().y + bounds.GetExtent().y, 0.0f);
    m_ConnectedAnchor = Vector3f::zero;
    m_AutoConfigureConnectedAnchor = true;
    m_Axis = Vector3f(1.0f, 0.0f, 0.0f);
}

void Joint::SetConnectedBody(PPtr<Rigidbody> body)
{
    m_ConnectedBody = body;
    // A new body means another actor pair, so this takes the full Create path rather than
    // UpdateFrames. On an inactive object the reference is just stored.
    if (IsLive())
        Create();
}

void Joint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    UpdateFrames(2);
}

void Joint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    UpdateFrames(1);
}

void Joint::SetConnectedAnchor(const Vector3f& anchor)
{
    m_ConnectedAnchor = anchor;
    UpdateFrames(2);
}

void Joint::SetAutoConfigureConnectedAnchor(bool automatic)
{
    m_AutoConfigureConnectedAnchor = automatic;
    // Both bits are passed: 1 for the axes and 2 for the anchors.
    UpdateFrames(3);
}

void Joint::SetBreakForce(float force)
{
    m_BreakForce = force;
    // The kit takes both limits in one call, so the unchanged torque is sent again. The default of
    // infinity goes out as FLT_MAX.
    if (m_Joint != nullptr)
        m_Joint->setBreakable(ConvertBreakLimit(m_BreakForce), ConvertBreakLimit(m_BreakTorque));
}

void Joint::SetBreakTorque(float torque)
{
    m_BreakTorque = torque;
    if (m_Joint != nullptr)
        m_Joint->setBreakable(ConvertBreakLimit(m_BreakForce), ConvertBreakLimit(m_BreakTorque));
}

void Joint::CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    // An axis too short to give a direction falls back to x: (0.001, 0, 0) has a squared length of
    // 1e-6, below 1e-5.
    Vector3f localAxis = SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1.0f, 0.0f, 0.0f) : m_Axis;
    // Axis (1, 0, 0) with anchor (0, 2, 0) gives (0, 0, 2), normalized to (0, 0, 1). An anchor at
    // zero or along the axis gives a zero vector, and the normal is then up to OrthoNormalize.
    Vector3f localNormal = Cross(localAxis, m_Anchor);
    OrthoNormalize(&localAxis, &localNormal);
    Transform* transform = GetOwnTransform();
    if (transform == nullptr)
    {
        anchor = m_Anchor;
        axis = localAxis;
        normal = localNormal;
        return;
    }
    anchor = transform->TransformPoint(m_Anchor);
    axis = transform->TransformDirection(localAxis);
    normal = transform->TransformDirection(localNormal);
}

Vector3f Joint::CalculateWorldConnectedAnchor(bool autoConfigure)
{
    Transform* own = GetOwnTransform();
    Transform* connected = GetConnectedTransform();
    if (autoConfigure)
    {
        const Vector3f world = own != nullptr ? own->TransformPoint(m_Anchor) : m_Anchor;
        // Overwrites the stored setting, so that both anchors meet at the same world point.
        // Without a connected body the stored value is itself a world position.
        m_ConnectedAnchor = connected != nullptr ? connected->InverseTransformPoint(world) : world;
    }
    return connected != nullptr ? connected->TransformPoint(m_ConnectedAnchor) : m_ConnectedAnchor;
}

void Joint::FillFrames(NxJointDesc& desc, int32_t mask, bool swapBodies)
{
    Vector3f anchor, axis, normal;
    CalculateWorldFrame(anchor, axis, normal);
    // With automatic configuration on, this changes m_ConnectedAnchor whatever the mask is.
    const Vector3f connectedAnchor = CalculateWorldConnectedAnchor(m_AutoConfigureConnectedAnchor);
    Transform* own = GetOwnTransform();
    Transform* connected = GetConnectedTransform();
    // With swapBodies the own body takes slot 1 and the other slot 0; SetupActors must be given
    // the same flag, or frames and actors would be paired wrongly.
    const int ownIndex = swapBodies ? 1 : 0;
    const int otherIndex = 1 - ownIndex;
    if ((mask & 2) != 0)
    {
        // Each anchor becomes an offset from its body's position, expressed in that body's axes;
        // with no transform the world value is used as it is.
        desc.localAnchor[ownIndex] = ToNx(own != nullptr ? own->InverseTransformDirection(anchor - own->GetPosition()) : anchor);
        desc.localAnchor[otherIndex] =
            ToNx(connected != nullptr ? connected->InverseTransformDirection(connectedAnchor - connected->GetPosition())
                                      : connectedAnchor);
    }
    if ((mask & 1) != 0)
    {
        desc.localNormal[ownIndex] = ToNx(own != nullptr ? own->InverseTransformDirection(normal) : normal);
        desc.localAxis[ownIndex] = ToNx(own != nullptr ? own->InverseTransformDirection(axis) : axis);
        desc.localNormal[otherIndex] = ToNx(connected != nullptr ? connected->InverseTransformDirection(normal) : normal);
        desc.localAxis[otherIndex] = ToNx(connected != nullptr ? connected->InverseTransformDirection(axis) : axis);
    }
}

bool Joint::SetupActors(NxJointDesc& desc, bool swapBodies)
{
    desc.maxForce = ConvertBreakLimit(m_BreakForce);
    desc.maxTorque = ConvertBreakLimit(m_BreakTorque);
    desc.userData = this;
    GameObject* gameObject = GetGameObjectPtr();
    Rigidbody* own = gameObject != nullptr ? gameObject->QueryComponent<Rigidbody>() : nullptr;
    if (own == nullptr)
        return false;
    own->Create(true);
    // FillFrames works from the transforms, so the actor's pose has to match its transform before
    // the joint is made.
    own->SetPoseFromTransform();
    NxActor* ownActor = own->GetActor();
    if (ownActor == nullptr)
        return false;
    const int ownIndex = swapBodies ? 1 : 0;
    // Compared with the actor that desc held on entry, so the slot must be read before it is
    // overwritten.
    bool changed = desc.actor[ownIndex] != ownActor;
    desc.actor[ownIndex] = ownActor;
    NxActor* otherActor = nullptr;
    Rigidbody* connected = m_ConnectedBody;
    GameObject* connectedObject = connected != nullptr ? connected->GetGameObjectPtr() : nullptr;
    if (connectedObject != nullptr && connectedObject->IsActive())
    {
        connected->Create(true);
        connected->SetPoseFromTransform();
        otherActor = connected->GetActor();
        // Re-creating the connected body's actor may have taken the kit joint with it.
        ownActor = own->GetActor();
        desc.actor[ownIndex] = ownActor;
    }
    changed = changed || desc.actor[1 - ownIndex] != otherActor;
    desc.actor[1 - ownIndex] = otherActor;
    // A live kit joint made for another actor pair is dropped here; the null handle then forces
    // new frames below and makes Commit create a joint.
    if (changed && m_Joint != nullptr)
        ReleaseKitJoint();
    // With a live joint whose axes were set up before, desc keeps the frames it came with.
    if (!m_DidSetupAxes || m_Joint == nullptr)
    {
        FillFrames(desc, 3, swapBodies);
        m_DidSetupAxes = true;
    }
    return true;
}

void Joint::Commit(const NxJointDesc& desc)
{
    // LoadKitDescription ignores a description of another joint type, so the live joint then stays
    // as it was.
    if (m_Joint != nullptr)
    {
        LoadKitDescription(*m_Joint, desc);
        return;
    }
    NxScene* scene = GetDynamicsScene();
    // Without a scene no joint is made and m_Joint stays null; a null result from createJoint is
    // handled by SetKitJoint.
    if (scene != nullptr)
        SetKitJoint(scene->createJoint(desc));
}
