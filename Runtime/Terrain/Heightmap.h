#pragma once
// The heights of a terrain data: a grid of 16-bit samples (32766 is the top) with a world scale,
// the level-of-detail data stored with them, and the physics height field made from them. It keeps
// the terrain colliders that use the height field and re-creates them whenever the field changes.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Player/TerrainManagerInterface.h"

class NxHeightField;
class TerrainData;
struct NxHeightFieldDesc;
struct NxHeightFieldSample;

class Heightmap
{
public:
    explicit Heightmap(TerrainData* owner);
    virtual ~Heightmap();
    Heightmap(const Heightmap&) = delete;
    Heightmap& operator=(const Heightmap&) = delete;

    static const char* GetTypeString() { return "Heightmap"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // Stored data is not trusted: dimensions whose samples the stored heights do not hold are
    // reported and the heightmap is emptied (no height field, no colliders' shapes). False then.
    bool CheckLoadedSamples();

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    const Vector3f& GetScale() const { return m_Scale; }
    const dynamic_array<int16_t>& GetRawHeights() const { return m_Heights; }
    // ((m_Width - 1) x m_Scale.x, m_Scale.y, (m_Height - 1) x m_Scale.z).
    Vector3f GetSize() const;

    // Normalised heights (0 to 1) of the block at (xBase, zBase): values[j * width + i] is sample
    // (xBase + i, zBase + j). A block that leaves the grid is refused (reported).
    void SetHeights(int32_t xBase, int32_t zBase, int32_t width, int32_t height, const float* values, bool delayLOD);
    void SetSize(const Vector3f& size);
    // 16 x 2^levels + 1 samples per side (levels the least from 1 with 2^levels >= resolution / 17),
    // all zero, with zero patch data; the scale stays, so the world size follows.
    void SetResolution(int32_t resolution);
    int32_t GetLevels() const { return m_Levels; }
    PPtr<PhysicMaterial> GetDefaultPhysicMaterial() const { return m_DefaultPhysicMaterial; }
    void SetDefaultPhysicMaterial(PPtr<PhysicMaterial> material);

    // Physics: the height field, created on first use (null without the physics module or data).
    NxHeightField* GetPhysicsHeightfield();
    int32_t GetPhysicMaterialIndex() const;
    void RefreshPhysics();
    void CreatePhysicsHeightfield();
    void ReloadPhysicsHeightfield();
    void ReleasePhysicsHeightfield();
    void RecreateColliders();
    // Rows, columns, samples (filled into `samples`), stride and convex-edge threshold; false
    // (reported) when the heights hold fewer samples than the dimensions need.
    bool FillHeightfieldDesc(NxHeightFieldDesc& desc, dynamic_array<NxHeightFieldSample>& samples) const;
    // Appends the collider's link at the end of the list (the last entry stays where it is).
    void LinkCollider(TerrainColliderLink& link);
    bool HasColliders() const { return m_Colliders.next != &m_Colliders; }

private:
    void UnlinkColliders();

    TerrainData* m_TerrainData;
    dynamic_array<int16_t> m_Heights;
    dynamic_array<float> m_PrecomputedError;
    dynamic_array<float> m_MinMaxPatchHeights;
    TerrainColliderLink m_Colliders;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Levels = 0;
    Vector3f m_Scale = Vector3f(1.0f, 1.0f, 1.0f);
    PPtr<PhysicMaterial> m_DefaultPhysicMaterial;
    NxHeightField* m_PhysicsHeightfield = nullptr;
};

template<class TransferFunction>
void Heightmap::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Heights, "m_Heights");
    transfer.Align();
    transfer.Transfer(m_PrecomputedError, "m_PrecomputedError");
    transfer.Transfer(m_MinMaxPatchHeights, "m_MinMaxPatchHeights");
    transfer.Transfer(m_DefaultPhysicMaterial, "m_DefaultPhysicMaterial");
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Levels, "m_Levels");
    transfer.Transfer(m_Scale, "m_Scale");
}
