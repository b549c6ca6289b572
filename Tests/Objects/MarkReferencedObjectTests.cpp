/*
 * Checks the marking step of the garbage collector: an instance ID is turned into an index, the
 * entry is flagged reachable, and the index is queued for a later visit unless its class is a
 * leaf. IDs resolve through a map, or through a direct table for positive IDs when that table is
 * filled. Each test builds its own small state by hand, without real objects.
 */
#include <gtest/gtest.h>

#include "ObjectTestSupport.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GarbageCollectorState.h"
#include "Support/ToVector.h"

namespace
{
class MarkReferencedObjectTest : public testing::Test
{
protected:
    // Adds an object entry and returns its index.
    int32_t Add(int32_t instanceID, int32_t classID, bool inMap = true)
    {
        int32_t index = (int32_t)state.objects.size();
        // The class ID sits in the low bits and the two top bits are set in advance, so a test can
        // notice if marking overwrites either.
        state.objects.push_back(GarbageCollectorObjectEntry{nullptr, (uint32_t)classID | 0xC0000000u});
        if (inMap)
            state.idToIndex[instanceID] = index;
        return index;
    }
    GarbageCollectorState state;
};

TEST_F(MarkReferencedObjectTest, MarksOnceAndQueuesOnce)
{
    int32_t material = Add(-20, ClassID_Material);
    MarkReferencedObject(state, -20);
    // The second call finds the entry already reachable and must not queue it again.
    MarkReferencedObject(state, -20);
    EXPECT_TRUE(state.objects[material].IsReachable());
    EXPECT_EQ(std::vector<int32_t>{material}, ToVector(state.pending));
    // The collector's own high bits survive.
    EXPECT_EQ(0xC0000000u, state.objects[material].bits & 0xC0000000u);
    EXPECT_EQ(ClassID_Material, state.objects[material].GetClassID());
}

TEST_F(MarkReferencedObjectTest, LeafClassesAreMarkedButNeverQueuedByExactClass)
{
    const int32_t leaves[] = {27, 28, 43, 78, 84, 89, 94, 115, 117, 142, 147, 149, 150, 158};
    int32_t id = 2;
    for (int32_t classID : leaves)
    {
        int32_t index = Add(id, classID);
        MarkReferencedObject(state, id);
        EXPECT_TRUE(state.objects[index].IsReachable()) << classID;
        // These positive IDs resolve through the map, because the direct table is empty in this
        // test.
        id += 2;
    }
    EXPECT_TRUE(state.pending.empty());
    // Derived from a leaf class is not a leaf: exact IDs only.
    int32_t movie = Add(id, ClassID_MovieTexture);
    MarkReferencedObject(state, id);
    EXPECT_EQ(std::vector<int32_t>{movie}, ToVector(state.pending));
}

TEST_F(MarkReferencedObjectTest, ZeroUnknownAndNoObjectArePassedOver)
{
    Add(-30, ClassID_GameObject);
    state.idToIndex[-32] = -1;
    MarkReferencedObject(state, 0);
    // ID -34 and, below, 44 have no map entry, while -32 has one that says -1.
    MarkReferencedObject(state, -34);
    MarkReferencedObject(state, -32);
    MarkReferencedObject(state, 44);
    EXPECT_TRUE(state.pending.empty());
    EXPECT_FALSE(state.objects[0].IsReachable());
    // An index outside the object table is never followed.
    state.idToIndex[-36] = 5;
    // Index 5 lies beyond the single entry in the object table.
    MarkReferencedObject(state, -36);
    EXPECT_TRUE(state.pending.empty());
}

TEST_F(MarkReferencedObjectTest, DirectTableServesPositiveIDsAndIgnoresIDsBeyondIt)
{
    int32_t inTable = Add(4, ClassID_GameObject, false);
    int32_t onlyInMap = Add(10, ClassID_GameObject, true); // the map knows it, the table is too short
    int32_t negative = Add(-40, ClassID_Transform, true);
    // The table is indexed by instance ID and covers 0 to 5. ID 4 gives an object, 2 gives -1, and
    // 6 and 10 lie past the end without falling back to the map.
    state.directTable = {-1, -1, -1, -1, inTable, -1};

    MarkReferencedObject(state, 10);
    MarkReferencedObject(state, 6);
    EXPECT_FALSE(state.objects[onlyInMap].IsReachable());
    EXPECT_TRUE(state.pending.empty());
    MarkReferencedObject(state, 2); // -1 in the table
    EXPECT_TRUE(state.pending.empty());

    MarkReferencedObject(state, 4);
    MarkReferencedObject(state, -40); // negative IDs always use the map
    // The queue keeps the order in which the objects were marked.
    EXPECT_EQ((std::vector<int32_t>{inTable, negative}), ToVector(state.pending));
}
}
