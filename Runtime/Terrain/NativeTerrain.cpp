/*
 * Keeps one set of terrain, tree and detail renderers per camera and passes changes of settings
 * and terrain data on to those sets. A set is made lazily when a camera that sees the terrain's
 * layer asks for it, is stamped with the frame of that request, and is collected once the stamp is
 * too old. Change notices are mostly gathered as bits in m_PendingChanges, and ApplyPendingChanges
 * later spends them on all sets at once. Sets are stored by value in m_Renderers, so a pointer to
 * one is good only until the array next grows, shrinks or is flushed.
 */
#include "Runtime/Terrain/NativeTerrain.h"

#include <algorithm>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TreeRenderer.h"

namespace
{
// Without a time manager the frame reads as 0, so stamping and collecting still work with a
// defined number.
int32_t CurrentFrame()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

// Tests the object's layer bit in the camera's culling mask: layer 8 tests 0x100. A missing object
// counts as layer 0, and the & 31 keeps the shift within the 32 bits of the mask.
bool CameraSeesLayer(const Camera& camera, const GameObject* gameObject)
{
    const int32_t layer = gameObject != nullptr ? gameObject->GetLayer() : 0;
    return (camera.GetCullingMask() & (1u << (layer & 31))) != 0;
}
} // namespace

NativeTerrain::NativeTerrain(GameObject* gameObject) : m_GameObject(gameObject) {}

NativeTerrain::~NativeTerrain()
{
    // Whatever is still here would leak its device buffers otherwise.
    Flush();
}

TerrainData* NativeTerrain::GetTerrainData() const
{
    return m_TerrainData.Get();
}

void NativeTerrain::SetNeighbors(NativeTerrain* left, NativeTerrain* top, NativeTerrain* right, NativeTerrain* bottom)
{
    m_LeftNeighbor = left;
    m_TopNeighbor = top;
    m_RightNeighbor = right;
    m_BottomNeighbor = bottom;
}

void NativeTerrain::SetLightmapIndex(int32_t index)
{
    // Stored as well as forwarded, because sets made later take the index from this field in their
    // constructors.
    m_LightmapIndex = index;
    for (CameraRenderers& set : m_Renderers)
        if (set.terrain != nullptr)
            set.terrain->SetLightmapIndex(index);
    for (CameraRenderers& set : m_Renderers)
        if (set.trees != nullptr)
            set.trees->SetLightmapIndex(index);
    for (CameraRenderers& set : m_Renderers)
        if (set.details != nullptr)
            set.details->SetLightmapIndex(index);
}

void NativeTerrain::SetDetailObjectDensity(float density)
{
    const float clamped = std::clamp(density, 0.0f, 1.0f);
    // Compared after clamping, so asking for 1.5 while the density is already 1 throws no meshes
    // away.
    if (clamped != m_DetailObjectDensity)
        DropAllDetailMeshes();
    m_DetailObjectDensity = clamped;
}

void NativeTerrain::DropAllDetailMeshes()
{
    for (CameraRenderers& set : m_Renderers)
        if (set.details != nullptr)
            set.details->DropAllPatchMeshes();
}

void NativeTerrain::OnTerrainChanged(int32_t flags)
{
    // A full flush returns without recording the other flags of the notice: no set is left to
    // apply them to, and new sets are built from the current data.
    if (flags & kFlushAll)
    {
        Flush();
        return;
    }
    // The patches' dirty flags live only while this notice is heard.
    if (flags & kDetailsDirty)
        for (CameraRenderers& set : m_Renderers)
            if (set.details != nullptr)
                set.details->DropDirtyPatchMeshes();
    // Bits are merged, so several notices before the next pass cost one round of rebuilding.
    m_PendingChanges |= flags;
}

// Spends the gathered bits on every set that has a terrain renderer. Trees are rebuilt for height
// changes as well as tree changes, since they stand on the ground too. The bits are cleared after
// the loop and not inside it; otherwise the first camera's set would be the only one refreshed.
void NativeTerrain::ApplyPendingChanges()
{
    for (CameraRenderers& set : m_Renderers)
    {
        if (set.terrain == nullptr)
            continue;
        if (m_PendingChanges & kHeightsChangedLODPending)
            set.terrain->ReloadPrecomputedError();
        if (set.trees != nullptr && (m_PendingChanges & (kHeightsChanged | kTreesChanged)))
            set.trees->RebuildAllTrees();
        if (m_PendingChanges & kHeightsChanged)
            set.terrain->ReloadAll();
        // Grass stands on the heights.
        if (set.details != nullptr && (m_PendingChanges & (kHeightsChanged | kHeightsChangedLODPending)))
            set.details->DropAllPatchMeshes();
    }
    m_PendingChanges = 0;
}

// Frees the renderers but leaves the entry in m_Renderers; the caller has to remove it, as Flush
// and GarbageCollectRenderers do.
void NativeTerrain::DestroySet(CameraRenderers& set)
{
    KAVRA_DELETE(set.trees, kMemTerrain);
    set.trees = nullptr;
    KAVRA_DELETE(set.terrain, kMemTerrain);
    set.terrain = nullptr;
    KAVRA_DELETE(set.details, kMemTerrain);
    set.details = nullptr;
}

// Pointers obtained from GetOrCreateRendererForCurrentCamera or GetTerrainRendererForCurrentCamera
// dangle after this call.
void NativeTerrain::Flush()
{
    for (CameraRenderers& set : m_Renderers)
        DestroySet(set);
    // Empty with no capacity.
    dynamic_array<CameraRenderers> none;
    m_Renderers.swap(none);
}

void NativeTerrain::GarbageCollectRenderers()
{
    const uint32_t frame = (uint32_t)CurrentFrame();
    for (size_t i = 0; i < m_Renderers.size();)
    {
        CameraRenderers& set = m_Renderers[i];
        // The unsigned difference stays right when the frame counter wraps. A set last used in
        // frame 50 survives frame 150 (age 100) and goes in frame 151.
        if (set.camera == nullptr || frame - (uint32_t)set.lastUsedFrame > 100u)
        {
            DestroySet(set);
            m_Renderers.erase(m_Renderers.begin() + i);
            // The erase moved the next set into slot i, so the index must not advance here.
            continue;
        }
        ++i;
    }
}

TerrainRenderer* NativeTerrain::GetTerrainRendererForCurrentCamera()
{
    Camera* camera = GetRenderManager().GetCurrentCamera();
    if (camera == nullptr || !CameraSeesLayer(*camera, m_GameObject))
        return nullptr;
    // This lookup leaves lastUsedFrame alone, so it does not keep a set from being collected.
    for (CameraRenderers& set : m_Renderers)
        if (set.camera == camera)
            return set.terrain;
    return nullptr;
}

// Finds the current camera's set and stamps it, or builds a new one. Null means there is no
// camera, the layer is culled, or there is no terrain data.
NativeTerrain::CameraRenderers* NativeTerrain::GetOrCreateRendererForCurrentCamera()
{
    Camera* camera = GetRenderManager().GetCurrentCamera();
    if (camera == nullptr || !CameraSeesLayer(*camera, m_GameObject))
        return nullptr;
    const int32_t frame = CurrentFrame();
    for (CameraRenderers& set : m_Renderers)
    {
        if (set.camera != camera)
            continue;
        if (set.terrain != nullptr && set.terrain->GetHeightmap() != nullptr)
        {
            set.lastUsedFrame = frame;
            return &set;
        }
        // The terrain data went away under the sets: none of them is used again.
        Flush();
        // The flush emptied the array being walked, so the loop must end here; control goes on to
        // build a fresh set if there is data.
        break;
    }
    if (GetTerrainData() == nullptr)
        return nullptr;
    CameraRenderers set;
    set.camera = camera;
    // Position and lightmap index are handed over at construction. SetLightmapIndex updates
    // existing sets, whereas a moved terrain needs new ones.
    set.terrain = KAVRA_NEW(TerrainRenderer, kMemTerrain)(m_TerrainData, GetPosition(), m_LightmapIndex);
    set.trees = KAVRA_NEW(TreeRenderer, kMemTerrain)(GetTerrainData()->GetTreeDatabase(), GetPosition(), m_LightmapIndex);
    set.details = KAVRA_NEW(DetailRenderer, kMemTerrain)(m_TerrainData, GetPosition(), m_LightmapIndex);
    set.lastUsedFrame = frame;
    m_Renderers.push_back(set);
    return &m_Renderers.back();
}

// Read from the transform and not from m_Position; without an object or transform the terrain sits
// at the origin.
Vector3f NativeTerrain::GetPosition() const
{
    Transform* transform = m_GameObject != nullptr ? m_GameObject->QueryComponent<Transform>() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f::zero;
}

float NativeTerrain::SampleHeight(const Vector3f& point) const
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return 0.0f;
    const Heightmap& heightmap = data->GetHeightmap();
    const Vector3f position = GetPosition();
    const Vector3f size = heightmap.GetSize();
    // Turns the world point into a fraction of the terrain: with origin x 100 and width 200, point
    // x 150 gives 0.25. The fraction is not clamped here, so points beside the terrain give values
    // outside 0 to 1.
    return heightmap.GetInterpolatedHeight((point.x - position.x) / size.x, (point.z - position.z) / size.z);
}

void NativeTerrain::AddTreeInstance(const TreeInstance& tree)
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return;
    TreeInstanceDatabase& database = data->GetTreeDatabase();
    // Must be read before the add, after which the database is no longer empty.
    const bool wasEmpty = database.GetInstances().empty();
    database.AddTree(tree);
    for (CameraRenderers& set : m_Renderers)
    {
        if (set.trees == nullptr)
            continue;
        // A renderer built over an empty database is replaced; one that already has trees just
        // takes the new last one.
        if (wasEmpty)
        {
            KAVRA_DELETE(set.trees, kMemTerrain);
            set.trees = KAVRA_NEW(TreeRenderer, kMemTerrain)(database, GetPosition(), m_LightmapIndex);
        }
        else
            set.trees->AddLastTree();
    }
}

int32_t NativeTerrain::RemoveTrees(const Vector2f& position, float radius, int32_t prototypeIndex)
{
    TerrainData* data = GetTerrainData();
    const int32_t removed = data != nullptr ? data->GetTreeDatabase().RemoveTrees(position, radius, prototypeIndex) : 0;
    // The rebuild is skipped when nothing was within reach.
    if (removed > 0)
        for (CameraRenderers& set : m_Renderers)
            if (set.trees != nullptr)
                set.trees->RebuildAllTrees();
    return removed;
}

void NativeTerrain::ApplyDelayedHeightmapModification()
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return;
    dynamic_array<int32_t> patches(kMemTempAlloc);
    data->GetHeightmap().RecomputeInvalidatedPatches(patches);
    // No recomputed patch means no height edit was waiting, so the renderers keep what they have.
    if (patches.empty())
        return;
    data->GetTreeDatabase().RecalculateTreePositions();
    for (CameraRenderers& set : m_Renderers)
        if (set.terrain != nullptr)
        {
            set.terrain->ReloadPrecomputedError();
            set.terrain->RecalculateBounds();
        }
    DropAllDetailMeshes();
}

// Registers with whatever data m_TerrainData names now. When that reference is changed,
// RemoveFromTerrainDataUsers has to run before and this after, or the old data keeps the object as
// a user.
void NativeTerrain::AddToTerrainDataUsers()
{
    if (TerrainData* data = GetTerrainData())
        data->AddUser(m_GameObject);
}

void NativeTerrain::RemoveFromTerrainDataUsers()
{
    if (TerrainData* data = GetTerrainData())
        data->RemoveUser(m_GameObject);
}
