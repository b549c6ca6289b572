/*
 * Keeps the list of enabled terrains and draws them for the current camera, and answers questions
 * about terrain assets for code that knows them only as plain objects. Terrains enter and leave
 * through AddTerrainAndSetActive and RemoveTerrain; the manager holds pointers to them and never
 * deletes them. CullAllTerrains filters the enabled list into the visible list, then runs several
 * loops over that list, because neighbouring terrains must agree on their levels before any is
 * drawn. The single instance is created and published by InitializeTerrainManager and withdrawn by
 * CleanupTerrainManager.
 */
#include "Runtime/Terrain/TerrainManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/NativeTerrain.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"

namespace
{
TerrainManager* s_Manager = nullptr;

// Makes the downcast safe to attempt on any object: another class gives null, which the callers
// turn into an empty answer.
TerrainData* AsTerrainData(Object& object)
{
    return Object::IsDerivedFromClassID(object.GetClassID(), ClassID_TerrainData) ? static_cast<TerrainData*>(&object) : nullptr;
}
} // namespace

NxHeightField* TerrainManager::GetPhysicsHeightfield(Heightmap& heightmap)
{
    return heightmap.GetPhysicsHeightfield();
}

int32_t TerrainManager::GetPhysicMaterialIndex(Heightmap& heightmap)
{
    return heightmap.GetPhysicMaterialIndex();
}

Vector3f TerrainManager::GetHeightmapSize(Heightmap& heightmap)
{
    return heightmap.GetSize();
}

// Takes a world-space point and returns a world-space height. On a false return the output is left
// untouched, so callers must test the result.
bool TerrainManager::GetInterpolatedHeight(Object* terrainData, const Vector3f& position, const Vector3f& point,
                                           float& height)
{
    TerrainData* data = terrainData != nullptr ? AsTerrainData(*terrainData) : nullptr;
    if (data == nullptr)
        return false;
    const Heightmap& heightmap = data->GetHeightmap();
    if (heightmap.IsEmpty())
        return false;
    const Vector3f size = heightmap.GetSize();
    // Turns the point into a fraction of the terrain: with the terrain at x 100 and 200 wide, a
    // point at x 150 gives 0.25. Both edges, 0 and 1, count as inside.
    const float u = (point.x - position.x) / size.x;
    const float v = (point.z - position.z) / size.z;
    // Written so that a NaN (an empty heightmap's size) fails as well.
    if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f))
        return false;
    height = position.y + heightmap.GetInterpolatedHeight(u, v);
    return true;
}

namespace
{
// A terrain without a game object counts as layer 0. Masking with 31 keeps the shift within the
// 32-bit range; layer 8 tests bit 0x100.
bool InMask(const NativeTerrain& terrain, uint32_t cullingMask)
{
    const GameObject* gameObject = terrain.GetGameObject();
    const int32_t layer = gameObject != nullptr ? gameObject->GetLayer() : 0;
    return (cullingMask & (1u << (layer & 31))) != 0;
}

// Shared by CullAllTerrains and CollectTreeRenderers so that both agree on which terrains show
// trees. A tree distance of practically zero switches them off.
bool DrawsTrees(const NativeTerrain& terrain)
{
    return (terrain.m_EditorRenderFlags & kRenderTrees) != 0 && terrain.m_DrawTreesAndFoliage &&
           terrain.m_TreeDistance > 0.001f;
}

// A missing neighbour and one without a renderer for this camera both give null, so SetNeighbors
// sees them alike.
TerrainRenderer* NeighborRenderer(NativeTerrain* neighbor)
{
    return neighbor != nullptr ? neighbor->GetTerrainRendererForCurrentCamera() : nullptr;
}
} // namespace

void TerrainManager::CullAllTerrains(uint32_t cullingMask)
{
    Camera* camera = GetRenderManager().GetCurrentCamera();
    // Cleared before the camera test, so a call without a camera leaves no terrains from an
    // earlier one.
    m_VisibleTerrains.clear();
    if (camera == nullptr)
        return;
    for (NativeTerrain* terrain : m_EnabledTerrains)
    {
        if (!InMask(*terrain, cullingMask))
            continue;
        // Added before the renderer set is known to exist, which is why the later loops test for
        // null again.
        m_VisibleTerrains.push_back(terrain);
        // A moved terrain rebuilds its sets at the new place (a NaN counts as a move).
        const Vector3f position = terrain->GetPosition();
        if (!(position.x == terrain->m_Position.x && position.y == terrain->m_Position.y &&
              position.z == terrain->m_Position.z))
        {
            terrain->m_Position = position;
            terrain->Flush();
        }
        terrain->GarbageCollectRenderers();
        terrain->ApplyPendingChanges();
        // Fetched after the flush, the collection and the pending changes, as those act on the
        // terrain's renderers.
        NativeTerrain::CameraRenderers* set = terrain->GetOrCreateRendererForCurrentCamera();
        if (set == nullptr)
            continue;
        if (TerrainData* data = terrain->GetTerrainData())
            data->GetSplatDatabase().RecalculateBasemapIfDirty();
        if ((terrain->m_EditorRenderFlags & kRenderHeightmap) == 0)
            continue;
        // Heightmap alone: no base map, every patch near.
        const float basemapDistance = terrain->m_EditorRenderFlags == kRenderHeightmap
                                          ? std::numeric_limits<float>::max()
                                          : terrain->m_BasemapDistance;
        // Prepares this camera's selection without drawing it; drawing waits for the loops below.
        set->terrain->SetupForCamera(*camera, terrain->m_HeightmapMaximumLOD, terrain->m_HeightmapPixelError,
                                     basemapDistance);
    }
    // Neighbours see each other's selection of this frame before any of them enforces.
    for (NativeTerrain* terrain : m_VisibleTerrains)
    {
        TerrainRenderer* renderer = terrain->GetTerrainRendererForCurrentCamera();
        if (renderer == nullptr || (terrain->m_EditorRenderFlags & kRenderHeightmap) == 0)
            continue;
        renderer->SetNeighbors(NeighborRenderer(terrain->GetLeftNeighbor()), NeighborRenderer(terrain->GetTopNeighbor()),
                               NeighborRenderer(terrain->GetRightNeighbor()),
                               NeighborRenderer(terrain->GetBottomNeighbor()));
    }
    // Needs its own loop: a terrain may compare itself with a neighbour that comes later in the
    // list, and that neighbour's links must be set too.
    for (NativeTerrain* terrain : m_VisibleTerrains)
    {
        TerrainRenderer* renderer = terrain->GetTerrainRendererForCurrentCamera();
        if (renderer != nullptr && (terrain->m_EditorRenderFlags & kRenderHeightmap) != 0)
            renderer->EnforceNeighborLevels();
    }
    // Drawing begins once every visible terrain has finished enforcing, so the levels no longer
    // change.
    for (NativeTerrain* terrain : m_VisibleTerrains)
    {
        TerrainRenderer* renderer = terrain->GetTerrainRendererForCurrentCamera();
        if (renderer == nullptr || (terrain->m_EditorRenderFlags & kRenderHeightmap) == 0)
            continue;
        const GameObject* gameObject = terrain->GetGameObject();
        renderer->Render(camera, gameObject != nullptr ? gameObject->GetLayer() : 0, terrain->m_CastShadows,
                         terrain->m_MaterialTemplate.Get());
    }
    // Details and trees have their own flags and are drawn even where the heightmap flag is off.
    for (NativeTerrain* terrain : m_VisibleTerrains)
    {
        NativeTerrain::CameraRenderers* set = terrain->GetOrCreateRendererForCurrentCamera();
        if (set == nullptr)
            continue;
        const GameObject* gameObject = terrain->GetGameObject();
        const int32_t layer = gameObject != nullptr ? gameObject->GetLayer() : 0;
        if (set->details != nullptr && (terrain->m_EditorRenderFlags & kRenderDetails) != 0 &&
            terrain->m_DrawTreesAndFoliage && terrain->m_DetailObjectDistance > 0.001f)
            set->details->Render(camera, terrain->m_DetailObjectDistance, layer, terrain->GetDetailObjectDensity());
        if (set->trees != nullptr && DrawsTrees(*terrain))
        {
            // Gathered per terrain because the lights are asked for by layer. Without a light
            // manager the list stays empty and the trees are still drawn.
            dynamic_array<Light*> lights(kMemTempAlloc);
            if (LightManager* manager = GetLightManagerPtr())
                manager->GetLights(kLightDirectional, layer, lights);
            set->trees->Render(*camera, lights, terrain->m_TreeBillboardDistance, terrain->m_TreeDistance,
                               terrain->m_TreeCrossFadeLength, terrain->m_TreeMaximumFullLODCount, layer);
        }
    }
}

// Goes through the enabled terrains, not the visible ones, so the culling mask plays no part here.
void TerrainManager::CollectTreeRenderers(dynamic_array<SceneNode>& nodes, dynamic_array<AABB>& bounds)
{
    for (NativeTerrain* terrain : m_EnabledTerrains)
    {
        if (!DrawsTrees(*terrain))
            continue;
        NativeTerrain::CameraRenderers* set = terrain->GetOrCreateRendererForCurrentCamera();
        if (set != nullptr && set->trees != nullptr)
            set->trees->CollectMeshTreeNodes(nodes, bounds);
    }
}

void TerrainManager::SetLightmapIndexOnAllTerrains(int32_t index)
{
    for (NativeTerrain* terrain : m_EnabledTerrains)
        terrain->SetLightmapIndex(index);
}

// Adding a terrain twice keeps a single entry, as a second one would draw it twice, but it still
// becomes the active one.
void TerrainManager::AddTerrainAndSetActive(NativeTerrain* terrain)
{
    if (std::find(m_EnabledTerrains.begin(), m_EnabledTerrains.end(), terrain) == m_EnabledTerrains.end())
        m_EnabledTerrains.push_back(terrain);
    m_ActiveTerrain = terrain;
}

// The terrain has to leave both lists and the active slot, or a pointer to it would outlive it. No
// other terrain is promoted: the active one stays null until the next add.
void TerrainManager::RemoveTerrain(NativeTerrain* terrain)
{
    auto it = std::find(m_EnabledTerrains.begin(), m_EnabledTerrains.end(), terrain);
    if (it != m_EnabledTerrains.end())
        m_EnabledTerrains.erase(it);
    m_VisibleTerrains.remove(terrain);
    if (m_ActiveTerrain == terrain)
        m_ActiveTerrain = nullptr;
}

// Visits the renderer sets of every camera, not just the current one. A set without a heightmap
// renderer is skipped.
void TerrainManager::UnloadTerrainsFromGfxDevice()
{
    for (NativeTerrain* terrain : m_EnabledTerrains)
        for (const NativeTerrain::CameraRenderers& set : terrain->GetRenderers())
            if (set.terrain != nullptr)
                set.terrain->UnloadVertexBuffers();
}

void TerrainManager::ReloadTerrainsToGfxDevice()
{
    // Nothing to do: every patch takes a new buffer at its next draw.
}

Heightmap* TerrainManager::GetHeightmap(Object& terrainData)
{
    TerrainData* data = AsTerrainData(terrainData);
    return data != nullptr ? &data->GetHeightmap() : nullptr;
}

void TerrainManager::LinkTerrainCollider(Heightmap& heightmap, TerrainColliderLink& link)
{
    heightmap.LinkCollider(link);
}

// Hands out pointers into the asset's own lists, not copies. They hold only while the asset lives
// and its lists are not resized. An object of another class gives a default TerrainTrees.
TerrainTrees TerrainManager::GetTrees(Object& terrainData)
{
    TerrainTrees trees;
    if (TerrainData* data = AsTerrainData(terrainData))
    {
        trees.prototypes = data->GetTreePrototypes().data();
        trees.prototypeCount = data->GetTreePrototypes().size();
        trees.instances = data->GetTreeInstances().data();
        trees.instanceCount = data->GetTreeInstances().size();
    }
    return trees;
}

void InitializeTerrainManager()
{
    // A repeated call keeps the existing manager, with its terrains, and publishes it again.
    if (s_Manager == nullptr)
        s_Manager = new TerrainManager();
    SetTerrainManagerInterface(s_Manager);
}

void CleanupTerrainManager()
{
    // Withdrawn before the delete, so the interface never points at a destroyed manager. Resetting
    // s_Manager lets a later InitializeTerrainManager create a new one.
    SetTerrainManagerInterface(nullptr);
    delete s_Manager;
    s_Manager = nullptr;
}
