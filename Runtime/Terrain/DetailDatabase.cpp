/*
 * Stores how many detail objects stand at each sample of a terrain, split into square patches, and
 * prepares the meshes and shared texture atlas of the detail prototypes. In a patch, entry i of
 * layerIndices owns the i-th block of samples-squared counts in numberOfObjects, so the two arrays
 * have to change together. Reads and writes of an area go through one patch walker that clips it
 * and hands out ranges local to each patch. Prototype refresh first rebuilds the meshes with fresh
 * UVs, then packs the textures and moves the UVs into the atlas. The atlas may instead be packed
 * earlier on the loading thread, in which case the refresh finishes that one.
 */
#include <algorithm>
#include <vector>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/PackTextureAtlas.h"

namespace
{
const char kZeroResolution[] = "Terrain has zero detail resolution";

// Whether there are patches to read or write (reported when there are none).
bool HasDetailPatches(int32_t patchCount)
{
    if (patchCount > 0)
        return true;
    ErrorString(kZeroResolution);
    return false;
}
} // namespace

// The patch count is per side: resolution 1024 with 16 samples per patch gives 64, thus 4096
// patches. A negative resolution gives none.
void DetailDatabase::SetDetailResolution(int32_t resolution, int32_t resolutionPerPatch)
{
    if (resolutionPerPatch < 1)
    {
        ErrorString("The detail resolution per patch must be at least 1");
        return;
    }
    m_PatchCount = std::clamp(resolution / resolutionPerPatch, 0, 10000);
    m_PatchSamples = resolutionPerPatch <= 7 ? 8 : std::min(resolutionPerPatch, 1000);
    std::vector<DetailPatch> patches((size_t)m_PatchCount * m_PatchCount);
    // The old patches go with the local vector. Stored counts are discarded, not resampled to the
    // new resolution.
    m_Patches.swap(patches);
}

void DetailDatabase::ResetDirtyDetails()
{
    for (DetailPatch& patch : m_Patches)
        patch.dirty = false;
}

bool DetailDatabase::IsPatchDirty(int32_t x, int32_t y) const
{
    // A negative coordinate makes this index meaningless, which is harmless because the range
    // tests run before it is used. The size test also covers a patch array shorter than the patch
    // count implies.
    const size_t index = (size_t)x + (size_t)y * m_PatchCount;
    return x >= 0 && y >= 0 && x < m_PatchCount && y < m_PatchCount && index < m_Patches.size() && m_Patches[index].dirty;
}

bool DetailDatabase::IsPatchEmpty(int32_t x, int32_t y) const
{
    const size_t index = (size_t)x + (size_t)y * m_PatchCount;
    if (x < 0 || y < 0 || x >= m_PatchCount || y >= m_PatchCount || index >= m_Patches.size())
        return true;
    return m_Patches[index].numberOfObjects.empty();
}

// Tells whether the block of a layer position is stored in full. With 16 samples a side a block is
// 256 counts, so position 1 needs at least 512.
bool DetailDatabase::HasCountsFor(const DetailPatch& patch, size_t position) const
{
    const size_t slot = (size_t)m_PatchSamples * m_PatchSamples;
    return m_PatchSamples > 0 && (position + 1) * slot <= patch.numberOfObjects.size();
}

// Calls visit once for each stored patch the area touches, with half-open sample ranges local to
// that patch. It is const so that readers can share it, yet it hands out a patch that can be
// changed; only a caller meant to write may do so.
template<class Visit>
void DetailDatabase::ForEachPatchOf(int32_t xBase, int32_t yBase, int32_t width, int32_t height, Visit visit) const
{
    // 64-bit arithmetic keeps xBase + width and patches times samples from overflowing.
    const int64_t S = m_PatchSamples, P = m_PatchCount;
    if (S <= 0 || P <= 0)
        return;
    // Clipped to the terrain first: samples outside it have no patch.
    const int64_t cx0 = std::max<int64_t>(xBase, 0), cx1 = std::min<int64_t>((int64_t)xBase + width, P * S);
    const int64_t cy0 = std::max<int64_t>(yBase, 0), cy1 = std::min<int64_t>((int64_t)yBase + height, P * S);
    if (cx0 >= cx1 || cy0 >= cy1)
        return;
    // The last patch comes from the last sample inside, cx1 - 1, so an area ending on a border
    // does not touch the next patch. With 16 samples, x from 10 to 20 visits patch 0 with 10 to 16
    // and patch 1 with 0 to 4.
    for (int64_t py = cy0 / S; py <= (cy1 - 1) / S; ++py)
        for (int64_t px = cx0 / S; px <= (cx1 - 1) / S; ++px)
        {
            const size_t index = (size_t)(px + py * P);
            if (index >= m_Patches.size())
                continue;
            const int32_t x0 = (int32_t)std::max<int64_t>(cx0 - px * S, 0), x1 = (int32_t)std::min<int64_t>(cx1 - px * S, S);
            const int32_t y0 = (int32_t)std::max<int64_t>(cy0 - py * S, 0), y1 = (int32_t)std::min<int64_t>(cy1 - py * S, S);
            visit(const_cast<DetailPatch&>(m_Patches[index]), (int32_t)px, (int32_t)py, x0, x1, y0, y1);
        }
}

// Returns the layer's position in the patch. A new layer goes at the end, so the blocks of the
// others stay where they are. The resize may move the counts, so pointers into them have to be
// taken after this call.
int32_t DetailDatabase::FindOrAddLayerSlot(int32_t layer, DetailPatch& patch) const
{
    size_t position = 0;
    while (position < patch.layerIndices.size() && patch.layerIndices[position] != layer)
        ++position;
    if (position == patch.layerIndices.size())
        patch.layerIndices.push_back((uint8_t)layer);
    // New slots start at zero; stored counts that are short are completed with zeros.
    const size_t needed = patch.layerIndices.size() * (size_t)m_PatchSamples * m_PatchSamples;
    if (patch.numberOfObjects.size() < needed)
        patch.numberOfObjects.resize(needed, 0);
    return (int32_t)position;
}

// Later layers move down one position, in the counts and in the indices alike: removing position 1
// of layers 3, 5, 7 leaves 7 at position 1. Positions found earlier are stale afterwards.
void DetailDatabase::RemoveLayerSlot(int32_t position, DetailPatch& patch) const
{
    const size_t slot = (size_t)m_PatchSamples * m_PatchSamples;
    if (position < 0 || (size_t)position >= patch.layerIndices.size())
        return;
    // Both ends are clamped to the stored size, so a block that is missing or cut short is erased
    // only as far as it exists.
    const size_t begin = std::min((size_t)position * slot, patch.numberOfObjects.size());
    const size_t end = std::min(begin + slot, patch.numberOfObjects.size());
    patch.numberOfObjects.erase(patch.numberOfObjects.begin() + begin, patch.numberOfObjects.begin() + end);
    patch.layerIndices.erase(patch.layerIndices.begin() + position);
}

void DetailDatabase::SetLayers(int32_t xBase, int32_t yBase, int32_t width, int32_t height, int32_t layer,
                               const int32_t* map)
{
    // The unsigned comparison also rejects negative layers, which turn into very large numbers.
    if ((uint32_t)layer >= (uint32_t)m_DetailPrototypes.size())
    {
        ErrorString("Detail index out of bounds in DetailDatabase.SetLayers");
        return;
    }
    if (!HasDetailPatches(m_PatchCount) || map == nullptr)
        return;
    const int32_t S = m_PatchSamples;
    ForEachPatchOf(xBase, yBase, width, height,
                   [&](DetailPatch& patch, int32_t px, int32_t py, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
                       const int32_t position = FindOrAddLayerSlot(layer, patch);
                       uint8_t* counts = patch.numberOfObjects.data() + (size_t)position * S * S;
                       for (int32_t y = y0; y < y1; ++y)
                           for (int32_t x = x0; x < x1; ++x)
                           {
                               // Converts the patch-local sample to a row-major cell of the
                               // caller's map. With 16 samples, patch 1, x 2 and xBase 10, the
                               // column is 16 + 2 - 10 = 8.
                               const int64_t m = (int64_t)(px * S + x - xBase) + (int64_t)(py * S + y - yBase) * width;
                               const uint8_t value = (uint8_t)std::clamp(map[m], 0, 255);
                               uint8_t& stored = counts[(size_t)y * S + x];
                               if (stored != value)
                               {
                                   // Only a real change marks the patch, so writing the same
                                   // values again leaves it unmarked.
                                   stored = value;
                                   patch.dirty = true;
                               }
                           }
                       // A layer with no objects left gives up its block, including one added just
                       // above for an all-zero write. IsPatchEmpty relies on this, as it only
                       // looks at whether counts are stored.
                       if (std::all_of(counts, counts + (size_t)S * S, [](uint8_t c) { return c == 0; }))
                           RemoveLayerSlot(position, patch);
                   });
    // Users are notified while the dirty flags are still set; after the reset IsPatchDirty returns
    // false for every patch.
    if (m_Owner != nullptr)
        m_Owner->UpdateUsers(kDetailsDirty);
    ResetDirtyDetails();
}

// Writes only cells whose patch stores the layer. Other cells keep what the caller put in the map,
// so it has to be initialised beforehand.
void DetailDatabase::GetLayer(int32_t xBase, int32_t yBase, int32_t width, int32_t height, int32_t layer,
                              int32_t* map) const
{
    if (!HasDetailPatches(m_PatchCount) || map == nullptr)
        return;
    const int32_t S = m_PatchSamples;
    ForEachPatchOf(xBase, yBase, width, height,
                   [&](DetailPatch& patch, int32_t px, int32_t py, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
                       for (size_t position = 0; position < patch.layerIndices.size(); ++position)
                       {
                           if (patch.layerIndices[position] != layer || !HasCountsFor(patch, position))
                               continue;
                           const uint8_t* counts = patch.numberOfObjects.data() + position * S * S;
                           for (int32_t y = y0; y < y1; ++y)
                               for (int32_t x = x0; x < x1; ++x)
                                   map[(int64_t)(px * S + x - xBase) + (int64_t)(py * S + y - yBase) * width] =
                                       counts[(size_t)y * S + x];
                       }
                   });
}

// Works by whole patches: a layer counts when any touched patch stores it, even if its objects lie
// outside the area. Layers come out in ascending order, and a null outLayers gives just the count,
// for sizing the array.
int32_t DetailDatabase::GetSupportedLayers(int32_t xBase, int32_t yBase, int32_t width, int32_t height,
                                           int32_t* outLayers) const
{
    if (!HasDetailPatches(m_PatchCount))
        return 0;
    std::vector<bool> present(m_DetailPrototypes.size(), false);
    ForEachPatchOf(xBase, yBase, width, height, [&](DetailPatch& patch, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
        // Stored layer numbers naming no prototype are left out.
        for (uint8_t layer : patch.layerIndices)
            if (layer < present.size())
                present[layer] = true;
    });
    int32_t count = 0;
    for (size_t layer = 0; layer < present.size(); ++layer)
        if (present[layer])
        {
            if (outLayers != nullptr)
                outLayers[count] = (int32_t)layer;
            ++count;
        }
    return count;
}

// Reports an error and leaves prototypes and counts unchanged.
void DetailDatabase::RemoveDetailPrototype(int32_t)
{
    ErrorString("only implemented in editor");
}

namespace
{
constexpr int kMaxDetailAtlasSize = 2048;

void ClearPrototypeMesh(DetailPrototype& prototype)
{
    // The normals stay as they were.
    prototype.vertices.clear();
    prototype.uvs.clear();
    prototype.colors.clear();
    prototype.triangles.clear();
}

// The prefab's mesh copied into the prototype; false when the prefab cannot give one.
bool CopyPrototypeMesh(GameObject& prefab, DetailPrototype& prototype, Texture2D*& texture)
{
    // Exactly one material is required, because each prototype contributes one texture to the
    // atlas.
    Renderer* renderer = prefab.QueryComponent<Renderer>();
    if (renderer == nullptr || renderer->GetMaterialCount() != 1)
        return false;
    Material* material = renderer->GetMaterial(0).Get();
    MeshFilter* filter = prefab.QueryComponent<MeshFilter>();
    Mesh* mesh = filter != nullptr ? filter->GetSharedMesh().Get() : nullptr;
    if (material == nullptr || mesh == nullptr)
        return false;
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    // At most 65535 vertices means that the highest index is 65534, which fits in 16 bits.
    if (!mesh->ExtractVertices(vertices) || vertices.empty() || vertices.size() > 65535)
        return false;
    const size_t count = vertices.size();
    dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
    // Missing colours become white and missing normals point up, but a mesh without matching UVs
    // is refused, since there would be nothing to map into the atlas.
    if (!mesh->ExtractColors32(colors) || colors.size() != count)
        colors.resize_initialized(count, ColorRGBA32(255, 255, 255, 255));
    dynamic_array<Vector3f> normals(kMemTempAlloc);
    if (!mesh->ExtractNormals(normals) || normals.size() != count)
        normals.resize_initialized(count, Vector3f(0.0f, 1.0f, 0.0f));
    dynamic_array<Vector2f> uvs(kMemTempAlloc);
    if (!mesh->ExtractUv(0, uvs) || uvs.size() != count)
        return false;
    dynamic_array<uint32_t> triangles(kMemTempAlloc);
    mesh->GetTriangles(triangles);
    if (triangles.empty() || triangles.size() % 3 != 0 ||
        std::any_of(triangles.begin(), triangles.end(), [count](uint32_t index) { return index >= count; }))
        return false;
    // The prototype is first written here, after every check, so a refused mesh never leaves it
    // half filled.
    prototype.vertices.assign(vertices.begin(), vertices.end());
    prototype.colors.assign(colors.begin(), colors.end());
    prototype.normals.assign(normals.begin(), normals.end());
    prototype.uvs.assign(uvs.begin(), uvs.end());
    prototype.triangles.assign(triangles.begin(), triangles.end());
    Object* mainTexture = material->GetTexture(FastPropertyName("_MainTex"));
    // A main texture of another class gives null, and the copy still succeeds without a texture.
    texture = mainTexture != nullptr && Object::IsDerivedFromClassID(mainTexture->GetClassID(), ClassID_Texture2D)
                  ? static_cast<Texture2D*>(mainTexture)
                  : nullptr;
    return true;
}

// Builds an upright quad one unit wide and high, standing on y = 0. The two bottom corners are
// darker with zero alpha, the top ones white and opaque. The two triangles share the diagonal from
// corner 0 to corner 2.
void SetBillboardQuad(DetailPrototype& prototype)
{
    prototype.vertices = {Vector3f(-0.5f, 0, 0), Vector3f(-0.5f, 1, 0), Vector3f(0.5f, 1, 0), Vector3f(0.5f, 0, 0)};
    prototype.colors = {ColorRGBA32(160, 160, 160, 0), ColorRGBA32(255, 255, 255, 255),
                        ColorRGBA32(255, 255, 255, 255), ColorRGBA32(160, 160, 160, 0)};
    prototype.uvs = {Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0)};
    prototype.triangles = {0, 1, 2, 2, 3, 0};
}

// Works in place, so it may run only once on freshly built UVs; a second pass would shrink them
// again. With a rect at (0.5, 0) sized 0.25 by 0.5, the UV (1, 1) becomes (0.75, 0.5).
void RemapUvs(DetailPrototype& prototype, const Rectf& rect)
{
    for (Vector2f& uv : prototype.uvs)
        uv = Vector2f(rect.x + uv.x * rect.width, rect.y + uv.y * rect.height);
}

// The atlas has a single colour space, so one texture with a non-zero value decides it for all;
// null entries are skipped.
int32_t AtlasColorSpace(const std::vector<Texture2D*>& textures)
{
    for (Texture2D* texture : textures)
        if (texture != nullptr && texture->GetColorSpace() != 0)
            return 1;
    return 0;
}
} // namespace

// Leaves textures parallel to the prototypes, with null where there is none, so that atlas
// rectangles can be matched by index.
void DetailDatabase::SetupPrototypeMeshes(std::vector<Texture2D*>& textures)
{
    textures.assign(m_DetailPrototypes.size(), nullptr);
    for (size_t i = 0; i < m_DetailPrototypes.size(); ++i)
    {
        DetailPrototype& prototype = m_DetailPrototypes[i];
        GameObject* prefab = prototype.prototype.Get();
        Texture2D* texture = prototype.prototypeTexture.Get();
        bool prepared = false;
        // The flag picks the source with no fallback: a prototype set to use a mesh but lacking a
        // prefab is cleared even if it has a texture.
        if (prefab != nullptr && prototype.usePrototypeMesh != 0)
            prepared = CopyPrototypeMesh(*prefab, prototype, textures[i]);
        else if (prototype.usePrototypeMesh == 0 && texture != nullptr)
        {
            SetBillboardQuad(prototype);
            textures[i] = texture;
            prepared = true;
        }
        // A camera-facing quad has four corners; a billboard of a larger mesh has no corner offsets.
        if (prepared && prototype.renderMode == kDetailBillboard && prototype.vertices.size() > 4)
            prepared = false;
        if (!prepared)
        {
            ClearPrototypeMesh(prototype);
            textures[i] = nullptr;
        }
    }
}

void DetailDatabase::RefreshPrototypes()
{
    std::vector<Texture2D*> textures;
    // Has to run before either path below, because both remap the UVs in place and need them
    // unmapped.
    SetupPrototypeMeshes(textures);
    // An instance ID of 0 marks an atlas made by PackPreloadedAtlas, which assigns none.
    if (m_DetailAtlas != nullptr && m_DetailAtlas->GetInstanceID() == 0)
    {
        // Packed on the loading thread: finished here with the rectangles found there.
        Object::AllocateAndAssignInstanceID(m_DetailAtlas);
        m_DetailAtlas->SetHideFlags(kHideAndDontSave);
        m_DetailAtlas->SetWrapMode(1);
        // The rectangles follow the preloaded texture list, whose length may differ from the
        // prototype count, so the shorter one ends the loop.
        for (size_t i = 0; i < m_DetailPrototypes.size() && i < m_PreloadAtlasRects.size(); ++i)
            RemapUvs(m_DetailPrototypes[i], m_PreloadAtlasRects[i]);
        m_DetailAtlas->PostLoad(kPostLoadDefault);
        m_PrototypesDirty = false;
        return;
    }
    // The atlas is created once, with a 2 by 2 image to start from, and later refreshes pack into
    // the same object.
    if (m_DetailAtlas == nullptr)
    {
        m_DetailAtlas = static_cast<Texture2D*>(
            Object::AllocateAndAssignInstanceID(Texture2D::Factory(kMemBaseObject, kCreateObjectDefault)));
        m_DetailAtlas->Reset();
        m_DetailAtlas->PostLoad(kPostLoadCreated);
        m_DetailAtlas->SetHideFlags(kHideAndDontSave);
        m_DetailAtlas->CreateImage(2, 2, kTexFormatARGB32, 1);
        m_DetailAtlas->SetWrapMode(1);
    }
    m_DetailAtlas->SetColorSpaceNoApply(AtlasColorSpace(textures));
    std::vector<Rectf> rects(textures.size(), Rectf(0, 0, 0, 0));
    if (!textures.empty())
        PackTextureAtlas(m_DetailAtlas, kMaxDetailAtlasSize, (int)textures.size(), textures.data(), rects.data(), 0,
                         true, false);
    // The rectangles were sized from textures, which has one entry per prototype, so the index is
    // in range here.
    for (size_t i = 0; i < m_DetailPrototypes.size(); ++i)
        RemapUvs(m_DetailPrototypes[i], rects[i]);
    m_PrototypesDirty = false;
}

void DetailDatabase::RefreshPrototypesIfDirty()
{
    if (m_PrototypesDirty)
        RefreshPrototypes();
}

// The meshes and atlas are rebuilt before users are told to flush, so they find the new data.
// Patches keep their layer numbers; those beyond a shorter list are skipped by GetSupportedLayers.
void DetailDatabase::SetDetailPrototypes(const std::vector<DetailPrototype>& prototypes)
{
    m_DetailPrototypes = prototypes;
    RefreshPrototypes();
    if (m_Owner != nullptr)
        m_Owner->UpdateUsers(kFlushAll);
}

// Runs the packing ahead of RefreshPrototypes, on the loading thread, and keeps the rectangles for
// it. The prototypes' UVs are not touched here.
void DetailDatabase::PackPreloadedAtlas()
{
    if (m_PreloadTextureAtlasData.empty())
        return;
    std::vector<Texture2D*> textures;
    for (const PPtr<Texture2D>& reference : m_PreloadTextureAtlasData)
    {
        Object* object = Object::IDToPointerThreadSafe(reference.GetInstanceID());
        // One missing or unsuitable texture abandons the whole packing before the current atlas is
        // touched, which leaves the work to RefreshPrototypes.
        if (object == nullptr || !Object::IsDerivedFromClassID(object->GetClassID(), ClassID_Texture2D))
            return;
        textures.push_back(static_cast<Texture2D*>(object));
    }
    // The pointer is about to be overwritten, so the previous atlas is deleted first.
    if (m_DetailAtlas != nullptr)
        DeleteObjectInternal(m_DetailAtlas);
    m_DetailAtlas = static_cast<Texture2D*>(Texture2D::Factory(kMemBaseObject, kCreateObjectFromNonMainThread));
    m_DetailAtlas->Reset();
    m_DetailAtlas->PostLoadThreaded();
    m_PreloadAtlasRects.assign(textures.size(), Rectf(0, 0, 0, 0));
    m_DetailAtlas->SetColorSpaceNoApply(AtlasColorSpace(textures));
    PackTextureAtlas(m_DetailAtlas, kMaxDetailAtlasSize, (int)textures.size(), textures.data(),
                     m_PreloadAtlasRects.data(), 0, false, false);
}

void DetailDatabase::Cleanup()
{
    if (m_DetailAtlas != nullptr)
        DeleteObjectInternal(m_DetailAtlas);
    // With the pointer cleared, a second call does nothing and a later refresh creates a new
    // atlas.
    m_DetailAtlas = nullptr;
}
