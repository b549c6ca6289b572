// Scripts and the preload queue: a coroutine that yields a level load resumes when the load has
// completed, and a script's hold on scene activation keeps the load at 0.9 (without hanging a
// main-thread finish) until it lets go. The level is a file written by the data writer, read on
// the loading thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mono/metadata/object.h>

#include "BehaviourTestSupport.h"
#include "Runtime/Mono/AsyncOperationWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Player/LevelLoadOperation.h"
#include "Runtime/Player/PlayerScriptContentServices.h"
#include "Runtime/Player/PreloadManager.h"
#include "Support/TempFiles.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
constexpr int kLevelTexts = 12;

std::string WaitLog()
{
    return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(CallStatic("PreloadWaitLog", "Take")));
}

std::string Query(const char* what)
{
    void* arguments[] = {mono_string_new(mono_domain_get(), what)};
    return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(CallStatic("PreloadWaiter", "Query", arguments)));
}

int CountLevelTexts(bool destroy)
{
    dynamic_array<Object*> found;
    Object::FindObjectsOfType(ClassID_TextAsset, &found, false);
    int count = 0;
    for (Object* object : found)
    {
        if (std::string(object->GetName()).rfind("level text ", 0) != 0)
            continue;
        ++count;
        if (destroy)
            DeleteObjectInternal(object);
    }
    return count;
}

class PreloadOperationScripts : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        InstallPlayerScriptContentServices();
        WaitLog();
        // A level of text assets.
        SerializedFileWriter writer;
        for (int i = 0; i < kLevelTexts; ++i)
        {
            TextAsset* text = static_cast<TextAsset*>(
                Object::Produce(ClassID_TextAsset, 0, kMemBaseObject, kCreateObjectDefault));
            ASSERT_NE(text, nullptr);
            text->SetName(("level text " + std::to_string(i)).c_str());
            text->SetScript("line " + std::to_string(i));
            EXPECT_TRUE(writer.AddObject(i + 1, ClassID_TextAsset, *text));
            DeleteObjectInternal(text);
        }
        levelPath = folder.Path("level1");
        ASSERT_TRUE(writer.WriteToFile(levelPath));
    }
    void TearDown() override
    {
        CallStatic("PreloadWaiter", "Drop");
        ShutdownPreloadManager();
        CountLevelTexts(true);
        BehaviourTest::TearDown();
    }

    // The script's operation: the caller's reference goes to the managed wrapper; the test keeps
    // one of its own.
    LevelLoadOperation* StartLoad()
    {
        LevelLoadOperation* operation = LoadLevelAsync(levelPath, std::string(), -1, kLoadLevelAdditive, false);
        operation->Retain();
        SetStaticObject("PreloadWaiter", "operation", WrapScriptAsyncOperation(operation));
        return operation;
    }

    MonoBehaviour* StartWaiter()
    {
        GameObject* holder = NewGameObject("waiter");
        MonoBehaviour* waiter = AddBehaviour(*holder, "PreloadWaiter");
        EXPECT_NE(waiter, nullptr);
        if (waiter != nullptr)
            CallScript(*waiter, "StartWaiting");
        return waiter;
    }

    template<class Condition>
    bool FramesUntil(Condition condition)
    {
        for (int frame = 0; frame < 5000; ++frame)
        {
            if (condition())
                return true;
            GetPreloadManager().RunFrameStep();
            RunFrame();
            Thread::Sleep(0.001);
        }
        return condition();
    }

    TempFolder folder;
    std::string levelPath;
};
} // namespace

TEST_F(PreloadOperationScripts, ACoroutineWaitingOnALevelLoadResumesWhenItCompletes)
{
    LevelLoadOperation* operation = StartLoad();
    EXPECT_EQ(Query("priority=3"), "3");
    EXPECT_EQ(operation->GetPriority(), 3);
    ASSERT_NE(StartWaiter(), nullptr);
    EXPECT_EQ(WaitLog().rfind("waiting False:", 0), 0u); // the loading thread may be under way
    EXPECT_TRUE(operation->HasCompletionCallback());

    // The queue's completion step resumes it, once the load is done (the script sees it done).
    std::string log;
    ASSERT_TRUE(FramesUntil([&] {
        log += WaitLog();
        return !log.empty();
    }));
    EXPECT_EQ(log, "resumed True:1");
    EXPECT_EQ(CountLevelTexts(false), kLevelTexts);
    EXPECT_FALSE(operation->HasCompletionCallback());
    operation->Release();
}

TEST_F(PreloadOperationScripts, AHeldActivationStopsTheLoadAtNinetyPercentUntilTheScriptAllowsIt)
{
    LevelLoadOperation* operation = StartLoad();
    EXPECT_EQ(Query("hold"), "False");
    ASSERT_NE(StartWaiter(), nullptr);
    EXPECT_EQ(WaitLog().rfind("waiting False:", 0), 0u); // the loading thread may be under way
    ASSERT_TRUE(FramesUntil([&] { return GetPreloadManager().GetOperationAwaitingIntegration() == operation; }));
    for (int frame = 0; frame < 10; ++frame)
    {
        GetPreloadManager().RunFrameStep();
        RunFrame();
    }
    EXPECT_EQ(Query("show"), "False:0.9");
    EXPECT_EQ(WaitLog(), "");
    EXPECT_EQ(CountLevelTexts(false), 0);

    // A synchronous finish (a quit, a blocking load) returns instead of waiting for the script.
    {
        LogCapture capture(LogCapture::kQuietConsole);
        GetPreloadManager().FinishAllOperations();
        EXPECT_EQ(capture.Count("scene activation is held"), 1);
    }
    EXPECT_FALSE(operation->IsDone());

    EXPECT_EQ(Query("allow"), "True");
    GetPreloadManager().FinishAllOperations();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(WaitLog(), "resumed True:1");
    EXPECT_EQ(CountLevelTexts(false), kLevelTexts);
    operation->Release();
}

namespace
{
int s_Sweeps = 0;
}

TEST_F(PreloadOperationScripts, UnloadUnusedAssetsFromAScriptIsQueuedAndRunsTheSweepOnTheMainThread)
{
    s_Sweeps = 0;
    SetUnusedAssetUnloadFunction([] {
        EXPECT_TRUE(Thread::CurrentThreadIsMainThread());
        ++s_Sweeps;
    });
    EXPECT_EQ(Query("unload"), "False:0");
    EXPECT_TRUE(GetPreloadManager().HasPendingWork());
    EXPECT_EQ(s_Sweeps, 0);
    GetPreloadManager().FinishAllOperations();
    EXPECT_EQ(s_Sweeps, 1);
    EXPECT_EQ(Query("show"), "True:1");
    SetUnusedAssetUnloadFunction(nullptr);
}

TEST_F(PreloadOperationScripts, AWaitWhoseScriptStopsOrGoesIsLetGoAndNeverResumes)
{
    for (bool destroy : {false, true})
    {
        LevelLoadOperation* operation = StartLoad();
        MonoBehaviour* waiter = StartWaiter();
        ASSERT_NE(waiter, nullptr);
        EXPECT_EQ(WaitLog().rfind("waiting False:", 0), 0u); // the loading thread may be under way
        EXPECT_TRUE(operation->HasCompletionCallback());
        if (destroy)
            DestroyGameObject(waiter->GetGameObjectPtr());
        else
        {
            CallScript(*waiter, "StopWaiting");
            EXPECT_FALSE(operation->HasCompletionCallback());
        }
        // The coroutine's own reference is gone; the wrapper's, the queue's and the test's remain.
        EXPECT_EQ(operation->GetRetainCount(), 3) << destroy;
        GetPreloadManager().FinishAllOperations();
        RunFrames(2);
        EXPECT_TRUE(operation->IsDone());
        EXPECT_FALSE(operation->HasCompletionCallback());
        EXPECT_EQ(WaitLog(), "") << destroy;
        EXPECT_EQ(operation->GetRetainCount(), 2) << destroy;
        CallStatic("PreloadWaiter", "Drop");
        operation->Release();
        CountLevelTexts(true);
    }
}
