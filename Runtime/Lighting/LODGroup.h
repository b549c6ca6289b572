#pragma once
// Levels of detail: a group lists, per level, the renderers that draw it and the screen-relative
// height down to which the level is used. Renderers never move between lists; each listed renderer
// is linked once to its group, and its scene node carries the group's index and a mask of its
// levels. The one manager keeps a record per registered group and turns it, per camera, into one
// mask byte per group that culling tests the nodes against.
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Renderer.h"

struct CullingParameters;

constexpr int32_t kMaximumLODLevels = 8;

struct LODRenderer
{
    PPtr<Renderer> renderer;

    static const char* GetTypeString() { return "LODRenderer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(renderer, "renderer", 1);
    }
};

struct LOD
{
    float screenRelativeHeight = 0.0f;
    dynamic_array<LODRenderer> renderers{kMemDynamicArray};

    static const char* GetTypeString() { return "LOD"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
        transfer.Transfer(renderers, "renderers");
    }
};

class LODGroup : public Component
{
    KAVRA_DECLARE_OBJECT_CLASS(LODGroup, Component)
    KAVRA_DECLARE_SERIALIZE(LODGroup)

public:
    LODGroup(MemoryLabel label, ObjectCreationMode mode);
    ~LODGroup() override;

    // The transform-change handler, then the manager.
    static void InitializeClass();
    static void CleanupClass();

    void PostLoad(int32_t mode) override;
    // Cuts the levels to eight.
    void CheckConsistency() override;
    void Reset() override;
    // Three levels at 0.6, 0.3 and 0.1 with empty lists.
    void SmartReset() override;
    void Deactivate(int32_t mode) override;

    // The script setters' targets: each re-registers a registered group (releasing a forced level).
    void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_Enabled; }
    void SetLODs(const LOD* lods, int32_t count);
    void SetSize(float size);
    float GetSize() const { return m_Size; }
    void SetLocalReferencePoint(const Vector3f& point);
    const Vector3f& GetLocalReferencePoint() const { return m_LocalReferencePoint; }
    void SetScreenRelativeTransitionHeight(float height) { m_ScreenRelativeTransitionHeight = height; }
    float GetScreenRelativeTransitionHeight() const { return m_ScreenRelativeTransitionHeight; }
    int32_t GetLODCount() const { return (int32_t)m_LODs.size(); }
    const LOD& GetLOD(int32_t index) const { return m_LODs[(size_t)index]; }

    // Refits reference point and size to the renderers' bounds in the group's local space.
    void RecalculateBounds();
    // One level for every camera; a negative index releases it.
    void ForceLOD(int32_t index);

    // The group's manager index and the mask of the levels that list the renderer.
    void GetRendererLODInfo(const Renderer& renderer, int32_t& index, uint32_t& mask) const;
    // The renderer leaves the registered renderers (its destructor calls this).
    void RemoveRenderer(Renderer& renderer);
    // Stores the index and re-points the scene nodes of the registered renderers.
    void SetLODGroupIndex(int32_t index);
    int32_t GetLODGroupIndex() const { return m_LODGroupIndex; }

    Vector3f GetWorldReferencePoint();
    float GetWorldSize();
    const dynamic_array<Renderer*>& GetRegisteredRenderers() const { return m_RegisteredRenderers; }

    void HandleTransformChanged(uint32_t changeMask);

private:
    void Register();
    void RegisterRenderers();
    void Unregister();
    void Reregister();
    bool IsGameObjectActive();

    Vector3f m_LocalReferencePoint = Vector3f::zero;
    float m_Size = 1.0f;
    // Levels hold arrays of their own, which the byte-moving array cannot.
    std::vector<LOD> m_LODs;
    int32_t m_LODGroupIndex = -1;
    bool m_Enabled = true;
    float m_ScreenRelativeTransitionHeight = 0.0f;
    dynamic_array<Renderer*> m_RegisteredRenderers{kMemDynamicArray};
};

template<class TransferFunction>
void LODGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalReferencePoint, "m_LocalReferencePoint");
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_ScreenRelativeTransitionHeight, "m_ScreenRelativeTransitionHeight");
    transfer.Transfer(m_LODs, "m_LODs");
    transfer.Transfer(m_Enabled, "m_Enabled", 1);
}

struct LODGroupRecord
{
    Vector3f worldReferencePoint = Vector3f::zero;
    float cullDistanceSqr = 0.0f;
    float switchDistances[kMaximumLODLevels] = {};
    int32_t lodCount = 0;
    float fadeDistance = 0.0f;
    LODGroup* group = nullptr;
    uint32_t forcedMask = 0;
};

// A camera's inputs to the masks.
struct LODCameraInputs
{
    Vector3f position = Vector3f::zero;
    float fieldOfView = 60.0f; // vertical, degrees
    float orthoSize = 5.0f;
    bool orthographic = false;
};

class LODGroupManager
{
public:
    LODGroupManager();

    // The group's index becomes the record count.
    void AddLODGroup(LODGroup& group, const Vector3f& worldReferencePoint, float worldSize);
    // The last record moves into the hole; the group's index becomes -1.
    void RemoveLODGroup(LODGroup& group);
    void UpdateLODGroup(int32_t index, LODGroup& group, const Vector3f& worldReferencePoint, float worldSize);
    void SetWorldReferencePoint(int32_t index, const Vector3f& point);
    void SetForcedMask(int32_t index, uint32_t mask);

    // One byte and one fade per record (masks[0] is always 0); both arrays hold GetRecordCount().
    void ComputeLODMasks(const LODCameraInputs& camera, uint8_t* masks, float* fades) const;

    int32_t GetRecordCount() const { return (int32_t)m_Records.size(); }
    const LODGroupRecord& GetRecord(int32_t index) const { return m_Records[(size_t)index]; }
    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    int32_t GetMaximumLODLevel() const { return m_MaximumLODLevel; }
    void SetMaximumLODLevel(int32_t level) { m_MaximumLODLevel = level; }

private:
    dynamic_array<LODGroupRecord> m_Records{kMemDynamicArray};
    float m_LODBias = 1.0f;
    int32_t m_MaximumLODLevel = 0;
};

LODGroupManager* GetLODGroupManager();
void CreateLODGroupManager();
void DestroyLODGroupManager();

// Sizes the results' mask and fade arrays to the manager's records, fills them for the camera's
// parameters and points the parameters at the masks; without a manager nothing is LOD-culled.
void ComputeCameraLODMasks(CullingParameters& parameters, dynamic_array<uint8_t>& masks, dynamic_array<float>& fades);

// The renderers' LOD hooks and the quality settings' bias and maximum level.
void InstallLODGroupHooks();
