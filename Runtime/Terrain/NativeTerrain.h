#pragma once
// The engine side of one terrain component: its render settings, its neighbours, and one set of
// renderers per camera that saw it recently (dropped after 100 frames without that camera, on a
// move, on a full flush and when the terrain data goes). Changes of the terrain data arrive as
// "OnTerrainChanged" flags and are applied at the next per-camera pass that sees the terrain.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/PPtr.h"

class Camera;
class GameObject;
class Material;
class TerrainData;
class TerrainRenderer;
class DetailRenderer;
class TreeRenderer;
struct TreeInstance;

enum TerrainRenderFlags
{
    kRenderHeightmap = 1,
    kRenderTrees = 2,
    kRenderDetails = 4,
    kRenderAll = 7,
};

class NativeTerrain
{
public:
    struct CameraRenderers
    {
        Camera* camera = nullptr;
        TerrainRenderer* terrain = nullptr;
        TreeRenderer* trees = nullptr;
        DetailRenderer* details = nullptr;
        int32_t lastUsedFrame = 0;
    };

    explicit NativeTerrain(GameObject* gameObject);
    // The renderer sets must be gone already (the disable path flushes them).
    ~NativeTerrain();
    NativeTerrain(const NativeTerrain&) = delete;
    NativeTerrain& operator=(const NativeTerrain&) = delete;

    void SetNeighbors(NativeTerrain* left, NativeTerrain* top, NativeTerrain* right, NativeTerrain* bottom);
    NativeTerrain* GetLeftNeighbor() const { return m_LeftNeighbor; }
    NativeTerrain* GetRightNeighbor() const { return m_RightNeighbor; }
    NativeTerrain* GetTopNeighbor() const { return m_TopNeighbor; }
    NativeTerrain* GetBottomNeighbor() const { return m_BottomNeighbor; }
    void SetLightmapIndex(int32_t index);
    int32_t GetLightmapIndex() const { return m_LightmapIndex; }
    int32_t GetLightmapSize() const { return m_LightmapSize; }
    void SetLightmapSize(int32_t) {}
    // Kept within [0, 1].
    void SetDetailObjectDensity(float density);
    float GetDetailObjectDensity() const { return m_DetailObjectDensity; }
    void DropAllDetailMeshes();

    void OnTerrainChanged(int32_t flags);
    void ApplyPendingChanges();
    int32_t GetPendingChanges() const { return m_PendingChanges; }
    void Flush();
    void GarbageCollectRenderers();
    // Null when the current camera does not see the terrain's layer or has no set; creates nothing.
    TerrainRenderer* GetTerrainRendererForCurrentCamera();
    CameraRenderers* GetOrCreateRendererForCurrentCamera();
    const dynamic_array<CameraRenderers>& GetRenderers() const { return m_Renderers; }

    Vector3f GetPosition() const;
    // The height above the terrain's own origin under a world point; 0 without terrain data.
    float SampleHeight(const Vector3f& point) const;
    // Trees through the terrain data's tree database; nothing (0 removed) without terrain data.
    void AddTreeInstance(const TreeInstance& tree);
    int32_t RemoveTrees(const Vector2f& position, float radius, int32_t prototypeIndex);
    // Measures the errors delayed height edits left waiting and refreshes the renderers.
    void ApplyDelayedHeightmapModification();
    void AddToTerrainDataUsers();
    void RemoveFromTerrainDataUsers();

    GameObject* GetGameObject() const { return m_GameObject; }
    TerrainData* GetTerrainData() const;

    PPtr<TerrainData> m_TerrainData;
    Vector3f m_Position = Vector3f::zero;
    float m_HeightmapPixelError = 5.0f;
    int32_t m_HeightmapMaximumLOD = 0;
    float m_BasemapDistance = 1000.0f;
    float m_TreeDistance = 5000.0f;
    float m_TreeBillboardDistance = 50.0f;
    float m_TreeCrossFadeLength = 5.0f;
    int32_t m_TreeMaximumFullLODCount = 50;
    float m_DetailObjectDistance = 80.0f;
    bool m_CastShadows = true;
    bool m_DrawTreesAndFoliage = true;
    PPtr<Material> m_MaterialTemplate;
    int32_t m_EditorRenderFlags = kRenderAll;

private:
    void DestroySet(CameraRenderers& set);

    GameObject* m_GameObject;
    int32_t m_LightmapIndex = -1;
    int32_t m_LightmapSize = 1024;
    float m_DetailObjectDensity = 1.0f;
    NativeTerrain* m_LeftNeighbor = nullptr;
    NativeTerrain* m_RightNeighbor = nullptr;
    NativeTerrain* m_BottomNeighbor = nullptr;
    NativeTerrain* m_TopNeighbor = nullptr;
    int32_t m_PendingChanges = 0;
    dynamic_array<CameraRenderers> m_Renderers;
};
