#pragma once
// The stored navigation mesh: the tile set ("MSET" 1) and the tile data blocks ("DNAV" 13) inside it.
// Every record keeps its stored width; a loaded block is used in place, so these structs are the
// bytes themselves.
#include <cstddef>
#include <cstdint>

typedef uint32_t NavMeshStatus;
typedef uint32_t PolygonRef;
typedef uint32_t TileRef;

enum : NavMeshStatus
{
    kNavMeshSuccess = 0x40000000u,
    kNavMeshFailure = 0x80000000u,
    kNavMeshInProgress = 0x20000000u,
    kNavMeshWrongMagic = 0x01u,
    kNavMeshWrongVersion = 0x02u,
    kNavMeshOutOfMemory = 0x04u,
    kNavMeshInvalidParam = 0x08u,
    kNavMeshBufferTooSmall = 0x10u,
    kNavMeshOutOfNodes = 0x20u,
    kNavMeshPartialResult = 0x40u,
};

// Callers test a status as a signed word.
inline bool NavMeshFailed(NavMeshStatus status) { return (int32_t)status < 0; }
inline bool NavMeshSucceeded(NavMeshStatus status) { return (status & kNavMeshSuccess) != 0; }

const uint32_t kNavMeshSetMagic = 0x4D534554u; // "MSET"
const int32_t kNavMeshSetVersion = 1;
const uint32_t kNavMeshTileMagic = 0x444E4156u; // "DNAV"
const int32_t kNavMeshTileVersion = 13;

const uint32_t kNavMeshNullLink = 0xFFFFFFFFu;
const uint16_t kNavMeshExternalLink = 0x8000;
const uint8_t kNavMeshNoSide = 0xFF;
const int kNavMeshMaxPolygonVertices = 6;
const uint32_t kNavMeshTileNoDetail = 1;  // tile header flag: every polygon is its own detail
const uint8_t kOffMeshLinkBidirectional = 1;

enum NavMeshPolygonKind
{
    kPolygonKindGround = 0,
    kPolygonKindOffMeshLink = 1,
};

struct TileGridParameters
{
    float origin[3];
    float tileWidth;
    float tileDepth;
    int32_t maxTiles;
    int32_t maxPolygons;
};
static_assert(sizeof(TileGridParameters) == 28);

struct NavMeshTileSetHeader
{
    uint32_t magic;
    int32_t version;
    int32_t tileCount;
    TileGridParameters params;
};
static_assert(sizeof(NavMeshTileSetHeader) == 40);

// Each record of the set: a tile reference and a data size, then that many bytes of tile data.
struct NavMeshTileSetRecord
{
    uint32_t tileRef;
    int32_t dataSize;
};
static_assert(sizeof(NavMeshTileSetRecord) == 8);

struct NavMeshTileHeader
{
    uint32_t magic;
    int32_t version;
    int32_t x;
    int32_t y;
    int32_t layer;
    uint32_t userId;
    int32_t polygonCount;
    int32_t vertexCount;
    int32_t linkCapacity;
    int32_t detailMeshCount;
    int32_t detailVertexCount;
    int32_t detailTriangleCount;
    int32_t boundsNodeCount;
    int32_t offMeshLinkCount;
    int32_t offMeshBase;
    uint32_t flags;
    float agentHeight;
    float agentRadius;
    float agentClimb;
    float boundsMin[3];
    float boundsMax[3];
    float boundsQuantFactor;
};
static_assert(sizeof(NavMeshTileHeader) == 104);
const int kNavMeshTileHeaderWords = 26;
static_assert(sizeof(NavMeshTileHeader) == kNavMeshTileHeaderWords * 4);

struct NavMeshPolygon
{
    uint32_t firstLink;
    uint16_t vertices[kNavMeshMaxPolygonVertices];
    uint16_t neighbours[kNavMeshMaxPolygonVertices];
    uint32_t flags;
    uint8_t vertexCount;
    uint8_t areaAndKind;
    uint8_t padding[2];

    uint8_t GetArea() const { return areaAndKind & 0x3F; }
    uint8_t GetKind() const { return areaAndKind >> 6; }
};
static_assert(sizeof(NavMeshPolygon) == 36);
static_assert(offsetof(NavMeshPolygon, flags) == 28 && offsetof(NavMeshPolygon, vertexCount) == 32);

struct PolygonLink
{
    PolygonRef ref;
    uint32_t next;
    uint8_t edge;
    uint8_t side;
    uint8_t portalMin;
    uint8_t portalMax;
};
static_assert(sizeof(PolygonLink) == 12);

struct NavMeshDetailSubMesh
{
    uint32_t vertexBase;
    uint32_t triangleBase;
    uint16_t vertexCount;
    uint16_t triangleCount;
};
static_assert(sizeof(NavMeshDetailSubMesh) == 12);

struct NavMeshDetailTriangle
{
    uint16_t vertices[3];
    uint16_t edgeFlags;
};
static_assert(sizeof(NavMeshDetailTriangle) == 8);

struct NavMeshBoundsNode
{
    uint16_t boundsMin[3];
    uint16_t boundsMax[3];
    int32_t index;
};
static_assert(sizeof(NavMeshBoundsNode) == 16);

struct TileOffMeshLink
{
    float start[3];
    float end[3];
    float radius;
    float costOverride;
    uint16_t polygon;
    uint8_t flags;
    uint8_t side;
    uint32_t userId;
};
static_assert(sizeof(TileOffMeshLink) == 40);
static_assert(offsetof(TileOffMeshLink, polygon) == 32 && offsetof(TileOffMeshLink, userId) == 36);

// The byte length a tile block's counts call for, in 64-bit arithmetic (negative counts give -1).
inline int64_t NavMeshTileDataSize(const NavMeshTileHeader& h)
{
    const int32_t counts[] = {h.vertexCount, h.polygonCount, h.linkCapacity, h.detailMeshCount,
        h.detailVertexCount, h.detailTriangleCount, h.boundsNodeCount, h.offMeshLinkCount};
    for (int32_t c : counts)
        if (c < 0)
            return -1;
    return (int64_t)sizeof(NavMeshTileHeader) + 12 * (int64_t)h.vertexCount + 36 * (int64_t)h.polygonCount +
        12 * (int64_t)h.linkCapacity + 12 * (int64_t)h.detailMeshCount + 12 * (int64_t)h.detailVertexCount +
        8 * (int64_t)h.detailTriangleCount + 16 * (int64_t)h.boundsNodeCount + 40 * (int64_t)h.offMeshLinkCount;
}

// Corner flags of a straightened path.
enum : uint8_t
{
    kCornerStart = 1,
    kCornerEnd = 2,
    kCornerOffMeshLink = 4,
};
