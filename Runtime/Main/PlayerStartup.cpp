#include "Runtime/Main/PlayerStartup.h"

#include <cstdarg>
#include <cstdlib>

#include "Platform/Linux/BundlePaths.h"
#include "Platform/Linux/SDLAudioOutput.h"
#include "Platform/Linux/TimeSinceStartup.h"
#include "Runtime/Foundation/CommandLine.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/GlobalCallbacks.h"
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Foundation/PlayerPrefs.h"
#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Foundation/StringUtilities.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Gfx/GPUSupportCheck.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptRuntimeManager.h"
#include "Runtime/Objects/ApplicationServices.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Objects/GameObjectQueries.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/Input/CursorManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Player/DownloadCache.h"
#include "Runtime/Main/NativePlugins.h"
#include "Runtime/Main/OffscreenScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/PlatformInput.h"
#include "Runtime/Main/SDLScreenManager.h"
#include "Runtime/Player/EngineVersion.h"
#include "Runtime/Player/HardwareStats.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/WebStream.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/PostLoadAwakeQueue.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Screenshot.h"
#include "Runtime/Textures/TemporaryRenderTexturePool.h"

namespace
{
bool s_RuntimeInitialized = false;
bool s_EngineInitialized = false;
int32_t s_PauseState = kPlayerRunning;
std::string s_DataFolder;
ScreenManager* s_ScreenManager = nullptr;
WWW* s_HardwareStatsRequest = nullptr;

// The game data's engine version decides whether it knows OnApplicationFocus.
bool DataKnowsApplicationFocus()
{
    static const bool knows = [] {
        BuildSettings* build = GetBuildSettingsPtr();
        return build != nullptr && (int32_t)GetNumericVersion(build->m_Version) > (int32_t)GetNumericVersion("2.6.1f3");
    }();
    return knows;
}

void SendToEveryone(MessageDescriptor& message, bool value)
{
    MessageData data;
    data.SetBool(value);
    SendMessageToEveryone(message, data);
}

// The game's script assemblies the runtime could not load: the engine's and every game assembly
// named by the script manager. Empty when all are there (or the game has no script manager).
std::string MissingScriptAssemblies()
{
    MonoManager* scripts = GetMonoManagerPtr();
    if (scripts == nullptr || !IsScriptRuntimeInitialized())
        return std::string();
    std::string missing;
    const std::vector<std::string>& names = scripts->GetAssemblyNames();
    for (size_t i = 0; i < names.size(); ++i)
    {
        // Slot 1 is reserved for an assembly the player never has.
        if (i == 1 || names[i].empty() || scripts->GetAssemblyImage((int32_t)i) != nullptr)
            continue;
        missing += missing.empty() ? "" : ", ";
        missing += AppendPathName("Managed", names[i]);
    }
    return missing;
}
} // namespace

void PrintStartupError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = VFormatString(format, args);
    va_end(args);
    ConsolePrintf("%s", text.c_str());
    PrintToOriginalStandardError(text);
}

// --- Run time ---

void InitializePlayerRuntime()
{
    if (s_RuntimeInitialized)
        return;
    InitializeMainThreadID();
    // The real-time clock counts from its first reading: taken here, the frame limiter's first
    // frame is already a frame's time past it instead of waiting out one after the settings load.
    GetTimeSinceStartup();
    s_RuntimeInitialized = true;
    InitializeMemory();
    ExecuteInitializations();
    atexit(&ShutdownPlayerRuntime);
}

void ShutdownPlayerRuntime()
{
    if (!s_RuntimeInitialized)
        return;
    s_RuntimeInitialized = false;
    ExecuteCleanup();
    ClearCurrentDirectory();
    GetMemoryManager().FrameMaintenance(true);
}

bool IsPlayerRuntimeInitialized()
{
    return s_RuntimeInitialized;
}

const std::string& GetPlayerDataFolder()
{
    return s_DataFolder;
}

// --- Engine without graphics ---

bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& contentsFolder)
{
    if (!IsFileCreated(AppendPathName(dataFolder, "mainData")))
    {
        PrintStartupError("No mainData file was found, quitting player!\n");
        return false;
    }
    if (GetAssetFileManagerPtr() == nullptr)
        CreateAssetFileManager();
    s_DataFolder = dataFolder;
    // Level and asset file names are relative to the data folder from here on.
    SetCurrentDirectory(dataFolder);
    RegisterBuiltinResourceFiles(contentsFolder);
    if (!InitializeEngine())
    {
        PrintStartupError("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    // A damaged file only shows as missing managers below: say what is wrong with it first.
    {
        AssetFileManager& files = GetAssetFileManager();
        files.Lock();
        const bool readable = files.GetSerializedFile("mainData") != nullptr;
        files.Unlock();
        if (!readable)
            PrintStartupError("The game data file %s could not be read: it is damaged or not a serialized file\n",
                              AppendPathName(dataFolder, "mainData").c_str());
    }
    const std::string error = PreloadGlobalManagersForSettings("mainData");
    if (!error.empty())
    {
        PrintStartupError("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    return true;
}

void RegisterBuiltinResourceFiles(const std::string& contentsFolder)
{
    AssetFileManager& files = GetAssetFileManager();
    files.SetPathRemap("library/kavra default resources", AppendPathName(contentsFolder, "Resources/kavra default resources"));
    files.SetPathRemap(ToLower(std::string("Resources/kavra_builtin_extra")), "Resources/kavra_builtin_extra");
}

bool InitializeEngine()
{
    InitializeMainThreadID();
    // Classes (with the static modules'), their initialise callbacks, the message registry and the
    // manager slots.
    InitializeObjectModel();
    if (s_ScreenManager == nullptr)
    {
        // The window's screen when the interactive player has a display, else an offscreen screen
        // that takes the asked sizes; batch mode keeps its fixed screen.
        if (SDLScreenManager::IsAvailable())
            s_ScreenManager = KAVRA_NEW(SDLScreenManager, kMemManager)();
        else if (!IsBatchmode())
            s_ScreenManager = KAVRA_NEW(OffscreenScreenManager, kMemManager)();
        else
            s_ScreenManager = KAVRA_NEW(ScreenManager, kMemManager)();
        SetScreenManager(s_ScreenManager);
    }
    // Input events are queued for the GUI from the first frame on.
    GUIManager::Create();
    PostInitializeObjectModel();
    // Before graphics: render textures lent for a few draws come from here.
    CreateTemporaryRenderTexturePool();
    // Web streams advance their level progress once per frame.
    GetPlayerFrameSteps().updateWebStreams = &UpdateAllWebStreams;
    return true;
}

// --- Engine with graphics ---

std::string GetEngineVersionBanner()
{
    return std::string("Initialize engine version: ") + KAVRA_VERSION_TEXT + " (" + KAVRA_REVISION_TEXT + ")";
}

bool InitializeEngineGraphics(bool batchMode)
{
    if (s_EngineInitialized)
        return true;
    ConsolePrintf("%s\n", GetEngineVersionBanner().c_str());
    if (!InitializeGfxDevice(batchMode))
        return false;
    InvokePluginSetGraphicsDevice(GetCreatedGfxDevice(), GetGfxDeviceRenderer(), kGfxDeviceEventInitialize);
    // The device's plug-in events reach the plug-ins' render-event entries.
    SetGfxPluginEventDispatcher(&InvokePluginRenderEvent);
    CreateJobScheduler();
    BuildObjectModelMessageTable();
    RegisterBuiltinResourceTable();
    s_EngineInitialized = true;
    GetGlobalCallbacks().afterEngineInit.Invoke();
    return true;
}

bool IsEngineInitialized()
{
    return s_EngineInitialized;
}

bool PlayerInitEngineGraphics(bool batchMode)
{
    if (!InitializeEngineGraphics(batchMode))
    {
        PrintStartupError("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    const std::string unsupported = CheckGPUSupported(GetGraphicsCaps());
    if (!unsupported.empty())
    {
        PrintStartupError("PlayerInitEngineGraphics: GPU not supported; %s\n", unsupported.c_str());
        return false;
    }
    SendHardwareStatistics(&s_HardwareStatsRequest);
    std::string error = PlayerLoadGlobalManagers("mainData");
    if (error.empty())
    {
        // A game whose scripts cannot load would run without its behaviours: refuse it here.
        const std::string missing = MissingScriptAssemblies();
        if (!missing.empty())
            error = "The game's script assemblies could not be loaded: " + missing + "\n";
    }
    if (!error.empty())
    {
        PrintStartupError("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    return true;
}

// --- Screen ---

namespace
{
void ApplyStoredQualityLevel()
{
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->PostLoad(0);
}
}


// Cameras map their viewports into the screen; a screen without a window has no one else to tell
// the render manager its size.
static void TellRenderManagerScreenSize()
{
    const ScreenManager& screen = GetScreenManager();
    if (RenderManager* manager = GetRenderManagerPtr())
    {
        if (screen.GetWidth() > 0 && screen.GetHeight() > 0)
            manager->SetWindowRect(Rectf(0.0f, 0.0f, (float)screen.GetWidth(), (float)screen.GetHeight()));
    }
}

bool ApplyInitialScreenResolution()
{
    ApplyStoredQualityLevel();
    ScreenManager& screen = GetScreenManager();
    PlayerSettings* settings = GetPlayerSettingsPtr();
    int32_t width = PlayerPrefs::GetInt("Screenmanager Resolution Width", settings ? settings->defaultScreenWidth : 640);
    int32_t height =
        PlayerPrefs::GetInt("Screenmanager Resolution Height", settings ? settings->defaultScreenHeight : 480);
    const bool fullScreen =
        PlayerPrefs::GetInt("Screenmanager Is Fullscreen mode", settings && settings->defaultIsFullScreen ? 1 : 0) != 0;
    if (fullScreen &&
        (!PlayerPrefs::HasKey("Screenmanager Resolution Width") || !PlayerPrefs::HasKey("Screenmanager Resolution Height")) &&
        settings != nullptr && settings->defaultIsNativeResolution)
    {
        const ScreenManager::Resolution mode = screen.GetCurrentResolution();
        // A screen without a display keeps the settings' size.
        if (mode.width > 0 && mode.height > 0)
        {
            width = mode.width;
            height = mode.height;
        }
    }
    const bool switched = screen.SwitchResolution(width, height, fullScreen, 0);
    screen.LoadAutorotationFromPlayerSettings();
    TellRenderManagerScreenSize();
    screen.ShowCursor(true);
    return switched;
}

bool ApplyBatchModeScreen()
{
    ApplyStoredQualityLevel();
    GetScreenManager().SetupBatchModeScreen();
    GetScreenManager().LoadAutorotationFromPlayerSettings();
    TellRenderManagerScreenSize();
    return true;
}

// --- First scene, focus, pause ---

bool LoadStartupScene()
{
    ResetLevelState();
    PostLoadAwakeQueue managers(kMemTempAlloc);
    RegisterLoadedLevelManagers(managers);
    LevelLoadOperation* operation = LoadLevelAsync("mainData", "sharedassets0.assets", 0, kLoadMainData, true);
    GetPreloadManager().FinishAllOperations();
    // Without the shared assets its objects use, the first scene has none of its scripts, and in
    // batch mode nothing would ever end the run.
    const bool loaded = operation->Succeeded() && !operation->SharedAssetsFailed();
    operation->Release();
    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetTime();
    return loaded;
}

void SendApplicationFocus(bool focused)
{
    if (GetBuildSettingsPtr() == nullptr)
        return;
    if (DataKnowsApplicationFocus())
        SendToEveryone(kOnApplicationFocus, focused);
}

void SendInitialFocusMessages()
{
    SendToEveryone(kOnApplicationPause, s_PauseState == kPlayerPaused);
    SendApplicationFocus(GetScreenManager().HasWindowFocus());
}

void ChangePlayerPauseState(int32_t state)
{
    if (state == s_PauseState || GetBuildSettingsPtr() == nullptr)
        return;
    if (AudioModuleInterface* audio = GetAudioInterface())
        audio->SetPause(state != kPlayerRunning);
    if (TimeManager* time = GetTimeManagerPtr())
        time->RequestDefaultDeltaStep();
    if (state == kPlayerPaused)
    {
        GetScreenManager().SetCursorInWindow(false);
        GetScreenManager().SetAllowCursorLock(false);
    }
    s_PauseState = state;
    // Back from a pause nothing stays held from before it.
    if (state == kPlayerRunning)
        ResetInput();
    if (state == kPlayerRunning || state == kPlayerPaused)
        SendToEveryone(kOnApplicationPause, state == kPlayerPaused);
}

int32_t GetPlayerPauseState()
{
    return s_PauseState;
}

bool GetPlayerRunInBackground()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->runInBackground;
}

void SetPlayerRunInBackground(bool run)
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr || settings->runInBackground == run)
        return;
    settings->runInBackground = run;
    if (run)
        ChangePlayerPauseState(kPlayerRunning);
}

// --- Quit and shutdown ---

bool NotifyQuitRequested(bool force)
{
    if (GetManagerPtrFromContext(ManagerContext::kPlayerSettings) == nullptr)
        return true;
    SetApplicationQuitRequested(true);
    MessageData none;
    SendMessageToEveryone(kOnApplicationQuit, none);
    if (!force && !IsApplicationQuitRequested())
        return false;
    // The network managers close their connections once the quit stands.
    for (const int32_t slot : {(int32_t)ManagerContext::kNetworkManager, (int32_t)ManagerContext::kMasterServerInterface})
        if (GameManager* manager = static_cast<GameManager*>(GetManagerPtrFromContext(slot)))
            manager->NetworkOnApplicationQuit();
    if (AudioModuleInterface* audio = GetAudioInterface())
        audio->ResetMovies();
    ScreenManager& screen = GetScreenManager();
    screen.ShowCursor(true);
    screen.SetCursorInWindow(false);
    screen.SetLockCursor(false);
    screen.SetAllowCursorLock(false);
    GetPreloadManager().StopThread();
    return true;
}

bool QuitPlayer(bool fullCleanup, bool force)
{
    s_PauseState = kPlayerPaused;
    if (!NotifyQuitRequested(force))
    {
        s_PauseState = kPlayerRunning;
        return false;
    }
    ConsolePrintf("Player quitting\n");
    // A screenshot asked for on the way out (OnApplicationQuit) is taken from the last frame, and
    // every file the writer has is complete before anything goes.
    const ScreenshotRequest screenshot = TakeScreenshotRequest();
    if (screenshot.pending && IsGfxDeviceCreated() && GetPlayerFrameSteps().writeScreenshot != nullptr)
        GetPlayerFrameSteps().writeScreenshot(screenshot.path, screenshot.superSize);
    WaitForScreenShotWriter();
    ShutdownPreloadManager();
    // The cache's scan threads end before the engine goes.
    CleanupCachingManager();
    PlayerPrefs::Sync();
    ShutdownInput();
    if (fullCleanup)
    {
        ShutdownEngine();
        // The audio manager is gone: SDL's audio stops while the script runtime shuts down.
        BeginSDLAudioOutputShutdown();
        CleanupScriptRuntime();
        ConsolePrintf("Script runtime shut down\n");
    }
    if (GetAssetFileManagerPtr() != nullptr)
        CleanupAssetFileManager();
    ReleaseHardwareStatisticsRequest(&s_HardwareStatsRequest);
    return true;
}

void ShutdownEngine()
{
    TearDownScene(false);
    DestroyMessageHandler();
    if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool())
        pool->DestroyAll();
    DestroyTemporaryRenderTexturePool();
    GUIManager::Destroy();
    Object::CleanupAllClasses();
    DestroyJobScheduler();
    if (IsGfxDeviceCreated())
    {
        // Plug-ins hear of the device's end before it goes.
        InvokePluginSetGraphicsDevice(nullptr, 0, kGfxDeviceEventShutdown);
        DestroyGfxDevice();
    }
    ReleaseCursors();
    if (s_ScreenManager != nullptr)
    {
        SetScreenManager(nullptr);
        KAVRA_DELETE(s_ScreenManager, kMemManager);
    }
    UnloadNativePlugins();
    SetLogCallback(nullptr);
    s_EngineInitialized = false;
    ConsolePrintf("Engine shut down\n");
}

// --- Application services ---

namespace
{
int32_t ScreenWidthHook()
{
    return GetScreenManager().GetWidth();
}
int32_t ScreenHeightHook()
{
    return GetScreenManager().GetHeight();
}
bool IsFullScreenHook()
{
    return GetScreenManager().GetFullScreen();
}
void RequestResolutionHook(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate)
{
    GetScreenManager().RequestResolution(width, height, fullScreen, refreshRate);
}
bool IsDebugBuildHook()
{
    BuildSettings* build = GetBuildSettingsPtr();
    return build != nullptr && build->isDebugBuild;
}
std::string BuildVersionHook()
{
    BuildSettings* build = GetBuildSettingsPtr();
    return build != nullptr ? build->m_Version : std::string(KAVRA_VERSION_TEXT);
}
std::string BundlePathHook()
{
    return GetBundlePath();
}
std::string DataFolderHook()
{
    return s_DataFolder;
}
int32_t BackgroundLoadingPriorityHook()
{
    return GetPreloadManager().GetBackgroundLoadingPriority();
}
void SetBackgroundLoadingPriorityHook(int32_t priority)
{
    GetPreloadManager().SetBackgroundLoadingPriority(priority);
}
} // namespace

void InstallPlayerApplicationServices()
{
    ApplicationServiceHooks hooks = GetApplicationServiceHooks();
    hooks.getScreenWidth = &ScreenWidthHook;
    hooks.getScreenHeight = &ScreenHeightHook;
    hooks.isFullScreen = &IsFullScreenHook;
    hooks.requestResolution = &RequestResolutionHook;
    hooks.isDebugBuild = &IsDebugBuildHook;
    hooks.getBuildVersion = &BuildVersionHook;
    hooks.getRunInBackground = &GetPlayerRunInBackground;
    hooks.setRunInBackground = &SetPlayerRunInBackground;
    hooks.getBundlePath = &BundlePathHook;
    hooks.getDataFolder = &DataFolderHook;
    InstallLevelApplicationHooks(hooks);
    hooks.getBackgroundLoadingPriority = &BackgroundLoadingPriorityHook;
    hooks.setBackgroundLoadingPriority = &SetBackgroundLoadingPriorityHook;
    SetApplicationServiceHooks(hooks);
}
