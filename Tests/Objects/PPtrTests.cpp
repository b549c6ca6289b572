/*
 * Exercises the two reference types against live, deleted, stored and wrong-class targets. PPtr
 * holds an ID and looks the target up on each use. TaggedObjectPtr holds one word, either an ID
 * with bit 0 set or the object's address, and Get turns the first into the second. A resolved
 * tagged reference reads through its object, so the tests delete the target only after the last
 * use of the reference.
 */
#include <gtest/gtest.h>

#include "ObjectTestSupport.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/TaggedObjectPtr.h"

namespace
{
TEST(PPtr, DereferencesByIDWithAClassTest)
{
    TestLeaf* leaf = NewObject<TestLeaf>();
    TestUnrelated* unrelated = NewObject<TestUnrelated>();

    PPtr<TestBase> base(leaf->GetInstanceID());
    EXPECT_EQ(leaf, (TestBase*)base);
    EXPECT_EQ(leaf, base.Get());
    // The ID is live, but a TestLeaf is no TestDerivedB, so the class test gives null rather than
    // a miscast pointer.
    PPtr<TestDerivedB> wrongBranch(leaf->GetInstanceID());
    EXPECT_EQ(nullptr, wrongBranch.Get());
    PPtr<TestBase> unrelatedTarget(unrelated->GetInstanceID());
    EXPECT_EQ(nullptr, unrelatedTarget.Get());
    EXPECT_EQ(nullptr, PPtr<TestBase>().Get());
    EXPECT_TRUE(PPtr<TestBase>().IsNull());

    PPtr<TestLeaf> fromPointer(leaf);
    EXPECT_EQ(leaf->GetInstanceID(), fromPointer.GetInstanceID());
    fromPointer = (const TestLeaf*)nullptr;
    EXPECT_EQ(0, fromPointer.GetInstanceID());

    int32_t leafID = leaf->GetInstanceID();
    DeleteObjectInternal(leaf);
    EXPECT_EQ(nullptr, base.Get()); // dereferenced on every use
    EXPECT_EQ(leafID, base.GetInstanceID());
    DeleteObjectInternal(unrelated);
}

TEST(PPtr, LoadsPersistentTargetsOnUse)
{
    ScopedAssetFileManager files;
    files.manager.stored[9000] = kTestDerivedAClassID;
    PPtr<TestDerivedA> reference(9000);
    TestDerivedA* loaded = reference.Get();
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(9000, loaded->GetInstanceID());
    EXPECT_EQ(loaded, reference.Get());
    // The second Get found the object in memory, so only the first one reached the manager.
    EXPECT_EQ(1u, files.manager.loadRequests.size());
    DeleteObjectInternal(loaded);
}

TEST(PPtr, TypeNamesAreBuiltOnce)
{
    EXPECT_STREQ("PPtr<TestBase>", PPtr<TestBase>::GetTypeString());
    // Compares the addresses of the strings, not their text: both calls must return the same
    // buffer.
    EXPECT_EQ(PPtr<TestBase>::GetTypeString(), PPtr<TestBase>::GetTypeString());
    EXPECT_STREQ("PPtr<EditorExtension>", TaggedObjectPtr<EditorExtension>::GetTypeString());
}

TEST(TaggedObjectPtr, WordOneIsNull)
{
    TaggedObjectPtr<TestBase> reference;
    // 1 is ID 0 with the tag bit set. Get replaces it with 0, the null address, so null has two
    // raw forms.
    reference.SetRawWord(1);
    EXPECT_EQ(0, reference.GetInstanceID());
    EXPECT_EQ(nullptr, reference.Get());
    EXPECT_EQ(0u, reference.GetRawWord());
    reference.SetInstanceID(0);
    EXPECT_EQ(1u, reference.GetRawWord());
    EXPECT_EQ(nullptr, reference.Resolve());
}

TEST(TaggedObjectPtr, NegativeIDsResolveInPlace)
{
    TestLeaf* leaf = NewObject<TestLeaf>();
    TaggedObjectPtr<TestBase> reference;
    reference.SetInstanceID(leaf->GetInstanceID());
    EXPECT_FALSE(reference.IsResolved());
    EXPECT_GT(reference.GetRawWord(), 1u); // unsigned: a tagged negative ID is a large word
    EXPECT_EQ(leaf->GetInstanceID(), reference.GetInstanceID());
    EXPECT_EQ(leaf, reference.Get());
    EXPECT_TRUE(reference.IsResolved());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(leaf), reference.GetRawWord());
    EXPECT_EQ(leaf->GetInstanceID(), reference.GetInstanceID()); // read through the object now
    DeleteObjectInternal(leaf);
}

TEST(TaggedObjectPtr, DeletedObjectGivesNullAndStaysNull)
{
    ScopedAssetFileManager files;
    TestBase* object = NewObject<TestBase>();
    int32_t id = object->GetInstanceID();
    DeleteObjectInternal(object);
    TaggedObjectPtr<TestBase> reference;
    reference.SetInstanceID(id);
    // The lookup fails and the word becomes 0, so the ID is dropped for good. The installed
    // manager is not asked, as the empty request list shows.
    EXPECT_EQ(nullptr, reference.Get());
    EXPECT_EQ(0u, reference.GetRawWord());
    EXPECT_EQ(nullptr, reference.Get());
    EXPECT_TRUE(files.manager.loadRequests.empty());
}

TEST(TaggedObjectPtr, UnloadedPersistentTargetLoadsAndWrongClassGivesNull)
{
    ScopedAssetFileManager files;
    files.manager.stored[9100] = kTestLeafClassID;
    files.manager.stored[9102] = kTestUnrelatedClassID;
    TaggedObjectPtr<TestDerivedA> reference;
    reference.SetInstanceID(9100);
    TestDerivedA* loaded = reference.Get();
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(9100, loaded->GetInstanceID());

    TaggedObjectPtr<TestDerivedA> wrong;
    wrong.SetInstanceID(9102);
    // The object is loaded first and rejected afterwards by its class.
    EXPECT_EQ(nullptr, wrong.Get());
    EXPECT_EQ(0, wrong.GetInstanceID());

    DeleteObjectInternal(loaded);
    // The rejected object stayed in memory and no reference leads to it any more, so it has to be
    // found by its ID to be deleted.
    DeleteObjectInternal(Object::IDToPointerNoLoad(9102));
}

TEST(TaggedObjectPtr, PointerAssignmentAndIDs)
{
    TestBase* object = NewObject<TestBase>();
    TaggedObjectPtr<TestBase> reference(object);
    EXPECT_TRUE(reference.IsResolved());
    EXPECT_EQ(object->GetInstanceID(), reference.GetInstanceID());
    reference = nullptr;
    EXPECT_EQ(0, reference.GetInstanceID());
    // The IDs are all even because bit 0 carries the tag: 2 is held as 3. The two extremes show
    // that the sign and the high bits survive.
    const int32_t ids[] = {2, -12, 123456, -10002, 0x7ffffffe, (int32_t)0x80000000};
    for (int32_t id : ids)
    {
        reference.SetInstanceID(id);
        EXPECT_FALSE(reference.IsResolved());
        EXPECT_EQ(id, reference.GetInstanceID()) << id;
    }
    DeleteObjectInternal(object);
}
}
