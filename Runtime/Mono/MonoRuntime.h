#pragma once
// Starting and stopping the embedded script runtime: once per process, on the main thread. Start
// comes after the data folder is known and before the engine's managers load; stop at player exit,
// after which no managed code may run.
#include <string>
#include <vector>

// Starts the runtime with the assembly search folders (the player passes the data folder's
// "Managed") and the runtime configuration folder, installs the crash handlers and the script host,
// and registers every internal call. False when the runtime refuses to start.
bool InitializeScriptRuntime(const std::vector<std::string>& searchPaths, const std::string& configFolder, int argc,
                             char** argv);
// Shuts the runtime down, uninstalls the script host and puts back the signal handlers that were
// there before the start.
void CleanupScriptRuntime();
// What the runtime leaves for the process's exit handlers that outlives the process: its shared
// memory file. For a process about to end without running them (after CleanupScriptRuntime).
void RemoveScriptRuntimeFilesBeforeImmediateExit();
bool IsScriptRuntimeInitialized();

// When KAVRA_GIVE_CHANCE_TO_ATTACH_DEBUGGER is set (to anything, even empty): prints "You can attach
// a debugger now if you want" and, when standard input is a terminal, waits for Enter. Whether the
// notice was shown.
bool WaitForDebuggerIfRequested();

// The search folders kept at start (empty before start and after cleanup).
const std::vector<std::string>& GetScriptRuntimeSearchPaths();

// The folders the runtime takes its class libraries and configuration from: the data folder's own
// "Mono/lib" and "Mono/etc" when it has both, else the system's. A configuration folder holding
// "mono/config" replaces the configuration part.
struct ScriptRuntimeFolders
{
    std::string assemblies;
    std::string configuration;
};
ScriptRuntimeFolders ChooseScriptRuntimeFolders(const std::vector<std::string>& searchPaths,
                                                const std::string& configFolder);

// The class library's native shim as the runtime's default configuration maps it: the assembly
// folder's "../lib/libmono-native.so" (empty before start). Its first use opens it and the
// libraries it needs, a few milliseconds inside whatever frame formats a number or opens a file.
const std::string& GetScriptRuntimeNativeShimPath();
// Opens a native library with dlopen on a thread of its own, so that a later open of the same file
// (the runtime's own) only finds it loaded. False when a load is still running or no thread started.
// A missing or broken library is not reported: whoever needs it reports it then.
bool BeginLoadingNativeLibraryAhead(const std::string& path);
// Waits for that thread; whether the library was opened. It stays open until
// ReleaseNativeLibrariesLoadedAhead. False when no load was begun.
bool FinishLoadingNativeLibraryAhead();
// Waits for a load still running and closes every library opened ahead (CleanupScriptRuntime does).
void ReleaseNativeLibrariesLoadedAhead();

// The folder native libraries of scripts are looked for in when the runtime cannot find them itself:
// the data folder's "Plugins" (the data folder holds the first search folder), by the plug-in
// look-up of Platform/Linux/PluginPaths.h. Empty before start.
const std::string& GetScriptRuntimeLibraryFolder();
// The player's plug-in loader: a library name from a script to the path it opened and recorded
// (its graphics-device and render-event entries), or the name itself when the plug-in is not in
// the game's "Plugins" folder. Without one the fallback looks in that folder itself.
typedef std::string ScriptNativeLibraryResolver(const std::string& name);
void SetScriptNativeLibraryResolver(ScriptNativeLibraryResolver* resolver);
// Registers the native-library fallback with the runtime (once per process).
void RegisterNativeLibraryFallback();
// The fallback's three functions, as the runtime calls them.
void* LoadNativeLibraryFallback(const char* name, int flags, char** error, void* userData);
void* FindNativeSymbolFallback(void* handle, const char* name, char** error, void* userData);
void* CloseNativeLibraryFallback(void* handle, void* userData);

// The crash handlers for SIGSEGV, SIGBUS, SIGFPE and SIGILL: they print "Receiving unhandled NULL
// exception" on the console and end the process by the signal. Install remembers the handlers they
// replace; Restore puts those back.
void InstallCrashSignalHandlers();
void RestoreCrashSignalHandlers();
