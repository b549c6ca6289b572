/*
 * Runs ReferenceRemapTransfer over small objects and checks which references it reports, with
 * which flags, and what it writes back. The functor stands in the middle: it logs each ID it is
 * handed and answers from a table that the test fills in. The transfer's second constructor
 * argument decides whether those answers reach the object, so the tests inspect the log, the
 * object or both.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Runtime/Serialization/ReferenceRemapTransfer.h"
#include "SerializationTestSupport.h"

using namespace SerializationTest;

namespace
{
class RecordingFunctor : public ReferenceRemapFunctor
{
public:
    // Logs the call before the lookup, so IDs without a mapping are recorded too. Such an ID comes
    // back unchanged, which lets a test list just the IDs it wants replaced.
    int32_t Remap(int32_t instanceID, uint32_t metaFlags) override
    {
        seen.push_back({instanceID, metaFlags});
        auto it = mapping.find(instanceID);
        return it != mapping.end() ? it->second : instanceID;
    }
    std::vector<std::pair<int32_t, uint32_t>> seen;
    std::map<int32_t, int32_t> mapping;
};

struct NoReferences
{
    int32_t a = 1;
    std::string s = "x";
    std::vector<float> v = {1, 2};
    static const char* GetTypeString() { return "NoReferences"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(a, "a", 0x1);
        transfer.Transfer(s, "s");
        transfer.Transfer(v, "v", 0x40);
    }
};

struct Keyed
{
    std::map<PPtr<Material>, int32_t> byMaterial;
    std::set<PPtr<SerializationTest::GameObject>> objects;
    static const char* GetTypeString() { return "Keyed"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(byMaterial, "byMaterial", 0x10000);
        transfer.Transfer(objects, "objects");
    }
};
} // namespace

TEST(ReferenceRemapTransfer, ReportsEveryReferenceWithAccumulatedMetaFlags)
{
    Fixture fixture = MakeFixture();
    RecordingFunctor functor;
    ReferenceRemapTransfer transfer(0, false, &functor);
    fixture.Transfer(transfer);

    // Comparing vectors checks the call order too, which follows Fixture::Transfer. A slot's
    // material gets 0 because neither m_Slots nor the field inside Slot passes any flags.
    const std::vector<std::pair<int32_t, uint32_t>> expected = {
        {10, 0x10041}, // m_GameObject
        {12, 0x40},    // m_Materials, inside a container marked for dependencies
        {0, 0x40},     // a null reference is reported too
        {14, 0x40},
        {16, 0},       // m_Slots[0].material
        {12, 0},
    };
    EXPECT_EQ(functor.seen, expected);
    // Flags gathered on the way down must be undone when the walk ends.
    EXPECT_EQ(transfer.GetCurrentMetaFlags(), 0u);
}

TEST(ReferenceRemapTransfer, WritesAnswersBackOnlyWhenAsked)
{
    RecordingFunctor functor;
    functor.mapping = {{10, 110}, {12, 112}, {0, 0}, {16, 116}};

    Fixture untouched = MakeFixture();
    ReferenceRemapTransfer readOnly(0, false, &functor);
    untouched.Transfer(readOnly);
    // The functor answers 110 for 10, yet with write-back off the object must still equal a fresh
    // fixture.
    ExpectFixturesEqual(untouched, MakeFixture());

    Fixture remapped = MakeFixture();
    ReferenceRemapTransfer writeBack(TransferInstructionFlags::kIsCloningObject, true, &functor);
    remapped.Transfer(writeBack);
    EXPECT_EQ(remapped.m_GameObject.GetInstanceID(), 110);
    EXPECT_EQ(remapped.m_Materials[0].GetInstanceID(), 112);
    EXPECT_EQ(remapped.m_Materials[1].GetInstanceID(), 0);
    EXPECT_EQ(remapped.m_Materials[2].GetInstanceID(), 14); // not in the clone set: kept
    EXPECT_EQ(remapped.m_Slots[0].material.GetInstanceID(), 116);
    EXPECT_EQ(remapped.m_Name, "Main Camera");
}

TEST(ReferenceRemapTransfer, ObjectsWithoutReferencesNeverCallTheFunctor)
{
    NoReferences value;
    RecordingFunctor functor;
    ReferenceRemapTransfer transfer(0, true, &functor);
    value.Transfer(transfer);
    EXPECT_TRUE(functor.seen.empty());
}

// Remapping changes the sort order in both containers: keys 2 and 4 become 100 and 4, members 6
// and 8 become 6 and 1. Editing keys in place would break the ordering that std::map and std::set
// rely on.
TEST(ReferenceRemapTransfer, ReferencesUsedAsKeysAreRemappedSafely)
{
    Keyed keyed;
    keyed.byMaterial = {{PPtr<Material>(2), 20}, {PPtr<Material>(4), 40}};
    keyed.objects = {PPtr<SerializationTest::GameObject>(6), PPtr<SerializationTest::GameObject>(8)};
    RecordingFunctor functor;
    functor.mapping = {{2, 100}, {8, 1}};
    ReferenceRemapTransfer transfer(0, true, &functor);
    keyed.Transfer(transfer);
    // Checked before the lookups, because operator[] inserts a missing key and would change the
    // size.
    EXPECT_EQ(keyed.byMaterial.size(), 2u);
    EXPECT_EQ(keyed.byMaterial[PPtr<Material>(100)], 20);
    EXPECT_EQ(keyed.byMaterial[PPtr<Material>(4)], 40);
    EXPECT_EQ(keyed.objects, (std::set<PPtr<SerializationTest::GameObject>>{PPtr<SerializationTest::GameObject>(1), PPtr<SerializationTest::GameObject>(6)}));
    for (const auto& seen : functor.seen)
    {
        if (seen.first == 2 || seen.first == 4)
        {
            EXPECT_EQ(seen.second, 0x10000u);
        }
    }
}
