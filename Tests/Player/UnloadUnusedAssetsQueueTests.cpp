// The asset unload queued behind a background load on the preload thread, without a script
// runtime (the managed roots are then left out): what the load brought in and nothing references
// goes, what a kept object references stays. Runs under the thread sanitizer.
#include <gtest/gtest.h>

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
    {
        LogCapture quiet(LogCapture::kQuietConsole);
        for (int frame = 0; frame < 100000 && !unload->IsDone(); ++frame)
        {
            preload.RunFrameStep();
            Thread::Sleep(0.0005);
        }
        EXPECT_EQ(quiet.Count(LogType::Error), 0);
    }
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
} // namespace
