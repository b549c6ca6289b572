/*
 * Declares the link behaviour, whose settings are serialized while its ties to the mesh and the
 * manager are rebuilt at run time. Several setters only store a value, which takes effect when the
 * link is next bound or created, while those for activation, cost and layer act on the mesh at
 * once. The manager drives the rest through a small group of public calls.
 */
#pragma once
// Joins two points of the navigation mesh that no surface joins, between the positions of two
// transforms. Baked: the mesh was built with the link and the component binds its polygon (user id,
// activation, cost). Run-time: the component adds a link to the loaded mesh and keeps it up to date.
#include <cstdint>

#include "Runtime/Navigation/NavMeshFormat.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

class Transform;

class OffMeshLink : public Behaviour
{
    KAVRA_DECLARE_OBJECT_CLASS(OffMeshLink, Behaviour)
    KAVRA_DECLARE_SERIALIZE(OffMeshLink)

public:
    OffMeshLink(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    ~OffMeshLink() override;

    void PostLoad(int32_t mode) override;
    void Reset() override {}
    void SmartReset() override {}
    void AddToManager() override;
    void RemoveFromManager() override;

    bool GetActivated() const { return m_Activated; }
    void SetActivated(bool value);
    bool IsOccupied() const;
    float GetCostOverride() const { return m_CostOverride; }
    void SetCostOverride(float value);
    bool GetBiDirectional() const { return m_BiDirectional; }
    // Only stored: an existing run-time link keeps its direction until UpdatePositions builds it
    // again.
    void SetBiDirectional(bool value) { m_BiDirectional = value; }
    uint32_t GetNavMeshLayer() const { return m_NavMeshLayer; }
    void SetNavMeshLayer(uint32_t value);
    bool GetAutoUpdatePositions() const { return m_AutoUpdatePositions; }
    void SetAutoUpdatePositions(bool value) { m_AutoUpdatePositions = value; }
    Transform* GetStartTransform() const;
    void SetStartTransform(Transform* transform);
    Transform* GetEndTransform() const;
    void SetEndTransform(Transform* transform);
    PolygonRef GetBakedPolygonRef() const { return m_DtPolyRef; }
    // Does not bind the polygon; PostLoad does that, so the ref should be set before it runs.
    void SetBakedPolygonRef(PolygonRef ref) { m_DtPolyRef = ref; }
    PolygonRef GetRuntimeLink() const { return m_RuntimeLink; }
    bool GetNeedsUpdate() const { return m_NeedsUpdate; }
    int GetManagerIndex() const { return m_ManagerIndex; }

    void UpdatePositions();
    // The manager's calls.
    void UpdateIfMoved();
    void OnNavMeshLoaded();
    // Only forgets the id, as the link goes with its mesh. No update flag is needed, because
    // UpdateIfMoved treats a zero id as a reason to rebuild.
    void OnNavMeshUnloaded() { m_RuntimeLink = 0; }
    void DeactivateBakedLink();
    void ReleaseRuntimeLink(bool unregister);

private:
    void RemoveRuntimeLink();
    void Unregister();
    void Register();
    void CreateRuntimeLink();
    void CheckEndPoints();
    void SetBakedLinkActive(bool active);
    bool BakedLinkIsActive() const;

    PPtr<Transform> m_Start;
    PPtr<Transform> m_End;
    uint32_t m_NavMeshLayer = 0;
    bool m_AutoUpdatePositions = false;
    // Set by loading or by a moved end point, and cleared once UpdatePositions has run on an
    // active object, even if no link could be placed.
    bool m_NeedsUpdate = false;
    // Zero means the mesh holds no baked link for this component; many methods choose their route
    // by this test.
    PolygonRef m_DtPolyRef = 0;
    PolygonRef m_RuntimeLink = 0;
    // Index held while registered with the manager, which needs it back to unregister.
    int m_ManagerIndex = -1;
    float m_CostOverride = -1.0f;
    bool m_BiDirectional = true;
    bool m_Activated = true;
};

// Leaves out m_NeedsUpdate, m_RuntimeLink and m_ManagerIndex, which have meaning only for the mesh
// and manager now in memory.
template<class TransferFunction>
void OffMeshLink::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_NavMeshLayer, "m_NavMeshLayer");
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_End, "m_End");
    transfer.Transfer(m_DtPolyRef, "m_DtPolyRef", 1u);
    transfer.Transfer(m_CostOverride, "m_CostOverride");
    transfer.Align();
    transfer.Transfer(m_BiDirectional, "m_BiDirectional");
    transfer.Transfer(m_Activated, "m_Activated");
    transfer.Transfer(m_AutoUpdatePositions, "m_AutoUpdatePositions");
}
