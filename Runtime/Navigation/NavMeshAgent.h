#pragma once
// The component that makes a game object walk on the navigation mesh. While it is enabled on an
// active game object and a mesh is loaded it owns one crowd member: it hands the crowd its
// parameters, starts where its transform stands, and every frame writes the member's position and
// heading back to its transform. Scripts steer it through the navigation operations below.
#include <cstdint>

#include "Runtime/Math/Vector3f.h"
#include "Runtime/Navigation/NavMeshFormat.h"
#include "Runtime/Objects/Behaviour.h"

struct CrowdMember;
struct CrowdMemberParameters;
struct NavMeshHitRecord;
struct NavMeshPathRecord;
class NavMeshCrowd;
class Transform;

// What a script learns of an off-mesh link.
struct OffMeshLinkData
{
    int32_t valid;
    int32_t activated;
    int32_t instanceID;
    int32_t linkType;
    Vector3f start;
    Vector3f end;
};

class NavMeshAgent : public Behaviour
{
    KAVRA_DECLARE_OBJECT_CLASS(NavMeshAgent, Behaviour)
    KAVRA_DECLARE_SERIALIZE(NavMeshAgent)

public:
    enum : uint8_t
    {
        kUpdatePosition = 1,
        kUpdateRotation = 2,
        kWithinStoppingDistance = 4,
        kStopped = 8,
        kStoppedUpdates = 16,
        kHasDestination = 32,
    };
    // The clamps of CheckConsistency.
    static constexpr float kMinSize = 0.00001f;
    static constexpr float kMaxSpeed = 1e15f;

    NavMeshAgent(MemoryLabel label, ObjectCreationMode mode);
    ~NavMeshAgent() override;

    // Registers the "OnTransformChanged" handler (class callback).
    static void InitializeClass();

    void PostLoad(int32_t mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void SmartReset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Crowd membership; the manager calls these.
    void AddToCrowd();
    void RemoveFromCrowd();
    void OnNavMeshChanged();
    void UpdateFromCrowd();
    void SyncTransform(float deltaTime);
    void OnTransformChanged(int mask);

    CrowdMemberParameters GetCrowdParameters() const;
    // A handle the crowd gave and still holds; a stale one counts as outside the crowd.
    bool InCrowd() const;
    int GetCrowdHandle() const { return m_CrowdHandle; }
    int GetManagerIndex() const { return m_ManagerIndex; }

    // Parameters.
    float GetRadius() const { return m_Radius; }
    void SetRadius(float value);
    float GetHeight() const { return m_Height; }
    void SetHeight(float value);
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float value);
    float GetAngularSpeed() const { return m_AngularSpeed; }
    void SetAngularSpeed(float value);
    float GetAcceleration() const { return m_Acceleration; }
    void SetAcceleration(float value);
    int GetAvoidancePriority() const { return m_AvoidancePriority; }
    void SetAvoidancePriority(int value);
    int GetObstacleAvoidanceType() const { return m_ObstacleAvoidanceType; }
    void SetObstacleAvoidanceType(int value);
    uint32_t GetWalkableMask() const { return m_WalkableMask; }
    void SetWalkableMask(uint32_t mask);
    bool GetAutoTraverseOffMeshLink() const { return m_AutoTraverseOffMeshLink; }
    void SetAutoTraverseOffMeshLink(bool value);
    bool GetAutoBraking() const { return m_AutoBraking; }
    void SetAutoBraking(bool value);
    bool GetAutoRepath() const { return m_AutoRepath; }
    void SetAutoRepath(bool value) { m_AutoRepath = value; }
    float GetStoppingDistance() const { return m_StoppingDistance; }
    void SetStoppingDistance(float value) { m_StoppingDistance = value; }
    float GetBaseOffset() const { return m_BaseOffset; }
    void SetBaseOffset(float value);
    bool GetUpdatePosition() const { return (m_Flags & kUpdatePosition) != 0; }
    void SetUpdatePosition(bool on);
    bool GetUpdateRotation() const { return (m_Flags & kUpdateRotation) != 0; }
    void SetUpdateRotation(bool on);
    uint8_t GetFlags() const { return m_Flags; }
    float GetYaw() const { return m_Yaw; }
    PolygonRef GetRequestedTargetPolygon() const { return m_RequestedTargetPolygon; }
    int32_t GetCurrentLinkObject() const { return m_CurrentLinkObject; }

    // Navigation operations.
    bool SetDestination(const Vector3f& target);
    Vector3f GetDestination() const;
    const Vector3f& GetRequestedDestination() const { return m_RequestedDestination; }
    void ResetPath();
    bool SetPath(const NavMeshPathRecord* path);
    void CopyPath(NavMeshPathRecord* path) const;
    void Stop(bool stopUpdates);
    void Resume();
    void Move(const Vector3f& offset);
    bool Warp(const Vector3f& position);
    void SetNextPosition(const Vector3f& position);
    Vector3f GetNextPosition() const;
    Vector3f GetSteeringTarget() const;
    Vector3f GetDesiredVelocity() const;
    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    float GetRemainingDistance() const;
    bool HasPath() const;
    bool PathPending() const;
    bool IsPathStale() const;
    int GetPathStatus() const;
    Vector3f GetPathEndPosition() const;
    bool IsOnOffMeshLink() const;
    bool GetCurrentOffMeshLinkData(OffMeshLinkData& data) const;
    bool GetNextOffMeshLinkData(OffMeshLinkData& data) const;
    void CompleteOffMeshLink();
    void ActivateCurrentOffMeshLink(bool activated);
    void SetLayerCost(unsigned layer, float cost);
    float GetLayerCost(unsigned layer) const;
    bool Raycast(const Vector3f& target, NavMeshHitRecord& hit) const;
    bool DistanceToEdge(NavMeshHitRecord& hit) const;
    int CalculatePolygonPath(const Vector3f& target, NavMeshPathRecord* path) const;
    bool SamplePathPosition(int areaMask, float maxDistance, NavMeshHitRecord& hit) const;

private:
    // Clamps the stored values; true when one changed (or the avoidance type names no set).
    bool ClampStoredValues();
    void UpdateCrowdParameters();
    void ApplyParameters();
    void RelocateInCrowd();
    void UpdateStopState(float remaining);
    void RepathIfNeeded(float remaining);
    void UpdateRotation(Transform& transform, float deltaTime);
    bool MemberHasPath() const;
    Vector3f GetBasePoint() const;
    Transform* GetTransformPtr() const;
    NavMeshCrowd* GetCrowd() const;
    const CrowdMember* GetMember() const;
    // Logs the error of a call that needs the crowd; false when the agent is outside it.
    bool RequireCrowd(const char* operation) const;
    float TransformYaw() const;

    Vector3f m_Destination;
    Vector3f m_RequestedDestination;
    float m_Radius = 0.5f;
    float m_Height = 2.0f;
    float m_BaseOffset = 0.0f;
    float m_Speed = 3.5f;
    float m_AngularSpeed = 120.0f;
    float m_Yaw;
    float m_Acceleration = 8.0f;
    float m_StoppingDistance = 0.0f;
    int32_t m_CrowdHandle = -1;
    int32_t m_CurrentLinkObject = 0;
    int32_t m_ManagerIndex = -1;
    PolygonRef m_RequestedTargetPolygon = (PolygonRef)-1;
    int32_t m_ObstacleAvoidanceType = 4;
    uint32_t m_WalkableMask = 0xFFFFFFFFu;
    int32_t m_AvoidancePriority = 50;
    bool m_AutoTraverseOffMeshLink = true;
    bool m_AutoBraking = true;
    bool m_AutoRepath = true;
    uint8_t m_Flags = kUpdatePosition | kUpdateRotation;
    bool m_AvoidanceTypeReported = false;
};
