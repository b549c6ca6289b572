#pragma once
// Makes its game object an obstacle for agents: with carving off a moving cylinder the crowd steers
// around; with carving on a box cut out of the mesh, re-cut after a rotation or a move beyond the
// threshold since the last cut.
#include <cstdint>

#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/Behaviour.h"

struct CarveShape;

class NavMeshObstacle : public Behaviour
{
    KAVRA_DECLARE_OBJECT_CLASS(NavMeshObstacle, Behaviour)
    KAVRA_DECLARE_SERIALIZE(NavMeshObstacle)

public:
    NavMeshObstacle(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    ~NavMeshObstacle() override;

    // Registers the transform and velocity message handlers (class callback).
    static void InitializeClass();

    void PostLoad(int32_t mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void SmartReset() override;
    uint32_t CalculateSupportedMessages() override { return 32; }
    void AddToManager() override;
    void RemoveFromManager() override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float value);
    float GetHeight() const { return m_Height; }
    void SetHeight(float value);
    float GetCarvingMoveThreshold() const { return m_MoveThreshold; }
    void SetCarvingMoveThreshold(float value) { m_MoveThreshold = value; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    void SetVelocity(const Vector3f& velocity);
    bool GetCarving() const { return m_Carve; }
    void SetCarving(bool on);
    void GetScaledDimensions(float* radius, float* height);

    // Carving.
    bool NeedsCarvingUpdate();
    void GetCarveShape(CarveShape& shape);
    void SetCarvingHandle(int handle) { m_CarvingHandle = handle; }
    int GetCarvingHandle() const { return m_CarvingHandle; }
    const Vector3f& GetLastCarvedPosition() const { return m_LastCarvedPosition; }
    uint32_t GetCarvingChangeFlags() const { return m_CarvingChangeFlags; }

    // The manager's calls.
    void OnNavMeshLoaded();
    void RemoveFromCrowd();
    int GetManagerHandle() const { return m_ManagerHandle; }
    int GetCrowdHandle() const { return m_CrowdHandle; }

    // Message handlers.
    void OnTransformChanged(uint32_t mask);
    void OnVelocityChanged(const Vector3f& velocity);

private:
    void AddToCrowd();
    void UpdateCarvingState();
    void UpdateCrowdPosition();
    void UpdateCrowdSize();
    bool GetWorldPosition(Vector3f& position);

    int m_ManagerHandle = -1;
    int m_CrowdHandle = -1;
    float m_Radius = 0.5f;
    float m_Height = 2.0f;
    Vector3f m_Velocity = Vector3f::zero;
    float m_MoveThreshold = 0.0f;
    Vector3f m_LastCarvedPosition = Vector3f::zero;
    uint32_t m_CarvingChangeFlags = 2; // bit 0 moved, bit 1 forced
    int m_CarvingHandle = -1;
    bool m_Carve = false;
};

template<class TransferFunction>
void NavMeshObstacle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_MoveThreshold, "m_MoveThreshold");
    transfer.Transfer(m_Carve, "m_Carve");
}
