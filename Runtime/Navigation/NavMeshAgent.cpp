/*
 * Ties a game object's transform to one member of the navigation crowd, in both directions.
 * Parameters flow from the stored fields through clamping and GetCrowdParameters into the crowd,
 * while the member's position and velocity come back through SyncTransform as a new transform
 * position and heading. The link between the two is m_CrowdHandle, and code that reads the member
 * tests InCrowd first, because GetMember uses the crowd unchecked. m_Flags carries the stop,
 * update and destination state between calls, and m_Yaw holds the heading in radians, or infinity
 * when it must be read from the transform again.
 */
#include "Runtime/Navigation/NavMeshAgent.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Navigation/NavMeshCrowd.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/GameObjectBounds.h"

KAVRA_IMPLEMENT_SERIALIZE(NavMeshAgent)

namespace
{
const float kUnsetYaw = std::numeric_limits<float>::infinity();
const float kNoUpperLimit = std::numeric_limits<float>::infinity();
const float kAgentPi = 3.14159265358979f;

void HandleAgentTransformChanged(Object* receiver, int32_t, MessageData& data)
{
    static_cast<NavMeshAgent*>(receiver)->OnTransformChanged(data.GetInt());
}

// NaN counts as below the bound.
float AgentAtLeast(float value, float lowest)
{
    return value >= lowest ? value : lowest;
}

// Stores the clamped value; true when it changed (NaN always does).
bool ClampAgentField(float& field, float lowest, float highest)
{
    // A NaN field becomes the lower bound and, since NaN equals nothing, counts as changed. With
    // kNoUpperLimit as the upper bound, +infinity passes unchanged.
    const float clamped = std::min(AgentAtLeast(field, lowest), highest);
    const bool changed = !(clamped == field);
    field = clamped;
    return changed;
}

// A stored byte other than 0 and 1 is read as a byte, never as a bool.
bool NormalizeAgentBool(bool& field)
{
    // Reading a bool that holds another byte is undefined behaviour, so the byte is copied out
    // first. A stored 7 becomes true and reports a change; 0 and 1 report none.
    uint8_t raw;
    std::memcpy(&raw, &field, 1);
    const bool changed = raw > 1;
    field = raw != 0;
    return changed;
}
} // namespace

// The names and their order are the stored layout, so changing them affects existing data. Align
// follows the three one-byte bools so that m_Height starts on an aligned offset. Flags,
// destination, yaw and handles are run-time state and are not stored.
template<class TransferFunction>
void NavMeshAgent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_Acceleration, "m_Acceleration");
    transfer.Transfer(m_AvoidancePriority, "avoidancePriority");
    transfer.Transfer(m_AngularSpeed, "m_AngularSpeed");
    transfer.Transfer(m_StoppingDistance, "m_StoppingDistance");
    transfer.Transfer(m_AutoTraverseOffMeshLink, "m_AutoTraverseOffMeshLink");
    transfer.Transfer(m_AutoBraking, "m_AutoBraking");
    transfer.Transfer(m_AutoRepath, "m_AutoRepath");
    transfer.Align();
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_BaseOffset, "m_BaseOffset");
    transfer.Transfer(m_WalkableMask, "m_WalkableMask");
    transfer.Transfer(m_ObstacleAvoidanceType, "m_ObstacleAvoidanceType");
}

NavMeshAgent::NavMeshAgent(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Destination(Vector3f::infinityVec), m_RequestedDestination(Vector3f::infinityVec),
      m_Yaw(kUnsetYaw)
{
}

NavMeshAgent::~NavMeshAgent()
{
    // Destroyed while still added: the registry must not keep a dangling entry.
    RemoveFromCrowd();
    if (NavMeshManager* manager = GetNavMeshManager(); manager != nullptr && m_ManagerIndex != -1)
        manager->UnregisterAgent(m_ManagerIndex);
}

void NavMeshAgent::InitializeClass()
{
    GameObject::RegisterMessageHandler(ClassID_NavMeshAgent, kOnTransformChanged, &HandleAgentTransformChanged, ParamInt);
}

void NavMeshAgent::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Height = 2.0f;
    m_BaseOffset = 0.0f;
    m_Acceleration = 8.0f;
    m_AngularSpeed = 120.0f;
    m_Speed = 3.5f;
    m_AvoidancePriority = 50;
    m_ObstacleAvoidanceType = 4;
    // Turns both transform updates back on and lets rotation run again, but leaves kStopped and
    // kHasDestination as they were.
    m_Flags = (uint8_t)((m_Flags | kUpdatePosition | kUpdateRotation) & ~kStoppedUpdates);
    m_AutoTraverseOffMeshLink = true;
    m_AutoBraking = true;
    m_AutoRepath = true;
    m_WalkableMask = 0xFFFFFFFFu;
    m_StoppingDistance = 0.0f;
    m_CurrentLinkObject = 0;
}

// Sizes the agent from the local bounds, measured from the local origin to the box's positive
// faces. A box centred on the origin with extents (0.5, 1, 0.5) gives radius 0.5, height 2 and
// base offset 1, which puts the base point on the box's bottom. Without bounds the default sizes
// are used.
void NavMeshAgent::SmartReset()
{
    Super::SmartReset();
    AABB box;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && CalculateLocalAABB(*gameObject, box))
    {
        const Vector3f& c = box.m_Center;
        const Vector3f& e = box.m_Extent;
        SetRadius(std::max(std::max(c.x + e.x, c.z + e.z), kMinSize));
        SetHeight(std::max(2.0f * (c.y + e.y), kMinSize));
        SetBaseOffset(c.y + e.y);
        return;
    }
    SetRadius(0.5f);
    SetHeight(2.0f);
    SetBaseOffset(0.0f);
}

bool NavMeshAgent::ClampStoredValues()
{
    bool changed = false;
    // The accepted range is 0 to 99, so 120 becomes 99. GetCrowdParameters relies on it when it
    // inverts the priority.
    if (m_AvoidancePriority < 0 || m_AvoidancePriority > 99)
    {
        m_AvoidancePriority = std::clamp(m_AvoidancePriority, 0, 99);
        changed = true;
    }
    changed |= ClampAgentField(m_Speed, 0.0f, kMaxSpeed);
    changed |= ClampAgentField(m_StoppingDistance, 0.0f, kNoUpperLimit);
    changed |= ClampAgentField(m_Acceleration, 0.0f, kNoUpperLimit);
    changed |= ClampAgentField(m_AngularSpeed, 0.0f, kNoUpperLimit);
    changed |= ClampAgentField(m_Height, kMinSize, kNoUpperLimit);
    changed |= ClampAgentField(m_Radius, kMinSize, kNoUpperLimit);
    // A base offset that is no number would carry into the transform every frame.
    if (!std::isfinite(m_BaseOffset))
    {
        m_BaseOffset = 0.0f;
        changed = true;
    }
    changed |= NormalizeAgentBool(m_AutoTraverseOffMeshLink);
    changed |= NormalizeAgentBool(m_AutoBraking);
    changed |= NormalizeAgentBool(m_AutoRepath);
    return changed;
}

// The loader runs this before the agent wakes, and the agent once more before it joins: stored
// values reach the crowd only clamped, and a file that needed it is named once.
void NavMeshAgent::CheckConsistency()
{
    Super::CheckConsistency();
    const bool repaired = ClampStoredValues();
    // An unknown avoidance type stays in the field and is mapped to a valid set later, in
    // GetCrowdParameters. It would therefore be found on every check; m_AvoidanceTypeReported
    // limits it to one warning until a known type has been seen.
    const bool unknownAvoidance = m_ObstacleAvoidanceType < 0 || m_ObstacleAvoidanceType >= NavMeshCrowd::kAvoidanceSets;
    if (repaired || (unknownAvoidance && !m_AvoidanceTypeReported))
        WarningStringObject("NavMeshAgent: stored values out of range (NaN, negative sizes, speeds or priorities, or an "
                            "unknown avoidance type) were clamped",
            GetInstanceID());
    m_AvoidanceTypeReported = unknownAvoidance;
}

void NavMeshAgent::PostLoad(int32_t mode)
{
    // Clamping comes first, so that the parameters pushed at the end are already in range. That
    // push does nothing while the agent is outside the crowd.
    CheckConsistency();
    Super::PostLoad(mode);
    UpdateCrowdParameters();
}

void NavMeshAgent::AddToManager()
{
    NavMeshManager* manager = GetNavMeshManager();
    if (manager == nullptr)
        return;
    // Registration comes before joining and does not depend on it: an agent that finds no mesh
    // here stays registered and can still join through OnNavMeshChanged.
    manager->RegisterAgent(this, m_ManagerIndex);
    AddToCrowd();
}

void NavMeshAgent::RemoveFromManager()
{
    RemoveFromCrowd();
    if (NavMeshManager* manager = GetNavMeshManager(); manager != nullptr && m_ManagerIndex != -1)
        manager->UnregisterAgent(m_ManagerIndex);
}

NavMeshCrowd* NavMeshAgent::GetCrowd() const
{
    NavMeshManager* manager = GetNavMeshManager();
    return manager != nullptr ? manager->GetCrowd() : nullptr;
}

bool NavMeshAgent::InCrowd() const
{
    if (m_CrowdHandle == -1)
        return false;
    const NavMeshCrowd* crowd = GetCrowd();
    return crowd != nullptr && crowd->IsValidHandle(m_CrowdHandle);
}

// Requires InCrowd to be true, since neither the crowd pointer nor the handle is checked here.
const CrowdMember* NavMeshAgent::GetMember() const
{
    return GetCrowd()->GetAgent(m_CrowdHandle);
}

Transform* NavMeshAgent::GetTransformPtr() const
{
    // The owner is found through a tagged link that resolves in place.
    GameObject* gameObject = const_cast<NavMeshAgent*>(this)->GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
}

// The point that stands on the mesh, m_BaseOffset below the pivot in local space. With offset 1
// and an unrotated, unscaled transform at y = 1, the base point is at y = 0. Scale and rotation
// apply to the offset too.
Vector3f NavMeshAgent::GetBasePoint() const
{
    const Transform* transform = GetTransformPtr();
    return transform != nullptr ? transform->TransformPoint(Vector3f(0.0f, -m_BaseOffset, 0.0f)) : Vector3f::zero;
}

float NavMeshAgent::TransformYaw() const
{
    const Transform* transform = GetTransformPtr();
    return transform != nullptr ? QuaternionToEuler(transform->GetRotation()).y : 0.0f;
}

CrowdMemberParameters NavMeshAgent::GetCrowdParameters() const
{
    const Transform* transform = GetTransformPtr();
    const Vector3f s = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f::one;
    CrowdMemberParameters p;
    // The larger horizontal scale wins, so the round agent covers a stretched object: scale (2, 1,
    // 3) and radius 0.5 give 1.5. Absolute values keep mirrored objects positive, and the lower
    // bound catches a zero scale.
    p.radius = AgentAtLeast(std::max(std::fabs(s.x), std::fabs(s.z)) * m_Radius, kMinSize);
    p.height = AgentAtLeast(std::fabs(s.y) * m_Height, kMinSize);
    p.maxAcceleration = m_Acceleration;
    p.maxSpeed = m_Speed;
    // The crowd's scale runs the other way: a stored 0 becomes 99, and a stored 99 becomes 0.
    p.priority = 99 - m_AvoidancePriority;
    // The low byte selects a set; past the last set means the finest one.
    const uint8_t type = (uint8_t)(m_ObstacleAvoidanceType & 0xFF);
    // A stored -1 has the low byte 255 and so ends up on the last set. Type 0 selects set 0, but
    // the flag below then leaves avoidance off.
    p.avoidanceType = (uint8_t)std::min<int>(type, NavMeshCrowd::kAvoidanceSets - 1);
    p.walkableMask = m_WalkableMask;
    p.updateFlags = (uint8_t)((m_ObstacleAvoidanceType != 0 ? CrowdMemberParameters::kObstacleAvoidance : 0) |
                              (m_AutoTraverseOffMeshLink ? CrowdMemberParameters::kAutoTraverseLinks : 0) |
                              (m_AutoBraking ? CrowdMemberParameters::kArrivalBraking : 0));
    return p;
}

void NavMeshAgent::ApplyParameters()
{
    // The setters' values are clamped as the stored ones, without a report.
    ClampStoredValues();
    UpdateCrowdParameters();
}

void NavMeshAgent::UpdateCrowdParameters()
{
    if (InCrowd())
        GetCrowd()->UpdateAgentParameters(m_CrowdHandle, GetCrowdParameters());
}

// --- Crowd membership ---

void NavMeshAgent::AddToCrowd()
{
    if (!IsWorldPlaying() || InCrowd())
        return;
    // Drops a handle the crowd no longer recognises, so a failure below leaves the agent plainly
    // outside.
    m_CrowdHandle = -1;
    NavMeshManager* manager = GetNavMeshManager();
    if (manager == nullptr || manager->GetNavMeshQuery() == nullptr)
    {
        WarningString("Failed to create agent because there is no valid NavMesh");
        return;
    }
    NavMeshCrowd* crowd = manager->GetCrowd();
    if (!crowd->AddAgent(m_CrowdHandle, GetBasePoint(), GetCrowdParameters()))
    {
        WarningStringObject("Failed to create agent because it is not close enough to the NavMesh", GetInstanceID());
        return;
    }
    const CrowdMember* member = crowd->GetAgent(m_CrowdHandle);
    // The agent starts out with its own place on the mesh as target, taken from the corridor and
    // not from the transform. kHasDestination is left alone, so this does not count as a requested
    // destination.
    m_RequestedTargetPolygon = member->corridor.GetFirstPolygon();
    m_Destination = m_RequestedDestination = member->corridor.GetPosition();
    m_Yaw = kUnsetYaw;
    float costs[NavMeshLayers::kLayerCount];
    if (const NavMeshLayers* layers = GetNavMeshLayers())
    {
        for (int i = 0; i < NavMeshLayers::kLayerCount; ++i)
            costs[i] = layers->GetLayerCost((unsigned)i);
        crowd->SetAgentLayerCosts(m_CrowdHandle, costs, NavMeshLayers::kLayerCount);
    }
}

void NavMeshAgent::RemoveFromCrowd()
{
    if (InCrowd())
    {
        GetCrowd()->RemoveAgent(m_CrowdHandle);
        m_RequestedTargetPolygon = (PolygonRef)-1;
    }
    // Cleared even when the handle was already stale. A repeated call, such as the destructor's
    // after RemoveFromManager, then finds nothing to do.
    m_CrowdHandle = -1;
}

void NavMeshAgent::OnNavMeshChanged()
{
    // An agent that could not join earlier gets another try with the new mesh; a current member is
    // moved over instead.
    if (!InCrowd())
    {
        AddToCrowd();
        return;
    }
    RelocateInCrowd();
}

void NavMeshAgent::RelocateInCrowd()
{
    // The polygon reference was obtained before the mesh changed, so it is dropped before anything
    // can rely on it.
    m_RequestedTargetPolygon = (PolygonRef)-1;
    if (!GetCrowd()->RelocateAgent(m_CrowdHandle))
    {
        RemoveFromCrowd();
        return;
    }
    if (!m_AutoRepath || (m_Flags & kHasDestination) == 0)
        return;
    // The destination is requested again on the agent's behalf, not the script's, so the stop bit
    // and position updating are saved and put back whatever SetDestination does to them.
    const uint8_t stopped = m_Flags & kStopped;
    const bool updatePosition = GetUpdatePosition();
    SetDestination(m_RequestedDestination);
    m_Flags = (uint8_t)((m_Flags & ~kStopped) | stopped);
    SetUpdatePosition(updatePosition);
}

// Walking with a corner ahead, or at or on a link.
bool NavMeshAgent::MemberHasPath() const
{
    const CrowdMember* member = GetMember();
    return (member->state == CrowdMember::kWalking && member->cornerCount >= 1) ||
           member->state == CrowdMember::kTraversingLink || member->state == CrowdMember::kWaitingAtLink;
}

void NavMeshAgent::UpdateFromCrowd()
{
    if (!InCrowd())
        return;
    const float remaining = GetCrowd()->GetRemainingDistance(m_CrowdHandle);
    // The stop state is settled first, from the path as it stands, because RepathIfNeeded may
    // discard the target polygon that UpdateStopState tests.
    UpdateStopState(remaining);
    if (m_AutoRepath && (m_Flags & kHasDestination) != 0)
        RepathIfNeeded(remaining);
}

void NavMeshAgent::UpdateStopState(float remaining)
{
    // The comparison is strict: a stopping distance of 2 holds the agent at 1.5 remaining, while 0
    // does not hold it at 0. Without a target polygon and a path the distance is ignored.
    const bool within = m_StoppingDistance > remaining && m_RequestedTargetPolygon != (PolygonRef)-1 && MemberHasPath();
    m_Flags = within ? (uint8_t)(m_Flags | kWithinStoppingDistance) : (uint8_t)(m_Flags & ~kWithinStoppingDistance);
    // kStoppedUpdates has meaning only together with kStopped; once the agent is no longer
    // stopped, rotation resumes.
    if ((m_Flags & kStopped) == 0)
        m_Flags &= (uint8_t)~kStoppedUpdates;
    // Either reason halts the member. They are separate bits, so moving out of the stopping
    // distance does not undo an explicit stop.
    GetCrowd()->SetAgentStopped(m_CrowdHandle, (m_Flags & (kStopped | kWithinStoppingDistance)) != 0);
}

void NavMeshAgent::RepathIfNeeded(float remaining)
{
    const CrowdMember* member = GetMember();
    const AgentCorridor& corridor = member->corridor;
    // An invalid corridor is replanned at once. A partial, stale one is first walked until no more
    // than the agent's radius remains, and is not replaced in the middle of a link.
    const bool replan = !corridor.IsValid() || (member->state != CrowdMember::kTraversingLink && corridor.IsPartial() &&
                                                   corridor.IsStale() && remaining <= member->parameters.radius);
    if (!replan)
        return;
    m_RequestedTargetPolygon = (PolygonRef)-1;
    SetDestination(m_RequestedDestination);
}

// --- Transform exchange ---

void NavMeshAgent::SyncTransform(float deltaTime)
{
    Transform* transform = GetTransformPtr();
    if (!InCrowd() || transform == nullptr)
        return;
    uint32_t mask = 0;
    if (GetUpdatePosition())
    {
        const Vector3f& position = GetMember()->position;
        // The inverse of GetBasePoint: the pivot is placed so that the base point lands on the
        // member's position. Position and rotation are both written silently, then announced once
        // below with a combined mask.
        transform->SetPositionWithoutNotification(
            transform->PositionPlacingLocalPointAt(position, Vector3f(0.0f, -m_BaseOffset, 0.0f)));
        mask |= kPositionChanged;
    }
    if (GetUpdateRotation() && (m_Flags & kStoppedUpdates) == 0)
    {
        UpdateRotation(*transform, deltaTime);
        mask |= kRotationChanged;
    }
    if (mask == 0)
        return;
    // The other components hear of the move; no agent does, so this write-back is not echoed.
    MessageHandler* handler = GetMessageHandlerPtr();
    MessageHandler::SuppressedMessage saved;
    const bool suppressed =
        handler != nullptr && handler->SuppressMessage(ClassID_NavMeshAgent, kOnTransformChanged.messageID, saved);
    // If this agent's own handler ran here, OnTransformChanged would push the position back into
    // the crowd and reset m_Yaw every frame.
    transform->SendTransformChanged(mask);
    if (suppressed)
        handler->RestoreMessage(saved);
}

void NavMeshAgent::UpdateRotation(Transform& transform, float deltaTime)
{
    // Written as a negated comparison so that NaN is caught along with the infinite "unset" value.
    if (!(m_Yaw < kUnsetYaw))
        m_Yaw = QuaternionToEuler(transform.GetRotation()).y;
    const Vector3f& v = GetMember()->velocity;
    const float q = v.x * v.x + v.z * v.z;
    // q is the squared horizontal speed, so below about 0.03 units per second the heading is kept;
    // the direction of so small a velocity means little.
    if (q > 0.001f)
    {
        const float target = std::atan2(v.x, v.z);
        float d = target - m_Yaw;
        // Wraps the difference to the shorter way round. In degrees, from 170 to -170 gives -340,
        // which floor turns into +20, so the agent turns 20 and not 340.
        d -= 2.0f * kAgentPi * std::floor(d / (2.0f * kAgentPi));
        if (d > kAgentPi)
            d -= 2.0f * kAgentPi;
        // The turn rate is the smaller of m_AngularSpeed in radians (120 degrees is about 2.09 per
        // second) and a rate proportional to the remaining angle, which eases the turn out. At
        // speed 3 with 0.2 radians left the rate is 0.8.
        float step = std::min(m_AngularSpeed / 360.0f * 2.0f * kAgentPi, (std::sqrt(q) + 1.0f) * std::fabs(d)) * deltaTime;
        // Keeps a long frame from turning past the target.
        step = std::min(step, std::fabs(d));
        m_Yaw += d < 0.0f ? -step : step;
    }
    // A pure turn about the y axis, written even when the agent stands still, so pitch and roll on
    // the transform are lost while rotation updates are on.
    transform.SetRotationWithoutNotification(Quaternionf(0.0f, std::sin(0.5f * m_Yaw), 0.0f, std::cos(0.5f * m_Yaw)));
}

void NavMeshAgent::OnTransformChanged(int mask)
{
    if (!InCrowd())
        return;
    if ((mask & kPositionChanged) != 0)
        GetCrowd()->UpdateAgentPosition(m_CrowdHandle, GetBasePoint());
    // A rotation from outside is adopted: the next UpdateRotation starts from the transform's
    // heading.
    if ((mask & kRotationChanged) != 0)
        m_Yaw = kUnsetYaw;
    // Radius and height in the crowd include the world scale, so they must be computed again.
    if ((mask & kScaleChanged) != 0)
        ApplyParameters();
}

void NavMeshAgent::SetUpdatePosition(bool on)
{
    if (GetUpdatePosition() == on)
        return;
    m_Flags = on ? (uint8_t)(m_Flags | kUpdatePosition) : (uint8_t)(m_Flags & ~kUpdatePosition);
    // While updates were off, transform and member could drift apart. The transform wins, and the
    // member is moved to it.
    if (on && InCrowd())
        GetCrowd()->UpdateAgentPosition(m_CrowdHandle, GetBasePoint());
}

void NavMeshAgent::SetUpdateRotation(bool on)
{
    m_Flags = on ? (uint8_t)(m_Flags | kUpdateRotation) : (uint8_t)(m_Flags & ~kUpdateRotation);
    // Runs even if rotation updates were already on, so turning continues from the transform's
    // present heading.
    if (on)
        m_Yaw = TransformYaw();
}

void NavMeshAgent::SetBaseOffset(float value)
{
    m_BaseOffset = value;
    Transform* transform = GetTransformPtr();
    // The member stays put and the transform shifts, so the new base point lies where the member
    // stands. With position updates off the transform is left alone.
    if (InCrowd() && GetUpdatePosition() && transform != nullptr)
        transform->MoveLocalPointToWorldPoint(GetMember()->position, Vector3f(0.0f, -m_BaseOffset, 0.0f));
}

// --- Parameter setters ---

void NavMeshAgent::SetRadius(float value)
{
    m_Radius = AgentAtLeast(value, kMinSize);
    ApplyParameters();
}

void NavMeshAgent::SetHeight(float value)
{
    m_Height = AgentAtLeast(value, kMinSize);
    ApplyParameters();
}

void NavMeshAgent::SetSpeed(float value)
{
    m_Speed = std::min(AgentAtLeast(value, 0.0f), kMaxSpeed);
    ApplyParameters();
}

void NavMeshAgent::SetAngularSpeed(float value)
{
    // Stored raw, then clamped by ApplyParameters, so a negative value or NaN becomes 0. The crowd
    // does not receive this value; UpdateRotation reads it directly.
    m_AngularSpeed = value;
    ApplyParameters();
}

void NavMeshAgent::SetAcceleration(float value)
{
    m_Acceleration = value;
    ApplyParameters();
}

void NavMeshAgent::SetAvoidancePriority(int value)
{
    m_AvoidancePriority = value;
    ApplyParameters();
}

void NavMeshAgent::SetObstacleAvoidanceType(int value)
{
    // 0 turns obstacle avoidance off; other values also choose the set, as GetCrowdParameters maps
    // them.
    m_ObstacleAvoidanceType = value;
    ApplyParameters();
}

void NavMeshAgent::SetWalkableMask(uint32_t mask)
{
    if (m_WalkableMask == mask)
        return;
    m_WalkableMask = mask;
    ApplyParameters();
}

void NavMeshAgent::SetAutoTraverseOffMeshLink(bool value)
{
    m_AutoTraverseOffMeshLink = value;
    ApplyParameters();
}

void NavMeshAgent::SetAutoBraking(bool value)
{
    m_AutoBraking = value;
    ApplyParameters();
}
