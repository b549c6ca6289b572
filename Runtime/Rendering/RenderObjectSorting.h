#pragma once
// The orders in which the forward loop draws its passes: opaque items grouped by state and
// roughly front to back, transparent ones back to front first; the order of replacement-shader
// draws; and the order of the shadow collector's receivers.
#include <cstdint>

#include "Runtime/Rendering/RenderQueue.h"

// One pass of an object the forward loop draws.
struct RenderSortItem
{
    int32_t entryIndex;
    // Bits 0-7 pass index, 8-15 pass type, bit 24 the object's first pass, bit 25 the object has
    // two or more passes.
    uint32_t passFlags;
};

enum : uint32_t
{
    kSortPassIndexMask = 0xFFu,
    kSortPassTypeShift = 8,
    kSortFirstPass = 1u << 24,
    kSortMultiPass = 1u << 25,
    // The vertex-lit loop's flags (it stores no pass type).
    kSortVertexLitFirstPass = 1u << 16,
    kSortVertexLitMultiPass = 1u << 17,
};

class RenderObjectSorter
{
public:
    explicit RenderObjectSorter(const RenderQueueEntry* entries) : m_Entries(entries) {}
    bool OpaqueLess(const RenderSortItem& a, const RenderSortItem& b) const;
    bool TransparentLess(const RenderSortItem& a, const RenderSortItem& b) const;

private:
    const RenderQueueEntry* m_Entries;
};

// The vertex-lit loop's orders: no shader key, static batch keys ascending.
bool VertexLitOpaqueLess(const RenderQueueEntry* entries, const RenderSortItem& a, const RenderSortItem& b);
bool VertexLitTransparentLess(const RenderQueueEntry* entries, const RenderSortItem& a, const RenderSortItem& b);
void SortVertexLitRenderItems(RenderSortItem* items, size_t count, const RenderQueueEntry* entries, bool opaque);

// Sorts items by the opaque or the transparent order.
void SortRenderItems(RenderSortItem* items, size_t count, const RenderQueueEntry* entries, bool opaque);

class Material;
class Shader;
struct VisibleNode;

// One object and material slot drawn with a replacement shader.
struct ReplacementRenderItem
{
    // Larger is nearer the camera.
    float distance;
    // The replacement shader's sub-shader.
    int32_t subShaderIndex;
    Material* material;
    const VisibleNode* node;
    Shader* shader;
    int32_t materialIndex;
    int16_t sortingLayer;
    int16_t sortingOrder;
};

// Sorting layer, sorting order, sub-shader, then nearer first (NaN distances as the farthest).
bool ReplacementItemLess(const ReplacementRenderItem& a, const ReplacementRenderItem& b);
void SortReplacementItems(ReplacementRenderItem* items, size_t count);

// The deferred base pass's order of the entries themselves: sorting layer, sorting order, queue,
// lightmap index, static batch key descending, then material instance ID, or for the same material
// the nearer first (NaN distances as the farthest).
bool PrePassEntryLess(const RenderQueueEntry& a, const RenderQueueEntry& b);
void SortPrePassEntries(RenderQueueEntry* entries, size_t count);

// A shadow-collector receiver: sort key (caster sort key, transform type, depth), the material's
// state hash and the entry.
struct ShadowCollectorSortData
{
    uint32_t sortKey;
    uint32_t materialKey;
    int32_t entryIndex;
};
static_assert(sizeof(ShadowCollectorSortData) == 12, "collector records are 12 bytes");

// Caster sort key in bits 16-31, transform type in 14-15, the clip-space depth (0..1, clamped
// below, 16383 above 1) in bits 0-13.
uint32_t ComputeShadowCollectorSortKey(int32_t casterSortKey, int32_t transformType, float clipDepth);
// By material key, then sort key (both unsigned).
void SortShadowCollectorData(ShadowCollectorSortData* records, size_t count);
