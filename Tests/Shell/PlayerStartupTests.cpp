// The start-up services in process, on the engine with the game-object fixtures: the data folder
// named on the command line, the pause and focus messages, and the native plug-in table with a tiny
// plug-in library.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>

#include "GameObjectTestSupport.h"
#include "Platform/Linux/Shell/PlayerMain.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/Engine/NativePlugins.h"
#include "Runtime/Player/Engine/PlayerStartup.h"
#include "Support/TempFiles.h"

namespace
{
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
    EXPECT_EQ(after.lastDeviceType, kGfxRendererNull);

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
