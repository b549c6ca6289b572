#pragma once
// The physical surface of a terrain: one kit height-field shape made from the heightmap of a
// terrain data, and, while the world plays, one static capsule actor per tree, sized from the
// capsule collider of the tree's prefab. The terrain owns the height field and re-creates its
// colliders when the heights change; terrain code is reached through the terrain interface only.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Player/TerrainManagerInterface.h"

// The stored reference to a terrain data: a PPtr named after the terrain's class, which this layer
// does not see.
class TerrainDataReference
{
public:
    TerrainDataReference() {}
    explicit TerrainDataReference(int32_t instanceID) : m_InstanceID(instanceID) {}
    int32_t GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int32_t instanceID) { m_InstanceID = instanceID; }
    bool operator==(const TerrainDataReference& other) const { return m_InstanceID == other.m_InstanceID; }

    static const char* GetTypeString() { return "PPtr<TerrainData>"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferPPtr(*this);
    }

private:
    int32_t m_InstanceID = 0;
};

class TerrainCollider : public Collider
{
    KAVRA_DECLARE_OBJECT_CLASS(TerrainCollider, Collider)
    KAVRA_DECLARE_SERIALIZE(TerrainCollider)

public:
    TerrainCollider(MemoryLabel label, ObjectCreationMode mode);
    ~TerrainCollider() override;

    // Registers the "OnTerrainChanged" handler.
    static void InitializeClass();

    // The terrain's material reaches the height field through its samples.
    bool SupportsMaterial() const override { return false; }
    void Create(Rigidbody* excluded) override;
    // The Transform's scale never affects a terrain.
    void ScaleChanged() override {}
    void Cleanup() override;
    void TransformChanged(uint32_t mask) override;
    // The Transform's world position with identity rotation; the trees stay where they are.
    void UpdateStaticPose() override;

    // The referenced terrain data (an object of another class counts as none).
    Object* GetTerrainData() const;
    // A new reference is stored and the shapes are made at once, enabled or not.
    void SetTerrainData(TerrainDataReference terrainData);
    bool GetCreateTreeColliders() const { return m_CreateTreeColliders; }
    void SetCreateTreeColliders(bool create) { m_CreateTreeColliders = create; }

    const dynamic_array<NxShape*>& GetTreeShapes() const { return m_TreeShapes; }
    // The reciprocal of the terrain's world size per axis, (1, 1, 1) until the first creation.
    const Vector3f& GetInverseTerrainSize() const { return m_InverseSize; }
    bool IsLinkedToHeightmap() const { return m_Link.IsLinked(); }

private:
    void CreateTreeColliders(Object& terrainData, const Vector3f& terrainSize);
    void ReleaseTrees();

    TerrainDataReference m_TerrainData;
    bool m_CreateTreeColliders = true;
    TerrainColliderLink m_Link;
    dynamic_array<NxShape*> m_TreeShapes;
    Vector3f m_InverseSize = Vector3f(1.0f, 1.0f, 1.0f);
};

template<class TransferFunction>
void TerrainCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_TerrainData, "m_TerrainData");
    transfer.Transfer(m_CreateTreeColliders, "m_CreateTreeColliders");
}

// The texture coordinates of a ray hit on a mesh or terrain collider (set 1: the second set); (0, 0)
// for other colliders or when none can be found.
Vector2f CalculateRaycastTexCoord(Collider* collider, const Vector2f& barycentric, const Vector3f& point,
                                  int32_t triangleIndex, int32_t texCoordSet);
