#pragma once
// The run-time navigation mesh: a grid of tiles in the x-z plane, each a tile data block used in
// place. Polygons are named by references (salt, tile slot, polygon) that turn detectably stale when
// their tile goes. Every tile is checked once when it is added, so the queries read it unchecked.
#include <cstddef>
#include <cstdint>

#include "Runtime/Navigation/NavMeshFormat.h"

// An off-mesh link placed while the game runs, kept beside the tile data of its start slot.
struct RuntimeOffMeshLink
{
    float start[3];
    float end[3];
    float radius; // the start tile's agent radius
    float costOverride; // -1: the cost of the link's layer
    uint8_t bidirectional;
    uint8_t side; // side of the start tile where the end lies, 0xFF inside it
    uint32_t userId;
    uint32_t firstLink; // chain in the slot's link records
    float snappedStart[3];
    float snappedEnd[3];
    uint16_t linkType;
    uint32_t areaFlags;
    uint8_t area;
    uint32_t next; // active or free chain
};

// Per-slot state of the links added while the game runs; it outlives the tiles in its slot.
struct RuntimeLinkPool
{
    uint32_t* polygonLinkHeads = nullptr; // one chain head per polygon of the slot's tile
    int32_t polygonLinkHeadCount = 0;
    PolygonLink* links = nullptr; // grown as run-time links are added, recycled on a tile change
    int32_t linkCount = 0; // capacity of links
    uint32_t freeLink = kNavMeshNullLink;
    RuntimeOffMeshLink* offMeshLinks = nullptr;
    int32_t offMeshLinkCount = 0; // capacity of offMeshLinks
    uint32_t freeOffMeshLink = kNavMeshNullLink;
    uint32_t activeOffMeshLink = kNavMeshNullLink;
};

// All link records and off-mesh records of the pool made free (ascending), none active.
void RechainRuntimeLinkPool(RuntimeLinkPool& pool);

struct NavMeshTileSlot
{
    uint32_t salt;
    uint32_t freeLinkIndex;
    NavMeshTileHeader* header;
    NavMeshPolygon* polygons;
    float* vertices;
    PolygonLink* links;
    NavMeshDetailSubMesh* detailMeshes;
    float* detailVertices;
    NavMeshDetailTriangle* detailTriangles;
    NavMeshBoundsNode* boundsNodes;
    TileOffMeshLink* offMeshLinks;
    unsigned char* data;
    int32_t dataSize;
    int32_t flags;
    NavMeshTileSlot* next;
};

// The corners of one of a polygon's detail triangles: indices below the polygon's vertex count
// name its own vertices, the rest the detail vertices of its sub-mesh.
inline void GetDetailTriangleVertices(const NavMeshTileSlot* tile, const NavMeshPolygon& polygon, const NavMeshDetailSubMesh& sub,
    const NavMeshDetailTriangle& triangle, const float* v[3])
{
    for (int k = 0; k < 3; ++k)
    {
        const int index = triangle.vertices[k];
        v[k] = index < polygon.vertexCount ? &tile->vertices[3 * polygon.vertices[index]]
                                           : &tile->detailVertices[3 * (sub.vertexBase + (uint32_t)(index - polygon.vertexCount))];
    }
}

enum : int32_t
{
    kTileFreeData = 1, // the mesh owns the block and frees it when the tile goes
};

const int kMaxTilesAtPosition = 32;

class TiledNavMesh
{
public:
    TiledNavMesh();
    ~TiledNavMesh();
    TiledNavMesh(const TiledNavMesh&) = delete;
    TiledNavMesh& operator=(const TiledNavMesh&) = delete;

    NavMeshStatus Init(const TileGridParameters& params, int slotCount);
    // The whole tile set of size bytes; every record's extent is checked before any tile is added.
    NavMeshStatus LoadTileSet(const unsigned char* data, size_t size);
    NavMeshStatus AddTile(unsigned char* data, int dataSize, int flags, TileRef lastRef, TileRef* result);
    NavMeshStatus RemoveTile(TileRef ref, unsigned char** data, int* dataSize);
    NavMeshStatus ReloadTile(const unsigned char* data, size_t size, int slotIndex);

    NavMeshTileSlot* GetTileAt(int x, int y, int layer) const;
    TileRef FindTileRef(int x, int y, int layer) const;
    int GetTilesAt(int x, int y, NavMeshTileSlot** slots, int max) const;
    int GetNeighbourTilesAt(int x, int y, int side, NavMeshTileSlot** slots, int max) const;
    NavMeshTileSlot* GetTileByRef(TileRef ref) const;
    int GetMaxTiles() const { return m_SlotCount; }
    NavMeshTileSlot* GetTile(int index) const { return &m_Slots[index]; }
    const NavMeshTileSlot* GetTileSlots() const { return m_Slots; }

    NavMeshStatus ResolvePolygon(PolygonRef ref, const NavMeshTileSlot** slot, const NavMeshPolygon** polygon) const;
    void ResolvePolygonUnchecked(PolygonRef ref, const NavMeshTileSlot** slot, const NavMeshPolygon** polygon) const
    {
        uint32_t salt, slotIndex, polygonIndex;
        DecodeRef(ref, salt, slotIndex, polygonIndex);
        *slot = &m_Slots[slotIndex];
        *polygon = &m_Slots[slotIndex].polygons[polygonIndex];
    }
    bool IsPolygonRefValid(PolygonRef ref) const;
    TileRef EncodeTileRef(const NavMeshTileSlot* slot) const;
    void ComputeTileCoordinates(const float* position, int* x, int* y) const;

    PolygonRef EncodeRef(uint32_t salt, uint32_t slotIndex, uint32_t polygonIndex) const
    {
        return (salt << (m_PolygonBits + m_TileBits)) | (slotIndex << m_PolygonBits) | polygonIndex;
    }
    void DecodeRef(PolygonRef ref, uint32_t& salt, uint32_t& slotIndex, uint32_t& polygonIndex) const
    {
        const uint32_t saltMask = (1u << m_SaltBits) - 1;
        const uint32_t tileMask = (1u << m_TileBits) - 1;
        const uint32_t polygonMask = (1u << m_PolygonBits) - 1;
        salt = (ref >> (m_PolygonBits + m_TileBits)) & saltMask;
        slotIndex = (ref >> m_PolygonBits) & tileMask;
        polygonIndex = ref & polygonMask;
    }

    // Linking (done by AddTile and RemoveTile) and in-tile queries.
    void LinkInternalEdges(NavMeshTileSlot* tile);
    void LinkExternalEdges(NavMeshTileSlot* tile, NavMeshTileSlot* target, int side);
    int FindPortalNeighbours(const NavMeshTileSlot* tile, const float* va, const float* vb, int side,
        PolygonRef* refs, float* intervals, int max) const;
    void UnlinkTileFrom(NavMeshTileSlot* tile, const NavMeshTileSlot* target);
    void LinkTileOffMeshLinks(NavMeshTileSlot* tile);
    void LinkExternalOffMeshLinks(NavMeshTileSlot* tile, NavMeshTileSlot* target, uint8_t side);
    int CollectTilePolygons(const NavMeshTileSlot* tile, const float* qmin, const float* qmax, PolygonRef* refs, int max) const;
    void ClosestPointOnTilePolygon(const NavMeshTileSlot* tile, int polygonIndex, const float* position, float* out) const;
    PolygonRef FindNearestTilePolygon(const NavMeshTileSlot* tile, const float* center, const float* extents, float* nearest) const;

    // Off-mesh links added while the game runs (named beyond their start tile's polygon count).
    PolygonRef AddRuntimeOffMeshLink(const float* start, const float* end, uint32_t userId, bool bidirectional, int area);
    void RemoveRuntimeOffMeshLink(PolygonRef ref);
    const RuntimeOffMeshLink* GetRuntimeOffMeshLink(PolygonRef ref) const;
    bool DecodeRuntimeLinkRef(PolygonRef ref, int* slotIndex, int* number) const;
    const PolygonLink* FirstRuntimeLink(int slotIndex, PolygonRef ref) const;
    const PolygonLink* NextRuntimeLink(int slotIndex, const PolygonLink* link) const;
    bool IsRuntimeLinkConnected(PolygonRef from, PolygonRef link) const;
    NavMeshStatus GetRuntimeLinkEndPoints(PolygonRef previous, const RuntimeOffMeshLink* record, int slotIndex, float* start,
        float* end) const;
    void RemoveRuntimeLinksBySide(int slotIndex, int side);
    void RemoveRuntimeLinksTo(PolygonRef polygon, PolygonRef target);
    void DetachRuntimeLinks(int slotIndex);
    void ResetRuntimeLinks();

    // State of off-mesh links of both kinds; the baked-only ones say so.
    bool GetTileOffMeshLink(PolygonRef ref, TileOffMeshLink** link, NavMeshPolygon** polygon) const;
    NavMeshStatus SetOffMeshLinkActive(PolygonRef ref, bool active);
    NavMeshStatus SetOffMeshLinkUserId(PolygonRef ref, uint32_t userId);
    NavMeshStatus SetOffMeshLinkCostOverride(PolygonRef ref, float cost);
    NavMeshStatus GetOffMeshLinkUserId(PolygonRef ref, uint32_t* userId) const;
    bool GetOffMeshLinkInfo(PolygonRef ref, uint32_t* userId, int* linkType, int* active) const;
    NavMeshStatus GetOffMeshLinkEndPoints(PolygonRef previous, PolygonRef link, float* start, float* end) const;
    void AdvanceChangeStamp()
    {
        if (++m_ChangeStamp == 0)
            m_ChangeStamp = 1;
    }

    int GetLoadedTileCount() const { return m_LoadedTileCount; }
    int GetPositionLookupSize() const { return m_PositionLookupSize; }
    int GetSaltBits() const { return m_SaltBits; }
    int GetTileBits() const { return m_TileBits; }
    int GetPolygonBits() const { return m_PolygonBits; }
    const float* GetOrigin() const { return m_Origin; }
    float GetTileWidth() const { return m_TileWidth; }
    float GetTileDepth() const { return m_TileDepth; }
    const RuntimeLinkPool* GetRuntimeLinkPool(int slotIndex) const { return &m_RuntimeLinkPools[slotIndex]; }
    uint32_t m_ChangeStamp = 1;

private:
    int ComputeLookupBucket(int x, int y) const
    {
        const uint32_t h = (uint32_t)x * 0x8DA6B343u + (uint32_t)y * 0xD8163841u;
        return (int)(h & (uint32_t)m_PositionLookupMask);
    }
    void LinkNewTile(NavMeshTileSlot* slot);
    uint32_t TakeRuntimeLink(RuntimeLinkPool& pool);
    RuntimeOffMeshLink* GetRuntimeRecord(PolygonRef ref, int* slotIndex) const;
    void UnlinkRemovedTile(NavMeshTileSlot* slot);
    NavMeshStatus AddCheckedCopy(const unsigned char* block, int dataSize, TileRef lastRef);
    void Release();

    RuntimeLinkPool* m_RuntimeLinkPools = nullptr;
    float m_Origin[3] = {};
    float m_TileWidth = 0.0f;
    float m_TileDepth = 0.0f;
    int32_t m_SlotCount = 0;
    int32_t m_PositionLookupSize = 0;
    int32_t m_PositionLookupMask = 0;
    int32_t m_LoadedTileCount = 0;
    NavMeshTileSlot** m_PositionLookup = nullptr;
    NavMeshTileSlot* m_FreeList = nullptr;
    NavMeshTileSlot* m_Slots = nullptr;
    int32_t m_SaltBits = 0;
    int32_t m_TileBits = 0;
    int32_t m_PolygonBits = 0;
};

TiledNavMesh* CreateTiledNavMesh();
void DestroyTiledNavMesh(TiledNavMesh* mesh);

// Checks a tile block against everything the mesh and its queries later read unchecked: sizes,
// counts, vertex indices and counts, neighbour codes, detail ranges and indices, bounds-tree leaves
// and skips, off-mesh polygons. Returns the status to refuse it with (success when it may be added);
// reason names the first fault found.
NavMeshStatus CheckNavMeshTileData(const unsigned char* data, int64_t dataSize, int maxPolygons, const char** reason);
