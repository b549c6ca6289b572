#pragma once
// The occlusion-culling kit as the engine calls it. Callers allocate every kit object's memory
// themselves; the kit builds its objects in those blocks. The installed kit is the null kit unless
// something (a test) installs another.
#include <cstddef>
#include <cstdint>

struct OcclusionData;
struct OcclusionQuery;
struct OcclusionShadowContext;

// Block sizes the callers allocate.
constexpr size_t kOcclusionQueryBlockSize = 102400;
constexpr size_t kOcclusionBufferBlockSize = 67584;
constexpr size_t kOcclusionShadowContextBlockSize = 40975;

// The portal query's answer when it cannot cull for this camera (for example outside the baked
// volume).
constexpr int32_t kOcclusionQueryFailed = 5;

// A caller-owned buffer of indices; the size never exceeds the capacity.
struct OcclusionIndexList
{
    int32_t* buffer = nullptr;
    int32_t capacity = 0;
    int32_t size = 0;

    void Set(int32_t* b, int32_t cap, int32_t s) { buffer = b; capacity = cap; size = s < cap ? s : cap; }
    int32_t GetSize() const { return size < capacity ? size : capacity; }
    void SetSize(int32_t s) { size = s < capacity ? s : capacity; }
};

// A camera's visibility: the visible baked objects, the visible clusters, and the occlusion buffer
// that box tests read after the portal query.
struct OcclusionVisibility
{
    OcclusionIndexList* objects = nullptr;
    OcclusionIndexList* clusters = nullptr;
    void* occlusionBuffer = nullptr;
};

// The kit's camera: world-to-clip matrix (column-major), position, extra clip planes (a, b, c, d
// each).
struct OcclusionCamera
{
    float worldToClip[16] = {};
    float position[3] = {};
    const float* extraPlanes = nullptr;
    int32_t extraPlaneCount = 0;
};

class OcclusionKit
{
public:
    virtual ~OcclusionKit() {}

    // Null when the bytes are no data the kit can use.
    virtual OcclusionData* LoadData(const uint8_t* bytes, size_t size) = 0;
    // True: the data are too old to use.
    virtual bool IsOldFormat(const OcclusionData* data) = 0;
    // Size in bytes of the stored form, and the stored form itself.
    virtual size_t GetDataSize(const OcclusionData* data) = 0;
    virtual const uint8_t* GetDataBytes(const OcclusionData* data) = 0;
    virtual void FreeData(OcclusionData* data) = 0;

    virtual int32_t GetObjectCount(const OcclusionData* data) = 0;
    virtual int32_t GetGateCount(const OcclusionData* data) = 0;
    virtual int32_t GetClusterCount(const OcclusionData* data) = 0;
    // The numbers given at baking.
    virtual int32_t GetObjectUserIndex(const OcclusionData* data, int32_t object) = 0;
    virtual int32_t GetGateUserIndex(const OcclusionData* data, int32_t gate) = 0;

    // Built in a block of kOcclusionQueryBlockSize bytes; destroying it frees nothing.
    virtual OcclusionQuery* CreateQuery(void* block, const OcclusionData* data) = 0;
    virtual void DestroyQuery(OcclusionQuery* query) = 0;
    // The query reads the portal states from the words (bit i of word i / 32 is gate i).
    virtual void SetGateStates(OcclusionQuery* query, uint32_t* gateWords) = 0;
    virtual void SetDebugWord(OcclusionQuery* query, int32_t word) = 0;

    // An empty occlusion buffer built at the start of a block of kOcclusionBufferBlockSize bytes
    // (the caller frees the block through the returned pointer).
    virtual void* CreateOcclusionBuffer(void* block) = 0;
    // Fills the visibility's object and cluster lists and readies its occlusion buffer; returns
    // kOcclusionQueryFailed when it cannot answer, any other value is success.
    virtual int32_t QueryPortalVisibility(OcclusionQuery* query, int32_t flags, OcclusionVisibility& visibility,
                                          const OcclusionCamera& camera) = 0;
    // Non-zero when the box may be visible.
    virtual bool TestBox(void* occlusionBuffer, const float minCorner[3], const float maxCorner[3]) = 0;

    // Reduces the light list in place (order kept) to the lights whose spheres (x, y, z, radius
    // each) the camera's visible clusters can see.
    virtual void QueryLights(OcclusionQuery* query, OcclusionIndexList& lights, const float* spheres, int32_t count,
                             const OcclusionIndexList& clusters) = 0;
    // Shadow casters of a directional light: a context built at the start of a 16-aligned block of
    // kOcclusionShadowContextBlockSize bytes from the camera's visibility, the light direction, the
    // dynamic boxes (min x, y, z, max x, y, z each) and the indices of the visible dynamic boxes.
    virtual OcclusionShadowContext* CreateShadowContext(void* block, const OcclusionData* data,
                                                        const OcclusionVisibility& camera, const float lightDirection[3],
                                                        const float* boxes, int32_t boxCount,
                                                        const OcclusionIndexList& visibleDynamic) = 0;
    // Baked object indices of the casters.
    virtual void QueryStaticCasters(OcclusionQuery* query, OcclusionShadowContext* context, OcclusionIndexList& out) = 0;
    // Indices into the boxes of the casters.
    virtual void QueryDynamicCasters(OcclusionQuery* query, OcclusionShadowContext* context, OcclusionIndexList& out,
                                     const float* boxes, int32_t boxCount) = 0;
};

// Bytes of the gate-state block for a gate count: ((gates + 31) >> 3) rounded down to a multiple
// of 4.
inline size_t GetOcclusionGateStateSize(int32_t gates)
{
    if (gates <= 0)
        return 0;
    return (((size_t)gates + 31) >> 3) & ~(size_t)3;
}

OcclusionKit& GetOcclusionKit();
// Null reinstalls the null kit.
void SetOcclusionKit(OcclusionKit* kit);
