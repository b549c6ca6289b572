/*
 * Checks the state one object carries by itself: its ID, flag word, base-class virtuals and
 * managed link. An object straight from a Factory has ID 0 and is released with DestroyAndFree,
 * while one that was given an ID goes through DeleteObjectInternal.
 */
#include <gtest/gtest.h>

#include "ObjectTestSupport.h"

namespace
{
TEST(Object, FreshObjectHasNoIDNoEventsNoManagedLinkAndClearFlagBits)
{
    TestBase* object = static_cast<TestBase*>(TestBase::Factory(kMemTexture, kCreateObjectDefault));
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(object) % 16);
    EXPECT_EQ(0, object->GetInstanceID());
    EXPECT_FALSE(object->HasEventList());
    EXPECT_EQ(0u, object->GetManagedHandle());
    EXPECT_EQ(nullptr, object->GetCachedScriptingObject());
    // The mask covers bits 14 to 18, which take in the four hide-flag bits at 15 to 18.
    EXPECT_EQ(0u, object->GetFlagWord() & (0x1Fu << 14));
    EXPECT_EQ(kMemTexture, object->GetMemoryLabel());
    Object::DestroyAndFree(object);
}

TEST(Object, FlagWordFieldsAreIndependent)
{
    TestLeaf* object = NewObject<TestLeaf>(kMemAnimation);
    object->SetPersistent(true);
    // Five bits go in and four come back. The extra bit must not spill towards the class ID, which
    // starts at bit 20, hence the checks of the other fields.
    object->SetHideFlags(0x1F);
    EXPECT_EQ(0xF, object->GetHideFlags());
    EXPECT_EQ(kMemAnimation, object->GetMemoryLabel());
    EXPECT_TRUE(object->IsPersistent());
    EXPECT_EQ(kTestLeafClassID, object->GetClassID());

    object->SetHideFlags(0x5);
    EXPECT_EQ(0x5, object->GetHideFlags());
    object->SetPersistent(false);
    EXPECT_FALSE(object->IsPersistent());
    EXPECT_EQ(0x5, object->GetHideFlags());
    EXPECT_EQ(kTestLeafClassID, object->GetClassID());
    // Bit 13 says whether the label's allocator holds the object; the rest is fixed.
    EXPECT_EQ((uint32_t)kTestLeafClassID << 20 | 0x5u << 15 | (uint32_t)kMemAnimation,
              object->GetFlagWord() & ~Object::kOwnedByLabelAllocatorBit);
    // 0x2000 is bit 13, the one masked out above because its value depends on the allocator.
    EXPECT_EQ(object->IsOwnedByLabelAllocator(), (object->GetFlagWord() & 0x2000u) != 0);

    // Writes the class ID field again from the virtual; the hide flags beside it have to survive.
    object->AssignClassIDFromVirtual();
    EXPECT_EQ(kTestLeafClassID, object->GetClassID());
    EXPECT_EQ(0x5, object->GetHideFlags());
    DeleteObjectInternal(object);
}

TEST(Object, BaseVirtualOperationsAndClassQueries)
{
    EditorExtension* object = static_cast<EditorExtension*>(
        Object::AllocateAndAssignInstanceID(EditorExtension::Factory(kMemBaseObject, kCreateObjectDefault)));
    EXPECT_EQ(ClassID_EditorExtension, object->GetClassIDVirtual());
    EXPECT_EQ(ClassID_EditorExtension, object->GetClassID());
    EXPECT_FALSE(object->IsPrefabParent());
    EXPECT_FALSE(object->UnloadRuntimeData());
    EXPECT_FALSE(object->IsReferenceScanExempt());
    EXPECT_FALSE(object->IsTypeTreePerInstance());
    EXPECT_EQ(0, object->GetRuntimeMemorySize());
    EXPECT_STREQ("", object->GetName());
    // The base class keeps no name, so setting one is accepted and has no effect.
    object->SetName("ignored");
    EXPECT_STREQ("", object->GetName());
    EXPECT_STREQ("EditorExtension", Object::ClassIDToString(*object));
    DeleteObjectInternal(object);
}

TEST(Object, ManagedLinkWithoutAHostChangesNothing)
{
    TestBase* object = NewObject<TestBase>();
    object->SetCachedScriptingObject(nullptr); // nothing linked: nothing happens
    EXPECT_EQ(0u, object->GetManagedHandle());
    // With no handle there is nothing to weaken, and the strong variant reports that by returning
    // false.
    object->MakeManagedHandleWeak();
    EXPECT_FALSE(object->MakeManagedHandleStrong());
    DeleteObjectInternal(object);
}
}
