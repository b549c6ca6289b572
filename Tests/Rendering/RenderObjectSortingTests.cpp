// The forward loop's pass orders: a table of entry pairs that differ in one key, the opaque and
// transparent answers for each, and NaN distances sorted as one fixed (farthest) value; the same
// for the replacement-shader order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Rendering/RenderObjectSorting.h"

namespace
{
// Both sides of a pair start from this same entry, so the keys a case sets are the only ones that
// can differ. The remaining fields are zero, which leaves distances and static batch keys equal
// unless a maker changes them.
RenderQueueEntry BaseEntry()
{
    RenderQueueEntry e = {};
    e.queue = 2000;
    e.lightmapIndex = 255;
    return e;
}

// One pair of items to compare. The makers write both to an entry and to the pass flags of the
// item that points at it, because the sort keys are spread over the two. The lambdas in the tables
// capture nothing, so they convert to these plain function pointers.
struct KeyCase
{
    const char* name;
    void (*makeA)(RenderQueueEntry&, uint32_t&);
    void (*makeB)(RenderQueueEntry&, uint32_t&);
    // The tests also expect the negated value for B before A, so a single flag per order describes
    // both directions.
    bool opaqueALess;      // A before B in the opaque order
    bool transparentALess; // and in the transparent order
};

// Distances grow toward the viewer: -1 is nearer than -5. Several cases give the distance the
// opposite answer to show which key is stronger. With queue 1000 at -10 against queue 2000 at 10,
// nearest-first would put B ahead in the opaque order, yet A is expected first because the queue
// is compared earlier.
const KeyCase kCases[] = {
    {"sorting layer -1 before 0", [](RenderQueueEntry& e, uint32_t&) { e.sortingLayer = -1; },
     [](RenderQueueEntry& e, uint32_t&) { e.sortingLayer = 0; }, true, true},
    {"sorting order ascending", [](RenderQueueEntry& e, uint32_t&) { e.sortingOrder = 1; },
     [](RenderQueueEntry& e, uint32_t&) { e.sortingOrder = 2; }, true, true},
    {"queue ascending over distance", [](RenderQueueEntry& e, uint32_t&) { e.queue = 1000; e.distance = -10; },
     [](RenderQueueEntry& e, uint32_t&) { e.queue = 2000; e.distance = 10; }, true, true},
    {"first pass first; transparent: distance first",
     [](RenderQueueEntry& e, uint32_t& f) { f |= kSortFirstPass; e.distance = -5; },
     [](RenderQueueEntry& e, uint32_t&) { e.distance = -1; }, true, true},
    {"nearer first when opaque, farther first when transparent",
     [](RenderQueueEntry& e, uint32_t&) { e.distance = -1; }, [](RenderQueueEntry& e, uint32_t&) { e.distance = -5; },
     true, false},
    {"lightmap index ascending (unsigned)", [](RenderQueueEntry& e, uint32_t&) { e.lightmapIndex = 3; },
     [](RenderQueueEntry& e, uint32_t&) { e.lightmapIndex = 255; }, true, true},
    {"static batch key descending", [](RenderQueueEntry& e, uint32_t&) { e.staticBatchKey = 7; },
     [](RenderQueueEntry& e, uint32_t&) { e.staticBatchKey = 3; }, true, true},
    {"material index only without static batch keys: ignored",
     [](RenderQueueEntry& e, uint32_t&) { e.staticBatchKey = 5; e.materialIndex = 2; e.distance = -5; },
     [](RenderQueueEntry& e, uint32_t&) { e.staticBatchKey = 5; e.materialIndex = 1; e.distance = -1; }, false, true},
    // Opaque: the state key before the distance; transparent: the distance (B is farther) first.
    {"material index ascending", [](RenderQueueEntry& e, uint32_t&) { e.materialIndex = 1; e.distance = -1; },
     [](RenderQueueEntry& e, uint32_t&) { e.materialIndex = 2; e.distance = -5; }, true, false},
    {"pass index ascending", [](RenderQueueEntry& e, uint32_t& f) { f |= 0; e.distance = -1; },
     [](RenderQueueEntry& e, uint32_t& f) { f |= 1; e.distance = -5; }, true, false},
};
} // namespace

// Runs each row of the table through both comparisons in both directions, without sorting a list,
// so a failure points at one key.
TEST(RenderObjectSorting, EachKeyOrdersOpaqueAndTransparentItems)
{
    for (const KeyCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        RenderQueueEntry entries[2] = {BaseEntry(), BaseEntry()};
        // The first member is the index into entries, the second the pass flags. The flags start
        // at zero, so a pass bit is present only where a maker sets it.
        RenderSortItem a = {0, 0}, b = {1, 0};
        c.makeA(entries[0], a.passFlags);
        c.makeB(entries[1], b.passFlags);
        const RenderObjectSorter sorter(entries);
        EXPECT_EQ(c.opaqueALess, sorter.OpaqueLess(a, b));
        // A strict order must not answer true in both directions for the same two items, or a
        // standard sort may misbehave. The swapped call therefore has to give the opposite result.
        EXPECT_EQ(!c.opaqueALess, sorter.OpaqueLess(b, a));
        EXPECT_EQ(c.transparentALess, sorter.TransparentLess(a, b));
        EXPECT_EQ(!c.transparentALess, sorter.TransparentLess(b, a));
    }
}

TEST(RenderObjectSorting, EqualItemsKeepTheirEntryOrder)
{
    // With all keys and flags equal, only the entry index is left to decide, so entry 0 goes
    // before entry 1. This makes the order total: the result doesn't depend on whether the sort
    // itself is stable.
    RenderQueueEntry entries[2] = {BaseEntry(), BaseEntry()};
    const RenderObjectSorter sorter(entries);
    const RenderSortItem a = {0, kSortFirstPass}, b = {1, kSortFirstPass};
    EXPECT_TRUE(sorter.OpaqueLess(a, b));
    EXPECT_FALSE(sorter.OpaqueLess(b, a));
    // An item is never less than itself, which a strict weak order requires. A fallback on the
    // index using <= instead of < would fail here.
    EXPECT_FALSE(sorter.OpaqueLess(a, a));
    EXPECT_TRUE(sorter.TransparentLess(a, b));
}

// NaN distances (a renderer at a NaN position) order as the farthest value, so the order stays a
// strict weak order and the sort stays in its range: with NaNs among many items the result is the
// order of the same items with -infinity in their place.
TEST(RenderObjectSorting, NaNDistancesSortAsTheFarthestDistance)
{
    // Every third entry gets a NaN, which makes 67 of the 200, spread evenly between the ordinary
    // distances.
    const int count = 200;
    for (bool opaque : {true, false})
    {
        SCOPED_TRACE(opaque ? "opaque" : "transparent");
        std::vector<RenderQueueEntry> withNaN(count, BaseEntry()), withInfinity(count, BaseEntry());
        std::vector<RenderSortItem> items(count), reference(count);
        for (int i = 0; i < count; ++i)
        {
            // Gives scattered whole numbers from -50 to 50 that are the same on each run. For i =
            // 2 it is 74 - 50 = 24, and i = 103 gives 24 again, so there are also equal distances
            // that must be settled by the entry index.
            const float d = (i % 3 == 0) ? NAN : (float)((i * 37) % 101) - 50.0f;
            withNaN[i].distance = d;
            // The reference list has no NaN, so plain float comparison already orders it properly.
            // Negative infinity lies below all the finite distances, which makes it the farthest.
            withInfinity[i].distance = std::isnan(d) ? -INFINITY : d;
            items[i] = reference[i] = RenderSortItem{i, kSortFirstPass};
        }
        const RenderObjectSorter sorter(withNaN.data());
        // Both items are looked up in withNaN, where entries 0 and 3 are both NaN because their
        // indices are multiples of three. infItem therefore also stands at a NaN distance here.
        const RenderSortItem nanItem = {0, kSortFirstPass}, infItem = {3, kSortFirstPass};
        EXPECT_FALSE(opaque ? sorter.OpaqueLess(nanItem, nanItem) : sorter.TransparentLess(nanItem, nanItem));
        // Two NaNs compare equal on distance and fall back to the entry index.
        EXPECT_TRUE(opaque ? sorter.OpaqueLess(nanItem, infItem) : sorter.TransparentLess(nanItem, infItem));

        // Only the small items are reordered. The entries stay where they are, so entryIndex still
        // leads to the right distance afterwards.
        SortRenderItems(items.data(), items.size(), withNaN.data(), opaque);
        SortRenderItems(reference.data(), reference.size(), withInfinity.data(), opaque);
        // The lists can be compared position by position because the index fallback leaves exactly
        // one correct order, even among equal distances.
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(reference[i].entryIndex, items[i].entryIndex) << i;
        // Opaque draws the NaN objects last, transparent first.
        EXPECT_TRUE(std::isnan(withNaN[items[opaque ? count - 1 : 0].entryIndex].distance));
    }
}

namespace
{
// Builds an item from just the keys under test. The id is stored in materialIndex, where the test
// with many items reads it back to recognise each item after sorting.
ReplacementRenderItem Item(int16_t layer, int16_t order, int32_t subShader, float distance, int32_t id = 0)
{
    ReplacementRenderItem item = {};
    item.sortingLayer = layer;
    item.sortingOrder = order;
    item.subShaderIndex = subShader;
    item.distance = distance;
    item.materialIndex = id;
    return item;
}
} // namespace

// Sorting layer before any distance, then sorting order, then the sub-shader, then nearer first.
TEST(RenderObjectSorting, ReplacementItemsByLayerOrderSubShaderThenNearest)
{
    struct Case
    {
        const char* name;
        ReplacementRenderItem a, b;
    };
    // A goes first in each pair, and where possible the later keys favour B. In the sorting order
    // case A has sub-shader 1 and distance -100 against 0 and 5, so both would put B first, but
    // order -3 before 2 decides earlier.
    const Case cases[] = {
        {"layer -1 before 0 however far", Item(-1, 0, 0, -100.0f), Item(0, 0, 0, 5.0f)},
        {"order ascending", Item(0, -3, 1, -100.0f), Item(0, 2, 0, 5.0f)},
        {"sub-shader ascending before distance", Item(0, 0, 0, -100.0f), Item(0, 0, 1, 5.0f)},
        {"nearer (larger) first", Item(0, 0, 1, -2.0f), Item(0, 0, 1, -7.0f)},
        {"a NaN distance after any number", Item(0, 0, 1, -1e30f), Item(0, 0, 1, NAN)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(ReplacementItemLess(c.a, c.b));
        EXPECT_FALSE(ReplacementItemLess(c.b, c.a));
    }
    // Treating NaN as the farthest value must not make it less than itself. Two such items have to
    // count as equal.
    const ReplacementRenderItem nan = Item(0, 0, 0, NAN);
    EXPECT_FALSE(ReplacementItemLess(nan, nan));
}

// NaN distances among many replacement items: the sort stays in its range and gives the order of
// the same items with -infinity in their place (NaNs last in their layer and sub-shader group).
TEST(RenderObjectSorting, ReplacementItemsWithNaNDistancesSortAsTheFarthest)
{
    const int count = 300;
    std::vector<ReplacementRenderItem> items, reference;
    for (int i = 0; i < count; ++i)
    {
        // The same scattered distances as in the forward test, with a NaN at each multiple of
        // three.
        const float d = (i % 3 == 0) ? NAN : (float)((i * 37) % 101) - 50.0f;
        // The index also picks the group: its parity is the layer, and half of it modulo three the
        // sub-shader. Item 5 gets layer 1, sub-shader 2 and distance 84 - 50 = 34. The last
        // argument tags the item with its starting position.
        items.push_back(Item((int16_t)(i % 2), 0, (i / 2) % 3, d, i));
        reference.push_back(Item((int16_t)(i % 2), 0, (i / 2) % 3, std::isnan(d) ? -INFINITY : d, i));
    }
    SortReplacementItems(items.data(), items.size());
    SortReplacementItems(reference.data(), reference.size());
    // Equal items may come in any order: compare the keys, and that every item is still there.
    std::vector<int> seen(count, 0);
    for (int i = 0; i < count; ++i)
    {
        ASSERT_EQ(reference[i].sortingLayer, items[i].sortingLayer) << i;
        ASSERT_EQ(reference[i].subShaderIndex, items[i].subShaderIndex) << i;
        // NaN is unequal to everything, itself included, so it has to be mapped to the reference's
        // negative infinity before the two can be compared.
        const float d = std::isnan(items[i].distance) ? -INFINITY : items[i].distance;
        ASSERT_EQ(reference[i].distance, d) << i;
        ++seen[items[i].materialIndex];
    }
    // Each starting position must turn up exactly once. An item that was lost or copied over
    // another while swapping would leave a 0 and a 2 here, even if the keys looked right.
    EXPECT_EQ(std::vector<int>(count, 1), seen);
}

TEST(RenderObjectSorting, ShadowCollectorKeysAndOrder)
{
    // The first argument sits from bit 16 up, the second in bits 14 and 15, and the distance in
    // the low 14 bits. A distance of 1.5 is clamped to 1, hence 16383, so it can't spill into the
    // bits above.
    EXPECT_EQ((5u << 16) | (2u << 14) | 16383u, ComputeShadowCollectorSortKey(5, 2, 1.5f));
    // A negative distance is clamped to 0. Converting it to unsigned directly would not give a
    // usable key.
    EXPECT_EQ(0u, ComputeShadowCollectorSortKey(0, 0, -0.5f));
    // The scaled distance is cut, not rounded: 0.5 * 16383 is 8191.5 and becomes 8191.
    EXPECT_EQ((uint32_t)(0.5f * 16383.0f), ComputeShadowCollectorSortKey(0, 0, 0.5f));
    EXPECT_EQ(3u << 14, ComputeShadowCollectorSortKey(0, 7, 0.0f)); // only the low two bits
    // The second member is compared first and the first member breaks ties, both ascending. The
    // record with 2 leads although its first member, 5, is the largest; the two with 9 follow as
    // 0, then 1. The third member is the entry index checked below.
    ShadowCollectorSortData records[3] = {{1, 9, 0}, {5, 2, 1}, {0, 9, 2}};
    SortShadowCollectorData(records, 3);
    EXPECT_EQ(1, records[0].entryIndex);
    EXPECT_EQ(2, records[1].entryIndex);
    EXPECT_EQ(0, records[2].entryIndex);
}

namespace
{
// The vertex-lit orders: first-pass flag in bit 16, static batch keys ascending, no shader key.
const KeyCase kVertexLitCases[] = {
    {"sorting layer -1 before 0", [](RenderQueueEntry& e, uint32_t&) { e.sortingLayer = -1; },
     [](RenderQueueEntry& e, uint32_t&) { e.sortingLayer = 0; }, true, true},
    {"queue ascending over distance", [](RenderQueueEntry& e, uint32_t&) { e.queue = 1000; e.distance = -10; },
     [](RenderQueueEntry& e, uint32_t&) { e.queue = 2000; e.distance = 10; }, true, true},
    {"first pass (bit 16) first; transparent: distance first",
     [](RenderQueueEntry& e, uint32_t& f) { f |= kSortVertexLitFirstPass; e.distance = -5; },
     [](RenderQueueEntry& e, uint32_t&) { e.distance = -1; }, true, true},
    {"the forward first-pass bit is no key", [](RenderQueueEntry& e, uint32_t& f) { f |= kSortFirstPass; e.distance = -5; },
     [](RenderQueueEntry& e, uint32_t&) { e.distance = -1; }, false, true},
    {"lightmap index ascending (unsigned)", [](RenderQueueEntry& e, uint32_t&) { e.lightmapIndex = 3; },
     [](RenderQueueEntry& e, uint32_t&) { e.lightmapIndex = 255; }, true, true},
    {"static batch key ascending", [](RenderQueueEntry& e, uint32_t&) { e.staticBatchKey = 3; },
     [](RenderQueueEntry& e, uint32_t&) { e.staticBatchKey = 7; }, true, true},
    {"material index only without static batch keys: ignored",
     [](RenderQueueEntry& e, uint32_t&) { e.staticBatchKey = 5; e.materialIndex = 2; e.distance = -1; },
     [](RenderQueueEntry& e, uint32_t&) { e.staticBatchKey = 5; e.materialIndex = 1; e.distance = -5; }, true, false},
    {"pass index ascending", [](RenderQueueEntry& e, uint32_t&) { e.distance = -1; },
     [](RenderQueueEntry& e, uint32_t& f) { f |= 1; e.distance = -5; }, true, false},
};
} // namespace

// Checks the second table in the same way, but through free functions that receive the entries on
// each call. It ends with a real sort, to show that the sort uses the vertex-lit order too.
TEST(RenderObjectSorting, EachVertexLitKeyOrdersOpaqueAndTransparentItems)
{
    for (const KeyCase& c : kVertexLitCases)
    {
        SCOPED_TRACE(c.name);
        RenderQueueEntry entries[2] = {BaseEntry(), BaseEntry()};
        RenderSortItem a = {0, 0}, b = {1, 0};
        c.makeA(entries[0], a.passFlags);
        c.makeB(entries[1], b.passFlags);
        EXPECT_EQ(c.opaqueALess, VertexLitOpaqueLess(entries, a, b));
        EXPECT_EQ(!c.opaqueALess, VertexLitOpaqueLess(entries, b, a));
        EXPECT_EQ(c.transparentALess, VertexLitTransparentLess(entries, a, b));
        EXPECT_EQ(!c.transparentALess, VertexLitTransparentLess(entries, b, a));
    }
    // Statically batched keys 7 and 3: the vertex-lit loop draws 3 first.
    RenderQueueEntry entries[2] = {BaseEntry(), BaseEntry()};
    // The forward order takes static batch keys descending and would leave entry 0 in front, as
    // would the index fallback. Only the ascending order moves entry 1 to the front.
    entries[0].staticBatchKey = 7;
    entries[1].staticBatchKey = 3;
    RenderSortItem items[2] = {{0, kSortVertexLitFirstPass}, {1, kSortVertexLitFirstPass}};
    SortVertexLitRenderItems(items, 2, entries, true);
    EXPECT_EQ(1, items[0].entryIndex);
}

// The deferred base pass compares and sorts the entries themselves, with no separate items and no
// pass flags, so the makers here take only an entry.
TEST(RenderObjectSorting, DeferredBasePassOrderAndNaNDistances)
{
    struct Case
    {
        const char* name;
        void (*makeA)(RenderQueueEntry&);
        void (*makeB)(RenderQueueEntry&);
    };
    // A goes first in each.
    const Case cases[] = {
        {"sorting layer -1 before 0", [](RenderQueueEntry& e) { e.sortingLayer = -1; },
         [](RenderQueueEntry& e) { e.sortingLayer = 0; }},
        {"sorting order", [](RenderQueueEntry& e) { e.sortingOrder = 1; }, [](RenderQueueEntry& e) { e.sortingOrder = 2; }},
        {"queue over distance", [](RenderQueueEntry& e) { e.queue = 1000; e.distance = -9; },
         [](RenderQueueEntry& e) { e.queue = 2000; e.distance = 9; }},
        {"lightmap index (unsigned)", [](RenderQueueEntry& e) { e.lightmapIndex = 2; },
         [](RenderQueueEntry& e) { e.lightmapIndex = 255; }},
        {"static batch key descending", [](RenderQueueEntry& e) { e.staticBatchKey = 7; },
         [](RenderQueueEntry& e) { e.staticBatchKey = 3; }},
        {"same material: nearer first", [](RenderQueueEntry& e) { e.distance = -1; },
         [](RenderQueueEntry& e) { e.distance = -4; }},
        {"same material: NaN as the farthest", [](RenderQueueEntry& e) { e.distance = -1e30f; },
         [](RenderQueueEntry& e) { e.distance = NAN; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderQueueEntry a = BaseEntry(), b = BaseEntry();
        c.makeA(a);
        c.makeB(b);
        EXPECT_TRUE(PrePassEntryLess(a, b));
        EXPECT_FALSE(PrePassEntryLess(b, a));
    }

    // Many NaN distances among others keep the sort inside the list and order the rest.
    std::vector<RenderQueueEntry> entries;
    for (int i = 0; i < 200; ++i)
    {
        RenderQueueEntry e = BaseEntry();
        // The numbers run from 0 down to -16 and repeat: entries 20 and 37 are both at -3. All
        // other keys are equal, so distance alone orders the list.
        e.distance = i % 3 == 0 ? NAN : -(float)(i % 17);
        entries.push_back(e);
    }
    SortPrePassEntries(entries.data(), entries.size());
    // Starting at infinity lets the first number pass the check below, whatever it is.
    float previous = INFINITY;
    bool nanSeen = false;
    for (const RenderQueueEntry& e : entries)
    {
        // NaNs are skipped before the comparison, since any <= with a NaN is false. The flag
        // remembers that the tail has begun, and a number found after it breaks the farthest-last
        // rule.
        if (std::isnan(e.distance))
        {
            nanSeen = true;
            continue;
        }
        EXPECT_FALSE(nanSeen) << "a number after a NaN";
        // Nearest first means the values never rise. Equal neighbours are allowed because
        // distances repeat.
        EXPECT_LE(e.distance, previous);
        previous = e.distance;
    }
}
