// Value array constants, value arrays and masks: numbering, initial values, copies, scatter and
// gather, damping, the built-in name table and the check of constants from files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Animation/Core/AnimationBlockAllocator.h"
#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Animation/Core/BuiltinValueNames.h"
#include "Runtime/Animation/Core/DampedFloat.h"
#include "Runtime/Animation/Core/ValueArray.h"
#include "Runtime/Foundation/MemoryLabels.h"
#include "Support/LogCapture.h"

namespace
{
// A bit-by-bit CRC-32, independent of the engine's table-driven one.
uint32_t ValueArrayTestCrc32(const char* text)
{
    // Starting from all ones makes leading zero bytes count towards the result. With the final
    // inversion, an empty text gives 0.
    uint32_t crc = 0xFFFFFFFFu;
    for (const char* p = text; *p != 0; ++p)
    {
        // The cast stops a negative char from being sign-extended, which would disturb the upper
        // 24 bits of the register.
        crc ^= static_cast<uint8_t>(*p);
        // Works from the low bit up. When that bit is 1, 0u - 1u is all ones and the polynomial is
        // applied after the shift; when it is 0 the mask is 0 and only the shift remains.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

class ValueArrayTest : public ::testing::Test
{
protected:
    // The returned constant stays owned by the fixture, so tests may edit its entries freely but
    // must not destroy it. Copies that tests create directly have to be pushed into the constants
    // list themselves, or TearDown will miss them.
    ValueArrayConstant* Make(std::vector<uint32_t> types)
    {
        ValueArrayConstant* c = CreateValueArrayConstant(types.data(), static_cast<uint32_t>(types.size()), heap);
        constants.push_back(c);
        return c;
    }
    ValueArray* Values(const ValueArrayConstant& c)
    {
        ValueArray* v = CreateValueArray(c, heap);
        arrays.push_back(v);
        return v;
    }
    ValueArrayMask* Mask(const ValueArrayConstant& c)
    {
        ValueArrayMask* m = CreateValueArrayMask(c, heap);
        masks.push_back(m);
        return m;
    }
    // Runs after failed assertions as well, and releases everything registered while the heap
    // member is still alive.
    void TearDown() override
    {
        for (ValueArrayMask* m : masks)
            DestroyValueArrayMask(m, heap);
        for (ValueArray* v : arrays)
            DestroyValueArray(v, heap);
        for (ValueArrayConstant* c : constants)
            DestroyValueArrayConstant(c, heap);
    }

    AnimationHeapAllocator heap{kMemAnimation};
    std::vector<ValueArrayConstant*> constants;
    std::vector<ValueArray*> arrays;
    std::vector<ValueArrayMask*> masks;
};

TEST_F(ValueArrayTest, SlotsAreNumberedPerKindAndBoolsShareWithTriggers)
{
    ValueArrayConstant* c = Make({kFloatType, kBoolType, kTriggerType, kFloatType, 5});
    ASSERT_EQ(c->m_Count, 5u);
    // Both floats count up in the float slots, 0 then 1. The bool takes bool slot 0 and the
    // trigger bool slot 1, as they share storage. Code 5 has no storage in a value array and gets
    // 0.
    const uint32_t expected[] = {0, 0, 1, 1, 0};
    for (uint32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(c->m_ValueArray[i].m_Index, expected[i]) << i;
        EXPECT_EQ(c->m_ValueArray[i].m_ID, 0u);
        EXPECT_EQ(c->m_ValueArray[i].m_TypeID, 0u);
    }
    ValueArray* v = Values(*c);
    // Counts are the number of slots of a kind, so one bool and one trigger make 2. Kinds absent
    // from the layout have a null pointer besides a zero count, so code must look at the count
    // before it indexes.
    EXPECT_EQ(v->m_FloatCount, 2u);
    EXPECT_EQ(v->m_BoolCount, 2u);
    EXPECT_EQ(v->m_IntCount, 0u);
    EXPECT_TRUE(v->m_IntValues.IsNull());
    EXPECT_EQ(v->m_PositionCount, 0u);
    EXPECT_TRUE(v->m_PositionValues.IsNull());
    EXPECT_TRUE(v->m_QuaternionValues.IsNull());
    EXPECT_TRUE(v->m_ScaleValues.IsNull());
}

TEST_F(ValueArrayTest, NewSlotsHoldTheirKindsRestValues)
{
    // Quaternions and scales appear twice, apart from each other, so the loop below also catches
    // an initialisation that reaches just the first slot of a kind.
    ValueArrayConstant* c = Make({kQuaternionType, kScaleType, kPositionType, kIntType, kFloatType, kBoolType,
                                  kQuaternionType, kScaleType});
    ValueArray* v = Values(*c);
    ASSERT_EQ(v->m_QuaternionCount, 2u);
    ASSERT_EQ(v->m_ScaleCount, 2u);
    for (uint32_t i = 0; i < 2; ++i)
    {
        // Rest values are neutral for their kind, not plain zero: a zeroed quaternion is no
        // rotation, and a zeroed scale would collapse whatever it is applied to.
        EXPECT_TRUE(BitEqual(v->m_QuaternionValues[i], float4(0, 0, 0, 1)));
        EXPECT_TRUE(BitEqual(v->m_ScaleValues[i], float4(1, 1, 1, 1)));
    }
    EXPECT_TRUE(BitEqual(v->m_PositionValues[0], float4(0, 0, 0, 0)));
    EXPECT_EQ(v->m_IntValues[0], 0);
    EXPECT_EQ(v->m_FloatValues[0], 0.0f);
    EXPECT_FALSE(v->m_BoolValues[0]);
    // Aligned SIMD loads of four floats need a 16-byte boundary, and they fault on some processors
    // without it.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v->m_QuaternionValues.Get()) % 16, 0u);
}

TEST_F(ValueArrayTest, FindValueIndexIsALinearScanFirstMatchWins)
{
    // A null constant is an accepted input and reads as not found.
    EXPECT_EQ(FindValueIndex(nullptr, 7), -1);
    ValueArrayConstant* c = Make({kFloatType, kFloatType, kIntType, kFloatType});
    c->m_ValueArray[0].m_ID = 11;
    c->m_ValueArray[1].m_ID = 7;
    c->m_ValueArray[2].m_ID = 9;
    c->m_ValueArray[3].m_ID = 7;
    // ID 7 sits at entries 1 and 3, and the earlier one is returned. The result is the entry
    // position, not the slot: ID 9 gives 2 although that entry is integer slot 0.
    EXPECT_EQ(FindValueIndex(c, 7), 1);
    EXPECT_EQ(FindValueIndex(c, 9), 2);
    EXPECT_EQ(FindValueIndex(c, 12), -1);
}

TEST_F(ValueArrayTest, UniformAndCopiedConstants)
{
    ValueArrayConstant* u = CreateUniformValueArrayConstant(kPositionType, 4, heap);
    constants.push_back(u);
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(u->m_ValueArray[i].m_Type, uint32_t(kPositionType));
        EXPECT_EQ(u->m_ValueArray[i].m_Index, i);
    }
    u->m_ValueArray[2].m_ID = 42;
    // The count limits the copy to a prefix. IDs travel with the entries, which the 42 in the last
    // copied entry shows.
    ValueArrayConstant* copy = CopyValueArrayConstant(*u, 3, heap);
    constants.push_back(copy);
    ASSERT_EQ(copy->m_Count, 3u);
    EXPECT_EQ(copy->m_ValueArray[2].m_ID, 42u);
    // Asking for 10 of 4 entries is cut down to 4 instead of reading past the source.
    ValueArrayConstant* all = CopyValueArrayConstant(*u, 10, heap);
    constants.push_back(all);
    EXPECT_EQ(all->m_Count, 4u);
    // A copy of nothing is still a valid object the caller must destroy; it just has no entry
    // array behind it.
    ValueArrayConstant* none = CopyValueArrayConstant(*u, 0, heap);
    constants.push_back(none);
    EXPECT_EQ(none->m_Count, 0u);
    EXPECT_TRUE(none->m_ValueArray.IsNull());
}

TEST_F(ValueArrayTest, MasksHaveNoBoolFlagsAndCombineFlagByFlag)
{
    ValueArrayConstant* c = Make({kBoolType, kFloatType, kBoolType, kFloatType, kBoolType});
    ValueArrayMask* m = Mask(*c);
    EXPECT_EQ(m->m_BoolCount, 0u);
    EXPECT_TRUE(m->m_BoolValues.IsNull());
    ASSERT_EQ(m->m_FloatCount, 2u);
    EXPECT_FALSE(m->m_FloatValues[0]);
    EXPECT_FALSE(m->m_FloatValues[1]);

    ValueArrayConstant* big = Make({kFloatType, kFloatType, kIntType, kPositionType, kQuaternionType, kScaleType});
    ValueArrayMask* a = Mask(*big);
    ValueArrayMask* b = Mask(*big);
    ValueArrayMaskSet(*a, true);
    EXPECT_TRUE(a->m_FloatValues[0] && a->m_FloatValues[1] && a->m_IntValues[0] && a->m_PositionValues[0] &&
                a->m_QuaternionValues[0] && a->m_ScaleValues[0]);
    b->m_FloatValues[1] = true;
    b->m_ScaleValues[0] = true;
    // The first mask is changed in place. As a starts with all flags set, it ends up equal to b:
    // float 1 and the scale. Inverting then sets everything except those two, and combining with b
    // by Or sets them again.
    ValueArrayMaskAnd(*a, *b);
    EXPECT_FALSE(a->m_FloatValues[0]);
    EXPECT_TRUE(a->m_FloatValues[1]);
    EXPECT_FALSE(a->m_IntValues[0]);
    EXPECT_TRUE(a->m_ScaleValues[0]);
    ValueArrayMaskInvert(*a);
    EXPECT_TRUE(a->m_FloatValues[0]);
    EXPECT_FALSE(a->m_FloatValues[1]);
    EXPECT_TRUE(a->m_QuaternionValues[0]);
    EXPECT_FALSE(a->m_ScaleValues[0]);
    ValueArrayMaskOr(*a, *b);
    EXPECT_TRUE(a->m_FloatValues[1]);
    EXPECT_TRUE(a->m_ScaleValues[0]);
    // Here the destination comes first: a receives b's flags. ValueArrayCopy takes its source
    // first, so the two calls are easy to mix up.
    ValueArrayMaskCopy(*a, *b);
    EXPECT_FALSE(a->m_FloatValues[0]);
    EXPECT_TRUE(a->m_FloatValues[1]);
    EXPECT_FALSE(a->m_PositionValues[0]);
    ValueArrayMaskSet(*a, false);
    EXPECT_FALSE(a->m_FloatValues[1] || a->m_ScaleValues[0]);
}

TEST_F(ValueArrayTest, CopiesTakeTheShorterCountEitherWay)
{
    // One array has more floats and the other more positions, so the shorter count has to be taken
    // kind by kind. A single overall limit would copy too much or too little of one of them.
    ValueArray* five = Values(*Make({kFloatType, kFloatType, kFloatType, kFloatType, kFloatType, kPositionType}));
    ValueArray* three = Values(*Make({kFloatType, kFloatType, kFloatType, kPositionType, kPositionType}));
    for (uint32_t i = 0; i < 5; ++i)
        five->m_FloatValues[i] = float(i + 1);
    five->m_PositionValues[0] = float4(1, 2, 3, 0);
    ValueArrayCopy(*five, *three);
    EXPECT_EQ(three->m_FloatValues[2], 3.0f);
    EXPECT_TRUE(BitEqual(three->m_PositionValues[0], float4(1, 2, 3, 0)));
    // The source has one position, so the second destination slot is left at its rest value rather
    // than cleared or read from beyond the source.
    EXPECT_TRUE(BitEqual(three->m_PositionValues[1], float4(0, 0, 0, 0)));
    for (uint32_t i = 0; i < 3; ++i)
        three->m_FloatValues[i] = -float(i + 1);
    ValueArrayCopy(*three, *five);
    EXPECT_EQ(five->m_FloatValues[0], -1.0f);
    EXPECT_EQ(five->m_FloatValues[2], -3.0f);
    // Just three floats were available in the other direction, so slots 3 and 4 keep the 4 and 5
    // written by the loop above.
    EXPECT_EQ(five->m_FloatValues[3], 4.0f);
    EXPECT_EQ(five->m_FloatValues[4], 5.0f);
}

TEST_F(ValueArrayTest, MaskedCopyTakesOnlyFlaggedSlots)
{
    ValueArrayConstant* c = Make({kFloatType, kFloatType, kIntType, kQuaternionType, kBoolType});
    ValueArray* from = Values(*c);
    ValueArray* to = Values(*c);
    ValueArrayMask* m = Mask(*c);
    from->m_FloatValues[0] = 1.5f;
    from->m_FloatValues[1] = 2.5f;
    from->m_IntValues[0] = 9;
    from->m_QuaternionValues[0] = float4(0, 1, 0, 0);
    from->m_BoolValues[0] = true;
    m->m_FloatValues[1] = true;
    m->m_QuaternionValues[0] = true;
    // Unflagged slots keep their rest values in the destination. The bool is not copied even
    // though the source holds true, because a mask has no flags for bools.
    ValueArrayCopyMasked(*from, *to, *m);
    EXPECT_EQ(to->m_FloatValues[0], 0.0f);
    EXPECT_EQ(to->m_FloatValues[1], 2.5f);
    EXPECT_EQ(to->m_IntValues[0], 0);
    EXPECT_TRUE(BitEqual(to->m_QuaternionValues[0], float4(0, 1, 0, 0)));
    EXPECT_FALSE(to->m_BoolValues[0]);
}

TEST_F(ValueArrayTest, ScatterAndGatherMoveOnlyEntriesOfTheSameTypeCode)
{
    // The two layouts order their kinds differently, so an entry and its slot rarely agree: the
    // first float is entry 0 here but entry 1 in the destination. The moves must go through the
    // index stored in both constants.
    ValueArrayConstant* src = Make({kFloatType, kBoolType, kTriggerType, kPositionType, kFloatType});
    ValueArrayConstant* dst = Make({kTriggerType, kFloatType, kBoolType, kPositionType, kFloatType, kIntType});
    ValueArray* s = Values(*src);
    ValueArray* d = Values(*dst);
    s->m_FloatValues[0] = 10.0f;
    s->m_FloatValues[1] = 20.0f;
    s->m_BoolValues[0] = true; // bool entry 1
    s->m_BoolValues[1] = true; // trigger entry 2
    s->m_PositionValues[0] = float4(1, 2, 3, 0);
    // Source 0 -> dest 4 (float), 1 (bool) -> dest 0 (trigger: refused), 2 (trigger) -> dest 0,
    // 3 -> dest 3, 4 -> none.
    const int32_t scatter[] = {4, 0, 0, 3, -1};
    // The map is indexed by source entry and gives the destination entry, with -1 for none. Type
    // codes must be equal, so a bool may not land in a trigger even though both live in bool
    // slots.
    ValueArrayScatter(*src, *s, *dst, *d, scatter);
    EXPECT_EQ(d->m_FloatValues[1], 10.0f); // dest entry 4 is float slot 1
    EXPECT_EQ(d->m_FloatValues[0], 0.0f);  // dest entry 1 untouched
    EXPECT_TRUE(d->m_BoolValues[0]);       // from the trigger
    EXPECT_FALSE(d->m_BoolValues[1]);      // the bool never reached a trigger or bool slot 1
    EXPECT_TRUE(BitEqual(d->m_PositionValues[0], float4(1, 2, 3, 0)));

    ValueArray* g = Values(*dst);
    // Marks the slot whose map entry is -1; it must still hold 77 after the gather.
    g->m_IntValues[0] = 77;
    // dest 0 (trigger) <- src 1 (bool: refused), dest 1 <- src 4, dest 2 (bool) <- src 1,
    // dest 3 <- src 0 (float: refused), dest 4 <- src 0, dest 5 <- none.
    const int32_t gather[] = {1, 4, 1, 0, 0, -1};
    // For the gather the map is indexed by destination entry and gives the source entry. One
    // source may therefore feed several destinations: source 1 is refused by the trigger at entry
    // 0 but accepted by the bool at entry 2.
    ValueArrayGather(*src, *s, *dst, *g, gather);
    EXPECT_FALSE(g->m_BoolValues[0]);
    EXPECT_EQ(g->m_FloatValues[0], 20.0f);
    EXPECT_TRUE(g->m_BoolValues[1]);
    EXPECT_TRUE(BitEqual(g->m_PositionValues[0], float4(0, 0, 0, 0)));
    EXPECT_EQ(g->m_FloatValues[1], 10.0f);
    EXPECT_EQ(g->m_IntValues[0], 77);
}

TEST(DampedFloat, MovesItsShareOfTheDistance)
{
    struct Case
    {
        float dampTime, value, target, deltaTime, expected;
    };
    // The share moved is |deltaTime| / (dampTime + |deltaTime|). With dampTime 3, from 2 towards 6
    // over 1, that is 2 + 4 * 1/4 = 3. A negative delta of -1 gives the same 5 as +1, and a damp
    // time of zero or less jumps straight to the target.
    const Case cases[] = {
        {0.0f, 3.0f, 10.0f, 0.5f, 10.0f}, {-1.0f, 3.0f, -2.0f, 0.5f, -2.0f}, {1.0f, 0.0f, 10.0f, 1.0f, 5.0f},
        {1.0f, 0.0f, 10.0f, -1.0f, 5.0f}, {3.0f, 2.0f, 6.0f, 1.0f, 3.0f},    {0.5f, 1.0f, 1.0f, 0.1f, 1.0f},
    };
    for (const Case& c : cases)
    {
        DampedFloat f;
        f.dampTime = c.dampTime;
        f.value = c.value;
        f.Update(c.target, c.deltaTime);
        EXPECT_FLOAT_EQ(f.value, c.expected) << c.dampTime << " " << c.deltaTime;
        // The four-lane version goes through the same cases, so a change to one formula without
        // the other fails here.
        DampedFloat4 v;
        v.dampTime = c.dampTime;
        v.value = float4(c.value);
        v.Update(float4(c.target, c.target, c.target, c.target), c.deltaTime);
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_FLOAT_EQ(v.value[lane], c.expected);
    }
    // Lanes move independently.
    DampedFloat4 v;
    v.dampTime = 1.0f;
    v.value = float4(0, 2, 4, 6);
    // Equal damp and delta times move half the distance: 0 to 10 gives 5 and 4 to 0 gives 2, while
    // lanes already at their target stay put.
    v.Update(float4(10, 2, 0, 6), 1.0f);
    EXPECT_TRUE(BitEqual(v.value, float4(5, 2, 2, 6)));
    v.dampTime = 0.0f;
    v.Update(float4(1, 2, 3, 4), 1.0f);
    EXPECT_TRUE(BitEqual(v.value, float4(1, 2, 3, 4)));
}

TEST(BuiltinValueNames, HashesAreTheCrc32OfTheNames)
{
    // The standard check value of CRC-32. It proves the local helper before the helper is used to
    // judge the table.
    EXPECT_EQ(ValueArrayTestCrc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(BuiltinValueNameHash(kBuiltinValueGravityWeight), ValueArrayTestCrc32("GravityWeight"));
    EXPECT_EQ(kBuiltinValueGravityWeight, 43);
    EXPECT_EQ(BuiltinValueNameHash(92), ValueArrayTestCrc32("PositionX"));
    const struct
    {
        int32_t index;
        const char* name;
    } fixed[] = {{0, "T"}, {12, "Result"}, {43, "GravityWeight"}, {67, "LeftFoot.WeightT"}, {92, "PositionX"},
                 {94, "PositionZ"}, {95, "QuaternionX"}, {98, "QuaternionW"}, {99, "ScaleX"}, {101, "ScaleZ"},
                 {102, "DynamicCurve"}};
    const BuiltinValueName* table = BuiltinValueNames();
    for (const auto& f : fixed)
    {
        EXPECT_STREQ(table[f.index].name, f.name);
        EXPECT_EQ(table[f.index].hash, ValueArrayTestCrc32(f.name));
    }
    // Collecting the names in a set exposes duplicates: a repeated name would leave fewer than 103
    // and make two entries share a hash.
    std::set<std::string> names;
    for (int32_t i = 0; i < kBuiltinValueCount; ++i)
    {
        names.insert(table[i].name);
        EXPECT_EQ(table[i].hash, ValueArrayTestCrc32(table[i].name)) << i;
    }
    EXPECT_EQ(names.size(), 103u);
    // Indices just outside either end, -1 and 103, return 0 instead of reading beyond the table.
    EXPECT_EQ(BuiltinValueNameHash(-1), 0u);
    EXPECT_EQ(BuiltinValueNameHash(103), 0u);
}

TEST(BuiltinValueNames, FirstUseFromSeveralThreadsAgrees)
{
    // Sized before the threads start, so the vector never reallocates and each thread writes its
    // own element without a lock. The joins have to finish before the results are read.
    std::vector<uint32_t> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = BuiltinValueNameHash(kBuiltinValueScaleZ); });
    for (std::thread& t : threads)
        t.join();
    for (uint32_t h : seen)
        EXPECT_EQ(h, ValueArrayTestCrc32("ScaleZ"));
}

TEST_F(ValueArrayTest, AConstantWithASlotOutsideItsKindIsRefusedByName)
{
    // Storage here is one float, two bool slots for the bool and the trigger, and one quaternion.
    // Codes 5 and 12 have none, and the constant still has to pass without a log entry.
    ValueArrayConstant* good = Make({kFloatType, kBoolType, kTriggerType, kQuaternionType, 5, 12});
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_TRUE(ValidateValueArrayConstant(*good, "Walk", 31));
        EXPECT_EQ(log.Count(), 0);
    }
    struct Case
    {
        uint32_t entry;
        uint32_t index;
    };
    // The bool and trigger share two slots; one quaternion; one float.
    const Case bad[] = {{0, 1}, {2, 2}, {3, 1}, {3, 0xFFFFFFFFu}};
    // An index equal to the count is already out of range, e.g. float slot 1 of one float. The
    // largest unsigned value must be refused as well; compared as signed it would be -1 and slip
    // below the limit.
    for (const Case& c : bad)
    {
        // A fresh copy per case means one damaged entry at a time, so a refusal can be traced to
        // that entry.
        ValueArrayConstant* damaged = CopyValueArrayConstant(*good, good->m_Count, heap);
        constants.push_back(damaged);
        damaged->m_ValueArray[c.entry].m_Index = c.index;
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_FALSE(ValidateValueArrayConstant(*damaged, "Walk", 31));
        // Stops the test if nothing was logged, since the next line reads the first entry. Exactly
        // one message is expected, carrying the instance ID and the quoted name passed in.
        ASSERT_EQ(log.Count(), 1);
        const LogEntry entry = log.Entries()[0];
        EXPECT_EQ(entry.Type(), LogType::Error);
        EXPECT_EQ(entry.instanceID, 31);
        EXPECT_NE(entry.text.find("'Walk'"), std::string::npos) << entry.text;
    }
    // Codes without storage may carry any slot.
    ValueArrayConstant* odd = CopyValueArrayConstant(*good, good->m_Count, heap);
    constants.push_back(odd);
    odd->m_ValueArray[4].m_Index = 1000;
    EXPECT_TRUE(ValidateValueArrayConstant(*odd, "Walk", 31));
    // A count with no entries behind it.
    ValueArrayConstant empty;
    // A count that promises entries while the array pointer is null must be refused before any
    // entry is read.
    empty.m_Count = 3;
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_FALSE(ValidateValueArrayConstant(empty, "Run", 5));
    EXPECT_TRUE(log.Contains("'Run'"));
}

// A constant built in one block and copied elsewhere as bytes reads the same.
TEST(ValueArrayBlob, ACopiedBlobReadsTheSame)
{
    AnimationBlockAllocator blob(64);
    ASSERT_TRUE(blob.AddBlock(1024));
    const uint32_t types[] = {kFloatType, kPositionType, kBoolType, kFloatType, kScaleType};
    ValueArrayConstant* c = CreateValueArrayConstant(types, 5, blob);
    for (uint32_t i = 0; i < 5; ++i)
        c->m_ValueArray[i].m_ID = 100 + i;
    // The byte copy below covers one contiguous range. If the constant and its entries were spread
    // over two blocks, copying the first would not be enough.
    ASSERT_EQ(blob.GetBlockCount(), 1u);
    const uint8_t* start = blob.GetFirstBlock()->data;
    const size_t used = static_cast<size_t>(blob.GetFreePointer() - start);

    // float4 elements keep the copy aligned for its contents. The size is rounded up to whole
    // elements plus one spare: 100 used bytes give 115 / 16 + 1 = 8 elements, or 128 bytes.
    std::vector<float4> moved((used + 15) / 16 + 1);
    std::memcpy(static_cast<void*>(moved.data()), start, used);
    // The source goes away before the copy is read, so the copy has to find its entries inside its
    // own bytes. An absolute address stored in the constant would still point into the released
    // block.
    blob.Release();
    // Places the copied constant at the distance from the start that the original had in its
    // block. The old pointers serve for address arithmetic here and are not read through.
    const auto* copy = reinterpret_cast<const ValueArrayConstant*>(reinterpret_cast<const uint8_t*>(moved.data()) +
                                                                   (reinterpret_cast<const uint8_t*>(c) - start));
    // IDs run from 100, so 103 is entry 3, which is also the second float and therefore float slot
    // 1.
    EXPECT_EQ(FindValueIndex(copy, 103), 3);
    EXPECT_EQ(copy->m_ValueArray[4].m_Type, uint32_t(kScaleType));
    EXPECT_EQ(copy->m_ValueArray[3].m_Index, 1u);
    AnimationHeapAllocator heap(kMemAnimation);
    EXPECT_TRUE(ValidateValueArrayConstant(*copy, "Copy", 0));
    ValueArray* values = CreateValueArray(*copy, heap);
    EXPECT_EQ(values->m_FloatCount, 2u);
    EXPECT_EQ(values->m_ScaleCount, 1u);
    DestroyValueArray(values, heap);
}
}
