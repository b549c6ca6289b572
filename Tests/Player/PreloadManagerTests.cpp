// Background loads on the preload thread, integrated by the main thread frame by frame.
#include <gtest/gtest.h>

#include "Serialization/AssetFiles/AssetFileTestSupport.h"
#include "Runtime/Player/PreloadManager.h"

using namespace AssetFileTest;

namespace
{
class PreloadTest : public ManagerFixture
{
protected:
    ~PreloadTest() override { StopPreloadManager(); }
};
} // namespace

TEST(PreloadManager, IntegrationBudgetByPriority)
{
    struct Case { int32_t priority; float budget; };
    const Case cases[] = {{0, 0.002f}, {1, 0.004f}, {2, 0.01f}, {3, 0.004f}, {4, 0.05f}, {-1, 0.004f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(PreloadManager::GetIntegrationTimeBudget(c.priority), c.budget) << c.priority;
}

TEST_F(PreloadTest, LevelAndObjectLoadsFinishThroughFrames)
{
    const std::string level = folder.Path("level1");
    std::vector<ThingSpec> things;
    for (int32_t i = 1; i <= 40; ++i)
        things.push_back({i, i, 0, 1});
    ASSERT_TRUE(WriteThingFile(level, things, {}));
    const std::string shared = folder.Path("shared.assets");
    ASSERT_TRUE(WriteThingFile(shared, {{3, 33, 0, 0}, {4, 44, 0, 3}}, {}));
    manager->RaisePersistentIDFloor();
    const int32_t shared4 = manager->GetInstanceIDFromPathAndFileID(shared, 4);

    PreloadManager& preload = GetPreloadManager();
    LoadFileOperation* levelLoad = new LoadFileOperation(level, true);
    LoadObjectsOperation* objectLoad = new LoadObjectsOperation({shared4});
    preload.AddToQueue(levelLoad);
    preload.AddToQueue(objectLoad);
    int frames = 0;
    while (!objectLoad->IsDone() && frames < 100000)
    {
        preload.UpdatePreloading();
        ++frames;
        Thread::Sleep(0.0005);
    }
    ASSERT_TRUE(levelLoad->IsDone());
    ASSERT_TRUE(objectLoad->IsDone());
    EXPECT_EQ(levelLoad->GetResult(), 0);
    EXPECT_FLOAT_EQ(levelLoad->GetProgress(), 1.0f);
    EXPECT_FALSE(preload.IsLoadingAnything());
    levelLoad->Release();
    objectLoad->Release();

    const std::vector<std::pair<int32_t, int32_t>> log = GetAwakeLog().Take();
    EXPECT_EQ(log.size(), 41u);
    for (const std::pair<int32_t, int32_t>& entry : log)
    {
        EXPECT_EQ(entry.second, 3);
        StoredThing* thing = static_cast<StoredThing*>(Object::IDToPointerNoLoad(entry.first));
        ASSERT_NE(thing, nullptr);
        EXPECT_FALSE(thing->wokenEarly);
    }
    StoredThing* four = static_cast<StoredThing*>(Object::IDToPointerNoLoad(shared4));
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four->m_Value, 44);
    EXPECT_TRUE(four->IsPersistent());

    // A file that does not open finishes with result 1.
    LoadFileOperation* missing = new LoadFileOperation(folder.Path("missing"), true);
    preload.AddToQueue(missing);
    preload.CompleteAllOperations();
    EXPECT_TRUE(missing->IsDone());
    EXPECT_EQ(missing->GetResult(), 1);
    missing->Release();
}
