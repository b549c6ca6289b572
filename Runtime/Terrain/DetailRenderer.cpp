/*
 * Keeps a cache of detail patch meshes around the camera, one map per draw mode, and queues the
 * visible ones for drawing. Render drives it: it advances m_Frame, has GetPatchMesh build or reuse
 * an entry for each nonempty patch in reach, tests distance and frustum, queues the visible
 * meshes, and finally deletes entries whose lastFrame is old. A cached mesh is not rebuilt in
 * place, so a change to the terrain shows only after its entry has been dropped, as
 * DropDirtyPatchMeshes does. The renderer owns its meshes and materials and deletes both on
 * destruction.
 */
#include "Runtime/Terrain/DetailRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
// Indexed by draw mode, so the order must follow the values of the draw mode constants.
const char* const kDetailShaderNames[3] = {"Hidden/TerrainEngine/Details/BillboardWavingDoublePass",
                                           "Hidden/TerrainEngine/Details/Vertexlit",
                                           "Hidden/TerrainEngine/Details/WavingDoublePass"};

// Shared by every detail renderer; made with the first cache node.
NodePool& DetailNodePool()
{
    // A function-local static is built on the first call, so the pool exists before the maps that
    // keep its address, whatever the start-up order.
    static NodePool pool("mempoolalloc");
    return pool;
}

Shader* FindDetailShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    return mapper != nullptr ? mapper->FindShader(name) : nullptr;
}

Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f::zero;
}
} // namespace

DetailRenderer::DetailRenderer(PPtr<TerrainData> terrainData, const Vector3f& terrainPosition, int32_t lightmapIndex)
    : m_TerrainData(terrainData)
    , m_LightmapIndex(lightmapIndex)
    , m_Patches{PatchMap(NodePoolAllocator<std::pair<const int32_t, PatchMesh>>(&DetailNodePool())),
                PatchMap(NodePoolAllocator<std::pair<const int32_t, PatchMesh>>(&DetailNodePool())),
                PatchMap(NodePoolAllocator<std::pair<const int32_t, PatchMesh>>(&DetailNodePool()))}
    , m_Position(terrainPosition)
{
    bool missing = false;
    for (int32_t mode = 0; mode < kDetailDrawModeCount; ++mode)
    {
        Shader* shader = FindDetailShader(kDetailShaderNames[mode]);
        if (shader == nullptr)
        {
            // Only noted here, so that several missing shaders give one error after the loop. If
            // Diffuse is missing too, the mode's material is not created, and later uses test for
            // null.
            missing = true;
            shader = FindDetailShader("Diffuse");
        }
        if (shader == nullptr)
            continue;
        m_Materials[mode] = Material::CreateMaterial(*shader, kHideAndDontSave);
        if (m_Materials[mode] != nullptr)
            m_Materials[mode]->SetFloat(FastPropertyName("_Cutoff"), 0.375f);
    }
    if (missing)
        ErrorString("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in "
                    "Graphics settings.");
}

DetailRenderer::~DetailRenderer()
{
    DropAllPatchMeshes();
    for (Material*& material : m_Materials)
    {
        if (material != nullptr)
            DeleteObjectInternal(material);
        material = nullptr;
    }
}

// Leaves created and empty as they were, so the entry must be erased right after. If it stayed in
// the map, GetPatchMesh would take it as built and Render would read the bounds of a null mesh.
void DetailRenderer::DestroyEntry(PatchMesh& entry)
{
    if (entry.mesh != nullptr)
        DeleteObjectInternal(entry.mesh);
    entry.mesh = nullptr;
}

void DetailRenderer::DropAllPatchMeshes()
{
    for (PatchMap& patches : m_Patches)
    {
        for (auto& [key, entry] : patches)
            DestroyEntry(entry);
        patches.clear();
    }
}

void DetailRenderer::DropDirtyPatchMeshes()
{
    TerrainData* data = m_TerrainData.Get();
    if (data == nullptr)
        return;
    const DetailDatabase& details = data->GetDetailDatabase();
    for (PatchMap& patches : m_Patches)
        for (auto it = patches.begin(); it != patches.end();)
        {
            if (details.IsPatchDirty(it->second.x, it->second.y))
            {
                DestroyEntry(it->second);
                // erase returns the next entry, so the iterator moves on by itself only when
                // nothing was removed.
                it = patches.erase(it);
            }
            else
                ++it;
        }
}

// Needs m_TerrainSize and m_Frame already set by Render. The key is x + y * m_PatchCount: 3 + 2 *
// 16 = 35 for patch (3, 2) in a grid of 16. Empty results are cached too, which saves counting the
// patch again each frame. Density matters only when the entry is built; a later change does not
// alter an existing mesh.
DetailRenderer::PatchMesh& DetailRenderer::GetPatchMesh(int32_t x, int32_t y, int32_t lightmapIndex, int32_t drawMode,
                                                        float density)
{
    const DetailDatabase& details = m_TerrainData->GetDetailDatabase();
    PatchMesh& entry = m_Patches[drawMode][x + y * details.m_PatchCount];
    if (!entry.created)
    {
        entry.mesh = details.BuildPatchMesh(x, y, m_TerrainSize, lightmapIndex, drawMode, density);
        entry.empty = entry.mesh == nullptr;
        entry.x = x;
        entry.y = y;
        entry.created = true;
    }
    entry.lastFrame = m_Frame;
    return entry;
}

void DetailRenderer::Render(Camera* camera, float detailObjectDistance, int32_t layer, float detailObjectDensity)
{
    const float density = std::clamp(detailObjectDensity, 0.0f, 1.0f);
    TerrainData* data = m_TerrainData.Get();
    if (data == nullptr || camera == nullptr)
        return;
    DetailDatabase& details = data->GetDetailDatabase();
    // Wave time is summed up step by step, so a new strength changes the pace without a jump. A
    // delta of 0.02 at strength 0.5 adds 0.0005.
    if (IsWorldPlaying())
        if (TimeManager* time = GetTimeManagerPtr())
            m_WaveTime += time->GetFrameClock().delta * details.m_WavingGrassStrength * 0.05f;
    ++m_Frame;
    m_TerrainSize = data->GetHeightmap().GetSize();
    const int32_t P = details.m_PatchCount;
    if (P <= 0)
        return;
    details.RefreshPrototypesIfDirty();
    static const FastPropertyName kMainTex("_MainTex");
    for (Material* material : m_Materials)
        if (material != nullptr && material->HasProperty(kMainTex))
            material->SetTexture(kMainTex, details.GetDetailAtlas());

    GameObject* cameraObject = camera->GetGameObjectPtr();
    Transform* cameraTransform = cameraObject != nullptr ? cameraObject->QueryComponent<Transform>() : nullptr;
    if (cameraTransform == nullptr)
        return;
    const Vector3f c = cameraTransform->GetPosition() - m_Position;
    const float sqrDistance = detailObjectDistance * detailObjectDistance;
    // A grid cell per patch; a flat or broken size reaches no patch.
    auto patchOf = [P](float position, float size) {
        // Rounds to the nearest patch border, not down to the patch: position 100 on a size of
        // 1000 with 16 patches gives 1.6 and so 2, though it lies in patch 1. The extra patch on
        // each side of the loop range below makes up for this. The clamp keeps the integer cast
        // and the later sums from overflowing.
        const float p = std::floor(position * (float)P / size + 0.5f);
        return std::isfinite(p) ? (int32_t)std::clamp(p, -1e6f, 1e6f) : 0;
    };
    auto reachOf = [P, detailObjectDistance](float size) {
        // A distance of 80 on the same terrain gives 1.28, rounded up to 2. Around patch 2 the
        // loop then runs from -1, clamped to 0, up to 5.
        const float r = std::ceil((float)P * detailObjectDistance / size);
        return std::isfinite(r) ? (int32_t)std::clamp(r, 0.0f, 1e6f) : 0;
    };
    const int32_t cx = patchOf(c.x, m_TerrainSize.x), cz = patchOf(c.z, m_TerrainSize.z);
    const int32_t rx = reachOf(m_TerrainSize.x), rz = reachOf(m_TerrainSize.z);
    Plane planes[6];
    ExtractProjectionPlanes(camera->GetWorldToClipMatrix(), planes);
    const bool billboards = m_Materials[kDetailBillboard] != nullptr && m_Materials[kDetailBillboard]->GetShader() != nullptr &&
                            m_Materials[kDetailBillboard]->GetShader()->IsSupported();
    const int32_t firstMode = billboards ? kDetailBillboard : kDetailVertexLit;
    const int32_t z0 = std::clamp(cz - rz - 1, 0, P - 1), z1 = std::clamp(cz + rz + 1, 0, P - 1);
    const int32_t x0 = std::clamp(cx - rx - 1, 0, P - 1), x1 = std::clamp(cx + rx + 1, 0, P - 1);
    for (int32_t z = z0; z <= z1; ++z)
        for (int32_t x = x0; x <= x1; ++x)
        {
            if (details.IsPatchEmpty(x, z))
                continue;
            for (int32_t mode = firstMode; mode < kDetailDrawModeCount; ++mode)
            {
                PatchMesh& entry = GetPatchMesh(x, z, m_LightmapIndex, mode, density);
                if (entry.empty)
                {
                    entry.visible = false;
                    continue;
                }
                const AABB& bounds = entry.mesh->GetBounds();
                // Mesh bounds and c are relative to the terrain, so the distance test uses them as
                // they are. The planes come from the world-to-clip matrix, so the frustum test
                // first moves the box by m_Position.
                entry.visible = CalculateSqrDistance(c, bounds) <= sqrDistance &&
                                IntersectAABBFrustum(AABB(bounds.GetCenter() + m_Position, bounds.GetExtent()), planes);
            }
        }

    const Vector3f localUp = cameraTransform->InverseTransformDirection(Vector3f(0.0f, 1.0f, 0.0f));
    // World up with its part along the view direction removed, so billboards stay upright when the
    // camera rolls. For a camera looking straight down nothing is left, and both up and right
    // become zero instead of dividing by a tiny length.
    const Vector3f up = NormalizedOrZero(cameraTransform->TransformDirection(Vector3f(localUp.x, localUp.y, 0.0f)));
    const Vector3f back = cameraTransform->TransformDirection(Vector3f(0.0f, 0.0f, -1.0f));
    const Vector3f right = NormalizedOrZero(Cross(back, up));
    Matrix4x4f matrix;
    matrix.SetTranslate(m_Position);
    static const FastPropertyName kMaxDistanceSqr("_maxDistanceSqr"), kCameraPosition("_CameraPosition"),
        kWaveAndDistance("_WaveAndDistance"), kWavingTint("_WavingTint"), kCameraRight("_CameraRight"),
        kCameraUp("_CameraUp");
    for (int32_t mode = 0; mode < kDetailDrawModeCount; ++mode)
    {
        MaterialPropertyBlock block;
        block.AddPropertyFloat(kMaxDistanceSqr, sqrDistance);
        block.AddPropertyVector(kCameraPosition, Vector4f(c.x, c.y, c.z, 1.0f / sqrDistance));
        block.AddPropertyVector(kWaveAndDistance,
                                Vector4f(m_WaveTime, details.m_WavingGrassSpeed * 0.4f,
                                         mode == kDetailVertexLit ? 0.0f : details.m_WavingGrassAmount * 6.0f, sqrDistance));
        block.AddPropertyColor(kWavingTint, details.m_WavingGrassTint);
        block.AddPropertyVector(kCameraRight, Vector4f(right.x, right.y, right.z, 0.0f));
        block.AddPropertyVector(kCameraUp, Vector4f(up.x, up.y, up.z, 0.0f));
        const int32_t materialID = m_Materials[mode] != nullptr ? m_Materials[mode]->GetInstanceID() : 0;
        for (auto& [key, entry] : m_Patches[mode])
        {
            // visible is refreshed only for entries reached this frame. Without the lastFrame
            // test, a patch that has just left the range would still be drawn from its old flag.
            if (!entry.visible || entry.mesh == nullptr || entry.lastFrame != m_Frame)
                continue;
            MeshIntermediateRenderer* renderer = AddMeshIntermediateRenderer(
                matrix, entry.mesh, entry.mesh->GetBounds(), materialID, layer, false, true, 0, camera);
            if (renderer == nullptr)
                continue;
            renderer->SetPropertyBlock(block);
            renderer->SetLightmapIndexInt(m_LightmapIndex);
        }
    }

    // Patches that left the range, or were skipped this frame, give their meshes back.
    for (PatchMap& patches : m_Patches)
        for (auto it = patches.begin(); it != patches.end();)
        {
            // Queued meshes carry the current m_Frame, so this sweep cannot delete one just handed
            // to a renderer. Empty entries in range are stamped as well and stay cached.
            if (it->second.lastFrame < m_Frame)
            {
                DestroyEntry(it->second);
                it = patches.erase(it);
            }
            else
                ++it;
        }
}
