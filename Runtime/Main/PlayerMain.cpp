#include "Runtime/Main/PlayerMain.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "Platform/Linux/BundlePaths.h"
#include "Platform/Linux/PluginPaths.h"
#include "Platform/Linux/SDLEventPump.h"
#include "Runtime/Main/PlayerFrameTimer.h"
#include "Runtime/Foundation/CommandLine.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Gfx/GL/GLContext.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/PlatformInput.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Objects/ApplicationServices.h"
#include "Runtime/Objects/ModuleClassRegistration.h"
#include "Runtime/Main/NativePlugins.h"
#include "Runtime/Main/PlayerLoop.h"
#include "Runtime/Main/PlayerStartup.h"
#include "Runtime/Main/StartupDialogInputEdge.h"
#include "Runtime/Main/StartupDialogs.h"
#include "Runtime/Main/SDLGLContextBackend.h"
#include "Runtime/Main/SDLScreenManager.h"
#include "Platform/Linux/SDLAudioOutput.h"
#include "Runtime/Textures/ScreenManager.h"

namespace
{
int s_ArgumentCount = 0;
char** s_Arguments = nullptr;
// Kept for the graphics context layer: the software renderer and a borderless window.
bool s_ReferenceRendererRequested = false;
bool s_PopupWindowRequested = false;
int s_QuitAfterFrames = 0;
// The process's working folder when it started: relative command-line paths are taken against it.
std::string s_StartFolder;

std::string CurrentWorkingFolder()
{
    char buffer[4096];
    return getcwd(buffer, sizeof(buffer)) != nullptr ? std::string(buffer) : std::string();
}

// Start-up failures: the message on the console, then status 1 (batch mode logs it and says it
// aborts).
[[noreturn]] void StartupFailure(const char* message)
{
    // The driver is not unloaded at exit while it is still being loaded.
    WaitForMasterGraphicsContextCreation();
    if (IsBatchmode())
    {
        std::string text(message);
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        BatchModeFailure(text);
    }
    ConsolePrintf("%s", message);
    exit(1);
}
int s_FramesRun = 0;

// The application's side of the window system's events: focus changes and the system's request to
// end the program (the window's own events are the screen manager's).
bool ApplicationEventHandler(const SDL_Event& event, void* userData)
{
    PlayerFrameTimer& timer = *static_cast<PlayerFrameTimer*>(userData);
    if (event.type == SDL_QUIT)
    {
        // Ends the process unless a script cancels the quit.
        PlayerQuit();
        return true;
    }
    if (event.type != SDL_WINDOWEVENT)
        return false;
    if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && timer.IsApplicationActive())
    {
        timer.SetApplicationActive(false);
        // Keys held while the focus goes are released, not left held.
        ResetInput();
        SendApplicationFocus(false);
        GetScreenManager().SetAllowCursorLock(false);
    }
    else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && !timer.IsApplicationActive())
    {
        timer.SetApplicationActive(true);
        SendApplicationFocus(true);
        GetScreenManager().SetAllowCursorLock(true);
    }
    return false;
}

// Interactive runs get a window when a display can be opened: SDL's OpenGL contexts replace the
// windowless ones before the graphics device is made.
bool OpenDisplay()
{
    std::string error;
    if (!SDLEventPump::InitializeVideo(error))
    {
        ConsolePrintf("No window: the frames run from the frame timer without a display.\n");
        ConsolePrintf("(no display: %s)\n", error.c_str());
        return false;
    }
    SetGLContextBackend(&GetSDLGLContextBackend());
    ConsolePrintf("Window: SDL video driver %s\n", SDL_GetCurrentVideoDriver());
    return true;
}

void CloseDisplay()
{
    if (!SDLEventPump::IsVideoInitialized())
        return;
    GetSDLGLContextBackend().Shutdown();
    SetGLContextBackend(nullptr);
    SDLEventPump::Shutdown();
}
} // namespace

void CountFrameTowardsQuit()
{
    if (s_QuitAfterFrames > 0 && ++s_FramesRun >= s_QuitAfterFrames)
        SetApplicationQuitRequested(true);
}

bool IsReferenceRendererRequested()
{
    return s_ReferenceRendererRequested;
}

bool IsPopupWindowRequested()
{
    return s_PopupWindowRequested;
}

int GetSavedArgumentCount()
{
    return s_ArgumentCount;
}

char** GetSavedArguments()
{
    return s_Arguments;
}

int GetQuitAfterFrames()
{
    return s_QuitAfterFrames;
}

std::string ResolveDataFolderArgument(const std::string& value, const std::string& workingFolder, bool& ok)
{
    ok = true;
    if (value.empty())
        return std::string();
    std::string folder = value[0] == '/' ? value : AppendPathName(workingFolder, value);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (IsFileCreated(AppendPathName(folder, "mainData")))
        return folder;
    const std::string inBundle = AppendPathName(folder, "Contents/Data");
    if (IsFileCreated(AppendPathName(inBundle, "mainData")))
        return inBundle;
    ok = false;
    return folder;
}

// A data folder named on the command line lies in its own game's bundle, beside its resources.
std::string FindContentsFolder(const std::string& dataFolder)
{
    const std::string beside = DeleteLastPathNameComponent(dataFolder);
    if (!beside.empty() && IsFileCreated(AppendPathName(beside, "Resources/kavra default resources")))
        return beside;
    return AppendPathName(GetBundlePath(), "Contents");
}

void PlayerInit(bool batchMode, int argc, char** argv)
{
    // A data folder named on the command line is taken against the folder the player was started
    // in, before the working folder changes.
    std::string dataFolder;
    if (HasArgument("dataFolder"))
    {
        bool ok = false;
        dataFolder = ResolveDataFolderArgument(GetFirstValueForArgument("dataFolder"), s_StartFolder, ok);
        if (!ok || dataFolder.empty())
        {
            ConsolePrintf("The folder given with -dataFolder holds no \"mainData\": %s\n", dataFolder.c_str());
            StartupFailure("Failed to locate data folder\n");
        }
        // Everything that asks for the data folder (plug-ins, streaming assets) gets this one.
        SetDataFolder(dataFolder);
    }

    if (chdir(GetApplicationFolder().c_str()) != 0)
        ConsolePrintf("Could not make %s the working folder\n", GetApplicationFolder().c_str());
    SetFileDescriptorLimit();

    dataFolder = FindDataFolder();
    if (dataFolder.empty())
        StartupFailure("Failed to locate data folder\n");
    ConsolePrintf("Data folder: %s\n", dataFolder.c_str());

    InstallPlayerApplicationServices();
    SetNativePluginLookup(&GetPluginPath);
    // Plug-ins the scripts bind join the player's plug-in table.
    SetScriptNativeLibraryResolver(&FindAndLoadNativePlugin);

    // The graphics driver loads while the script runtime starts and the game's settings load; the
    // device takes the context when it is made.
    BeginMasterGraphicsContextCreation();
    // So does SDL's audio for the audio manager (batch mode makes no other SDL calls meanwhile).
    if (batchMode)
        PrestartSDLAudioOutput();
    // The runtime's configuration belongs to the game data actually found, wherever that is.
    const std::vector<std::string> assemblyFolders{AppendPathName(dataFolder, "Managed")};
    const std::string configFolder = AppendPathName(dataFolder, "Managed/etc");
    if (!InitializeScriptRuntime(assemblyFolders, configFolder, argc, argv))
        StartupFailure("Failed to initialize the script runtime\n");

    if (!PlayerInitEngineNoGraphics(dataFolder, FindContentsFolder(dataFolder)))
        StartupFailure("Failed to initialize engine\n");
    // The configuration dialog, never in batch mode; it returns when start-up may go on.
    if (!batchMode)
    {
        // Its input rows are the input manager's axes: stored bindings are loaded into them.
        InstallStartupDialogInputEdge();
        ShowResolutionDialog();
    }
    if (!PlayerInitEngineGraphics(batchMode))
        StartupFailure("Failed to initialize engine graphics\n");
    if (batchMode)
        ApplyBatchModeScreen();
    else if (!ApplyInitialScreenResolution())
        StartupFailure("Kavra could not switch resolutions\n");
    // Keyboard, mouse, text and joysticks come from the window system's events.
    if (!batchMode && SDLEventPump::IsVideoInitialized())
    {
        InitializeInput();
        if (SDLScreenManager* screen = dynamic_cast<SDLScreenManager*>(&GetScreenManager()))
            SetInputWindow(screen->GetWindow());
    }
    GetScreenManager().SetAllowCursorLock(true);
    if (!LoadStartupScene())
        StartupFailure("Failed to load the first level\n");
    SendInitialFocusMessages();
}

// The end of a batch run: returns only in sanitizer builds, which then exit the ordinary way.
static void ExitBatchPlayer()
{
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // Everything is written: the preferences synced, the caches and files closed, the engine and the
    // script runtime shut down. What exit() would add ends with the process anyway: the libraries'
    // exit handlers and destructors (the graphics driver's code generator's are many) and SDL's
    // audio stop, which waits up to 100 ms for its hot-plug watcher. Sanitizer builds exit the
    // ordinary way, so that their leak checks run.
    RemoveScriptRuntimeFilesBeforeImmediateExit();
    // Every open stream: the log and the cleaned log among them.
    fflush(nullptr);
    _exit(0);
#endif
}

bool PlayerQuit()
{
    if (!QuitPlayer(true, false))
        return false;
    ShutdownSDLAudioOutput();
    CloseDisplay();
    ConsolePrintf("Player exits with status 0\n");
    ShutdownPlayerRuntime();
    fflush(stdout);
    exit(0);
}

int PlayerMain(int argc, char** argv)
{
    InitializePlayerRuntime();
    s_ArgumentCount = argc;
    s_Arguments = argv;
    s_StartFolder = CurrentWorkingFolder();
    SetupArguments(argc, argv);
    EnsureStaticModulesRegistered();
    // Sound goes to the machine's device; without one the audio manager falls back to no sound.
    FMOD_SetOutputDriver(GetSDLAudioOutputDriver());
    ParseGfxThreadingMode();
    s_ReferenceRendererRequested = HasArgument("force-gl-ref");
    s_PopupWindowRequested = HasArgument("popupwindow");
    if (HasArgument("quitAfterFrames"))
        s_QuitAfterFrames = atoi(GetFirstValueForArgument("quitAfterFrames").c_str());
    const bool batch = IsBatchmode();
    if (HasArgument("logfile"))
        RedirectStdoutToLogFile(GetFirstValueForArgument("logfile"));
    if (HasArgument("cleanedLogFile"))
    {
        const std::string path = GetFirstValueForArgument("cleanedLogFile");
        if (FILE* file = fopen(path.c_str(), "w"))
            SetCleanedLogFile(file);
        else
            ConsolePrintf("Could not open the cleaned log file %s\n", path.c_str());
    }

    if (batch)
    {
        // SDL's audio stops from the engine's shutdown on; it is waited for at exit, after the
        // graphics driver's own exit handlers (registered later, so run earlier) have run beside it.
        atexit(&ShutdownSDLAudioOutput);
        PlayerInit(true, argc, argv);
        for (;;)
        {
            PlayerLoop(true, true, nullptr);
            CountFrameTowardsQuit();
            // A quit a script cancels leaves the game running.
            if (IsApplicationQuitRequested() && QuitPlayer(true, false))
                break;
        }
        ConsolePrintf("Player exits with status 0\n");
        ShutdownPlayerRuntime();
        ExitBatchPlayer();
        return 0;
    }

    const bool window = OpenDisplay();
    PlayerInit(false, argc, argv);
    PlayerFrameTimer timer;
    if (window)
        SDLEventPump::AddHandler(&ApplicationEventHandler, &timer, SDLEventPump::kOrderWindow + 1);
    timer.Start();
    timer.Run();
    SDLEventPump::RemoveHandler(&ApplicationEventHandler, &timer);
    ShutdownSDLAudioOutput();
    CloseDisplay();
    ShutdownPlayerRuntime();
    return 0;
}
