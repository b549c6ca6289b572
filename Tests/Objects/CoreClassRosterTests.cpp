#include <gtest/gtest.h>

#include <set>

#include "GameObjectTestSupport.h"
#include "ObjectTestSupport.h"
#include "Runtime/Objects/CastInstanceIDToObject.h"
#include "Runtime/Objects/CoreClassRoster.h"

TEST(CoreClassRoster, FixedOrderAndEveryClassOnce)
{
    int32_t count = 0;
    const CoreClassRosterEntry* roster = GetCoreClassRoster(count);
    ASSERT_EQ(count, 77);
    // The order is not numeric, for instance 43 stands before 23, so positions are compared and
    // not just membership.
    const int32_t head[] = {1, 2, 3, 4, 5, 6, 8, 9, 12, 13, 15, 17, 18, 20, 21, 43, 23};
    for (size_t i = 0; i < sizeof(head) / sizeof(head[0]); ++i)
        EXPECT_EQ(roster[i].classID, head[i]) << i;
    EXPECT_EQ(roster[count - 1].classID, 213);
    std::set<int32_t> ids;
    for (int32_t i = 0; i < count; ++i)
    {
        // Inserting into the set reports false for an ID met before, which exposes a duplicate
        // entry.
        EXPECT_TRUE(ids.insert(roster[i].classID).second) << roster[i].classID;
        EXPECT_NE(roster[i].registerClass, nullptr);
        EXPECT_TRUE(Object::IsClassRegistered(roster[i].classID)) << roster[i].classID;
    }
    EXPECT_EQ(Object::StringToClassID("TimeManager"), 5);
    EXPECT_TRUE(Object::IsDerivedFromClassID(ClassID_Camera, ClassID_Behaviour));
    EXPECT_NE(roster[0].initialize, nullptr); // GameObject
    EXPECT_NE(roster[0].cleanup, nullptr);
}

TEST(CastInstanceIDToObject, LiveLoadedDestroyedAndWrongClass)
{
    ScopedAssetFileManager files;
    files.manager.stored[4242] = kTestComponentAClassID;
    const size_t lookupsBefore = files.manager.loadRequests.size();
    EXPECT_EQ(CastInstanceIDToObject(0), nullptr);
    // ID 0 must yield null without a single request to the file manager.
    EXPECT_EQ(files.manager.loadRequests.size(), lookupsBefore);

    GameObject* go = NewGameObject("Cast");
    EXPECT_EQ(CastInstanceIDToObject(go->GetInstanceID()), go);
    EXPECT_EQ(CastInstanceIDToObject<GameObject>(go->GetInstanceID()), go);
    EXPECT_EQ(CastInstanceIDToObject<Component>(go->GetInstanceID()), nullptr);
    // The ID is copied first because the pointer is no longer valid once the tree is deleted.
    const int32_t id = go->GetInstanceID();
    DeleteGameObjectTree(go);
    EXPECT_EQ(CastInstanceIDToObject(id), nullptr);

    Object* loaded = CastInstanceIDToObject(4242);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetClassID(), kTestComponentAClassID);
    loaded->SetPersistent(false);
    DeleteObjectInternal(loaded);
}
