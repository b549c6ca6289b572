// The asset unload queued behind a background load on the preload thread, without a script
// runtime (the managed roots are then left out): what the load brought in and nothing references
// goes, what a kept object references stays. Runs under the thread sanitizer.
#include <gtest/gtest.h>

#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/UnloadUnusedAssets.h"
#include "Serialization/AssetFiles/AssetFileTestSupport.h"
#include "Support/LogCapture.h"

using namespace AssetFileTest;

namespace
{
class QueuedUnloadTest : public ManagerFixture
{
protected:
    QueuedUnloadTest()
    {
        // Objects earlier tests left behind would share the instance IDs this test's files get.
        LogCapture quiet(LogCapture::kQuietConsole);
        UnloadUnusedAssets(false);
        InstallUnusedAssetUnload();
    }
    ~QueuedUnloadTest() override
    {
        ShutdownPreloadManager();
        SetUnusedAssetUnloadFunction(nullptr);
    }

    // Frame steps until the unload is done (bounded), with no error logged on the way.
    static void RunFramesUntilDone(PreloadManager& preload, AsyncOperation& unload)
    {
        LogCapture quiet(LogCapture::kQuietConsole);
        for (int frame = 0; frame < 100000 && !unload.IsDone(); ++frame)
        {
            preload.RunFrameStep();
            Thread::Sleep(0.0005);
        }
        EXPECT_EQ(quiet.Count(LogType::Error), 0);
    }
};

TEST_F(QueuedUnloadTest, UnloadQueuedBehindABackgroundLoadKeepsWhatKeptObjectsReference)
{
    const std::string file = folder.Path("things");
    ASSERT_TRUE(WriteThingFile(file, {{1, 10, 0, 2}, {2, 20, 0, 0}, {3, 30, 0, 0}}, {}));
    manager->RaisePersistentIDFloor();
    const int32_t first = manager->GetInstanceIDFromPathAndFileID(file, 1);
    const int32_t second = manager->GetInstanceIDFromPathAndFileID(file, 2);
    const int32_t third = manager->GetInstanceIDFromPathAndFileID(file, 3);
    KeepObjectDuringAssetUnload(first);

    PreloadManager& preload = GetPreloadManager();
    LoadObjectsOperation* load = new LoadObjectsOperation({first, second, third});
    preload.QueueOperation(load);
    AsyncOperation* unload = StartUnloadUnusedAssetsOperation();
    RunFramesUntilDone(preload, *unload);
    ASSERT_TRUE(load->IsDone());
    ASSERT_TRUE(unload->IsDone());
    EXPECT_NE(Object::IDToPointerNoLoad(first), nullptr);
    EXPECT_NE(Object::IDToPointerNoLoad(second), nullptr);
    EXPECT_EQ(Object::IDToPointerNoLoad(third), nullptr);
    EXPECT_FALSE(manager->IsStreamLoaded(file));

    ReleaseObjectKeptDuringAssetUnload(first);
    LogCapture quiet(LogCapture::kQuietConsole);
    EXPECT_EQ(UnloadUnusedAssets(true).unloaded, 2);
    EXPECT_EQ(Object::IDToPointerNoLoad(first), nullptr);
    load->Release();
    unload->Release();
}

// With job workers the live-object list comes from bucket ranges of the instance-ID map walked on
// them, while the preload thread is live: of 2,000 loaded objects, the kept ones and what they
// reference stay and the rest goes; released, the kept ones go too.
TEST_F(QueuedUnloadTest, UnloadOnJobWorkersKeepsWhatKeptObjectsReference)
{
    const bool ownScheduler = GetJobScheduler() == nullptr;
    CreateJobScheduler();
    constexpr int32_t kThings = 2000;
    std::vector<ThingSpec> things;
    // Every tenth references the next one, which stays with it when it is kept.
    for (int32_t pathID = 1; pathID <= kThings; ++pathID)
        things.push_back(ThingSpec{pathID, pathID * 10, 0, pathID % 10 == 1 ? pathID + 1 : 0});
    const std::string file = folder.Path("many things");
    ASSERT_TRUE(WriteThingFile(file, things, {}));
    manager->RaisePersistentIDFloor();
    std::vector<int32_t> ids;
    for (int32_t pathID = 1; pathID <= kThings; ++pathID)
        ids.push_back(manager->GetInstanceIDFromPathAndFileID(file, pathID));
    std::vector<bool> stays(ids.size(), false);
    for (size_t i = 0; i < ids.size(); i += 3)
    {
        KeepObjectDuringAssetUnload(ids[i]);
        stays[i] = true;
        if (i % 10 == 0 && i + 1 < ids.size())
            stays[i + 1] = true;
    }

    PreloadManager& preload = GetPreloadManager();
    LoadObjectsOperation* load = new LoadObjectsOperation(ids);
    preload.QueueOperation(load);
    AsyncOperation* unload = StartUnloadUnusedAssetsOperation();
    RunFramesUntilDone(preload, *unload);
    ASSERT_TRUE(load->IsDone());
    ASSERT_TRUE(unload->IsDone());
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(Object::IDToPointerNoLoad(ids[i]) != nullptr, (bool)stays[i]) << "path ID " << i + 1;
    EXPECT_FALSE(manager->IsStreamLoaded(file));

    for (size_t i = 0; i < ids.size(); i += 3)
        ReleaseObjectKeptDuringAssetUnload(ids[i]);
    {
        LogCapture quiet(LogCapture::kQuietConsole);
        UnloadUnusedAssets(false);
    }
    for (int32_t id : ids)
        EXPECT_EQ(Object::IDToPointerNoLoad(id), nullptr);
    load->Release();
    unload->Release();
    if (ownScheduler)
        DestroyJobScheduler();
}
} // namespace
