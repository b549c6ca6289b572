#include <gtest/gtest.h>

#include <cstring>

#include "GameObjectTestSupport.h"
#include "ObjectTestSupport.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/PostLoadAwakeQueue.h"
#include "Support/ToVector.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Narrows the table to the slots a test names, and restores it afterwards.
class ManagerContextFixture : public testing::Test
{
protected:
    // A class ID of -1 marks a slot as unused: validation does not report it as missing and
    // loading creates nothing for it. Without this step the expected texts below would also name
    // other managers.
    void SetUp() override
    {
        ManagerContext& context = GetManagerContext();
        memcpy(m_SavedIDs, context.m_ManagerClassIDs, sizeof(m_SavedIDs));
        for (int32_t& id : context.m_ManagerClassIDs)
            id = -1;
    }
    void TearDown() override
    {
        // The slots are cleared before the objects are deleted, so no slot is left pointing at a
        // deleted manager.
        ManagerContext& context = GetManagerContext();
        for (Object*& manager : context.m_Managers)
            manager = nullptr;
        memcpy(context.m_ManagerClassIDs, m_SavedIDs, sizeof(m_SavedIDs));
        // Takes the fake listing out again; the test that reads a real file depends on it not
        // being installed.
        SetListFileObjectsFunction(nullptr);
        for (Object* object : m_Created)
            DeleteObjectInternal(object);
    }
    // The slot is not range-checked, so it must lie in 0 to kManagerCount - 1. Only the class ID
    // changes, not the manager pointer.
    void UseSlot(int32_t slot, int32_t classID) { GetManagerContext().m_ManagerClassIDs[slot] = classID; }
    // Hands the object over to the fixture, which deletes it in TearDown. Pass each object once,
    // and none that is deleted elsewhere, or it is deleted twice. The pointer is returned so the
    // call can wrap NewObject.
    template<class T>
    T* Keep(T* object)
    {
        m_Created.push_back(object);
        return object;
    }

    int32_t m_SavedIDs[ManagerContext::kManagerCount];
    std::vector<Object*> m_Created;
};

std::vector<GlobalManagerEntry> s_FileObjects;
// Fails for any path except "mainData", like a file that cannot be listed. It only appends to the
// result and never clears it.
bool ListFakeFile(const std::string& path, dynamic_array<GlobalManagerEntry>& result)
{
    if (path != "mainData")
        return false;
    for (const GlobalManagerEntry& e : s_FileObjects)
        result.push_back(e);
    return true;
}
}

// Runs without the fixture, so it sees the real class IDs and would fail if a fixture test left
// the table changed.
TEST(ManagerContext, SlotsAreLookedUpByName)
{
    ManagerContext& context = GetManagerContext();
    EXPECT_EQ(context.m_ManagerClassIDs[ManagerContext::kTagManager], ClassID_TagManager);
    EXPECT_EQ(context.m_ManagerClassIDs[ManagerContext::kTimeManager], ClassID_TimeManager);
    EXPECT_STREQ(ManagerContext::GetSlotClassName(15), "NavMeshLayers");
    EXPECT_STREQ(ManagerContext::GetSlotClassName(21), "NavMeshSettings");
    // With 22 slots, index 21 checked above is the last one.
    EXPECT_EQ((int)ManagerContext::kManagerCount, 22);
    EXPECT_TRUE(IsWorldPlaying());
}

// An empty text means valid. Otherwise each problem adds a piece with its own leading space.
TEST_F(ManagerContextFixture, ValidationTexts)
{
    UseSlot(ManagerContext::kTagManager, ClassID_TagManager);
    UseSlot(ManagerContext::kSceneSettings, kTestLevelManagerClassID);
    EXPECT_EQ(ValidateGlobalManagers(), " Missing TagManager"); // a level slot stays silent
    TagManager* first = Keep(NewObject<TagManager>());
    EXPECT_EQ(ValidateGlobalManagers(), "");
    EXPECT_EQ(GetManagerFromContext(ManagerContext::kTagManager), first);
    // With two live instances the slot is ambiguous, so the lookup gives null instead of keeping
    // the first one.
    Keep(NewObject<TagManager>());
    EXPECT_EQ(ValidateGlobalManagers(), " Too many instances of TagManager");
    EXPECT_EQ(GetManagerFromContext(ManagerContext::kTagManager), nullptr);
}

// No listing is installed and nothing is stored, so loading finds no manager and falls back to
// creating one. That counts as success, hence the empty error text.
TEST_F(ManagerContextFixture, MissingGlobalManagerIsCreatedWithItsConsoleLine)
{
    UseSlot(ManagerContext::kTagManager, ClassID_TagManager);
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ(PlayerLoadGlobalManagers("mainData"), "");
    EXPECT_TRUE(log.Contains("Loading manager failed, creating from code 78\n"));
    Object* manager = GetManagerFromContext(ManagerContext::kTagManager);
    ASSERT_NE(manager, nullptr);
    Keep(manager);
    EXPECT_EQ(manager->GetClassID(), ClassID_TagManager);
    EXPECT_STREQ(manager->GetName(), "TagManager");
    EXPECT_LE(Object::GetRuntimeInstanceIDCounter(), -10000);
}

TEST_F(ManagerContextFixture, ManagersAreLoadedFromTheFileAndFailuresReported)
{
    ScopedAssetFileManager files;
    files.manager.stored[2002] = ClassID_TagManager;
    // Of the three entries just the TagManager is a global manager. The listing below drops the
    // level manager and the game object while all slots are still -1, so its filter does not
    // depend on the slots in use.
    s_FileObjects = {{kTestLevelManagerClassID, 3000}, {ClassID_TagManager, 2002}, {ClassID_GameObject, 2004}};
    SetListFileObjectsFunction(ListFakeFile);

    dynamic_array<GlobalManagerEntry> listed;
    ListGlobalManagersInFile("mainData", listed);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].instanceID, 2002);
    // The array still holds one entry from the previous call, so this also shows that a failed
    // listing empties it.
    ListGlobalManagersInFile("missing", listed);
    EXPECT_TRUE(listed.empty());

    UseSlot(ManagerContext::kTagManager, ClassID_TagManager);
    UseSlot(ManagerContext::kScriptMapper, ClassID_ScriptMapper); // cannot be made here
    LogCapture log(LogCapture::kQuietConsole);
    // The two spaces are the separator after the function name plus the leading space of the
    // validation text.
    EXPECT_EQ(PlayerLoadGlobalManagers("mainData"), "PlayerLoadGlobalManagers:  Missing ScriptMapper\n");
    Object* manager = GetManagerFromContext(ManagerContext::kTagManager);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetInstanceID(), 2002);
    Keep(manager);
    // The TagManager came from the file as ID 2002, so creation was tried for the ScriptMapper
    // alone.
    EXPECT_FALSE(log.Contains("creating from code 78"));
    EXPECT_TRUE(log.Contains("Loading manager failed, creating from code 94\n"));

    // The floor of persistent IDs rises only after a load without error.
    EXPECT_EQ(files.manager.floorRaises, 0);
    UseSlot(ManagerContext::kScriptMapper, -1);
    // The TagManager of the first load is still alive. The empty text also shows that loading
    // again makes no second instance, which would be reported as too many.
    EXPECT_EQ(PlayerLoadGlobalManagers("mainData"), "");
    EXPECT_EQ(files.manager.floorRaises, 1);

    // Preloading stops at the first settings manager it cannot load.
    EXPECT_EQ(PreloadGlobalManagersForSettings("mainData"), "Could..... not preload global game manager #0   i=0");
    // The fake file manager is destroyed when the test body ends, before TearDown deletes this
    // object, so the persistent flag is dropped while the file manager still exists.
    manager->SetPersistent(false);
}

TEST_F(ManagerContextFixture, LevelManagersAreCollectedCreatedAndDestroyed)
{
    UseSlot(ManagerContext::kRenderSettings, kTestLevelManagerClassID);
    PostLoadAwakeQueue queue(kMemTempAlloc);
    // The queue is empty and no level manager is loaded, so registration creates one and wakes it
    // with mode 0.
    RegisterLoadedLevelManagers(queue);
    Object* created = GetManagerFromContext(ManagerContext::kRenderSettings);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(static_cast<TestLevelManager*>(created)->postLoadModes, std::vector<int32_t>{0});
    dynamic_array<int32_t> ids;
    CollectLevelManagerIDs(ids);
    EXPECT_EQ(ToVector(ids), std::vector<int32_t>{created->GetInstanceID()});
    // This deletes the created manager, which is why it was not passed to Keep. The pointer must
    // not be used afterwards.
    DestroyLevelManagers();
    EXPECT_EQ(GetManagerFromContext(ManagerContext::kRenderSettings), nullptr);

    // Two loaded: reported, the first is used; queued managers wake first with mode 3.
    TestLevelManager* a = Keep(NewObject<TestLevelManager>());
    // Not queued, yet it counts as loaded because it exists, and that is enough for the report.
    TestLevelManager* b = Keep(NewObject<TestLevelManager>());
    PostLoadAwakeQueue loaded(kMemTempAlloc);
    loaded.Add(*a);
    LogCapture log(LogCapture::kQuietConsole);
    RegisterLoadedLevelManagers(loaded);
    EXPECT_TRUE(log.Contains("Multiple managers are loaded of type: TestLevelManager"));
    EXPECT_EQ(a->postLoadModes, std::vector<int32_t>{3});
    EXPECT_TRUE(loaded.GetList(0).empty());
    Object* chosen = GetManagerFromContext(ManagerContext::kRenderSettings);
    // Which of the two is picked is left open, so either one passes.
    EXPECT_TRUE(chosen == a || chosen == b);
}

TEST_F(ManagerContextFixture, StoredManagersOfTheMainDataFileAreLoadedNotCreated)
{
    ScopedDataFiles data;
    const std::string mainData = data.Path("mainData");
    {
        // What the game's build stored: a user tag, a user layer and a sorting layer; the time manager.
        RegisterDefaultTagsAndLayers();
        // Tags and layers go into the global registry, and the TagManager writes them from there.
        // Sorting layers are set on the object itself.
        RegisterTag(kFirstUserTag, "Enemy");
        RegisterLayer(9, "Terrain");
        TagManager* tags = NewObject<TagManager>();
        // The reset leaves one default layer, so "Background" gets index 1 and two layers are
        // expected after loading.
        tags->ResetSortingLayers();
        tags->GetSortingLayers().push_back(SortingLayerEntry{"Background", 5, 77});
        TimeManager* time = NewObject<TimeManager>();
        SerializedFileWriter writer;
        ASSERT_TRUE(writer.AddObject(1, ClassID_TagManager, *tags));
        ASSERT_TRUE(writer.AddObject(2, ClassID_TimeManager, *time));
        ASSERT_TRUE(writer.WriteToFile(mainData));
        // Both must be gone before the load, or they would count as second instances beside the
        // loaded ones.
        DeleteObjectInternal(tags);
        DeleteObjectInternal(time);
        // Clears the registry so that a later match for "Enemy" or "Terrain" can only come from
        // the file.
        RegisterDefaultTagsAndLayers();
        ASSERT_EQ(TagFromName("Enemy"), -1);
    }

    UseSlot(ManagerContext::kTagManager, ClassID_TagManager);
    UseSlot(ManagerContext::kTimeManager, ClassID_TimeManager);
    LogCapture log;
    EXPECT_EQ(PlayerLoadGlobalManagers(mainData), "");
    EXPECT_FALSE(log.Contains("creating from code"));
    TagManager* tags = static_cast<TagManager*>(GetManagerFromContext(ManagerContext::kTagManager));
    Object* time = GetManagerFromContext(ManagerContext::kTimeManager);
    ASSERT_NE(tags, nullptr);
    ASSERT_NE(time, nullptr);
    EXPECT_TRUE(tags->IsPersistent());
    EXPECT_EQ(tags->GetInstanceID(), data.manager->GetInstanceIDFromPathAndFileID(mainData, 1));
    EXPECT_EQ(time->GetInstanceID(), data.manager->GetInstanceIDFromPathAndFileID(mainData, 2));
    EXPECT_EQ(TagFromName("Enemy"), kFirstUserTag);
    EXPECT_EQ(LayerToName(9), "Terrain");
    ASSERT_EQ(tags->GetSortingLayers().size(), 2u);
    EXPECT_EQ(tags->GetSortingLayers()[1].name, "Background");
    EXPECT_EQ(tags->GetSortingLayers()[1].uniqueID, 77u);

    // The listing behind it: managers by class ID; nothing for a file that is not there.
    dynamic_array<GlobalManagerEntry> listed;
    ListGlobalManagersInFile(mainData, listed);
    ASSERT_EQ(listed.size(), 2u);
    // The TimeManager comes first although it was written with file ID 2, so the order is not that
    // of the file.
    EXPECT_EQ(listed[0].instanceID, time->GetInstanceID());
    EXPECT_EQ(listed[1].instanceID, tags->GetInstanceID());
    ListGlobalManagersInFile(data.Path("missing"), listed);
    EXPECT_TRUE(listed.empty());

    // These were not passed to Keep, so the test deletes them itself. The registry is then reset
    // so the loaded tag and layer do not reach later tests.
    DeleteObjectInternal(tags);
    DeleteObjectInternal(time);
    RegisterDefaultTagsAndLayers();
}
