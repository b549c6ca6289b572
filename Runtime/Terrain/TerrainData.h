#pragma once
// The terrain asset: splat layers, details and trees, and the heightmap. Whatever caches its data
// (terrains, colliders) registers its game object as a user and hears of every change through
// "OnTerrainChanged" with the change flags; 256 means the data is going away.
#include <algorithm>
#include <set>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Textures/Texture2D.h"

class GameObject;
class TerrainData;
class Shader;
class Mesh;

enum TerrainChangedFlags
{
    kHeightsChanged = 1,
    kTreesChanged = 2,
    kHeightsChangedLODPending = 4,
    kFlushAll = 8,
    kDetailsDirty = 16,
    kDataDestroyed = 256,
};

// How a detail layer draws (a prototype's renderMode).
enum DetailDrawMode : int32_t
{
    kDetailBillboard = 0, // camera-facing quads of a texture
    kDetailVertexLit = 1, // a mesh lit per vertex with its own normals
    kDetailWavingMesh = 2, // a mesh that waves like grass, with the terrain's normals
    kDetailDrawModeCount = 3,
};

struct SplatPrototype
{
    PPtr<Texture2D> texture;
    PPtr<Texture2D> normalMap;
    Vector2f tileSize = Vector2f(15.0f, 15.0f);
    Vector2f tileOffset = Vector2f(0.0f, 0.0f);

    static const char* GetTypeString() { return "SplatPrototype"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(texture, "texture");
        transfer.Transfer(normalMap, "normalMap");
        transfer.Transfer(tileSize, "tileSize");
        transfer.Transfer(tileOffset, "tileOffset");
    }
};

// The splat layers and their weights: alpha texture t holds the weights of layers 4t to 4t + 3 in
// its channels.
struct SplatDatabase
{
    dynamic_array<SplatPrototype> m_Splats;
    dynamic_array<PPtr<Texture2D>> m_AlphaTextures;
    int32_t m_AlphamapResolution = 512;
    int32_t m_BaseMapResolution = 512;
    // Not stored.
    bool m_BasemapDirty = true;
    // Owned, made at the first computation; has an instance ID once uploaded.
    Texture2D* m_BaseMap = nullptr;
    TerrainData* m_Owner = nullptr;

    static const char* GetTypeString() { return "SplatDatabase"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Splats, "m_Splats");
        transfer.Transfer(m_AlphaTextures, "m_AlphaTextures");
        transfer.Transfer(m_AlphamapResolution, "m_AlphamapResolution");
        transfer.Transfer(m_BaseMapResolution, "m_BaseMapResolution");
    }

    static size_t AlphaTextureCountFor(size_t splats) { return (splats + 3) / 4; }
    static constexpr size_t kMaxAlphaTextures = 32;
    // After load (nothing when the loading thread prepared it): every alpha texture the splats
    // need exists. A list that damaged data made short grows with empty slots (reported); missing
    // textures are made, the first with all weight on layer 0, the others with none.
    void Init(int32_t loadMode, const char* ownerName);
    // Null when the slot is empty or its texture is gone.
    Texture2D* GetAlphaTexture(size_t index) const;
    // A new alpha texture of the alphamap resolution (ARGB32, mip chain, clamped) filled with colour.
    Texture2D* AllocateAlphamap(const ColorRGBAf& color);
    // Destroys the base map (the alpha textures are assets and stay).
    void Cleanup();

    Texture2D* GetBasemap() const { return m_BaseMap; }
    // The alpha texture list follows the splat count: new ones weigh nothing except the very first
    // (all on layer 0), surplus ones are destroyed. The base map is recomputed.
    void SetSplatPrototypes(const dynamic_array<SplatPrototype>& splats);
    // Within [16, 2048]; every alpha texture is resized and reset to layer 0 (painted weights go).
    void SetAlphamapResolution(int32_t resolution);
    void SetBaseMapResolution(int32_t resolution);
    // weights: height x width x splat count floats, row-major, layer fastest, for the block at (x, y).
    void SetAlphamaps(int32_t x, int32_t y, int32_t width, int32_t height, const float* weights);
    void GetAlphamaps(int32_t x, int32_t y, int32_t width, int32_t height, float* weights) const;
    // res x res x splat count bytes (layer fastest); textures that are missing or of another size
    // are reported and read as zeros. A first texture of another width sets the resolution.
    void GetAlphamapsAsBytes(dynamic_array<uint8_t>& out);
    // The blended colour of every layer, nearest-texel from a mip level of about one texel per
    // base-map pixel, in integer arithmetic; white without splats. May run on the loading thread
    // without upload.
    void RecalculateBasemap(bool allowUpload);
    bool RecalculateBasemapIfDirty();
    // Gives the base map an instance ID (hidden, clamped) and uploads it.
    void UploadBasemap();
    int32_t GetAlphamapLayers() const { return (int32_t)m_Splats.size(); }
    // The layers the passes can draw (four an alpha texture): more stored splats weigh nothing and
    // are left out of the byte weights and the base map.
    int32_t GetDrawnLayers() const { return (int32_t)std::min<size_t>(m_Splats.size(), 4 * kMaxAlphaTextures); }
};

// Writes colour into every pixel of mip 0 (channels clamped to 0..1 and rounded to bytes), then
// rebuilds the mips and uploads; reports and leaves the texture alone when its pixels cannot be had.
void FillTextureWithColor(Texture2D& texture, const ColorRGBAf& color);

struct DetailPatch
{
    AABB bounds = AABB::zero;
    // Not stored: set while a layer write's users hear of it.
    bool dirty = false;
    std::vector<uint8_t> layerIndices;
    std::vector<uint8_t> numberOfObjects;

    static const char* GetTypeString() { return "DetailPatch"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(bounds, "bounds");
        transfer.Transfer(layerIndices, "layerIndices");
        transfer.Align();
        transfer.Transfer(numberOfObjects, "numberOfObjects");
        transfer.Align();
    }
};

struct DetailPrototype
{
    PPtr<GameObject> prototype;
    PPtr<Texture2D> prototypeTexture;
    float minWidth = 1.0f;
    float maxWidth = 2.0f;
    float minHeight = 1.0f;
    float maxHeight = 2.0f;
    float noiseSpread = 10.0f;
    float bendFactor = 1.0f;
    ColorRGBAf healthyColor = ColorRGBAf(67.0f / 255.0f, 249.0f / 255.0f, 42.0f / 255.0f, 1.0f);
    ColorRGBAf dryColor = ColorRGBAf(205.0f / 255.0f, 188.0f / 255.0f, 26.0f / 255.0f, 1.0f);
    float lightmapFactor = 1.0f;
    int32_t renderMode = 2;
    int32_t usePrototypeMesh = 0;
    // Not stored: the mesh one instance of the layer copies, in the prototype's space, texture
    // coordinates inside the detail atlas. Empty when the prototype cannot be prepared.
    std::vector<Vector3f> vertices;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uvs;
    std::vector<ColorRGBA32> colors;
    std::vector<uint16_t> triangles;

    static const char* GetTypeString() { return "DetailPrototype"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(prototype, "prototype");
        transfer.Transfer(prototypeTexture, "prototypeTexture");
        transfer.Transfer(minWidth, "minWidth");
        transfer.Transfer(maxWidth, "maxWidth");
        transfer.Transfer(minHeight, "minHeight");
        transfer.Transfer(maxHeight, "maxHeight");
        transfer.Transfer(noiseSpread, "noiseSpread");
        transfer.Transfer(bendFactor, "bendFactor");
        transfer.Transfer(healthyColor, "healthyColor");
        transfer.Transfer(dryColor, "dryColor");
        transfer.Transfer(lightmapFactor, "lightmapFactor");
        transfer.Transfer(renderMode, "renderMode");
        transfer.Transfer(usePrototypeMesh, "usePrototypeMesh");
        // Prototypes stored before the flag existed drew a mesh whenever they had a prefab.
        if (transfer.IsOldVersion(1))
            usePrototypeMesh = Object::IDToPointer(prototype.GetInstanceID()) != nullptr ? 1 : 0;
    }
};

// The stored detail layers, and the trees (kept here in the stored form).
struct DetailDatabase
{
    std::vector<DetailPatch> m_Patches;
    std::vector<DetailPrototype> m_DetailPrototypes;
    int32_t m_PatchCount = 0;
    int32_t m_PatchSamples = 8;
    dynamic_array<Vector3f> m_RandomRotations;
    ColorRGBAf m_WavingGrassTint = ColorRGBAf(0.7f, 0.6f, 0.5f, 0.0f);
    float m_WavingGrassStrength = 0.5f;
    float m_WavingGrassAmount = 0.5f;
    float m_WavingGrassSpeed = 0.5f;
    dynamic_array<TreeInstance> m_TreeInstances;
    dynamic_array<TreePrototype> m_TreePrototypes;
    dynamic_array<PPtr<Texture2D>> m_PreloadTextureAtlasData;
    // Not stored.
    bool m_PrototypesDirty = true;
    TerrainData* m_Owner = nullptr;
    // Every prototype's texture packed into one; owned, made at the first refresh (on the loading
    // thread from the preload list, then without an instance ID until the refresh finishes it).
    Texture2D* m_DetailAtlas = nullptr;
    std::vector<Rectf> m_PreloadAtlasRects;

    static const char* GetTypeString() { return "DetailDatabase"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Patches, "m_Patches");
        transfer.Transfer(m_DetailPrototypes, "m_DetailPrototypes");
        transfer.Transfer(m_PatchCount, "m_PatchCount");
        transfer.Transfer(m_PatchSamples, "m_PatchSamples");
        transfer.Transfer(m_RandomRotations, "m_RandomRotations");
        transfer.Transfer(m_WavingGrassTint, "WavingGrassTint");
        transfer.Transfer(m_WavingGrassStrength, "m_WavingGrassStrength");
        transfer.Transfer(m_WavingGrassAmount, "m_WavingGrassAmount");
        transfer.Transfer(m_WavingGrassSpeed, "m_WavingGrassSpeed");
        transfer.Transfer(m_TreeInstances, "m_TreeInstances");
        transfer.Transfer(m_TreePrototypes, "m_TreePrototypes");
        transfer.Transfer(m_PreloadTextureAtlasData, "m_PreloadTextureAtlasData");
    }

    // Patches per side from the resolution (at most 10000) and samples per patch side (8..1000);
    // every patch is made anew, empty. A resolution per patch below 1 is refused (reported).
    void SetDetailResolution(int32_t resolution, int32_t resolutionPerPatch);
    int32_t GetDetailResolution() const { return m_PatchCount * m_PatchSamples; }
    void ResetDirtyDetails();
    // False for a patch outside the grid.
    bool IsPatchDirty(int32_t x, int32_t y) const;
    bool IsPatchEmpty(int32_t x, int32_t y) const;
    void SetDetailPrototypesDirty() { m_PrototypesDirty = true; }
    // Rectangles are in samples of the whole terrain and clipped to it; map holds width x height
    // ints, row-major. Counts are stored within 0..255; a layer whose counts all become 0 leaves
    // its patch. Users hear of a write with flag 16.
    void GetLayer(int32_t xBase, int32_t yBase, int32_t width, int32_t height, int32_t layer, int32_t* map) const;
    void SetLayers(int32_t xBase, int32_t yBase, int32_t width, int32_t height, int32_t layer, const int32_t* map);
    // The layer numbers the rectangle's patches hold (each once, ascending, only those naming a
    // prototype) into outLayers when given; returns how many.
    int32_t GetSupportedLayers(int32_t xBase, int32_t yBase, int32_t width, int32_t height, int32_t* outLayers) const;
    int32_t FindOrAddLayerSlot(int32_t layer, DetailPatch& patch) const;
    void RemoveLayerSlot(int32_t position, DetailPatch& patch) const;
    void RemoveDetailPrototype(int32_t index);

    // The prototype meshes made again and every prototype texture packed into the atlas (at most
    // 2048 a side), the texture coordinates moved into each one's rectangle.
    void RefreshPrototypes();
    void RefreshPrototypesIfDirty();
    // Replaces the prototypes, refreshes them and tells the users to flush (flag 8).
    void SetDetailPrototypes(const std::vector<DetailPrototype>& prototypes);
    // On the loading thread: the preload list packed into an atlas without instance ID or upload.
    void PackPreloadedAtlas();
    Texture2D* GetDetailAtlas() const { return m_DetailAtlas; }
    // Destroys the atlas.
    void Cleanup();

    // No patch mesh holds more vertices.
    static constexpr int32_t kMaxPatchVertices = 50000;
    // The mesh of patch (x, y) for one draw mode, or null when it has no instance; the caller
    // owns it. Deterministic: every sample cell reseeds the random numbers.
    Mesh* BuildPatchMesh(int32_t x, int32_t y, const Vector3f& terrainSize, int32_t lightmapIndex, int32_t drawMode,
                         float density) const;
    void CountPatchVerticesAndIndices(const DetailPatch& patch, int32_t drawMode, float density, int32_t& vertexCount,
                                      int32_t& indexCount) const;
    // Writes at most vertexCount vertices and indexCount indices, whatever the cells ask for.
    void GeneratePatchMesh(Mesh& mesh, int32_t x, int32_t y, const Vector3f& terrainSize, int32_t drawMode,
                           float density, int32_t vertexCount, int32_t indexCount) const;

private:
    // One texture per prototype (null for none) into textures; unpreparable prototypes are emptied.
    void SetupPrototypeMeshes(std::vector<Texture2D*>& textures);
    // Calls visit(patch, px, py, x0, x1, y0, y1) for each patch the rectangle (clipped to the
    // terrain) covers, with its local sample range.
    template<class Visit>
    void ForEachPatchOf(int32_t xBase, int32_t yBase, int32_t width, int32_t height, Visit visit) const;
    // Whether the patch's counts hold the slot at position in full (stored data may be short).
    bool HasCountsFor(const DetailPatch& patch, size_t position) const;
    // The prototype a patch layer of the draw mode copies, or null when the layer names no
    // prototype, is of another mode or has no usable mesh.
    const DetailPrototype* GetDrawnPrototype(const DetailPatch& patch, size_t position, int32_t drawMode) const;
};

class TerrainData : public NamedObject
{
    KAVRA_DECLARE_OBJECT_CLASS(TerrainData, NamedObject)
    KAVRA_DECLARE_SERIALIZE(TerrainData)

public:
    TerrainData(MemoryLabel label, ObjectCreationMode mode);
    // Tells the users it goes away (flags 256) before the height field is released.
    ~TerrainData() override;

    static void InitializeClass();
    static void CleanupClass();

    // The alpha textures the splats need, then the users flushed, the physics height field made
    // (the colliders re-created) and the base map computed and uploaded.
    void PostLoad(int32_t mode) override;
    // On the loading thread: the base map computed, not uploaded.
    void PostLoadThreaded() override;

    Heightmap& GetHeightmap() { return m_Heightmap; }
    SplatDatabase& GetSplatDatabase() { return m_SplatDatabase; }
    const dynamic_array<TreePrototype>& GetTreePrototypes() const { return m_DetailDatabase.m_TreePrototypes; }
    const dynamic_array<TreeInstance>& GetTreeInstances() const { return m_DetailDatabase.m_TreeInstances; }
    DetailDatabase& GetDetailDatabase() { return m_DetailDatabase; }
    TreeInstanceDatabase& GetTreeDatabase() { return m_TreeDatabase; }

    // The game objects told of every change.
    void AddUser(GameObject* user);
    void RemoveUser(GameObject* user);
    bool HasUser(GameObject* user) const;
    // Sends "OnTerrainChanged" with the flags to every live user.
    void UpdateUsers(int32_t flags);

private:
    SplatDatabase m_SplatDatabase;
    DetailDatabase m_DetailDatabase;
    // Over the detail record's tree lists.
    TreeInstanceDatabase m_TreeDatabase;
    Heightmap m_Heightmap;
    std::set<int32_t> m_Users;
};

// Appends the terrain's built-in shaders by name (0 for each not found), then reports once per
// entry of the list that does not resolve.
void GetTerrainPreloadShaders(std::vector<PPtr<Shader>>& shaders);

template<class TransferFunction>
void TerrainData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SplatDatabase, "m_SplatDatabase", 1);
    transfer.Transfer(m_DetailDatabase, "m_DetailDatabase", 1);
    transfer.Transfer(m_Heightmap, "m_Heightmap", 1);
    if (transfer.IsReading())
        m_Heightmap.CheckLoadedSamples(GetName());
}
