// Levels loaded from C# the way a game loads them: level files written by the data writer into the
// data folder, named by the build settings, read by the preload thread and completed on the main
// thread in each of the four modes; the objects that exist afterwards, the script events in order,
// the level state the script API answers, the objects kept across a single load and the unload
// timing line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <unistd.h>

#include <mono/metadata/object.h>

#include "BehaviourTestSupport.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Objects/ApplicationServices.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerScriptContentServices.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/SettingsModule.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Support/LogCapture.h"

namespace
{
const bool s_SettingsModule = AddBehaviourTestModule(&RegisterModule_Settings);

constexpr const char* kMissingLevelError =
    "couldn't be loaded because it has not been added to the build settings.\n"
    "To add a level to the build settings use the menu File->Build Settings...";

std::string Driver(const char* method, std::vector<void*> arguments = {})
{
    return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(
        CallStatic("LevelDriver", method, arguments.empty() ? nullptr : arguments.data())));
}

std::string Load(const char* mode, const char* name, int32_t index)
{
    return Driver("Load", {ManagedString(mode), ManagedString(name), &index});
}

// Frames of the player loop until no load is pending: the preload step, then the script passes.
void RunFramesWhileLoading()
{
    for (int frame = 0; frame < 2000 && GetPreloadManager().HasPendingWork(); ++frame)
    {
        GetPreloadManager().RunFrameStep();
        RunFrame();
        if (GetPreloadManager().HasPendingWork())
            usleep(1000);
    }
    ASSERT_FALSE(GetPreloadManager().HasPendingWork());
    // The completions of what finished last (waiting coroutines resume there).
    GetPreloadManager().RunFrameStep();
}

// Names of the live game objects, sorted, space separated.
std::string LiveObjects()
{
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID_GameObject, &found, false);
    std::vector<std::string> names;
    for (Object* object : found)
        names.push_back(object->GetName());
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text;
}

int CountUnloadTimeLines(const LogCapture& log)
{
    int count = 0;
    for (const auto& line : log.ConsoleLines())
        if (line.text.rfind("UnloadTime: ", 0) == 0 && line.text.find(" ms\n") != std::string::npos)
            ++count;
    return count;
}

class LevelLoading : public BehaviourTest
{
protected:
    static void SetUpTestSuite()
    {
        // "mainData" is level 0 (the start-up scene, never loaded here); LevelA is "level0", LevelB
        // "level1".
        s_Build = static_cast<BuildSettings*>(
            Object::AllocateAndAssignInstanceID(BuildSettings::Factory(kMemBaseObject, kCreateObjectDefault)));
        s_Build->levels = {"Assets/Start.scene", "Assets/Scenes/LevelA.scene", "Assets/Scenes/LevelB.scene"};
        s_Build->PostLoad(0);
        SetManagerPtrInContext(ManagerContext::kBuildSettings, s_Build);
        // A level's managers are registered by slot class: the environment's managers stay in theirs.
        ManagerContext& context = GetManagerContext();
        context.m_ManagerClassIDs[ManagerContext::kBuildSettings] = ClassID_BuildSettings;
        context.m_ManagerClassIDs[ManagerContext::kTimeManager] = ClassID_TimeManager;
        context.m_ManagerClassIDs[ManagerContext::kDelayedCallManager] = ClassID_DelayedCallManager;
        ApplicationServiceHooks hooks = GetApplicationServiceHooks();
        InstallLevelApplicationHooks(hooks);
        SetApplicationServiceHooks(hooks);
        s_Services = new PlayerScriptContentServices;
        s_PreviousServices = SetScriptContentServices(s_Services);

        const std::vector<StoredScript> scripts = {{"LevelProbe", 0}};
        WriteStoredScene("level0", scripts,
                         {{"a1", true, {{"LevelProbe", "a1"}}}, {"a2", true, {{"LevelProbe", "a2"}}}});
        WriteStoredScene("level1", scripts, {{"b1", true, {{"LevelProbe", "b1"}}}});
    }
    static void TearDownTestSuite()
    {
        GetPreloadManager().FinishAllOperations();
        ShutdownPreloadManager();
        SetScriptContentServices(s_PreviousServices);
        delete s_Services;
        SetManagerPtrInContext(ManagerContext::kBuildSettings, nullptr);
        ManagerContext& context = GetManagerContext();
        for (int32_t slot : {ManagerContext::kBuildSettings, ManagerContext::kTimeManager, ManagerContext::kDelayedCallManager})
            context.m_ManagerClassIDs[slot] = -1;
        DeleteObjectInternal(s_Build);
    }

    void SetUp() override
    {
        BehaviourTest::SetUp();
        ResetLevelState();
    }
    void TearDown() override
    {
        Driver("Drop");
        BehaviourTest::TearDown();
    }

    // LevelA loaded alone, its events taken.
    void LoadLevelA()
    {
        LogCapture quiet(LogCapture::kQuietConsole);
        ASSERT_EQ(Load("single", "LevelA", 0), "sync");
        RunFramesWhileLoading();
        ASSERT_EQ(LiveObjects(), "a1 a2");
        TakeEvents();
    }

    static BuildSettings* s_Build;
    static PlayerScriptContentServices* s_Services;
    static ScriptContentServices* s_PreviousServices;
};
BuildSettings* LevelLoading::s_Build = nullptr;
PlayerScriptContentServices* LevelLoading::s_Services = nullptr;
ScriptContentServices* LevelLoading::s_PreviousServices = nullptr;

TEST_F(LevelLoading, FourModesLoadLevelBOverLevelA)
{
    struct Case
    {
        const char* mode;
        const char* name; // null: by index
        int32_t index;
        std::string afterCall;  // the call's answer and State() at once
        std::string objects;    // after the load
        std::string events;     // the load's frames (and the next, for Start)
        std::string state;      // State() after the load
        int unloadLines;
    };
    const std::string destroyA = "a1.OnDestroy a2.OnDestroy ";
    const Case cases[] = {
        {"single", "LevelB", 0, "sync 1:LevelA:True", "b1",
         destroyA + "b1.Awake b1.OnEnable b1.OnLevelWasLoaded(2) b1.Start", "2:LevelB:False", 1},
        {"single", nullptr, 2, "sync 1:LevelA:True", "b1",
         destroyA + "b1.Awake b1.OnEnable b1.OnLevelWasLoaded(2) b1.Start", "2:LevelB:False", 1},
        {"additive", "levelb", 0, "sync 1:LevelA:True", "a1 a2 b1", "b1.Awake b1.OnEnable b1.Start",
         "1:LevelA:False", 0},
        {"singleAsync", "LevelB", 0, "op 1:LevelA:True", "b1",
         destroyA + "b1.Awake b1.OnEnable b1.OnLevelWasLoaded(2) b1.Start", "2:LevelB:False", 1},
        {"additiveAsync", nullptr, 2, "op 1:LevelA:True", "a1 a2 b1", "b1.Awake b1.OnEnable b1.Start",
         "1:LevelA:False", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mode) + " " + (c.name != nullptr ? c.name : std::to_string(c.index)));
        DestroyAllGameObjects();
        LoadLevelA();
        ASSERT_EQ(Driver("State"), "1:LevelA:False");

        LogCapture log(LogCapture::kQuietConsole);
        const std::string answer = Load(c.mode, c.name, c.index);
        EXPECT_EQ(answer + " " + Driver("State"), c.afterCall);
        // Nothing of the level is live before the load's frame.
        EXPECT_EQ(LiveObjects(), "a1 a2");
        RunFramesWhileLoading();
        RunFrame();
        EXPECT_EQ(LiveObjects(), c.objects);
        // The previous level's roots go in the object table's order.
        std::string events = TakeEvents();
        if (events.rfind("a2.OnDestroy a1.OnDestroy ", 0) == 0)
            events = destroyA + events.substr(destroyA.size());
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(Driver("State"), c.state);
        if (answer == "op")
        {
            EXPECT_EQ(Driver("OperationDone"), "True");
        }
        EXPECT_EQ(CountUnloadTimeLines(log), c.unloadLines);
        EXPECT_TRUE(log.Texts(LogType::Error).empty());
    }
    DestroyAllGameObjects();
}

// A name or index the build does not know: the error, no operation, nothing queued or changed.
TEST_F(LevelLoading, UnknownLevelsLoadNothing)
{
    LoadLevelA();
    struct Case
    {
        const char* mode;
        const char* name;
        int32_t index;
        std::string error;
    };
    const Case cases[] = {
        {"single", "Nowhere", 0, "Level 'Nowhere' (-1) "},
        {"singleAsync", "Nowhere", 0, "Level 'Nowhere' (-1) "},
        {"additiveAsync", nullptr, 3, "Level '' (3) "},
        {"additive", nullptr, 99, "Level '' (99) "},
        {"singleAsync", nullptr, -7, "Level '' (-7) "},
        {"singleAsync", "", 0, "Level '' (-1) "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mode) + " " + (c.name != nullptr ? c.name : std::to_string(c.index)));
        LogCapture log(LogCapture::kQuietConsole);
        const std::string answer = Load(c.mode, c.name, c.index);
        EXPECT_EQ(answer, c.mode[std::string(c.mode).size() - 1] == 'c' ? "null" : "sync");
        EXPECT_FALSE(GetPreloadManager().HasPendingWork());
        EXPECT_EQ(Driver("State"), "1:LevelA:False");
        EXPECT_EQ(log.Texts(LogType::Error), std::vector<std::string>{c.error + kMissingLevelError});
        RunFrame();
        EXPECT_EQ(LiveObjects(), "a1 a2");
        EXPECT_EQ(TakeEvents(), "");
    }
    DestroyAllGameObjects();
}

// A level of many scripted objects read on the loading thread (LevelB's file, put back after):
// once the load has given the heaps' free pages back (the pending entries and kept fields were
// freed between the objects), every object is there with its name and its behaviour's stored
// label, a later release changes nothing, and the next load replaces them cleanly.
TEST_F(LevelLoading, ManyObjectsAreIntactAfterTheLoadGivesFreePagesBack)
{
    struct PutLevelBBack
    {
        ~PutLevelBBack() { WriteStoredScene("level1", {{"LevelProbe", 0}}, {{"b1", true, {{"LevelProbe", "b1"}}}}); }
    } putBack;
    constexpr int kObjects = 600;
    std::vector<std::string> names;
    for (int i = 0; i < kObjects; ++i)
        names.push_back("m" + std::to_string(i));
    std::vector<StoredGameObject> objects;
    for (const std::string& name : names)
        objects.push_back({name.c_str(), true, {{"LevelProbe", name.c_str()}}});
    WriteStoredScene("level1", {{"LevelProbe", 0}}, objects);
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    std::string expected;
    for (const std::string& name : sorted)
        expected += (expected.empty() ? "" : " ") + name;

    for (const char* mode : {"single", "singleAsync"})
    {
        SCOPED_TRACE(mode);
        DestroyAllGameObjects();
        LoadLevelA();
        LogCapture log(LogCapture::kQuietConsole);
        Load(mode, "LevelB", 0);
        RunFramesWhileLoading();
        RunFrame();
        EXPECT_EQ(LiveObjects(), expected);
        const std::string events = " " + TakeEvents() + " ";
        for (const std::string& name : names)
        {
            EXPECT_NE(events.find(" " + name + ".Awake "), std::string::npos) << name;
            EXPECT_NE(events.find(" " + name + ".Start "), std::string::npos) << name;
        }
        GetMemoryManager().ReleaseFreePages();
        RunFrame();
        EXPECT_EQ(LiveObjects(), expected);
        EXPECT_TRUE(log.Texts(LogType::Error).empty());
    }
    LoadLevelA();
    DestroyAllGameObjects();
}

// A kept object survives a single load with everything it references (its child through the
// transform); the rest of the scene goes. A kept object destroyed before the load is dropped from
// the list: the last entry moves into its place and is still kept.
TEST_F(LevelLoading, KeptObjectsSurviveWithWhatTheyReference)
{
    LoadLevelA();
    GameObject* first = NewGameObject("keepFirst");
    AddBehaviour(*first, "LevelProbe", "keepFirst");
    GameObject* holder = NewGameObject("holder");
    AddBehaviour(*holder, "LevelProbe", "holder");
    GameObject* child = NewGameObject("holderChild");
    SetParent(*child, *holder);
    GameObject* last = NewGameObject("keepLast");
    AddBehaviour(*last, "LevelProbe", "keepLast");
    NewGameObject("loose");
    // "holder" has no "keep" label: it is kept through the engine's call (the one list both take).
    DontDestroyOnLoad(holder->GetInstanceID());
    const int32_t lastID = last->GetInstanceID();
    const int32_t holderID = holder->GetInstanceID();
    ASSERT_EQ(GetDontDestroyOnLoadList(),
              (std::vector<int32_t>{first->GetInstanceID(), lastID, holderID}));
    DestroyGameObject(first);
    TakeEvents();

    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_EQ(Load("singleAsync", nullptr, 2), "op");
    RunFramesWhileLoading();
    EXPECT_EQ(LiveObjects(), "b1 holder holderChild keepLast");
    // The moved entry (holder, last in the list) took the dead one's place and was still examined.
    EXPECT_EQ(GetDontDestroyOnLoadList(), (std::vector<int32_t>{holderID, lastID}));
    // The survivors are no don't-save objects afterwards.
    for (int32_t id : {holderID, lastID, child->GetInstanceID()})
        EXPECT_EQ(Object::IDToPointerNoLoad(id)->GetHideFlags() & kDontSave, 0u) << id;
    const std::string events = TakeEvents();
    EXPECT_NE(events.find("keepLast.OnLevelWasLoaded(2)"), std::string::npos) << events;
    EXPECT_NE(events.find("holder.OnLevelWasLoaded(2)"), std::string::npos) << events;
    EXPECT_EQ(events.find("holder.OnDestroy"), std::string::npos) << events;
    EXPECT_EQ(events.find("keepLast.OnDestroy"), std::string::npos) << events;
    EXPECT_EQ(CountUnloadTimeLines(log), 1);

    // A second single load keeps them again.
    {
        LogCapture quiet(LogCapture::kQuietConsole);
        ASSERT_EQ(Load("single", "LevelA", 0), "sync");
        RunFramesWhileLoading();
    }
    EXPECT_EQ(LiveObjects(), "a1 a2 holder holderChild keepLast");
    DestroyAllGameObjects();
}

bool CanLoad(const char* name)
{
    void* arguments[] = {ManagedString(name)};
    return *static_cast<MonoBoolean*>(mono_object_unbox(CallStatic("LevelDriver", "CanLoad", arguments))) != 0;
}

// A level a bundle brought in ("BuildPlayer-<name>", kept open) loads by name: the loaded index is
// -1 and the name is the bundle level's; its objects wake as a built level's do and the file stays
// open. A built level afterwards replaces them and answers its build name again.
TEST_F(LevelLoading, ABundleLevelLoadsByName)
{
    LoadLevelA();
    WriteStoredScene("bonus.level", {{"LevelProbe", 0}}, {{"bonus1", true, {{"LevelProbe", "bonus1"}}}});
    EXPECT_FALSE(CanLoad("Bonus"));
    AssetFileManager& files = GetAssetFileManager();
    ASSERT_TRUE(files.LoadExternalStream("BuildPlayer-Bonus", AppendPathName(GetCurrentDirectory(), "bonus.level")));
    EXPECT_TRUE(CanLoad("Bonus"));
    EXPECT_TRUE(CanLoad("LevelB"));

    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_EQ(Load("singleAsync", "Bonus", 0), "op");
    RunFramesWhileLoading();
    EXPECT_EQ(LiveObjects(), "bonus1");
    EXPECT_EQ(Driver("State"), "-1:Bonus:False");
    const std::string events = TakeEvents();
    EXPECT_NE(events.find("bonus1.Awake bonus1.OnEnable bonus1.OnLevelWasLoaded(-1)"), std::string::npos) << events;
    EXPECT_TRUE(files.IsExplicitlyLoadedStream("BuildPlayer-Bonus"));
    EXPECT_TRUE(log.Texts(LogType::Error).empty());

    // The bundle level's objects are scene objects: the next level replaces them.
    ASSERT_EQ(Load("single", nullptr, 2), "sync");
    RunFramesWhileLoading();
    EXPECT_EQ(Driver("State"), "2:LevelB:False");
    EXPECT_EQ(LiveObjects(), "b1");
    DestroyAllGameObjects();
    files.UnloadStream("BuildPlayer-Bonus");
    EXPECT_FALSE(CanLoad("Bonus"));
}

TEST(LightmapIndexShift, StaysBelowTheNoLightmapValues)
{
    struct Case
    {
        int index;
        int32_t offset;
        int expected;
    };
    const Case cases[] = {
        {0, 0, 0},       {0, 3, 3},       {10, 5, 15},     {250, 3, 253},   {253, 0, 253},
        // Past the last usable index: no lightmap rather than 254, 255 or a wrapped index.
        {251, 3, 255},   {253, 1, 255},   {253, 2, 255},   {253, 3, 255},   {100, 200, 255},
        {0, 254, 255},   {0, 1000, 255},
        // No lightmap stays no lightmap.
        {254, 0, 254},   {254, 5, 254},   {255, 5, 255},   {255, 1, 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ((int)ShiftLightmapIndex((uint8_t)c.index, c.offset), c.expected) << c.index << "+" << c.offset;
}

TEST(LightmapIndexShift, ModeNames)
{
    EXPECT_STREQ(GetLightmapsModeName(0), "Single Lightmaps");
    EXPECT_STREQ(GetLightmapsModeName(1), "Dual Lightmaps");
    EXPECT_STREQ(GetLightmapsModeName(2), "Directional Lightmaps");
    EXPECT_STREQ(GetLightmapsModeName(3), "RNM");
}
} // namespace
