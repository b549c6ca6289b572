/*
 * Orders draw passes with std::sort, using comparators built as chains of keys in which the first
 * key that differs decides. Layer, order and queue lead for queue entries; opaque orders then
 * group by render state and use distance late, while transparent orders put distance ahead of
 * state. The pass sorters move small items that point into an untouched entry array, whereas the
 * pre-pass sorter moves the entries themselves. Shadow receivers are sorted by packed integer keys
 * instead.
 */
#include "Runtime/Rendering/RenderObjectSorting.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// A renderer at a NaN position has NaN distances; compared as they are they break the strict
// weak order the sort relies on (and may make it read past its range). All NaNs sort as the
// farthest distance.
inline float OrderedDistance(float d)
{
    // Larger distances are nearer, so once the earlier keys tie, negative infinity puts a NaN last
    // in an opaque list and first in a transparent one.
    return std::isnan(d) ? -INFINITY : d;
}

inline int32_t InstanceID(const Object* object)
{
    // A null material or shader counts as ID 0, so entries without one still have a fixed place in
    // the order.
    return object != nullptr ? object->GetInstanceID() : 0;
}

// The last two state keys of both loops: material instance ID, then pass index.
inline int CompareMaterialThenPass(const RenderQueueEntry& ea, const RenderQueueEntry& eb, uint32_t fa, uint32_t fb)
{
    if (ea.material != eb.material)
    {
        // IDs rather than addresses decide, so the order does not depend on where the objects were
        // allocated.
        const int32_t ma = InstanceID(ea.material), mb = InstanceID(eb.material);
        if (ma != mb)
            return ma < mb ? -1 : 1;
    }
    const uint32_t pa = fa & kSortPassIndexMask, pb = fb & kSortPassIndexMask;
    if (pa != pb)
        return pa < pb ? -1 : 1;
    return 0;
}

// -1: a before b, 1: b before a, 0: equal on the state keys.
inline int CompareStateKeys(const RenderQueueEntry& ea, const RenderQueueEntry& eb, uint32_t fa, uint32_t fb)
{
    // Among items whose earlier keys tie, those holding an object's first pass go ahead of later
    // passes.
    const uint32_t firstA = fa & kSortFirstPass, firstB = fb & kSortFirstPass;
    if (firstA != firstB)
        return firstA > firstB ? -1 : 1;
    if (ea.lightmapIndex != eb.lightmapIndex)
        return ea.lightmapIndex < eb.lightmapIndex ? -1 : 1;
    // Descending, so key 7 goes before key 0; the vertex-lit order reverses this.
    if (ea.staticBatchKey != eb.staticBatchKey)
        return ea.staticBatchKey > eb.staticBatchKey ? -1 : 1;
    // Reached with equal keys, so the slot index counts only when both are 0. Entries sharing a
    // non-zero key skip it and stay grouped by shader and material, whatever slot they came from.
    if (ea.staticBatchKey == 0 && eb.staticBatchKey == 0 && ea.materialIndex != eb.materialIndex)
        return ea.materialIndex < eb.materialIndex ? -1 : 1;
    if (ea.shader != eb.shader)
    {
        const int32_t sa = InstanceID(ea.shader), sb = InstanceID(eb.shader);
        if (sa != sb)
            return sa < sb ? -1 : 1;
    }
    return CompareMaterialThenPass(ea, eb, fa, fb);
}

// The vertex-lit state keys: no shader, static batch keys ascending.
inline int CompareVertexLitStateKeys(const RenderQueueEntry& ea, const RenderQueueEntry& eb, uint32_t fa, uint32_t fb)
{
    const uint32_t firstA = fa & kSortVertexLitFirstPass, firstB = fb & kSortVertexLitFirstPass;
    if (firstA != firstB)
        return firstA > firstB ? -1 : 1;
    if (ea.lightmapIndex != eb.lightmapIndex)
        return ea.lightmapIndex < eb.lightmapIndex ? -1 : 1;
    if (ea.staticBatchKey != eb.staticBatchKey)
        return ea.staticBatchKey < eb.staticBatchKey ? -1 : 1;
    if (ea.staticBatchKey == 0 && eb.staticBatchKey == 0 && ea.materialIndex != eb.materialIndex)
        return ea.materialIndex < eb.materialIndex ? -1 : 1;
    return CompareMaterialThenPass(ea, eb, fa, fb);
}

inline int CompareLayerOrderQueue(const RenderQueueEntry& ea, const RenderQueueEntry& eb)
{
    // These keys outrank both state and distance: an entry in sorting layer -1 comes before one in
    // layer 0 even if its queue is higher.
    if (ea.sortingLayer != eb.sortingLayer)
        return ea.sortingLayer < eb.sortingLayer ? -1 : 1;
    if (ea.sortingOrder != eb.sortingOrder)
        return ea.sortingOrder < eb.sortingOrder ? -1 : 1;
    if (ea.queue != eb.queue)
        return ea.queue < eb.queue ? -1 : 1;
    return 0;
}
} // namespace

bool RenderObjectSorter::OpaqueLess(const RenderSortItem& a, const RenderSortItem& b) const
{
    const RenderQueueEntry& ea = m_Entries[a.entryIndex];
    const RenderQueueEntry& eb = m_Entries[b.entryIndex];
    if (int c = CompareLayerOrderQueue(ea, eb))
        return c < 0;
    if (int c = CompareStateKeys(ea, eb, a.passFlags, b.passFlags))
        return c < 0;
    // Distance only settles ties on state: of -2 and -10, the item at -2 is nearer and is drawn
    // first.
    const float da = OrderedDistance(ea.distance), db = OrderedDistance(eb.distance);
    if (da != db)
        return da > db; // nearer first
    // The index makes the result repeatable, since std::sort does not keep the order of equal
    // items.
    return a.entryIndex < b.entryIndex;
}

bool RenderObjectSorter::TransparentLess(const RenderSortItem& a, const RenderSortItem& b) const
{
    const RenderQueueEntry& ea = m_Entries[a.entryIndex];
    const RenderQueueEntry& eb = m_Entries[b.entryIndex];
    if (int c = CompareLayerOrderQueue(ea, eb))
        return c < 0;
    // Distance comes before state, so drawing goes back to front at the cost of more state
    // changes: -10 is drawn before -2.
    const float da = OrderedDistance(ea.distance), db = OrderedDistance(eb.distance);
    if (da != db)
        return da < db; // farther first
    if (int c = CompareStateKeys(ea, eb, a.passFlags, b.passFlags))
        return c < 0;
    return a.entryIndex < b.entryIndex;
}

bool VertexLitOpaqueLess(const RenderQueueEntry* entries, const RenderSortItem& a, const RenderSortItem& b)
{
    const RenderQueueEntry& ea = entries[a.entryIndex];
    const RenderQueueEntry& eb = entries[b.entryIndex];
    if (int c = CompareLayerOrderQueue(ea, eb))
        return c < 0;
    if (int c = CompareVertexLitStateKeys(ea, eb, a.passFlags, b.passFlags))
        return c < 0;
    const float da = OrderedDistance(ea.distance), db = OrderedDistance(eb.distance);
    if (da != db)
        return da > db; // nearer first
    return a.entryIndex < b.entryIndex;
}

bool VertexLitTransparentLess(const RenderQueueEntry* entries, const RenderSortItem& a, const RenderSortItem& b)
{
    const RenderQueueEntry& ea = entries[a.entryIndex];
    const RenderQueueEntry& eb = entries[b.entryIndex];
    if (int c = CompareLayerOrderQueue(ea, eb))
        return c < 0;
    const float da = OrderedDistance(ea.distance), db = OrderedDistance(eb.distance);
    if (da != db)
        return da < db; // farther first
    // Passes of one object share an entry and so a distance; the state keys then put its first
    // pass ahead.
    if (int c = CompareVertexLitStateKeys(ea, eb, a.passFlags, b.passFlags))
        return c < 0;
    return a.entryIndex < b.entryIndex;
}

void SortVertexLitRenderItems(RenderSortItem* items, size_t count, const RenderQueueEntry* entries, bool opaque)
{
    if (opaque)
        std::sort(items, items + count, [entries](const RenderSortItem& a, const RenderSortItem& b) {
            return VertexLitOpaqueLess(entries, a, b);
        });
    else
        std::sort(items, items + count, [entries](const RenderSortItem& a, const RenderSortItem& b) {
            return VertexLitTransparentLess(entries, a, b);
        });
}

void SortRenderItems(RenderSortItem* items, size_t count, const RenderQueueEntry* entries, bool opaque)
{
    const RenderObjectSorter sorter(entries);
    if (opaque)
        std::sort(items, items + count,
                  [&sorter](const RenderSortItem& a, const RenderSortItem& b) { return sorter.OpaqueLess(a, b); });
    else
        std::sort(items, items + count,
                  [&sorter](const RenderSortItem& a, const RenderSortItem& b) { return sorter.TransparentLess(a, b); });
}

bool ReplacementItemLess(const ReplacementRenderItem& a, const ReplacementRenderItem& b)
{
    if (a.sortingLayer != b.sortingLayer)
        return a.sortingLayer < b.sortingLayer;
    if (a.sortingOrder != b.sortingOrder)
        return a.sortingOrder < b.sortingOrder;
    if (a.subShaderIndex != b.subShaderIndex)
        return a.subShaderIndex < b.subShaderIndex;
    return OrderedDistance(a.distance) > OrderedDistance(b.distance); // nearer first
}

void SortReplacementItems(ReplacementRenderItem* items, size_t count)
{
    std::sort(items, items + count, ReplacementItemLess);
}

bool PrePassEntryLess(const RenderQueueEntry& a, const RenderQueueEntry& b)
{
    if (int c = CompareLayerOrderQueue(a, b))
        return c < 0;
    if (a.lightmapIndex != b.lightmapIndex)
        return a.lightmapIndex < b.lightmapIndex;
    if (a.staticBatchKey != b.staticBatchKey)
        return a.staticBatchKey > b.staticBatchKey;
    if (a.material != b.material)
        return InstanceID(a.material) < InstanceID(b.material);
    return OrderedDistance(a.distance) > OrderedDistance(b.distance);
}

void SortPrePassEntries(RenderQueueEntry* entries, size_t count)
{
    // Moves the entries themselves, so an entryIndex taken before this call may name a different
    // entry afterwards.
    std::sort(entries, entries + count, PrePassEntryLess);
}

uint32_t ComputeShadowCollectorSortKey(int32_t casterSortKey, int32_t transformType, float clipDepth)
{
    uint32_t depth;
    // The range checks come before the cast, as converting a NaN or out-of-range float to an
    // unsigned integer is undefined. Exactly 1.0 takes the next branch and gives the same 16383.
    if (clipDepth > 1.0f)
        depth = 16383u;
    else if (clipDepth > 0.0f)
        depth = (uint32_t)(clipDepth * 16383.0f);
    else
        depth = 0u; // below 0 and NaN
    // For caster key 3, transform type 1 and depth 0.5, the depth truncates to 8191 and (3 << 16)
    // | (1 << 14) | 8191 is 0x35FFF. Only the low 16 bits of the caster key survive the shift.
    return ((uint32_t)casterSortKey << 16) | (((uint32_t)transformType & 3u) << 14) | (depth & 0x3FFFu);
}

void SortShadowCollectorData(ShadowCollectorSortData* records, size_t count)
{
    std::sort(records, records + count, [](const ShadowCollectorSortData& a, const ShadowCollectorSortData& b) {
        // Equal material keys form a run of neighbours, ordered inside by caster key, then
        // transform type, then rising depth.
        if (a.materialKey != b.materialKey)
            return a.materialKey < b.materialKey;
        return a.sortKey < b.sortKey;
    });
}
