#pragma once
// Opens arbitrary bytes as a serialized file held in memory and reads every terrain data it lists
// through whichever reader the file asks for, wakes it, then queries heights, normals and patch
// bounds over and beyond its rectangle through the terrain interface, selects patch levels for a
// few views with the terrain as its own neighbour on every side, builds the drawn patches'
// vertices and index strips and the detail patch meshes, runs one detail and a few tree render
// passes for a camera (the stored tree prototypes pointed at one prefab of this process), recomputes
// waiting patches and edits a block. Nothing may crash or hang, and no query of a loaded heightmap
// is non-finite.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/TerrainManagerInterface.h"
#include "Runtime/Terrain/PatchIndexStrips.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Support/FuzzSerializedObjects.h"

namespace TerrainDataFuzz
{
struct Outcome
{
    int terrains = 0;
    // Terrain data whose heightmap came through the loader's checks.
    int withHeights = 0;
    bool finite = true;
};

// Once per process: the terrain module (its class start-up installs the terrain interface), the
// texture and rendering modules (cameras, mesh renderers) and the object model.
inline void Initialize()
{
    if (GetTerrainManagerInterface() != nullptr)
        return;
    RegisterModule_Textures();
    RegisterModule_Rendering();
    RegisterModule_Terrain();
    InitializeObjectModel();
    FinishObjectModelInitialization();
}

// The stored detail patches made into meshes for every draw mode, each prototype given a grass
// quad (the stored prototypes name no loaded prefab or texture, which would leave them empty).
inline void BuildDetailMeshes(TerrainData& terrain)
{
    DetailDatabase& details = terrain.GetDetailDatabase();
    for (size_t i = 0; i < details.m_DetailPrototypes.size() && i < 8; ++i)
    {
        DetailPrototype& prototype = details.m_DetailPrototypes[i];
        prototype.vertices = {Vector3f(-0.5f, 0, 0), Vector3f(-0.5f, 1, 0), Vector3f(0.5f, 1, 0), Vector3f(0.5f, 0, 0)};
        prototype.colors.assign(4, ColorRGBA32(255, 255, 255, 255));
        prototype.uvs = {Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0)};
        prototype.triangles = {0, 1, 2, 2, 3, 0};
    }
    const Vector3f size = terrain.GetHeightmap().GetSize();
    const int32_t patches = std::min(details.m_PatchCount, 4);
    for (int32_t y = 0; y < patches; ++y)
        for (int32_t x = 0; x < patches; ++x)
            for (int32_t mode = 0; mode < kDetailDrawModeCount; ++mode)
                for (float density : {1.0f, 0.5f})
                    if (Mesh* mesh = details.BuildPatchMesh(x, y, size, -1, mode, density))
                        DeleteObjectInternal(mesh);
}

// What the render passes need, made for each input and destroyed after it: a camera and a tree
// prefab (a quad mesh and one material without shader).
struct RenderKit
{
    Camera* camera = nullptr;
    GameObject* prefab = nullptr;
    Mesh* mesh = nullptr;
    Material* material = nullptr;

    RenderKit()
    {
        GameObject* viewer = CreateGameObjectWithHideFlags("Fuzz Camera", true, kHideAndDontSave, "Camera", nullptr);
        camera = viewer->QueryComponent<Camera>();
        camera->SetEnabled(false);
        mesh = static_cast<Mesh*>(Object::AllocateAndAssignInstanceID(Mesh::Factory(kMemBaseObject, kCreateObjectDefault)));
        mesh->Reset();
        const Vector3f vertices[4] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0), Vector3f(-1, 4, 0), Vector3f(1, 4, 0)};
        mesh->SetVertices(vertices, 4);
        const uint32_t indices[6] = {0, 2, 1, 1, 2, 3};
        mesh->SetIndices(indices, 6, 0, kMeshTopologyTriangles);
        mesh->RecalculateBounds();
        material = static_cast<Material*>(
            Object::AllocateAndAssignInstanceID(Material::Factory(kMemBaseObject, kCreateObjectDefault)));
        material->Reset();
        prefab = CreateGameObjectWithHideFlags("Fuzz Tree", false, kHideAndDontSave, "MeshFilter", "MeshRenderer", nullptr);
        prefab->QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(mesh->GetInstanceID()));
        MeshRenderer* renderer = prefab->QueryComponent<MeshRenderer>();
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(material->GetInstanceID()), 0);
    }
    ~RenderKit()
    {
        DestroyObjectHighLevel(camera->GetGameObjectPtr(), true);
        DestroyObjectHighLevel(prefab, true);
        DeleteObjectInternal(material);
        DeleteObjectInternal(mesh);
    }
    RenderKit(const RenderKit&) = delete;
    RenderKit& operator=(const RenderKit&) = delete;
};

// The stored tree instances through a tree renderer seen from a few places (also with a tree
// added and after a rebuild), and the stored detail patches through a detail renderer.
inline void RenderTreesAndDetails(TerrainData& terrain)
{
    RenderKit kit;
    TreeInstanceDatabase& trees = terrain.GetTreeDatabase();
    dynamic_array<TreePrototype> prototypes = trees.GetTreePrototypes();
    if (prototypes.size() > 8)
        prototypes.resize_uninitialized(8);
    for (TreePrototype& prototype : prototypes)
        prototype.prefab = PPtr<GameObject>(kit.prefab->GetInstanceID());
    trees.SetTreePrototypes(prototypes);
    const Vector3f size = terrain.GetHeightmap().GetSize();
    Transform* view = kit.camera->GetGameObjectPtr()->QueryComponent<Transform>();
    const dynamic_array<Light*> lights;
    {
        TreeRenderer renderer(trees, Vector3f::zero, -1);
        const Vector3f places[] = {Vector3f(0.5f * size.x, 10.0f, -20.0f), Vector3f(-3000.0f, 5.0f, 0.5f * size.z)};
        for (const Vector3f& place : places)
        {
            view->SetPosition(place);
            renderer.Render(*kit.camera, lights, 20.0f, 5000.0f, 5.0f, 50, 0);
            dynamic_array<SceneNode> nodes;
            dynamic_array<AABB> bounds;
            renderer.CollectMeshTreeNodes(nodes, bounds);
        }
        if (!trees.GetInstances().empty() && trees.GetInstances().size() < 5000)
        {
            TreeInstance extra = trees.GetInstances()[0];
            trees.AddTree(extra);
            renderer.AddLastTree();
            renderer.Render(*kit.camera, lights, 20.0f, 5000.0f, -1.0f, 50, 0);
        }
        renderer.RebuildAllTrees();
        renderer.Render(*kit.camera, lights, 6000.0f, 5000.0f, 5.0f, 50, 0);
    }
    if (terrain.GetDetailDatabase().m_PatchCount <= 64)
    {
        DetailRenderer details(PPtr<TerrainData>(terrain.GetInstanceID()), Vector3f::zero, -1);
        view->SetPosition(Vector3f(0.5f * size.x, 10.0f, 0.5f * size.z));
        details.Render(kit.camera, 80.0f, 0, 1.0f);
    }
}

inline void Probe(TerrainData& terrain, Outcome& outcome)
{
    ++outcome.terrains;
    terrain.PostLoad(0);
    Heightmap& map = terrain.GetHeightmap();
    if (!map.IsEmpty())
        ++outcome.withHeights;
    TerrainManagerInterface& terrains = *GetTerrainManagerInterface();
    const Vector3f size = map.GetSize();
    const float fractions[] = {-0.25f, 0.0f, 0.37f, 0.5f, 1.0f, 1.5f};
    for (float u : fractions)
        for (float v : fractions)
        {
            float height = 0.0f;
            if (terrains.GetInterpolatedHeight(&terrain, Vector3f::zero, Vector3f(u * size.x, 0.0f, v * size.z), height) &&
                !std::isfinite(height) && std::fabs(map.GetScale().y) < 1.0e30f)
                outcome.finite = false;
            const Vector3f normal = map.GetInterpolatedNormal(u, v);
            (void)normal;
            (void)map.GetSteepness(u, v);
        }
    TerrainRenderer renderer(PPtr<TerrainData>(terrain.GetInstanceID()), Vector3f::zero, -1);
    renderer.SetNeighbors(&renderer, &renderer, &renderer, &renderer);
    const Vector3f views[] = {Vector3f(0.5f * size.x, 10.0f, 0.5f * size.z), Vector3f(-50.0f, 200.0f, 3.0f)};
    TerrainPatchVertex vertices[289];
    for (const Vector3f& view : views)
    {
        renderer.SelectForView(view, 60.0f, 0.3f, 720.0f, 0, 5.0f, 100.0f);
        renderer.EnforceNeighborLevels();
        int built = 0;
        for (const QuadTreeNode& patch : renderer.GetPatches())
        {
            if (patch.m_Visibility != kPatchDrawn || built++ >= 4)
                continue;
            int count = 0;
            (void)GetPatchIndexStrip(renderer.ComputeEdgeMask(patch), count);
            FillPatchVertices(map, patch.m_X, patch.m_Y, patch.m_Level, renderer, vertices);
        }
    }
    BuildDetailMeshes(terrain);
    RenderTreesAndDetails(terrain);
    for (int32_t level = 0; level <= map.GetLevels() && !map.IsEmpty(); ++level)
        (void)map.GetPatchBounds(0, 0, level);
    (void)map.GetBounds();
    dynamic_array<int32_t> patches;
    map.RecomputeInvalidatedPatches(patches);
    const float block[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    map.SetHeights(1, 1, 2, 2, block, true);
    map.RecomputeInvalidatedPatches(patches);
}

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    FuzzSerializedFile file(data, size);
    // Live objects with instance IDs, as the terrain renderer finds its data by reference.
    file.ForEachObject([&](const ObjectInfo& info) {
        if (info.classID != ClassID_TerrainData)
            return;
        TerrainData* terrain = static_cast<TerrainData*>(
            Object::AllocateAndAssignInstanceID(TerrainData::Factory(kMemBaseObject, kCreateObjectDefault)));
        file.Read(info, *terrain, "TerrainData");
        const dynamic_array<PPtr<Texture2D>> stored = terrain->GetSplatDatabase().m_AlphaTextures;
        Probe(*terrain, outcome);
        // The alpha textures its wake made are run-time objects of this input only.
        const dynamic_array<PPtr<Texture2D>>& now = terrain->GetSplatDatabase().m_AlphaTextures;
        for (size_t i = 0; i < now.size(); ++i)
            if (i >= stored.size() || now[i] != stored[i])
                if (Object* texture = Object::IDToPointerNoLoad(now[i].GetInstanceID()))
                    DeleteObjectInternal(texture);
        DeleteObjectInternal(terrain);
    });
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace TerrainDataFuzz
