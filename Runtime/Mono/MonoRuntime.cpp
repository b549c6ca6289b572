#include "Runtime/Mono/MonoRuntime.h"

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/mono-debug.h>
#include <mono/metadata/threads.h>
#include <mono/utils/mono-dl-fallback.h>

#include "Platform/Linux/PluginPaths.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/MainThreadReleaseQueue.h"
#include "Runtime/Mono/MonoKavraExtensions.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptThreadAttachment.h"
#include "Runtime/Mono/ScriptingHost.h"

// Exported by the runtime library without a public declaration.
extern "C" void mono_set_defaults(int verboseLevel, uint32_t optimizations);
extern "C" uint32_t mono_parse_default_optimizations(const char* options);
extern "C" void mono_shared_area_remove(void);

namespace
{
const char kRootDomainName[] = "Kavra Root Domain";
// The only class libraries this runtime ships are the 4.5 profile's.
const char kRuntimeVersion[] = "v4.0.30319";
const char kDebuggerWaitVariable[] = "KAVRA_GIVE_CHANCE_TO_ATTACH_DEBUGGER";

typedef std::vector<std::string> SearchPathList;
SearchPathList* s_SearchPaths = nullptr;
std::string s_RuntimeLibraryFolder;
std::string s_NativeShimPath;
bool s_Initialized = false;
// The runtime cannot start again once it has been shut down.
bool s_EverStarted = false;
ScriptingHost* s_Host = nullptr;
ManagedObjectHost* s_PreviousObjectHost = nullptr;
ScriptingCallHost* s_PreviousCallHost = nullptr;

// --- Crash handlers: only async-signal-safe work inside the handler ---

const int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int kCrashSignalCount = (int)(sizeof(kCrashSignals) / sizeof(kCrashSignals[0]));
struct sigaction s_ReplacedCrashActions[kCrashSignalCount];
bool s_CrashActionReplaced[kCrashSignalCount] = {};
// The abort handler as it was before the runtime installed its own.
struct sigaction s_AbortActionBeforeStart;
bool s_AbortActionSaved = false;

const char kCrashText[] = "Receiving unhandled NULL exception\n";
// Chosen at install time: the console's descriptor, and whether standard error must hear it too
// (the console is a log file).
volatile sig_atomic_t s_CrashConsoleFD = STDOUT_FILENO;
volatile sig_atomic_t s_CrashAlsoToStandardError = 0;

void WriteCrashText(int fd)
{
    const char* text = kCrashText;
    size_t left = sizeof(kCrashText) - 1;
    while (left > 0)
    {
        const ssize_t written = write(fd, text, left);
        if (written <= 0)
            return;
        text += written;
        left -= (size_t)written;
    }
}

void HandleCrashSignal(int signal, siginfo_t*, void*)
{
    WriteCrashText(s_CrashConsoleFD);
    if (s_CrashAlsoToStandardError)
        WriteCrashText(STDERR_FILENO);
    // Ends the process by the same signal once this handler returns (the signal is blocked until
    // then); a fault simply happens again under the default action.
    struct sigaction defaultAction;
    memset(&defaultAction, 0, sizeof(defaultAction));
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signal, &defaultAction, nullptr);
    raise(signal);
}

// --- Start-up steps ---

// Arguments must reach the runtime as UTF-8 (it stops the process on text it cannot convert): bytes
// that do not form UTF-8 become '?'.
std::string ToValidUTF8(const char* text)
{
    std::string result;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0)
    {
        int length = 0;
        uint32_t minimum = 0;
        if (*p < 0x80)
            length = 1;
        else if ((*p & 0xE0) == 0xC0)
            length = 2, minimum = 0x80;
        else if ((*p & 0xF0) == 0xE0)
            length = 3, minimum = 0x800;
        else if ((*p & 0xF8) == 0xF0)
            length = 4, minimum = 0x10000;
        bool valid = length > 0;
        uint32_t codePoint = length == 1 ? *p : (uint32_t)(*p & (0x7F >> length));
        for (int i = 1; valid && i < length; ++i)
        {
            valid = (p[i] & 0xC0) == 0x80;
            codePoint = (codePoint << 6) | (p[i] & 0x3F);
        }
        if (valid && length > 1)
            valid = codePoint >= minimum && codePoint <= 0x10FFFF && !(codePoint >= 0xD800 && codePoint <= 0xDFFF);
        if (!valid)
        {
            result += '?';
            ++p;
            continue;
        }
        result.append(reinterpret_cast<const char*>(p), (size_t)length);
        p += length;
    }
    return result;
}

void SetMainArguments(int argc, char** argv)
{
    std::vector<std::string> texts;
    if (argv == nullptr || argc <= 0)
        texts.push_back(std::string());
    else
    {
        for (int i = 0; i < argc; ++i)
            texts.push_back(ToValidUTF8(argv[i] != nullptr ? argv[i] : ""));
    }
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    // The runtime copies the arguments.
    mono_runtime_set_main_args((int)pointers.size(), pointers.data());
}
} // namespace

bool WaitForDebuggerIfRequested()
{
    if (getenv(kDebuggerWaitVariable) == nullptr)
        return false;
    // No window system here: the notice blocks on the terminal until Enter, and goes on at once when
    // nobody can answer it.
    ConsolePrintf("You can attach a debugger now if you want\n");
    if (isatty(STDIN_FILENO))
    {
        ConsolePrintf("Press Enter to continue.\n");
        int c;
        while ((c = getchar()) != EOF && c != '\n')
        {
        }
    }
    return true;
}

ScriptRuntimeFolders ChooseScriptRuntimeFolders(const std::vector<std::string>& searchPaths,
                                                const std::string& configFolder)
{
    ScriptRuntimeFolders folders{"/usr/lib", "/etc"};
    const std::string dataFolder = searchPaths.empty() ? std::string() : DeleteLastPathNameComponent(searchPaths[0]);
    if (!dataFolder.empty())
    {
        const std::string ownAssemblies = AppendPathName(dataFolder, "Mono/lib");
        const std::string ownConfiguration = AppendPathName(dataFolder, "Mono/etc");
        if (IsDirectoryCreated(ownAssemblies) && IsDirectoryCreated(ownConfiguration))
            folders = ScriptRuntimeFolders{ownAssemblies, ownConfiguration};
    }
    if (!configFolder.empty() && IsFileCreated(AppendPathName(configFolder, "mono/config")))
        folders.configuration = configFolder;
    return folders;
}

bool InitializeScriptRuntime(const std::vector<std::string>& searchPaths, const std::string& configFolder, int argc,
                             char** argv)
{
    if (s_EverStarted)
    {
        ErrorString(s_Initialized ? "The script runtime is already running; it starts once per process"
                                  : "The script runtime was shut down; it starts once per process");
        return false;
    }
    s_EverStarted = true;
    s_SearchPaths = KAVRA_NEW(SearchPathList, kMemMono)();
    WaitForDebuggerIfRequested();

    for (size_t i = 0; i < searchPaths.size(); ++i)
        ConsolePrintf("Mono path[%d] = '%s'\n", (int)i, searchPaths[i].c_str());
    ConsolePrintf("Mono config path = '%s'\n", configFolder.c_str());

    const ScriptRuntimeFolders folders = ChooseScriptRuntimeFolders(searchPaths, configFolder);
    mono_set_dirs(folders.assemblies.c_str(), folders.configuration.c_str());
    std::string joined;
    for (const std::string& path : searchPaths)
    {
        if (!joined.empty())
            joined += ":";
        joined += path;
    }
    mono_set_assemblies_path(joined.empty() ? nullptr : joined.c_str());
    *s_SearchPaths = searchPaths;
    s_RuntimeLibraryFolder =
        searchPaths.empty() ? std::string() : AppendPathName(DeleteLastPathNameComponent(searchPaths[0]), "Plugins");
    mono_config_parse(nullptr);
    // The default configuration maps System.Native to "$mono_libdir/libmono-native.so".
    s_NativeShimPath = folders.assemblies + "/../lib/libmono-native.so";

    s_AbortActionSaved = sigaction(SIGABRT, nullptr, &s_AbortActionBeforeStart) == 0;
    InstallCrashSignalHandlers();
    mono_set_signal_chaining(1);

    // The class library's ahead-of-time image stays unused: mapping and relocating it costs more
    // memory (about 5 MB) than compiling the little of it a start runs, and opening it would wait
    // for the graphics driver's loading on its thread.
    mono_set_defaults(0, mono_parse_default_optimizations("-aot"));
    SetMainArguments(argc, argv);
    // Before the JIT, so every assembly's debug symbols load with it and stack traces carry lines.
    mono_debug_init(MONO_DEBUG_FORMAT_MONO);
    MonoDomain* domain = mono_jit_init_version(kRootDomainName, kRuntimeVersion);
    if (domain == nullptr)
        return false;
    SetScriptingMainThread();
    mono_kavra_set_embeddinghostname("Kavra");
    SetScriptRootDomain(domain);

    s_Host = KAVRA_NEW(ScriptingHost, kMemMono)();
    s_PreviousObjectHost = SetManagedObjectHost(s_Host);
    s_PreviousCallHost = SetScriptingCallHost(s_Host);
    s_Initialized = true;

    RegisterAllInternalCalls();
    return true;
}

void CleanupScriptRuntime()
{
    if (!s_Initialized)
        return;
    // No managed code runs from here on: engine objects let go of their handles without it.
    SetManagedObjectHost(s_PreviousObjectHost);
    SetScriptingCallHost(s_PreviousCallHost);
    KAVRA_DELETE(s_Host, kMemMono);

    mono_runtime_set_shutting_down();
    mono_jit_cleanup(mono_get_root_domain());
    // The cleanup's finalizers queued the releases of the native records script wrappers owned
    // (a level load's operation the game still held when it quit); nothing drains them after it.
    DrainMainThreadReleases();
    SetScriptRootDomain(nullptr);
    ReleaseNativeLibrariesLoadedAhead();

    RestoreCrashSignalHandlers();
    if (s_AbortActionSaved)
        sigaction(SIGABRT, &s_AbortActionBeforeStart, nullptr);
    s_AbortActionSaved = false;

    KAVRA_DELETE(s_SearchPaths, kMemMono);
    s_RuntimeLibraryFolder.clear();
    s_NativeShimPath.clear();
    s_Initialized = false;
}

void RemoveScriptRuntimeFilesBeforeImmediateExit()
{
    // Its exit handler unlinks /dev/shm/mono.<pid>; it runs once, so only where that handler won't.
    static bool s_Removed = false;
    if (s_EverStarted && !s_Removed)
        mono_shared_area_remove();
    s_Removed = true;
}

bool IsScriptRuntimeInitialized()
{
    return s_Initialized;
}

const std::vector<std::string>& GetScriptRuntimeSearchPaths()
{
    static const std::vector<std::string> kNone;
    return s_SearchPaths != nullptr ? *s_SearchPaths : kNone;
}

// --- Native libraries loaded ahead ---

namespace
{
struct LibraryLoadAhead
{
    Thread thread;
    std::string path;
    void* handle = nullptr;
    bool begun = false;
};
// Touched by the thread that begins and finishes a load; the loading thread writes only the
// handle, read after the join.
LibraryLoadAhead s_LoadAhead;
std::vector<void*> s_LibrariesLoadedAhead;

void* LoadLibraryAhead(void* userData)
{
    LibraryLoadAhead* load = static_cast<LibraryLoadAhead*>(userData);
    // Bound at once: the relocations happen here rather than at the first calls.
    load->handle = dlopen(load->path.c_str(), RTLD_NOW | RTLD_LOCAL);
    return nullptr;
}
} // namespace

const std::string& GetScriptRuntimeNativeShimPath()
{
    return s_NativeShimPath;
}

bool BeginLoadingNativeLibraryAhead(const std::string& path)
{
    if (s_LoadAhead.begun || path.empty())
        return false;
    s_LoadAhead.path = path;
    s_LoadAhead.handle = nullptr;
    s_LoadAhead.thread.SetName("KavraLibLoad");
    s_LoadAhead.begun = s_LoadAhead.thread.Run(&LoadLibraryAhead, &s_LoadAhead);
    return s_LoadAhead.begun;
}

bool FinishLoadingNativeLibraryAhead()
{
    if (!s_LoadAhead.begun)
        return false;
    s_LoadAhead.thread.WaitForExit();
    s_LoadAhead.begun = false;
    if (s_LoadAhead.handle == nullptr)
        return false;
    s_LibrariesLoadedAhead.push_back(s_LoadAhead.handle);
    s_LoadAhead.handle = nullptr;
    return true;
}

void ReleaseNativeLibrariesLoadedAhead()
{
    FinishLoadingNativeLibraryAhead();
    // The runtime holds its own reference to whatever it opened since.
    for (void* handle : s_LibrariesLoadedAhead)
        dlclose(handle);
    s_LibrariesLoadedAhead.clear();
}

// --- Native-library fallback ---

namespace
{
std::atomic<ScriptNativeLibraryResolver*> s_NativeLibraryResolver{nullptr};
}

void SetScriptNativeLibraryResolver(ScriptNativeLibraryResolver* resolver)
{
    s_NativeLibraryResolver.store(resolver, std::memory_order_release);
}

const std::string& GetScriptRuntimeLibraryFolder()
{
    return s_RuntimeLibraryFolder;
}

void* LoadNativeLibraryFallback(const char* name, int flags, char** error, void* userData)
{
    // Absolute names are the runtime's own business.
    if (name == nullptr || name[0] == '/' || s_RuntimeLibraryFolder.empty())
        return nullptr;
    // Only what the plug-in look-up finds inside the folder is loaded; a refused or missing name
    // is reported under the path it would have had.
    std::string path;
    void* handle = nullptr;
    if (ScriptNativeLibraryResolver* resolver = s_NativeLibraryResolver.load(std::memory_order_acquire))
    {
        // The player opens and records the plug-in; the runtime takes its own reference.
        path = resolver(name);
        if (!path.empty() && path != name)
            handle = dlopen(path.c_str(), RTLD_NOW);
        else
            path = AppendPathName(s_RuntimeLibraryFolder, name);
    }
    else if (FindPluginInFolder(s_RuntimeLibraryFolder, name, path))
        handle = dlopen(path.c_str(), RTLD_NOW);
    else
        path = AppendPathName(s_RuntimeLibraryFolder, name);
    if (handle == nullptr && error != nullptr)
        ConsolePrintf("Fallback handler could not load library %s\n", path.c_str());
    return handle;
}

void* FindNativeSymbolFallback(void* handle, const char* name, char** error, void* userData)
{
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr && error != nullptr)
        ConsolePrintf("Fallback handler could not load symbol %s\n", name);
    return symbol;
}

void* CloseNativeLibraryFallback(void* handle, void* userData)
{
    dlclose(handle);
    return nullptr;
}

void RegisterNativeLibraryFallback()
{
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    mono_dl_fallback_register(&LoadNativeLibraryFallback, &FindNativeSymbolFallback, &CloseNativeLibraryFallback,
                              nullptr);
}

// --- Crash handlers ---

void InstallCrashSignalHandlers()
{
    FILE* console = OpenConsoleLogFile();
    const int consoleFD = console != nullptr ? fileno(console) : STDOUT_FILENO;
    s_CrashConsoleFD = consoleFD >= 0 ? consoleFD : STDOUT_FILENO;
    s_CrashAlsoToStandardError = s_CrashConsoleFD != STDOUT_FILENO && s_CrashConsoleFD != STDERR_FILENO;

    for (int i = 0; i < kCrashSignalCount; ++i)
    {
        struct sigaction action;
        memset(&action, 0, sizeof(action));
        action.sa_sigaction = &HandleCrashSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO;
        s_CrashActionReplaced[i] = sigaction(kCrashSignals[i], &action, &s_ReplacedCrashActions[i]) == 0;
        if (!s_CrashActionReplaced[i])
            ConsolePrintf("Error setting signal handler for signal %d\n", kCrashSignals[i]);
    }
}

void RestoreCrashSignalHandlers()
{
    for (int i = 0; i < kCrashSignalCount; ++i)
    {
        if (s_CrashActionReplaced[i])
            sigaction(kCrashSignals[i], &s_ReplacedCrashActions[i], nullptr);
        s_CrashActionReplaced[i] = false;
    }
}
