// The start-up services in process, on the engine with the game-object fixtures: the data folder
// named on the command line, the pause and focus messages, and the native plug-in table with a tiny
// plug-in library.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>

#include "GameObjectTestSupport.h"
#include "Runtime/Main/PlayerMain.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Main/NativePlugins.h"
#include "Runtime/Main/PlayerStartup.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Serialization/PostLoadAwakeQueue.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/Transform.h"
#include "Support/EnvironmentOverride.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"

namespace
{
// The engine writes its player log under the configuration folder once the game's settings ask for
// it: a folder of this program's own, never the user's.
// The console itself stays on standard output: a game started in this process would otherwise
// move descriptors 1 and 2 into its player log, and the rest of the program's report with them.
class PrivateConfigurationFolder : public testing::Environment
{
    void SetUp() override { ConsoleRedirectToFile(std::string()); }
    void TearDown() override { RestoreConsole(); }

    TempFolder m_Folder;
    EnvironmentOverride m_Home{"XDG_CONFIG_HOME", m_Folder.Path().c_str()};
};
testing::Environment* const s_PrivateConfiguration = testing::AddGlobalTestEnvironment(new PrivateConfigurationFolder);

void WriteFile(const std::string& path)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "data";
}
} // namespace

// --- The data folder argument ---

TEST(DataFolderArgument, FolderOrBundleResolvedAgainstTheStartFolder)
{
    TempFolder root;
    // Spaces and characters outside ASCII are plain bytes of the path.
    WriteFile(root.Path("Spiel Daten \xc3\xbc/Data/mainData"));
    WriteFile(root.Path("My Game.app/Contents/Data/mainData"));
    std::filesystem::create_directories(root.Path("Nothing here"));

    struct Case
    {
        const char* value;
        std::string expected;
        bool ok;
    };
    const Case cases[] = {
        {"Spiel Daten \xc3\xbc/Data", root.Path("Spiel Daten \xc3\xbc/Data"), true},
        {"Spiel Daten \xc3\xbc/Data/", root.Path("Spiel Daten \xc3\xbc/Data"), true},
        {"My Game.app", root.Path("My Game.app/Contents/Data"), true},
        {"Nothing here", root.Path("Nothing here"), false},
        {"missing", root.Path("missing"), false},
        {"", "", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        bool ok = !c.ok;
        EXPECT_EQ(ResolveDataFolderArgument(c.value, root.Path(), ok), c.expected);
        EXPECT_EQ(ok, c.ok);
    }
    // An absolute path ignores the start folder.
    bool ok = false;
    EXPECT_EQ(ResolveDataFolderArgument(root.Path("My Game.app"), "/elsewhere", ok), root.Path("My Game.app/Contents/Data"));
    EXPECT_TRUE(ok);
}

// --- Pause and focus ---

class PauseAndFocus : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Build = NewObject<BuildSettings>();
        m_Build->Reset();
        SetManagerPtrInContext(ManagerContext::kBuildSettings, m_Build);
        m_GameObject = NewGameObject("Listener");
        m_Listener = NewObject<TestScriptLike>();
        m_GameObject->AttachComponent(*m_Listener);
    }
    void TearDown() override
    {
        ChangePlayerPauseState(kPlayerRunning);
        DeleteGameObjectTree(m_GameObject);
        SetManagerPtrInContext(ManagerContext::kBuildSettings, nullptr);
        DeleteObjectInternal(m_Build);
    }
    size_t Count(const MessageDescriptor& message) const
    {
        size_t count = 0;
        for (int32_t id : m_Listener->received)
            count += id == message.messageID ? 1 : 0;
        return count;
    }

    BuildSettings* m_Build = nullptr;
    GameObject* m_GameObject = nullptr;
    TestScriptLike* m_Listener = nullptr;
};

TEST_F(PauseAndFocus, PausingTwiceSendsOnePauseMessageAndResumingAnother)
{
    ASSERT_EQ(GetPlayerPauseState(), kPlayerRunning);
    ChangePlayerPauseState(kPlayerPaused);
    ChangePlayerPauseState(kPlayerPaused);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerPaused);
    EXPECT_EQ(Count(kOnApplicationPause), 1u);
    ChangePlayerPauseState(kPlayerRunning);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerRunning);
    EXPECT_EQ(Count(kOnApplicationPause), 2u);
}

TEST_F(PauseAndFocus, ResumingReleasesHeldKeys)
{
    InputManager* input = NewObject<InputManager>(kMemBaseObject);
    Object* previous = GetManagerContext().m_Managers[ManagerContext::kInputManager];
    GetManagerContext().m_Managers[ManagerContext::kInputManager] = input;
    ChangePlayerPauseState(kPlayerPaused);
    input->SetKeyState('w', true);
    ChangePlayerPauseState(kPlayerRunning);
    EXPECT_FALSE(input->GetKey('w'));
    GetManagerContext().m_Managers[ManagerContext::kInputManager] = previous;
    DeleteObjectInternal(input);
}

TEST_F(PauseAndFocus, WithoutBuildSettingsThePauseStateStays)
{
    SetManagerPtrInContext(ManagerContext::kBuildSettings, nullptr);
    ChangePlayerPauseState(kPlayerPaused);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerRunning);
    EXPECT_EQ(Count(kOnApplicationPause), 0u);
}

TEST_F(PauseAndFocus, DataOfVersionTwoSixOneNeverHearsOfFocus)
{
    // The answer is computed once per process: this program's build settings say 2.6.1f3.
    m_Build->m_Version = "2.6.1f3";
    SendApplicationFocus(true);
    SendApplicationFocus(false);
    EXPECT_EQ(Count(kOnApplicationFocus), 0u);
    // The initial messages still tell of the pause state.
    SendInitialFocusMessages();
    EXPECT_EQ(Count(kOnApplicationPause), 1u);
    EXPECT_EQ(Count(kOnApplicationFocus), 0u);
}

// --- Levels ---

class Levels : public PauseAndFocus
{
};

TEST_F(Levels, BuiltLevelsResolveToTheirFilesAndMissingOnesAreReported)
{
    TempFolder data;
    WriteFile(data.Path("mainData"));
    WriteFile(data.Path("level1"));
    m_Build->levels = {"Assets/First.scene", "Assets/Second.scene", "Assets/Third.scene"};
    m_Build->PostLoad(0);
    const std::string previousFolder = GetCurrentDirectory();
    SetCurrentDirectory(data.Path());

    struct Case
    {
        const char* name;
        int32_t index;
        bool resolves;
        const char* levelPath;
        const char* sharedAssetsPath;
        int32_t resolvedIndex;
        const char* error;
    };
    const Case cases[] = {
        {"", 0, true, "mainData", "sharedassets0.assets", 0, ""},
        {"third", -1, true, "level1", "sharedassets2.assets", 2, ""},
        {"Second", -1, false, "", "", -1, "Level 'Second' (1) couldn't be loaded because it has not been added"},
        {"Nowhere", -1, false, "", "", -1, "Level 'Nowhere' (-1) couldn't be loaded because it has not been added"},
        {"", 7, false, "", "", -1, "Level '' (7) couldn't be loaded because it has not been added"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.index));
        LogCapture log(LogCapture::kQuietConsole);
        std::string levelPath = "x";
        std::string sharedAssetsPath = "x";
        int32_t resolvedIndex = 99;
        EXPECT_EQ(ResolveLevelToLoad(c.name, c.index, levelPath, sharedAssetsPath, resolvedIndex), c.resolves);
        EXPECT_EQ(levelPath, c.levelPath);
        EXPECT_EQ(sharedAssetsPath, c.sharedAssetsPath);
        EXPECT_EQ(resolvedIndex, c.resolvedIndex);
        if (c.error[0] != '\0')
            EXPECT_TRUE(log.Contains(c.error)) << log.Text();
        else
            EXPECT_EQ(log.Text(), "");
    }
    // A level that cannot be resolved queues nothing.
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ(LoadBuiltLevelAsync("Nowhere", -1, false, true), nullptr);
    }
    SetCurrentDirectory(previousFolder);
}

TEST_F(Levels, ASingleLevelChangeKeepsTheFlaggedObjectsAndWhatTheyReference)
{
    ResetLevelState();
    GameObject* kept = NewGameObject("Kept");
    GameObject* child = NewGameObject("Child");
    GetTransform(*child)->SetParent(GetTransform(*kept));
    GameObject* gone = NewGameObject("Gone");
    GameObject* doomedKeeper = NewGameObject("Destroyed before the change");
    const int32_t keptID = kept->GetInstanceID();
    const int32_t childID = child->GetInstanceID();
    const int32_t goneID = gone->GetInstanceID();
    const int32_t listenerID = m_GameObject->GetInstanceID();
    // The listener of the fixture survives too, so that it hears of the new level.
    DontDestroyOnLoad(doomedKeeper->GetInstanceID());
    DontDestroyOnLoad(listenerID);
    DontDestroyOnLoad(keptID);
    DeleteGameObjectTree(doomedKeeper);

    LogCapture log(LogCapture::kQuietConsole);
    PostLoadAwakeQueue queue(kMemTempAlloc);
    CompleteLevelLoad(2, "level1", queue);

    EXPECT_NE(Object::IDToPointerNoLoad(keptID), nullptr);
    EXPECT_NE(Object::IDToPointerNoLoad(childID), nullptr);
    EXPECT_EQ(Object::IDToPointerNoLoad(goneID), nullptr);
    // The don't-save flag marked the survivors only while the level changed.
    EXPECT_EQ(kept->GetHideFlags() & kDontSave, 0);
    EXPECT_EQ(child->GetHideFlags() & kDontSave, 0);
    // The entry of the destroyed object is gone; the one moved into its place was still kept.
    EXPECT_EQ(GetDontDestroyOnLoadList(), (std::vector<int32_t>{keptID, listenerID}));
    EXPECT_EQ(GetLoadedLevelIndex(), 2);
    size_t unloadLines = 0;
    for (const ConsoleLine& line : log.ConsoleLines())
        unloadLines += line.text.rfind("UnloadTime: ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(unloadLines, 1u);
    EXPECT_EQ(Count(kOnLevelWasLoaded), 1u);
    DeleteGameObjectTree(kept);
    ResetLevelState();
}

// --- Native plug-ins ---

namespace
{
struct PluginCounters
{
    int setDeviceCalls = 0;
    int lastDeviceEvent = 0;
    int lastDeviceType = 0;
    int renderEvents = 0;
    int lastRenderEvent = 0;
};

// A file that is not a library, found under the name "Bogus".
std::string s_BogusPluginPath;

std::string TestPluginLookup(const std::string& name)
{
    if (name == "TestNativePlugin")
        return KAVRA_TEST_NATIVE_PLUGIN;
    if (name == "Bogus" && !s_BogusPluginPath.empty())
        return s_BogusPluginPath;
    return name;
}

class NativePluginTable : public testing::Test
{
protected:
    void SetUp() override
    {
        SetNativePluginLookup(&TestPluginLookup);
        // A handle of the test's own keeps the library (and its counters) loaded across unloads.
        m_Handle = dlopen(KAVRA_TEST_NATIVE_PLUGIN, RTLD_NOW);
        ASSERT_NE(m_Handle, nullptr) << dlerror();
        m_Read = reinterpret_cast<ReadCounters*>(dlsym(m_Handle, "TestPluginCounters"));
        ASSERT_NE(m_Read, nullptr);
        m_Before = Counters();
    }
    void TearDown() override
    {
        UnloadNativePlugins();
        DestroyGfxDevice();
        SetNativePluginLookup(nullptr);
        if (m_Handle != nullptr)
            dlclose(m_Handle);
    }
    PluginCounters Counters() const
    {
        PluginCounters c;
        m_Read(&c.setDeviceCalls, &c.lastDeviceEvent, &c.lastDeviceType, &c.renderEvents, &c.lastRenderEvent);
        return c;
    }

    typedef void ReadCounters(int*, int*, int*, int*, int*);
    void* m_Handle = nullptr;
    ReadCounters* m_Read = nullptr;
    PluginCounters m_Before;
};
} // namespace

TEST_F(NativePluginTable, LoadingTwiceKeepsOneRecordAndTellsTheDeviceOnce)
{
    ASSERT_TRUE(InitializeGfxDevice(true));
    EXPECT_EQ(FindAndLoadNativePlugin("TestNativePlugin"), KAVRA_TEST_NATIVE_PLUGIN);
    EXPECT_EQ(FindAndLoadNativePlugin("TestNativePlugin"), KAVRA_TEST_NATIVE_PLUGIN);
    EXPECT_EQ(GetNativePluginCount(), 1u);
    const PluginCounters after = Counters();
    EXPECT_EQ(after.setDeviceCalls - m_Before.setDeviceCalls, 1);
    EXPECT_EQ(after.lastDeviceEvent, kGfxDeviceEventInitialize);
    EXPECT_EQ(after.lastDeviceType, kGfxRendererOpenGL);

    InvokePluginRenderEvent(7);
    EXPECT_EQ(Counters().renderEvents - m_Before.renderEvents, 1);
    EXPECT_EQ(Counters().lastRenderEvent, 7);
    InvokePluginSetGraphicsDevice(nullptr, 0, kGfxDeviceEventShutdown);
    EXPECT_EQ(Counters().lastDeviceEvent, kGfxDeviceEventShutdown);

    UnloadNativePlugins();
    EXPECT_EQ(GetNativePluginCount(), 0u);
    InvokePluginRenderEvent(8);
    EXPECT_EQ(Counters().renderEvents - m_Before.renderEvents, 1);
}

TEST_F(NativePluginTable, WithoutADeviceNothingIsToldAndRenderEventsWait)
{
    EXPECT_EQ(FindAndLoadNativePlugin("TestNativePlugin"), KAVRA_TEST_NATIVE_PLUGIN);
    EXPECT_EQ(GetNativePluginCount(), 1u);
    EXPECT_EQ(Counters().setDeviceCalls, m_Before.setDeviceCalls);
    InvokePluginRenderEvent(3);
    EXPECT_EQ(Counters().renderEvents, m_Before.renderEvents);
}

TEST_F(NativePluginTable, UnknownAndUnopenablePluginsGiveTheirPathBack)
{
    // Not found: the name itself, nothing opened.
    EXPECT_EQ(FindAndLoadNativePlugin("NoSuchPlugin"), "NoSuchPlugin");
    EXPECT_EQ(GetNativePluginCount(), 0u);
    // Found but not a library: skipped silently, the path still goes back.
    TempFolder folder;
    s_BogusPluginPath = folder.Path("Bogus.so");
    WriteFile(s_BogusPluginPath);
    EXPECT_EQ(FindAndLoadNativePlugin("Bogus"), s_BogusPluginPath);
    EXPECT_EQ(GetNativePluginCount(), 0u);
    s_BogusPluginPath.clear();
}
