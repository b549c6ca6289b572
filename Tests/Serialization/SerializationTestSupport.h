/*
 * Supplies the data and helpers that the serialization tests run on. Fixture::Transfer is a
 * template, so one list of fields can drive a writer, a reader or a reference walker, and
 * ExpectFixturesEqual compares the outcome with what MakeFixture built. WriteObject turns an
 * object into bytes through the cache of a chosen writer, and SwappingWriter has the interface it
 * needs. FakeInstanceIDResolver takes over the global resolver for as long as it lives, while
 * CountingSource wraps another block source and logs requests before passing them on.
 */
#pragma once
// Shared pieces of the serialization tests: a fixture class with one Transfer for every kind, a
// resolver fake, a byte-swapping writer that makes big-endian streams and a counting block source.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/CachedReader.h"
#include "Runtime/Serialization/CachedWriter.h"
#include "Runtime/Serialization/InstanceIDResolver.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/SwapEndian.h"
#include "Runtime/Serialization/TransferBase.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"

namespace SerializationTest
{
// Stand-ins for object classes: only their names are needed by references.
struct GameObject
{
    static const char* GetClassStringStatic() { return "GameObject"; }
};
struct Material
{
    static const char* GetClassStringStatic() { return "Material"; }
};

// A small vector record, marked as such on its own node by a declared flag.
struct Vec3
{
    float x = 0, y = 0, z = 0;
    static const char* GetTypeString() { return "Vector3f"; }
    static constexpr uint32_t kTypeMetaFlags = MetaFlag::VectorRecord;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
    bool operator==(const Vec3& o) const { return x == o.x && y == o.y && z == o.z; }
};

// A record that is transferred field by field (not plain memory) and holds a reference.
struct Slot
{
    std::string label;
    PPtr<Material> material;
    int16_t order = 0;
    static const char* GetTypeString() { return "Slot"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(label, "label");
        transfer.Transfer(material, "material");
        transfer.Transfer(order, "order");
        // Pads after the two-byte order, so that the label of the next slot in an array starts on
        // an alignment boundary.
        transfer.Align();
    }
    bool operator==(const Slot& o) const { return label == o.label && material == o.material && order == o.order; }
};

// The one fixture: one Transfer used by every kind.
struct Fixture
{
    // The scalar defaults below differ from the values MakeFixture sets, so a read that skips a
    // field shows up in the comparison.
    PPtr<GameObject> m_GameObject;
    uint8_t m_Enabled = 0;
    std::string m_Name;
    int32_t m_Count = 0;
    float m_Weight = 0;
    double m_Precise = 0;
    int16_t m_Short = 0;
    uint16_t m_Unsigned16 = 0;
    bool m_Flag = false;
    char m_Letter = 0;
    int64_t m_Big = 0;
    uint64_t m_BigUnsigned = 0;
    Vec3 m_Position;
    std::vector<PPtr<Material>> m_Materials;
    dynamic_array<float> m_Weights;
    std::map<std::string, int32_t> m_Table;
    std::set<int32_t> m_Ids;
    std::vector<Vec3> m_Points;
    std::vector<Slot> m_Slots;
    std::pair<int32_t, std::string> m_Pair;
    dynamic_array<uint8_t> m_Data;

    static const char* GetTypeString() { return "Fixture"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Comes before the first field, so the version is known to the transfer when the fields
        // are visited.
        transfer.SetVersion(2);
        transfer.Transfer(m_GameObject, "m_GameObject", 0x10041);
        transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
        transfer.Align();
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Weight, "m_Weight");
        transfer.Transfer(m_Precise, "m_Precise");
        transfer.Transfer(m_Short, "m_Short");
        transfer.Transfer(m_Unsigned16, "m_Unsigned16");
        transfer.Transfer(m_Flag, "m_Flag");
        transfer.Transfer(m_Letter, "m_Letter");
        // Two 16-bit values, a bool and a char usually add up to six bytes, so padding is needed
        // before the 64-bit values that follow.
        transfer.Align();
        transfer.Transfer(m_Big, "m_Big");
        transfer.Transfer(m_BigUnsigned, "m_BigUnsigned");
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Materials, "m_Materials", MetaFlag::CollectDependency);
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_Table, "m_Table");
        transfer.Transfer(m_Ids, "m_Ids");
        transfer.Transfer(m_Points, "m_Points");
        transfer.Transfer(m_Slots, "m_Slots");
        transfer.Transfer(m_Pair, "m_Pair");
        // When writing, size carries the real count out. When reading, TransferUntyped replaces it
        // with the count from the stream.
        uint32_t size = m_Data.size();
        transfer.TransferUntyped(size, "m_Data");
        // Resizing has to come before data() is called below, since it may move the buffer.
        // Leaving the new bytes uninitialized is fine because the next call fills them.
        if (transfer.IsReading())
            m_Data.resize_uninitialized(size);
        transfer.TransferUntypedData(size, m_Data.data());
    }
};

inline Fixture MakeFixture()
{
    Fixture f;
    f.m_GameObject.SetInstanceID(10);
    f.m_Enabled = 1;
    f.m_Name = "Main Camera";
    f.m_Count = -123456;
    f.m_Weight = 1.5f;
    f.m_Precise = 3.141592653589793;
    f.m_Short = -2;
    // Above 0x7FFF, so treating it as signed anywhere on the way would change the value.
    f.m_Unsigned16 = 0xBEEF;
    f.m_Flag = true;
    f.m_Letter = 'k';
    f.m_Big = -0x123456789ALL;
    // Has its top bit set and eight different bytes, so a wrong byte order or a lost half cannot
    // go unnoticed.
    f.m_BigUnsigned = 0xFEDCBA9876543210ULL;
    f.m_Position = {1, 2, 3};
    // The null reference sits between two real ones, so code that drops nulls would shift the last
    // element.
    f.m_Materials = {PPtr<Material>(12), PPtr<Material>(0), PPtr<Material>(14)};
    f.m_Weights = {0.25f, 0.5f, 0.75f, 1.0f, 1.25f};
    f.m_Table = {{"alpha", 1}, {"beta", -2}, {"gamma", 3}};
    f.m_Ids = {5, -7, 9};
    f.m_Points = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {4, 5, 6}};
    // Covers an empty label and a negative order. Material 12 also appears in m_Materials, so the
    // same reference is met twice in one walk.
    f.m_Slots = {{"first", PPtr<Material>(16), 1}, {"", PPtr<Material>(12), -1}};
    f.m_Pair = {42, "answer"};
    // The largest value is 36 * 7 = 252, so the bytes are all distinct without wrapping. The odd
    // length of 37 makes the alignment after the data matter.
    for (int i = 0; i < 37; ++i)
        f.m_Data.push_back((uint8_t)(i * 7));
    return f;
}

// Floating-point members are compared exactly, because serialization should copy their bits and
// not round them.
inline void ExpectFixturesEqual(const Fixture& a, const Fixture& b)
{
    EXPECT_EQ(a.m_GameObject.GetInstanceID(), b.m_GameObject.GetInstanceID());
    EXPECT_EQ(a.m_Enabled, b.m_Enabled);
    EXPECT_EQ(a.m_Name, b.m_Name);
    EXPECT_EQ(a.m_Count, b.m_Count);
    EXPECT_EQ(a.m_Weight, b.m_Weight);
    EXPECT_EQ(a.m_Precise, b.m_Precise);
    EXPECT_EQ(a.m_Short, b.m_Short);
    EXPECT_EQ(a.m_Unsigned16, b.m_Unsigned16);
    EXPECT_EQ(a.m_Flag, b.m_Flag);
    EXPECT_EQ(a.m_Letter, b.m_Letter);
    EXPECT_EQ(a.m_Big, b.m_Big);
    EXPECT_EQ(a.m_BigUnsigned, b.m_BigUnsigned);
    EXPECT_TRUE(a.m_Position == b.m_Position);
    EXPECT_EQ(a.m_Materials, b.m_Materials);
    // Stops before the loop could index past the shorter array. ASSERT_EQ returns from this helper
    // only, so the calling test carries on, but the fields further down are not compared.
    ASSERT_EQ(a.m_Weights.size(), b.m_Weights.size());
    for (uint32_t i = 0; i < a.m_Weights.size(); ++i)
        EXPECT_EQ(a.m_Weights[i], b.m_Weights[i]);
    EXPECT_EQ(a.m_Table, b.m_Table);
    EXPECT_EQ(a.m_Ids, b.m_Ids);
    EXPECT_EQ(a.m_Points, b.m_Points);
    EXPECT_EQ(a.m_Slots, b.m_Slots);
    EXPECT_EQ(a.m_Pair, b.m_Pair);
    ASSERT_EQ(a.m_Data.size(), b.m_Data.size());
    for (uint32_t i = 0; i < a.m_Data.size(); ++i)
        EXPECT_EQ(a.m_Data[i], b.m_Data[i]);
}

// In-memory stand-in for the asset file manager's reference tables.
class FakeInstanceIDResolver : public InstanceIDResolver
{
public:
    // Installs itself and keeps the resolver it replaced, which the destructor puts back. Nested
    // instances must therefore be destroyed in reverse order of creation, as local variables are.
    FakeInstanceIDResolver() { m_Previous = SetInstanceIDResolver(this); }
    ~FakeInstanceIDResolver() override { SetInstanceIDResolver(m_Previous); }

    // Fills both tables together so that lookups in the two directions agree.
    void Add(int32_t instanceID, int32_t fileID, int32_t pathID)
    {
        m_ToLocal[instanceID] = {fileID, pathID};
        m_ToInstance[{fileID, pathID}] = instanceID;
    }
    int32_t LocalToInstanceID(int32_t fileID, int32_t pathID) override
    {
        auto it = m_ToInstance.find({fileID, pathID});
        if (it != m_ToInstance.end())
            return it->second;
        // A pair seen for the first time gets a new ID.
        m_Next += 2;
        // Storing the new pair makes a repeated lookup return the same ID. With m_Next starting at
        // 1000 the first new pairs get 1002 and 1004, so IDs added by hand should stay clear of
        // that range.
        Add(m_Next, fileID, pathID);
        return m_Next;
    }
    void InstanceIDToLocal(int32_t instanceID, int32_t& fileID, int32_t& pathID) override
    {
        auto it = m_ToLocal.find(instanceID);
        // An unknown ID leaves fileID and pathID as they were, so the caller has to set them
        // beforehand.
        if (it == m_ToLocal.end())
            return;
        fileID = it->second.first;
        pathID = it->second.second;
    }

private:
    InstanceIDResolver* m_Previous;
    std::map<int32_t, std::pair<int32_t, int32_t>> m_ToLocal;
    std::map<std::pair<int32_t, int32_t>, int32_t> m_ToInstance;
    int32_t m_Next = 1000;
};

// Writes the same layout as DirectWriter in the other byte order (test streams for the swapped reader).
class SwappingWriter : public TransferBase
{
public:
    explicit SwappingWriter(uint32_t flags) : TransferBase(flags) {}
    CachedWriter& GetCachedWriter() { return m_Cache; }
    bool IsWriting() const { return true; }

    // The name and flags are ignored because the stream holds values only. TransferFieldValue is
    // given the writer itself, so nested values can come back through the methods below.
    template<class T>
    void Transfer(T& data, const char*, uint32_t = 0)
    {
        TransferFieldValue(data, *this);
    }
    template<class T>
    void TransferBasicData(T& data)
    {
        // Swaps a copy, since data refers to the live object or to a count the caller still needs.
        // Swapping in place would, for example, ruin the size that Fixture passes on to
        // TransferUntypedData.
        T copy = data;
        SwapEndianBytes(copy);
        m_Cache.Write(copy);
    }
    // Writes the instance ID directly, without asking the resolver, followed by a zero of the same
    // width. On a little-endian machine ID 10 becomes 00 00 00 0A 00 00 00 00.
    template<class Reference>
    void TransferPPtr(Reference& reference)
    {
        int32_t id = reference.GetInstanceID();
        int32_t zero = 0;
        TransferBasicData(id);
        TransferBasicData(zero);
    }
    template<class Container>
    void TransferSTLStyleArray(Container& data, uint32_t)
    {
        int32_t count = (int32_t)data.size();
        TransferBasicData(count);
        for (const auto& element : data)
        {
            // Elements are visited as const, and set members and map keys cannot be changed
            // anyway, while Transfer takes a non-const reference. The copy bridges the two.
            typename ContainerTraits<Container>::Element copy(element);
            Transfer(copy, "data");
        }
    }
    void Align() { m_Cache.Align(); }
    void TransferUntyped(uint32_t& count, const char*, uint32_t = 0) { TransferBasicData(count); }
    // Single bytes have no byte order, so the block is written as it is. An empty block skips the
    // write, where data may be null, but still aligns.
    void TransferUntypedData(uint32_t count, const void* data)
    {
        if (count)
            m_Cache.Write(data, count);
        m_Cache.Align();
    }

private:
    CachedWriter m_Cache;
};

// Writes one object with a writer kind into bytes.
template<class Writer, class T>
inline dynamic_array<uint8_t> WriteObject(T& object, uint32_t flags, size_t prefix = 0)
{
    dynamic_array<uint8_t> bytes(kMemSerialization);
    MemoryCacheWriter sink(bytes);
    Writer writer(flags);
    writer.GetCachedWriter().InitWrite(sink);
    for (size_t i = 0; i < prefix; ++i)
        writer.GetCachedWriter().Write((uint8_t)0xAA);
    object.Transfer(writer);
    // Must run before bytes is returned, as the writer goes through a cache. EXPECT_TRUE is used
    // because the ASSERT macros do not compile in a function that returns a value.
    EXPECT_TRUE(writer.GetCachedWriter().CompleteWriting());
    return bytes;
}

// A block source that counts what its reader asks of it.
class CountingSource : public CacheReaderBase
{
public:
    explicit CountingSource(CacheReaderBase& inner) : m_Inner(inner) {}
    void DirectRead(void* buffer, size_t position, size_t size) override
    {
        directReads.push_back({position, size});
        m_Inner.DirectRead(buffer, position, size);
    }
    void LockCacheBlock(uint32_t block, uint8_t** start, uint8_t** end) override
    {
        locks.push_back(block);
        m_Inner.LockCacheBlock(block, start, end);
    }
    void UnlockCacheBlock(uint32_t block) override { m_Inner.UnlockCacheBlock(block); }
    uint32_t GetCacheSize() const override { return m_Inner.GetCacheSize(); }
    std::string GetPathName() const override { return m_Inner.GetPathName(); }
    uint32_t GetFileLength() const override { return m_Inner.GetFileLength(); }

    std::vector<std::pair<size_t, size_t>> directReads;
    std::vector<uint32_t> locks;

private:
    CacheReaderBase& m_Inner;
};
} // namespace SerializationTest

// Vec3 qualifies because it is three floats, declared in the order its Transfer visits them, so
// its memory matches the field-by-field stream in native byte order. A new member that adds
// padding, or a changed order, would break that match. The specialization must be seen before
// anything instantiates the trait for Vec3.
template<>
struct SerializeAsPlainMemory<SerializationTest::Vec3> : std::true_type
{
};
