#pragma once
// Grass and detail objects of one terrain for one camera: patch meshes cached around the camera
// (built once while their patch stays in range, per draw mode), each visible one handed to the
// camera with the shader properties that wave and fade the grass.
#include <cstdint>
#include <map>

#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/NodePoolAllocator.h"

class Camera;
class Material;
class Mesh;
class TerrainData;

class DetailRenderer
{
public:
    struct PatchMesh
    {
        Mesh* mesh = nullptr; // owned
        bool visible = false;
        bool empty = false;
        bool created = false;
        int32_t lastFrame = 0;
        int32_t x = 0, y = 0;
    };
    using PatchMap = std::map<int32_t, PatchMesh, std::less<int32_t>, NodePoolAllocator<std::pair<const int32_t, PatchMesh>>>;

    DetailRenderer(PPtr<TerrainData> terrainData, const Vector3f& terrainPosition, int32_t lightmapIndex);
    ~DetailRenderer();
    DetailRenderer(const DetailRenderer&) = delete;
    DetailRenderer& operator=(const DetailRenderer&) = delete;

    void Render(Camera* camera, float detailObjectDistance, int32_t layer, float detailObjectDensity);
    // The meshes of patches the last layer write dirtied, and all of them.
    void DropDirtyPatchMeshes();
    void DropAllPatchMeshes();

    void SetLightmapIndex(int32_t index) { m_LightmapIndex = index; }
    const PatchMap& GetPatchMeshes(int32_t drawMode) const { return m_Patches[drawMode]; }
    Material* GetMaterial(int32_t drawMode) const { return m_Materials[drawMode]; }
    int32_t GetFrame() const { return m_Frame; }
    float GetWaveTime() const { return m_WaveTime; }

private:
    PatchMesh& GetPatchMesh(int32_t x, int32_t y, int32_t lightmapIndex, int32_t drawMode, float density);
    static void DestroyEntry(PatchMesh& entry);

    Material* m_Materials[3] = {};
    PPtr<TerrainData> m_TerrainData;
    Vector3f m_TerrainSize = Vector3f::zero;
    int32_t m_LightmapIndex = -1;
    PatchMap m_Patches[3];
    Vector3f m_Position;
    int32_t m_Frame = 0;
    float m_WaveTime = 0.0f;
};
