/*
 * Keeps one obstacle in step with two consumers, the crowd and the carving state, through three
 * handles where -1 means not joined. AddToManager registers it, and UpdateCarvingState then moves
 * it between the two as carving is switched. Transform messages feed both sides: the crowd gets
 * new positions and sizes at once, while carving only finds change flags. The carving side asks
 * NeedsCarvingUpdate and then calls GetCarveShape, which hands out the box and clears the flags.
 * The crowd and the carving state may not exist yet, so each use checks for null, and
 * OnNavMeshLoaded joins again later.
 */
#include "Runtime/Navigation/NavMeshObstacle.h"

#include <cmath>

#include "Runtime/Math/AABB.h"
#include "Runtime/Navigation/NavMeshCarving.h"
#include "Runtime/Navigation/NavMeshCrowd.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/GameObjectBounds.h"

KAVRA_IMPLEMENT_SERIALIZE(NavMeshObstacle)

namespace
{
// Lower limit for radius and height, which keeps both strictly positive.
const float kMinObstacleSize = 1e-5f;
const uint32_t kMovedFlag = 1;
// Asks for a new cut whatever the distance moved; kMovedFlag alone still has to pass the threshold
// test.
const uint32_t kForcedFlag = 2;

// Above the floor, or the floor itself (also for NaN).
float FloorSize(float value) { return value > kMinObstacleSize ? value : kMinObstacleSize; }

// The cast holds because InitializeClass registers this handler for NavMeshObstacle's own class
// ID. The message's integer is the mask of what changed.
void HandleObstacleTransformChanged(Object* receiver, int32_t, MessageData& data)
{
    static_cast<NavMeshObstacle*>(receiver)->OnTransformChanged((uint32_t)data.GetInt());
}

// This message carries a pointer to the vector rather than the vector itself; a null pointer
// leaves the velocity as it was.
void HandleObstacleVelocityChanged(Object* receiver, int32_t, MessageData& data)
{
    if (const Vector3f* velocity = reinterpret_cast<const Vector3f*>(data.data))
        static_cast<NavMeshObstacle*>(receiver)->OnVelocityChanged(*velocity);
}

// Null both when there is no manager and when the manager has no crowd, so callers need a single
// check.
NavMeshCrowd* ManagerCrowd()
{
    NavMeshManager* manager = GetNavMeshManager();
    return manager != nullptr ? manager->GetCrowd() : nullptr;
}

NavMeshCarving* ManagerCarving()
{
    NavMeshManager* manager = GetNavMeshManager();
    return manager != nullptr ? manager->GetCarving() : nullptr;
}
} // namespace

void NavMeshObstacle::InitializeClass()
{
    GameObject::RegisterMessageHandler(ClassID_NavMeshObstacle, kOnTransformChanged, &HandleObstacleTransformChanged, ParamInt);
    GameObject::RegisterMessageHandler(ClassID_NavMeshObstacle, kOnDidVelocityChange, &HandleObstacleVelocityChanged,
        ParamVector3Pointer);
}

NavMeshObstacle::~NavMeshObstacle()
{
    // Destroyed while still registered: the registries must not keep a dangling entry.
    if (m_ManagerHandle != -1 || m_CarvingHandle != -1 || m_CrowdHandle != -1)
        RemoveFromManager();
}

// On failure the output is left untouched; GetCarveShape relies on this to keep its zero default.
bool NavMeshObstacle::GetWorldPosition(Vector3f& position)
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return false;
    position = transform->GetPosition();
    return true;
}

// The cylinder stays round under uneven scale by taking the larger of the x and z scales, and
// mirrored axes count by their size. With radius 0.5, height 2 and scale (2, 3, -4) the result is
// radius 0.5 * 4 = 2 and height 2 * 3 = 6. Without a transform the scale counts as 1.
void NavMeshObstacle::GetScaledDimensions(float* radius, float* height)
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    const Vector3f s = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
    *radius = m_Radius * std::fmax(std::fabs(s.x), std::fabs(s.z));
    *height = m_Height * std::fabs(s.y);
}

void NavMeshObstacle::UpdateCrowdPosition()
{
    Vector3f position;
    NavMeshCrowd* crowd = ManagerCrowd();
    if (crowd != nullptr && m_CrowdHandle != -1 && GetWorldPosition(position))
        crowd->SetObstaclePosition(m_CrowdHandle, position);
}

// Does nothing outside the crowd, so the setters may be called at any time; AddToCrowd sends the
// stored size on joining.
void NavMeshObstacle::UpdateCrowdSize()
{
    NavMeshCrowd* crowd = ManagerCrowd();
    if (crowd == nullptr || m_CrowdHandle == -1)
        return;
    float radius, height;
    GetScaledDimensions(&radius, &height);
    crowd->SetObstacleSize(m_CrowdHandle, radius, height);
}

void NavMeshObstacle::SetRadius(float value)
{
    m_Radius = FloorSize(value);
    UpdateCrowdSize();
}

void NavMeshObstacle::SetHeight(float value)
{
    m_Height = FloorSize(value);
    UpdateCrowdSize();
}

// The value is stored even when there is no crowd entry to pass it to, so GetVelocity stays
// current.
void NavMeshObstacle::SetVelocity(const Vector3f& velocity)
{
    m_Velocity = velocity;
    NavMeshCrowd* crowd = ManagerCrowd();
    if (crowd != nullptr && m_CrowdHandle != -1)
        crowd->SetObstacleVelocity(m_CrowdHandle, velocity);
}

void NavMeshObstacle::SetCarving(bool on)
{
    // Setting the same value again must not reach UpdateCarvingState, which would force a new cut.
    if (on == m_Carve)
        return;
    m_Carve = on;
    // Disabled or inactive obstacles are in no registry: they join carving when they are added.
    if (m_ManagerHandle != -1)
        UpdateCarvingState();
}

// Joins only while the world is playing and both a query and a crowd exist. Otherwise the handle
// stays as it is, and OnNavMeshLoaded tries again once a mesh is there.
void NavMeshObstacle::AddToCrowd()
{
    NavMeshManager* manager = GetNavMeshManager();
    if (!IsWorldPlaying() || manager == nullptr || manager->GetNavMeshQuery() == nullptr || manager->GetCrowd() == nullptr)
        return;
    if (!manager->GetCrowd()->AddObstacle(m_CrowdHandle))
    {
        m_CrowdHandle = -1;
        return;
    }
    // AddObstacle receives nothing but the handle, so position and size have to follow before the
    // entry describes this obstacle.
    UpdateCrowdPosition();
    UpdateCrowdSize();
}

void NavMeshObstacle::RemoveFromCrowd()
{
    NavMeshCrowd* crowd = ManagerCrowd();
    if (m_CrowdHandle != -1 && crowd != nullptr)
        crowd->RemoveObstacle(m_CrowdHandle);
    // Cleared even when the crowd is already gone, so that no later call uses a handle into it.
    m_CrowdHandle = -1;
}

// Moves the obstacle to the side that m_Carve selects. The handle tests make repeated calls
// harmless: an obstacle already carving is not added twice, and one that never carved is not
// removed.
void NavMeshObstacle::UpdateCarvingState()
{
    NavMeshCarving* carving = ManagerCarving();
    if (carving == nullptr)
        return;
    if (m_Carve)
    {
        if (m_CarvingHandle == -1)
        {
            carving->AddObstacle(this, m_CarvingHandle);
            RemoveFromCrowd();
        }
    }
    else if (m_CarvingHandle != -1)
    {
        carving->RemoveObstacle(m_CarvingHandle);
        AddToCrowd();
    }
    // Forced, because an obstacle that has just switched may not have moved at all and would fail
    // the distance test.
    m_CarvingChangeFlags |= kForcedFlag;
}

void NavMeshObstacle::AddToManager()
{
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->RegisterObstacle(this, m_ManagerHandle);
    // The order matters: a carving obstacle may enter the crowd here, and UpdateCarvingState then
    // takes it out again. While there is no carving state that call returns early and the crowd
    // entry remains.
    AddToCrowd();
    UpdateCarvingState();
}

void NavMeshObstacle::RemoveFromManager()
{
    RemoveFromCrowd();
    NavMeshManager* manager = GetNavMeshManager();
    if (manager != nullptr && m_ManagerHandle != -1)
        manager->UnregisterObstacle(m_ManagerHandle);
    // The handles are reset here whether or not the manager still exists, which also tells the
    // destructor that nothing is left to remove.
    m_ManagerHandle = -1;
    if (m_CarvingHandle != -1)
    {
        if (NavMeshCarving* carving = ManagerCarving())
            carving->RemoveObstacle(m_CarvingHandle);
        m_CarvingHandle = -1;
    }
}

void NavMeshObstacle::OnNavMeshLoaded()
{
    // An obstacle that joined before the first mesh load found no carving state to join.
    NavMeshCarving* carving = ManagerCarving();
    if (m_Carve && m_CarvingHandle == -1 && carving != nullptr)
        carving->AddObstacle(this, m_CarvingHandle);
    if (m_CrowdHandle == -1)
        AddToCrowd();
    // A cut made in an earlier mesh says nothing about this one, so the obstacle must be cut again
    // even if it stands still.
    m_CarvingChangeFlags |= kForcedFlag;
}

// Loading writes the fields directly, past SetCarving and the size setters, so their effects on
// carving and crowd are caught up here.
void NavMeshObstacle::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    if (m_ManagerHandle != -1)
        UpdateCarvingState();
    UpdateCrowdPosition();
    UpdateCrowdSize();
}

void NavMeshObstacle::OnTransformChanged(uint32_t mask)
{
    // Bit value 2 replaces the flags with the forced one, which outranks a move anyway. Other
    // changes are added with OR, so a pending forced update survives: flags 2 followed by a move
    // become 3.
    if (mask & 2)
        m_CarvingChangeFlags = kForcedFlag;
    else
        m_CarvingChangeFlags |= kMovedFlag;
    if (m_CrowdHandle == -1)
        return;
    if (mask & 1)
        UpdateCrowdPosition();
    if (mask & 8)
        UpdateCrowdSize();
}

void NavMeshObstacle::OnVelocityChanged(const Vector3f& velocity)
{
    SetVelocity(velocity);
}

// Only asks and never clears, so a small move stays pending and adds up with later ones, measured
// from the last cut. Squared lengths are compared, and the limit itself does not count: with
// threshold 5 an offset of (3, 0, 4) gives 25 > 25, so no update.
bool NavMeshObstacle::NeedsCarvingUpdate()
{
    if (m_CarvingChangeFlags == 0)
        return false;
    if (m_CarvingChangeFlags & kForcedFlag)
        return true;
    if ((m_CarvingChangeFlags & kMovedFlag) == 0)
        return false;
    Vector3f position;
    if (!GetWorldPosition(position))
        return false;
    const Vector3f d = position - m_LastCarvedPosition;
    return d.x * d.x + d.y * d.y + d.z * d.z > m_MoveThreshold * m_MoveThreshold;
}

// Not a plain getter: it records the position as last carved and clears the change flags, so call
// it only when the shape will really be used for a cut.
void NavMeshObstacle::GetCarveShape(CarveShape& shape)
{
    Vector3f position = Vector3f::zero;
    GetWorldPosition(position);
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    if (transform != nullptr)
        shape.worldMatrix = transform->GetLocalToWorldMatrix();
    else
        shape.worldMatrix.SetIdentity();
    // The box is centred on the pivot whatever the bounds' centre; its size follows the scale
    // through the matrix.
    AABB local;
    if (gameObject != nullptr && CalculateLocalAABB(*gameObject, local))
        shape.extents = local.GetExtent();
    else
        shape.extents = Vector3f(m_Radius, m_Height, m_Radius);
    m_LastCarvedPosition = position;
    m_CarvingChangeFlags = 0;
}

void NavMeshObstacle::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Height = 2.0f;
    m_MoveThreshold = 0.0f;
    m_Carve = false;
}

void NavMeshObstacle::CheckConsistency()
{
    Super::CheckConsistency();
    m_Radius = FloorSize(m_Radius);
    m_Height = FloorSize(m_Height);
    // Written as a negated test so that NaN, like a negative value, becomes 0.
    if (!(m_MoveThreshold > 0.0f))
        m_MoveThreshold = 0.0f;
}

// Fits the size to the object's local bounds, measured from the pivot. A centre of (0, 1, 0) with
// extents (0.5, 1, 0.5) gives radius 0.5 and height (1 + 1) * 2 = 4. It goes through the setters,
// so the values are floored and a crowd entry is updated at once.
void NavMeshObstacle::SmartReset()
{
    Super::SmartReset();
    GameObject* gameObject = GetGameObjectPtr();
    AABB local;
    if (gameObject != nullptr && CalculateLocalAABB(*gameObject, local))
    {
        const Vector3f& c = local.GetCenter();
        const Vector3f& e = local.GetExtent();
        SetRadius(std::fmax(c.x + e.x, c.z + e.z));
        SetHeight((c.y + e.y) * 2.0f);
        return;
    }
    SetRadius(0.5f);
    SetHeight(2.0f);
}
