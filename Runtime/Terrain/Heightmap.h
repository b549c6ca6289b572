#pragma once
// The heights of a terrain data: a grid of 16-bit samples (32766 is the top) with a world scale,
// the level-of-detail data stored with them, and the physics height field made from them. It keeps
// the terrain colliders that use the height field and re-creates them whenever the field changes.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/AABB.h"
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
    // Stored data is not trusted: levels outside 1..12, a side that is not 16 x 2^levels + 1, or
    // heights, errors or min/max arrays of other lengths than the dimensions need are reported
    // under the asset's name and the heightmap is emptied (no heights, no height field, nothing
    // drawn). A wholly empty heightmap passes. False when refused.
    bool CheckLoadedSamples(const char* assetName);
    void Clear();
    bool IsEmpty() const { return m_Width < 2 || m_Height < 2; }

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    const Vector3f& GetScale() const { return m_Scale; }
    const dynamic_array<int16_t>& GetRawHeights() const { return m_Heights; }
    const dynamic_array<float>& GetPrecomputedErrors() const { return m_PrecomputedError; }
    const dynamic_array<float>& GetMinMaxPatchHeights() const { return m_MinMaxPatchHeights; }
    // ((m_Width - 1) x m_Scale.x, m_Scale.y, (m_Height - 1) x m_Scale.z).
    Vector3f GetSize() const;

    // World height of sample (x, z), the coordinates clamped to the grid.
    float GetHeight(int32_t x, int32_t z) const;
    // World height at normalised (u, v), on the two triangles of the cell split from (ix, iz) to
    // (ix + 1, iz + 1).
    float GetInterpolatedHeight(float u, float v) const;
    // Normalised heights of a block inside the grid: out[j * width + i] is sample (xBase + i, zBase + j).
    void GetHeights(int32_t xBase, int32_t zBase, int32_t width, int32_t height, float* out) const;
    Vector3f GetSampleNormal(int32_t x, int32_t z) const;
    Vector3f GetInterpolatedNormal(float u, float v) const;
    // Degrees between the interpolated normal and up.
    float GetSteepness(float u, float v) const;

    // The side length SetResolution gives for a requested resolution.
    static int32_t GetAdjustedSize(int32_t resolution);
    // Patches of all levels together for a number of levels (5 for 1 level, 21 for 2, ...).
    static int32_t GetTotalPatchCount(int32_t levels);
    int32_t GetPatchIndex(int32_t px, int32_t pz, int32_t level) const;
    float GetPatchError(int32_t px, int32_t pz, int32_t level) const;
    // Bounds local to the terrain origin, heights from the stored min/max of the patch.
    AABB GetPatchBounds(int32_t px, int32_t pz, int32_t level) const;
    AABB GetBounds() const { return GetPatchBounds(0, 0, m_Levels); }

    // Normalised heights (0 to 1) of the block at (xBase, zBase): values[j * width + i] is sample
    // (xBase + i, zBase + j). A block that leaves the grid is refused (reported). With delayLOD the
    // touched patches' errors wait (+infinity) for RecomputeInvalidatedPatches.
    void SetHeights(int32_t xBase, int32_t zBase, int32_t width, int32_t height, const float* values, bool delayLOD);
    // Measures the errors left waiting by delayed edits; `patches` lists them, finest level first.
    void RecomputeInvalidatedPatches(dynamic_array<int32_t>& patches);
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

    // The largest vertical distance between the full-resolution surface and the bilinear surface
    // of the patch's 17 x 17 grid (0 at level 0).
    float MeasurePatchError(int32_t px, int32_t pz, int32_t level) const;

private:
    void UnlinkColliders();
    // The sample's world height with the coordinates clamped.
    float ClampedHeight(int32_t x, int32_t z) const;
    void FillPatchGrid(int32_t px, int32_t pz, int32_t level, float* grid) const;
    void UpdatePatchMinMax(int32_t px, int32_t pz, int32_t level);
    void RecomputePatchData(int32_t xBase, int32_t zBase, int32_t width, int32_t height, bool delay);
    void UpdatePhysicsBlock(int32_t xBase, int32_t zBase, int32_t width, int32_t height);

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
