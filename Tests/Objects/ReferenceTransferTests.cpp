// Objects and their references through the transfer kinds: entry points, the (m_FileID, m_PathID)
// form with and without remapping, type trees and the reference walk.
#include <gtest/gtest.h>

#include <cstring>

#include "ObjectTestSupport.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/TaggedObjectPtr.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/TypeTree.h"

namespace
{
constexpr int32_t kTestReferrerClassID = 36;

// Holds one plain field and one reference of each type, so a single transfer shows both kinds side
// by side.
class TestReferrer : public EditorExtension
{
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(TestReferrer, EditorExtension, kTestReferrerClassID, false)
    KAVRA_DECLARE_SERIALIZE(TestReferrer)
public:
    TestReferrer(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    int32_t m_Value = 0;
    PPtr<TestBase> m_Target;
    TaggedObjectPtr<TestBase> m_Link;
};

template<class TransferFunction>
void TestReferrer::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the stored order. The base adds no bytes, so an object takes 4
    // for the value and 8 for each reference.
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Target, "m_Target", 0x41);
    // The meta flags differ from those of m_Target, which lets the reference walk test tell the
    // two apart.
    transfer.Transfer(m_Link, "m_Link", 0x10041);
}

KAVRA_IMPLEMENT_SERIALIZE(TestReferrer)

class ReferenceTransferTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TestReferrer::RegisterClass();
        // The class joins after the environment has initialized the others, so the bit sets are
        // built again to take it in.
        Object::BuildClassBitSets();
        referrer = static_cast<TestReferrer*>(
            Object::AllocateAndAssignInstanceID(TestReferrer::Factory(kMemBaseObject, kCreateObjectDefault)));
    }
    void TearDown() override
    {
        // The object goes first, while its class is still registered.
        DeleteObjectInternal(referrer);
        // The referrer class leaves the registry: later tests count the classes there.
        RebuildClassRegistry();
    }

    // Writes through the object's DirectWriter entry point.
    dynamic_array<uint8_t> Write(Object& object, uint32_t flags)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        MemoryCacheWriter sink(bytes);
        DirectWriter writer(flags);
        writer.GetCachedWriter().StartWriting(sink);
        object.TransferEntry(writer);
        // An EXPECT, because a googletest ASSERT returns without a value and can't be used in a
        // function that returns one. Finishing must come before the return, so that bytes is
        // complete.
        EXPECT_TRUE(writer.GetCachedWriter().FinishWriting());
        return bytes;
    }
    void Read(Object& object, dynamic_array<uint8_t>& bytes, uint32_t flags)
    {
        MemoryCacheReader source(bytes);
        DirectReader reader(flags);
        reader.GetCachedReader().StartReading(source, 0, bytes.size());
        object.TransferEntry(reader);
        reader.GetCachedReader().FinishReading();
    }
    static std::vector<int32_t> Words(const dynamic_array<uint8_t>& bytes)
    {
        // Whole words only: 10 bytes would give 2 words and leave out the last 2 bytes. Copying
        // with memcpy puts no demand on the alignment of the buffer.
        std::vector<int32_t> words(bytes.size() / 4);
        memcpy(words.data(), bytes.data(), words.size() * 4);
        return words;
    }

    TestReferrer* referrer = nullptr;
};

TEST_F(ReferenceTransferTest, WithoutRemapReferencesAreTheIDThenZero)
{
    TestBase* target = NewObject<TestBase>();
    referrer->m_Value = 77;
    // The ID is written as it stands; no object is looked up for it.
    referrer->m_Target.SetInstanceID(-400);
    referrer->m_Link = target; // a resolved pointer writes its target's ID, not the pointer
    dynamic_array<uint8_t> bytes = Write(*referrer, 0);
    // One word for m_Value, then two for each reference: the ID, and 0 where the path ID would be.
    EXPECT_EQ((std::vector<int32_t>{77, -400, 0, target->GetInstanceID(), 0}), Words(bytes));

    // Reading back and writing again round-trips (ID, 0); the link comes back unresolved.
    TestReferrer* copy = static_cast<TestReferrer*>(
        Object::AllocateAndAssignInstanceID(TestReferrer::Factory(kMemBaseObject, kCreateObjectDefault)));
    Read(*copy, bytes, 0);
    EXPECT_EQ(77, copy->m_Value);
    EXPECT_EQ(-400, copy->m_Target.GetInstanceID());
    EXPECT_FALSE(copy->m_Link.IsResolved());
    // The ID is widened with its sign before the tag is set: -400 would become the word for -399.
    EXPECT_EQ(static_cast<uintptr_t>(static_cast<intptr_t>(target->GetInstanceID())) | 1u, copy->m_Link.GetRawWord());
    EXPECT_EQ(Words(bytes), Words(Write(*copy, 0)));
    // Resolves only now, through the ID that was read, so the target must still be alive here.
    EXPECT_EQ(target, copy->m_Link.Get());

    DeleteObjectInternal(copy);
    DeleteObjectInternal(target);
}

TEST_F(ReferenceTransferTest, WithRemapReferencesGoThroughTheInstalledManager)
{
    ScopedAssetFileManager files; // IDs are 1000 * file ID + 2 * path ID
    referrer->m_Value = 5;
    referrer->m_Target.SetInstanceID(3008);
    referrer->m_Link.SetInstanceID(7020);
    dynamic_array<uint8_t> bytes = Write(*referrer, 0x1);
    // The fake manager splits 3008 into file 3, path 4 and 7020 into file 7, path 10.
    EXPECT_EQ((std::vector<int32_t>{5, 3, 4, 7, 10}), Words(bytes));

    // Both references are cleared so that the IDs checked below can only come from the bytes.
    referrer->m_Target.SetInstanceID(0);
    referrer->m_Link = nullptr;
    Read(*referrer, bytes, 0x1);
    EXPECT_EQ(3008, referrer->m_Target.GetInstanceID());
    EXPECT_EQ(7020, referrer->m_Link.GetInstanceID());
    // The pair (7, 10) is joined again as 1000 * 7 + 2 * 10 and stays a tagged ID until someone
    // calls Get.
    EXPECT_FALSE(referrer->m_Link.IsResolved());
    EXPECT_TRUE(files.manager.loadRequests.empty()); // loading never dereferences
}

TEST_F(ReferenceTransferTest, TypeTreeHasBaseRootAndReferenceNodes)
{
    TypeTree root;
    TypeTreeBuilder builder(root, 0, referrer, (int32_t)sizeof(TestReferrer));
    referrer->TransferEntry(builder);
    EXPECT_EQ("Base", std::string(root.m_Name.c_str()));
    EXPECT_EQ("TestReferrer", std::string(root.m_Type.c_str()));
    // The stored size, 4 + 8 + 8, not the sizeof passed to the builder.
    EXPECT_EQ(20, root.m_ByteSize);
    ASSERT_EQ(3u, root.m_Children.size());
    auto child = root.m_Children.begin();
    EXPECT_EQ("m_Value", std::string(child->m_Name.c_str()));
    ++child;
    EXPECT_EQ("m_Target", std::string(child->m_Name.c_str()));
    EXPECT_EQ("PPtr<TestBase>", std::string(child->m_Type.c_str()));
    EXPECT_EQ(8, child->m_ByteSize);
    // Both reference types are described as the same pair of ints, so data written from one can be
    // read into the other.
    ASSERT_EQ(2u, child->m_Children.size());
    EXPECT_EQ("m_FileID", std::string(child->m_Children.front().m_Name.c_str()));
    EXPECT_EQ("int", std::string(child->m_Children.front().m_Type.c_str()));
    EXPECT_EQ("m_PathID", std::string(child->m_Children.back().m_Name.c_str()));
    ++child;
    EXPECT_EQ("m_Link", std::string(child->m_Name.c_str()));
    EXPECT_EQ("PPtr<TestBase>", std::string(child->m_Type.c_str()));
    EXPECT_EQ(0x10041u, child->m_MetaFlag);

    // A class without fields: a bare "Base" root.
    TypeTree bare;
    EditorExtension* plain = static_cast<EditorExtension*>(EditorExtension::Factory(kMemBaseObject, kCreateObjectDefault));
    TypeTreeBuilder bareBuilder(bare, 0, plain, (int32_t)sizeof(EditorExtension));
    plain->TransferEntry(bareBuilder);
    EXPECT_EQ("EditorExtension", std::string(bare.m_Type.c_str()));
    // Stays 0 although the builder was given the size of the object in memory.
    EXPECT_EQ(0, bare.m_ByteSize);
    EXPECT_TRUE(bare.m_Children.empty());
    // This object never got an instance ID, so it is freed directly.
    Object::DestroyAndFree(plain);
}

// Logs each reference it is handed and answers with a shifted ID, so a write-back shows up in the
// object.
class RecordingFunctor : public ReferenceRemapFunctor
{
public:
    int32_t Remap(int32_t instanceID, uint32_t metaFlags) override
    {
        seen.emplace_back(instanceID, metaFlags);
        // Null stays null. The shift is even, which keeps bit 0 free for the tag: 40 becomes 140.
        return instanceID == 0 ? 0 : instanceID + 100;
    }
    std::vector<std::pair<int32_t, uint32_t>> seen;
};

TEST_F(ReferenceTransferTest, ReferenceWalkSeesIDsWithMetaFlagsAndWritesBackTagged)
{
    TestBase* target = NewObject<TestBase>();
    referrer->m_Target.SetInstanceID(40);
    referrer->m_Link = target;
    RecordingFunctor functor;
    ReferenceRemapTransfer walk(0, true, &functor);
    referrer->TransferEntry(walk);
    // Two entries, in the order of the Transfer calls; the plain m_Value is not reported.
    ASSERT_EQ(2u, functor.seen.size());
    EXPECT_EQ(std::make_pair(40, 0x41u), functor.seen[0]);
    EXPECT_EQ(std::make_pair(target->GetInstanceID(), 0x10041u), functor.seen[1]);
    EXPECT_EQ(140, referrer->m_Target.GetInstanceID());
    // The link held an address before the walk. Writing back replaces it with the new ID in tagged
    // form, whether or not an object has that ID.
    EXPECT_FALSE(referrer->m_Link.IsResolved());
    EXPECT_EQ(target->GetInstanceID() + 100, referrer->m_Link.GetInstanceID());

    // Without write-back nothing changes.
    RecordingFunctor lookOnly;
    // The second argument turns write-back off: the answer for m_Target would be 240, but the
    // field keeps 140.
    ReferenceRemapTransfer look(0, false, &lookOnly);
    referrer->TransferEntry(look);
    EXPECT_EQ(140, referrer->m_Target.GetInstanceID());
    DeleteObjectInternal(target);
}
}
