#pragma once
// The renderable part every drawable thing shares: the renderer component embeds one, and so does
// every immediate-draw renderer made for one frame. Culling and the render loops see renderers only
// through this: bounds, lightmap index, shadow flags, sorting, the property overrides and their
// hash, and the virtual operations that name materials and sub-meshes and draw.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Objects/PPtr.h"

class Material;
class MaterialPropertyBlock;
class GfxDevice;
struct VertexChannelBindings;

enum RendererType : uint8_t
{
    kRendererUnknown = 0,
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererCloth = 3,
    kRendererSprite = 4,
    kRendererLegacyParticle = 5,
    kRendererTrail = 6,
    kRendererLine = 7,
    kRendererParticleSystem = 8,
    kRendererIntermediate = 9,
};

// 255: not lightmapped; 254: lightmapped, but there is no lightmap to bind.
constexpr uint8_t kNoLightmapIndex = 255;
constexpr uint8_t kLightmappedWithoutLightmap = 254;

// The seed of the property-override hash.
constexpr uint32_t kCustomPropertiesHashSeed = 0x9747b28c;

class RendererBase
{
public:
    explicit RendererBase(RendererType type);
    // Frees the property block; derived renderers own nothing else here.
    virtual ~RendererBase();
    RendererBase(const RendererBase&) = delete;
    RendererBase& operator=(const RendererBase&) = delete;

    // Draws the sub-mesh of a subset with the device state the loop has set; the bindings are what
    // setting the material's pass returned.
    virtual void Render(int32_t subsetIndex, const VertexChannelBindings& bindings) = 0;
    // Recomputes world matrix, transform type, inverse scale, local bounds (when dirty) and world
    // bounds.
    virtual void UpdateTransformInfo() = 0;
    virtual void RendererBecameVisible() { m_IsVisibleInScene = true; }
    virtual void RendererBecameInvisible() { m_IsVisibleInScene = false; }
    // 0..31, for culling masks.
    virtual int32_t GetLayer() const = 0;
    // Subtracted from the camera distance when the render queue is built.
    virtual float GetSortingFudge() const { return 0.0f; }
    virtual int32_t GetMaterialCount() const = 0;
    virtual PPtr<Material> GetMaterial(int32_t index) const = 0;
    // The sub-mesh drawn for a material slot.
    virtual int32_t GetSubsetIndex(int32_t index) const { return index; }
    // 0 when not statically batched.
    virtual int32_t GetStaticBatchKey() const { return 0; }
    // The low 16 bits group shadow casters.
    virtual int32_t GetShadowCasterSortKey() const { return 0; }

    RendererType GetRendererType() const { return (RendererType)m_RendererType; }

    // Refresh the transform information first when either dirty byte is set.
    void GetWorldAABB(AABB& out);
    void GetLocalAABB(AABB& out);
    void SetTransformDirty() { m_TransformDirty = true; m_BoundsDirty = true; }
    void SetBoundsDirty() { m_BoundsDirty = true; }
    bool IsTransformDirty() const { return m_TransformDirty; }
    bool IsBoundsDirty() const { return m_BoundsDirty; }
    const Matrix4x4f& GetWorldMatrix() const { return m_WorldMatrix; }
    int32_t GetTransformType() const { return m_TransformType; }
    float GetInverseScale() const { return m_InverseScale; }

    // The lightmap index as scripts see it: 255 reads -1.
    int32_t GetLightmapIndexInt() const { return m_LightmapIndex == kNoLightmapIndex ? -1 : m_LightmapIndex; }
    // -1 stores 255; 0..255 are stored; anything else stores 255 with an error.
    void SetLightmapIndexInt(int32_t index);
    uint8_t GetLightmapIndex() const { return m_LightmapIndex; }
    void SetLightmapIndex(uint8_t index) { m_LightmapIndex = index; }
    // A lightmap is bound only below 254; 254 still counts as lightmapped.
    bool IsLightmappedForRendering() const { return m_LightmapIndex < kLightmappedWithoutLightmap; }
    bool IsLightmapped() const { return m_LightmapIndex != kNoLightmapIndex; }
    const Vector4f& GetLightmapTilingOffset() const { return m_LightmapTilingOffset; }
    void SetLightmapTilingOffset(const Vector4f& st) { m_LightmapTilingOffset = st; }

    bool GetCastShadows() const { return m_CastShadows; }
    void SetCastShadows(bool on) { m_CastShadows = on; }
    bool GetReceiveShadows() const { return m_ReceiveShadows; }
    void SetReceiveShadows(bool on) { m_ReceiveShadows = on; }
    bool IsVisibleInScene() const { return m_IsVisibleInScene; }

    int16_t GetSortingLayer() const { return m_SortingLayer; }
    int16_t GetSortingOrder() const { return m_SortingOrder; }
    void SetSorting(int16_t layer, int16_t order) { m_SortingLayer = layer; m_SortingOrder = order; }

    // Null until something overrides a property.
    MaterialPropertyBlock* GetCustomProperties() const { return m_CustomProperties; }
    // Created empty on first use.
    MaterialPropertyBlock& GetOrCreateCustomProperties();
    void ClearCustomProperties();
    // Stores and returns the hash of the block's values (0 without a block); call after changing
    // the block. Renderers with equal hashes are batched as having the same overrides.
    uint32_t ComputeCustomPropertiesHash();
    uint32_t GetCustomPropertiesHash() const { return m_CustomPropertiesHash; }
    // Writes the block's floats, vectors and matrices that the sub-shader's passes use (its list of
    // property name IDs) into the material; other shapes and unused names are skipped.
    void ApplyCustomPropertiesToMaterial(Material& material, const dynamic_array<int32_t>& subShaderPropertyIDs) const;
    // Hands the block (if any) to the device for the next draw; render loops call it right after
    // the material's pass is set, so the block's values win over the material's.
    void ApplyCustomProperties(GfxDevice& device) const;

protected:
    Vector4f m_LightmapTilingOffset{1.0f, 1.0f, 0.0f, 0.0f};
    uint8_t m_RendererType;
    uint8_t m_LightmapIndex = kNoLightmapIndex;
    bool m_CastShadows = true;
    bool m_ReceiveShadows = true;
    bool m_IsVisibleInScene = false;
    bool m_TransformDirty = true;
    bool m_BoundsDirty = true;
    Matrix4x4f m_WorldMatrix; // valid once UpdateTransformInfo ran
    AABB m_WorldAABB = AABB::zero;
    AABB m_LocalAABB = AABB::zero;
    float m_InverseScale = 1.0f;
    int32_t m_TransformType = 0;
    MaterialPropertyBlock* m_CustomProperties = nullptr;
    uint32_t m_CustomPropertiesHash = 0;
    int16_t m_SortingLayer = 0;
    int16_t m_SortingOrder = 0;
};
