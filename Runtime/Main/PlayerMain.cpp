#include "Runtime/Main/PlayerMain.h"

#include <SDL.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "Platform/Linux/BundlePaths.h"
#include "Platform/Linux/PluginPaths.h"
#include "Platform/Linux/SDLEventPump.h"
#include "Runtime/Main/PlayerFrameTimer.h"
#include "Runtime/Foundation/CommandLine.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Foundation/Sanitizers.h"
#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Foundation/StringUtilities.h"
#include "Runtime/Gfx/GL/GLContext.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/PlatformInput.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Objects/ApplicationServices.h"
#include "Runtime/Objects/ModuleClassRegistration.h"
#include "Runtime/Main/NativePlugins.h"
#include "Runtime/Main/PlayerLoop.h"
#include "Runtime/Main/PlayerQuitSignals.h"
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

// Error entries written while the player starts reach standard error as well as the log.
bool CopyStartupErrorToStandardError(int type, const char* format, va_list args)
{
    if (type == (int)LogType::Error || type == (int)LogType::Assert)
        PrintToOriginalStandardError(VFormatString(format, args));
    return true;
}

// Start-up failures: the reason (when the shell knows it) and the message on the console and on
// standard error, then status 1 (batch mode logs it and says it aborts).
[[noreturn]] void StartupFailure(const char* message, const std::string& reason = std::string())
{
    // The driver is not unloaded at exit while it is still being loaded.
    WaitForMasterGraphicsContextCreation();
    // Nor is a thread left behind unjoined.
    FinishLoadingNativeLibraryAhead();
    // The failure is printed on standard error below, once.
    SetConsoleHook(nullptr);
    std::string text = reason.empty() ? std::string(message) : reason + "\n" + message;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    if (IsBatchmode())
        BatchModeFailure(text);
    ConsolePrintf("%s\n", text.c_str());
    PrintToOriginalStandardError(text + "\n");
    exit(1);
}

// Why a folder given with -dataFolder holds no game.
std::string DescribeDataFolderArgument(const std::string& folder)
{
    struct stat info;
    if (stat(folder.c_str(), &info) != 0)
    {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return "The data folder given with -dataFolder does not exist: " + folder;
        return "The data folder given with -dataFolder cannot be read: " + folder + " (" + strerror(error) + ")";
    }
    if (!S_ISDIR(info.st_mode))
        return "The data folder given with -dataFolder is not a folder: " + folder;
    return "The folder given with -dataFolder holds no \"mainData\", nor does its \"Contents/Data\": " + folder;
}

// Where the player looked for a game when no -dataFolder was given.
std::string DescribeDataFolderSearch()
{
    std::string places;
    const std::vector<std::string> candidates = GetDataFolderCandidates();
    for (size_t i = 0; i < candidates.size(); ++i)
        places += (i == 0 ? "" : i + 1 == candidates.size() ? " or in " : ", in ") + candidates[i];
    return "No \"mainData\" in " + places + "; name the game's data folder with -dataFolder";
}

// The switches the player itself reads. Others are the game's (its scripts read every argument).
struct PlayerSwitch
{
    const char* name;
    const char* value; // as shown in the help; empty for none
    bool needsValue;
    bool needsNumber;
    const char* help;
};
const PlayerSwitch kPlayerSwitches[] = {
    {"batchmode", "", false, false, "No window and no drawing: frames run back to back until the game quits."},
    {"dataFolder", "<path>", true, false,
     "The game's data folder (the one holding \"mainData\"), or a folder holding \"Contents/Data\"."},
    {"logFile", "[<path>]", false, false, "Writes the log to this file; without a value, to standard output."},
    {"cleanedLogFile", "<path>", true, false, "A second log that holds only the bare messages."},
    {"quitAfterFrames", "<n>", true, true, "Quits after n frames, as a script's Application.Quit() would."},
    {"popupwindow", "", false, false, "A borderless window."},
    {"force-gfx-mt", "", false, false, "The OpenGL device runs on a worker thread."},
    {"force-gfx-st", "", false, false, "The device's command stream is played on the main thread."},
    {"force-gfx-direct", "", false, false, "No command stream: the engine calls the device directly."},
    {"automated", "", false, false, "Not an interactive run: no hardware report, no threaded device by default."},
    {"force-gl-ref", "", false, false, "Accepted and remembered; nothing uses it yet."},
    {"fmoddebuglevel", "<n>", false, false, "The audio kit's debug level."},
    {"fmodprofiler", "", false, false, "Starts the audio kit with its profiler flag."},
    {"help", "", false, false, "Prints this text and exits (also -h and --help)."},
};

bool IsHelpArgument(const char* argument)
{
    return StrICmp(argument, "-help") == 0 || StrICmp(argument, "--help") == 0 || StrICmp(argument, "-h") == 0;
}

void PrintHelp()
{
    printf("Usage: KavraPlayer [switches] [the game's own arguments]\n"
           "Runs a Kavra game. Switches are case-insensitive; a value is the next argument, unless that\n"
           "argument starts with \"-\".\n\n");
    for (const PlayerSwitch& entry : kPlayerSwitches)
    {
        const std::string shown = std::string("-") + entry.name + (entry.value[0] != '\0' ? " " : "") + entry.value;
        printf("  %-24s %s\n", shown.c_str(), entry.help);
    }
    printf("\nEvery argument also reaches the game's scripts (System.Environment.GetCommandLineArgs()).\n"
           "SIGINT or SIGTERM asks the game to quit; a second one ends the player at once.\n");
    fflush(stdout);
}

// A whole number from 0 to INT_MAX, nothing else.
bool ParseWholeNumber(const std::string& text, int& count)
{
    if (text.empty() || text.size() > 10)
        return false;
    long long value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value > INT_MAX)
        return false;
    count = (int)value;
    return true;
}

// The command line as the player reads it: -1 to go on, else the process's exit status (0 after
// the help, 2 for a switch without the value it needs). Unknown switches are named once on
// standard error and left to the game.
int CheckPlayerArguments(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        if (argv[i] != nullptr && IsHelpArgument(argv[i]))
        {
            PrintHelp();
            return 0;
        }
    }
    for (const PlayerSwitch& entry : kPlayerSwitches)
    {
        if (!entry.needsValue || !HasArgument(entry.name))
            continue;
        const std::string value = GetFirstValueForArgument(entry.name);
        int number = 0;
        if (value.empty())
            fprintf(stderr, "The switch -%s needs a value: -%s %s (KavraPlayer --help lists the switches)\n",
                    entry.name, entry.name, entry.value);
        else if (entry.needsNumber && !ParseWholeNumber(value, number))
            fprintf(stderr, "The switch -%s needs a whole number, not \"%s\" (KavraPlayer --help lists the switches)\n",
                    entry.name, value.c_str());
        else
            continue;
        fflush(stderr);
        return 2;
    }
    std::set<std::string> warned;
    for (int i = 1; i < argc; ++i)
    {
        const char* argument = argv[i];
        if (argument == nullptr || argument[0] != '-' || argument[1] == '\0')
            continue;
        bool known = false;
        for (const PlayerSwitch& entry : kPlayerSwitches)
            known = known || StrICmp(argument + 1, entry.name) == 0;
        if (known || !warned.insert(ToLower(std::string(argument))).second)
            continue;
        fprintf(stderr, "Unknown switch %s: the player ignores it (the game's scripts still see it)\n", argument);
    }
    fflush(stderr);
    return -1;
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

bool NoticeQuitSignal()
{
    const int signal = TakeQuitSignal();
    if (signal == 0)
        return false;
    ConsolePrintf("%s received: the player quits\n", signal == SIGINT ? "SIGINT" : "SIGTERM");
    SetApplicationQuitRequested(true);
    return true;
}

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
    SetConsoleHook(&CopyStartupErrorToStandardError);
    // A data folder named on the command line is taken against the folder the player was started
    // in, before the working folder changes.
    std::string dataFolder;
    if (HasArgument("dataFolder"))
    {
        bool ok = false;
        dataFolder = ResolveDataFolderArgument(GetFirstValueForArgument("dataFolder"), s_StartFolder, ok);
        if (!ok || dataFolder.empty())
            StartupFailure("Failed to locate data folder\n", DescribeDataFolderArgument(dataFolder));
        // Everything that asks for the data folder (plug-ins, streaming assets) gets this one.
        SetDataFolder(dataFolder);
    }

    if (chdir(GetApplicationFolder().c_str()) != 0)
        ConsolePrintf("Could not make %s the working folder\n", GetApplicationFolder().c_str());
    SetFileDescriptorLimit();

    dataFolder = FindDataFolder();
    if (dataFolder.empty())
        StartupFailure("Failed to locate data folder\n", DescribeDataFolderSearch());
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
    InstallQuitSignalHandlers();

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
    // After the graphics driver, whose loading holds the dynamic loader's lock on its thread: the
    // class library's native shim opens beside the first level, not in the frame that first needs it.
    BeginLoadingNativeLibraryAhead(GetScriptRuntimeNativeShimPath());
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
    // The shim's load has had the first level to finish in; its thread is joined here rather than
    // at shutdown, so that a player ended at once (a second quit signal) leaves no finished thread
    // unjoined behind it. The library stays open for the runtime.
    FinishLoadingNativeLibraryAhead();
    SetConsoleHook(nullptr);
    SendInitialFocusMessages();
}

// The end of a batch run: returns only in sanitizer builds, which then exit the ordinary way.
static void ExitBatchPlayer()
{
#if !defined(KAVRA_ADDRESS_SANITIZER) && !defined(KAVRA_THREAD_SANITIZER)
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
    RememberInitialQuitSignalActions();
    InitializePlayerRuntime();
    s_ArgumentCount = argc;
    s_Arguments = argv;
    s_StartFolder = CurrentWorkingFolder();
    SetupArguments(argc, argv);
    const int argumentStatus = CheckPlayerArguments(argc, argv);
    if (argumentStatus >= 0)
        return argumentStatus;
    EnsureStaticModulesRegistered();
    // Sound goes to the machine's device; without one the audio manager falls back to no sound.
    FMOD_SetOutputDriver(GetSDLAudioOutputDriver());
    ParseGfxThreadingMode();
    s_ReferenceRendererRequested = HasArgument("force-gl-ref");
    s_PopupWindowRequested = HasArgument("popupwindow");
    if (HasArgument("quitAfterFrames"))
        ParseWholeNumber(GetFirstValueForArgument("quitAfterFrames"), s_QuitAfterFrames);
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
            NoticeQuitSignal();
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
