// The process-wide parts of the runtime start: crash handlers, the native-library fallback, the
// debugger wait, the platform-assembly test and the choice of the runtime's own folders.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "MonoStartupTestSupport.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Mono/MonoRuntime.h"

namespace
{
struct ChildOutcome
{
    int signal = 0;    // the signal that ended the child, 0 when it exited
    int exitCode = -1; // when it exited
    std::string output; // standard output and error together
};

// Runs body in a forked child whose standard output and error go to a pipe. The child touches no
// test framework state: it reports through its exit code or its end.
ChildOutcome RunInChild(const std::function<int()>& body)
{
    ChildOutcome outcome;
    int fds[2];
    if (pipe(fds) != 0)
        return outcome;
    fflush(stdout);
    fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[1]);
        _exit(body());
    }
    close(fds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof(buffer))) > 0)
        outcome.output.append(buffer, (size_t)n);
    close(fds[0]);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid)
    {
        if (WIFSIGNALED(status))
            outcome.signal = WTERMSIG(status);
        else if (WIFEXITED(status))
            outcome.exitCode = WEXITSTATUS(status);
    }
    return outcome;
}

void MarkerHandler(int, siginfo_t*, void*)
{
}

// A real fault, not a finding of the undefined-behaviour checker.
__attribute__((no_sanitize("undefined"))) void WriteThroughNull()
{
    volatile int* volatile address = nullptr;
    *address = 1;
}

const char kCrashNotice[] = "Receiving unhandled NULL exception\n";
} // namespace

// With the runtime started: it keeps its own handlers for these signals and passes on those that do
// not come from managed code.
TEST(CrashHandlers, ACrashInNativeCodePrintsTheNoticeAndEndsByItsSignal)
{
    struct Case
    {
        const char* what;
        int signal;
        std::function<void()> crash;
    };
    const Case cases[] = {
        {"a null write", SIGSEGV, [] { WriteThroughNull(); }},
        {"SIGBUS", SIGBUS, [] { raise(SIGBUS); }},
        {"SIGFPE", SIGFPE, [] { raise(SIGFPE); }},
        // (SIGILL the runtime handles itself: its native crash report, then abort.)
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ChildOutcome outcome = RunInChild([&c] {
            c.crash();
            return 0;
        });
        EXPECT_EQ(outcome.signal, c.signal) << outcome.output;
        EXPECT_NE(outcome.output.find(kCrashNotice), std::string::npos) << outcome.output;
    }
}

TEST(CrashHandlers, RestoreGivesBackEveryHandlerThatInstallReplaced)
{
    const ChildOutcome outcome = RunInChild([] {
        const int signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
        // Handlers of someone else (different flags per signal).
        for (int i = 0; i < 4; ++i)
        {
            struct sigaction marker;
            memset(&marker, 0, sizeof(marker));
            marker.sa_sigaction = &MarkerHandler;
            sigemptyset(&marker.sa_mask);
            marker.sa_flags = SA_SIGINFO | (i % 2 == 0 ? SA_RESTART : SA_NODEFER);
            sigaction(signals[i], &marker, nullptr);
        }
        InstallCrashSignalHandlers();
        for (int i = 0; i < 4; ++i)
        {
            struct sigaction now;
            sigaction(signals[i], nullptr, &now);
            if (now.sa_sigaction == &MarkerHandler || (now.sa_flags & SA_SIGINFO) == 0)
                return 10 + i;
        }
        RestoreCrashSignalHandlers();
        for (int i = 0; i < 4; ++i)
        {
            struct sigaction now;
            sigaction(signals[i], nullptr, &now);
            const int flags = SA_SIGINFO | (i % 2 == 0 ? SA_RESTART : SA_NODEFER);
            if (now.sa_sigaction != &MarkerHandler || (now.sa_flags & flags) != flags)
                return 20 + i;
        }
        // A second restore changes nothing.
        RestoreCrashSignalHandlers();
        struct sigaction now;
        sigaction(SIGSEGV, nullptr, &now);
        if (now.sa_sigaction != &MarkerHandler)
            return 30;
        // Installed again and hit directly: the notice, then the end by the signal.
        InstallCrashSignalHandlers();
        raise(SIGILL);
        return 40;
    });
    EXPECT_EQ(outcome.exitCode, -1) << "step " << outcome.exitCode << ": " << outcome.output;
    EXPECT_EQ(outcome.signal, SIGILL);
    EXPECT_EQ(outcome.output, kCrashNotice);
}

TEST(NativeLibraryFallback, LoadsFromThePluginsFolderOnly)
{
    ASSERT_EQ(GetScriptRuntimeLibraryFolder(), AppendPathName(GetTestDataRoot(), "Plugins"));
    // A real library under a name no system folder has.
    Dl_info info;
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&zlibVersion), &info), 0);
    std::string library;
    ASSERT_TRUE(ReadStringFromFile(library, info.dli_fname));
    ASSERT_TRUE(CreateDirectoryRecursive(GetScriptRuntimeLibraryFolder()));
    const std::string copy = AppendPathName(GetScriptRuntimeLibraryFolder(), "libkavraprobenative.so");
    ASSERT_TRUE(WriteBytesToFile(library.data(), (int64_t)library.size(), copy));

    LogCapture log(LogCapture::kQuietConsole);
    char* error = nullptr;
    // Absolute names are the runtime's own business: refused without a word.
    EXPECT_EQ(LoadNativeLibraryFallback(copy.c_str(), 0, &error, nullptr), nullptr);
    EXPECT_TRUE(log.ConsoleLines().empty());
    // Not there: reported only when the caller gave an error slot (which stays untouched).
    EXPECT_EQ(LoadNativeLibraryFallback("libabsent.so", 0, &error, nullptr), nullptr);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(LoadNativeLibraryFallback("libabsent.so", 0, nullptr, nullptr), nullptr);
    ASSERT_EQ(log.ConsoleLines().size(), 1u);
    EXPECT_EQ(log.ConsoleLines()[0].text, "Fallback handler could not load library " +
                                              AppendPathName(GetScriptRuntimeLibraryFolder(), "libabsent.so") + "\n");

    log.Clear();
    void* handle = LoadNativeLibraryFallback("libkavraprobenative.so", 0, &error, nullptr);
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(FindNativeSymbolFallback(handle, "zlibVersion", &error, nullptr), nullptr);
    EXPECT_EQ(FindNativeSymbolFallback(handle, "noSuchSymbol", nullptr, nullptr), nullptr);
    EXPECT_EQ(FindNativeSymbolFallback(handle, "noSuchSymbol", &error, nullptr), nullptr);
    EXPECT_EQ(CloseNativeLibraryFallback(handle, nullptr), nullptr);
    ASSERT_EQ(log.ConsoleLines().size(), 1u);
    EXPECT_EQ(log.ConsoleLines()[0].text, "Fallback handler could not load symbol noSuchSymbol\n");

    // The plug-in look-up also finds the bare name ("lib<name>.so"), and nothing outside the folder.
    handle = LoadNativeLibraryFallback("kavraprobenative", 0, &error, nullptr);
    EXPECT_NE(handle, nullptr);
    if (handle != nullptr)
        CloseNativeLibraryFallback(handle, nullptr);
    const std::string outside = AppendPathName(GetTestDataRoot(), "libkavraoutside.so");
    ASSERT_TRUE(WriteBytesToFile(library.data(), (int64_t)library.size(), outside));
    const std::string link = AppendPathName(GetScriptRuntimeLibraryFolder(), "libkavralink.so");
    unlink(link.c_str());
    ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);
    log.Clear();
    EXPECT_EQ(LoadNativeLibraryFallback("../libkavraoutside.so", 0, &error, nullptr), nullptr);
    EXPECT_EQ(LoadNativeLibraryFallback("kavralink", 0, &error, nullptr), nullptr);
    EXPECT_EQ(log.Count(LogType::Warning), 2);
    std::vector<std::string> notLoaded;
    for (const auto& line : log.ConsoleLines())
        if (line.text.rfind("Fallback handler could not load library ", 0) == 0)
            notLoaded.push_back(line.text);
    ASSERT_EQ(notLoaded.size(), 2u);
    EXPECT_EQ(notLoaded[1], "Fallback handler could not load library " +
                                AppendPathName(GetScriptRuntimeLibraryFolder(), "kavralink") + "\n");
    unlink(link.c_str());
    unlink(outside.c_str());

    // A script's native call reaches it through the runtime.
    TestDataFolder data;
    data.AddAssembly("KavraEngine.dll", "KavraEngine.dll");
    data.AddAssembly("GameScripts.dll", "GameScripts.dll");
    MonoManager* manager = data.WriteAndLoadManager({2, {}, {"KavraEngine.dll", "", "GameScripts.dll"}, {}});
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(CallStaticString(manager->FindClass("Game", "Probe"), "NativeVersion"), zlibVersion());
}

namespace
{
// How many loaded objects' paths end in the name.
int CountLoadedObjects(const std::string& name)
{
    struct Search
    {
        const std::string* name;
        int count;
    } search{&name, 0};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            Search* s = static_cast<Search*>(data);
            const std::string path = info->dlpi_name != nullptr ? info->dlpi_name : "";
            if (path.size() >= s->name->size() && path.compare(path.size() - s->name->size(), s->name->size(), *s->name) == 0)
                ++s->count;
            return 0;
        },
        &search);
    return search.count;
}
} // namespace

TEST(NativeLibraryLoadAhead, OpensOnItsThreadKeepsItOpenAndSaysNothingWhenItCannot)
{
    Dl_info info;
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&zlibVersion), &info), 0);
    std::string library;
    ASSERT_TRUE(ReadStringFromFile(library, info.dli_fname));
    TempFolder folder;
    const std::string copy = folder.Path("libkavraloadahead.so");
    ASSERT_TRUE(WriteBytesToFile(library.data(), (int64_t)library.size(), copy));
    // Not a library at all (a cut-off one would fault inside dlopen wherever it is opened).
    const std::string damaged = folder.Path("libkavradamaged.so");
    ASSERT_TRUE(WriteBytesToFile("not a shared object\n", 20, damaged));

    EXPECT_FALSE(FinishLoadingNativeLibraryAhead()) << "nothing begun";
    EXPECT_FALSE(BeginLoadingNativeLibraryAhead(""));
    struct Case
    {
        std::string path;
        bool opens;
    };
    const Case cases[] = {{copy, true}, {folder.Path("libabsent.so"), false}, {damaged, false}};
    for (const Case& c : cases)
    {
        LogCapture log(LogCapture::kQuietConsole);
        ASSERT_TRUE(BeginLoadingNativeLibraryAhead(c.path)) << c.path;
        EXPECT_FALSE(BeginLoadingNativeLibraryAhead(c.path)) << "one load at a time";
        EXPECT_EQ(FinishLoadingNativeLibraryAhead(), c.opens) << c.path;
        EXPECT_FALSE(FinishLoadingNativeLibraryAhead()) << "finished once";
        EXPECT_TRUE(log.ConsoleLines().empty()) << c.path;
        void* open = dlopen(c.path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(open != nullptr, c.opens) << c.path;
        if (open != nullptr)
            dlclose(open);
    }
    // Released: nobody else holds the copy, so it is gone.
    ReleaseNativeLibrariesLoadedAhead();
    EXPECT_EQ(dlopen(copy.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    // Release also waits for a load still running.
    ASSERT_TRUE(BeginLoadingNativeLibraryAhead(copy));
    ReleaseNativeLibrariesLoadedAhead();
    EXPECT_FALSE(FinishLoadingNativeLibraryAhead());
}

TEST(NativeLibraryLoadAhead, TheShimOpenedAheadIsTheOneTheRuntimeUses)
{
    const std::string shim = GetScriptRuntimeNativeShimPath();
    EXPECT_EQ(shim, ChooseScriptRuntimeFolders(GetScriptRuntimeSearchPaths(), "").assemblies +
                        "/../lib/libmono-native.so");
    if (!IsFileCreated(shim))
        GTEST_SKIP() << "no native shim at " << shim;
    ASSERT_TRUE(BeginLoadingNativeLibraryAhead(shim));
    ASSERT_TRUE(FinishLoadingNativeLibraryAhead());
    EXPECT_EQ(CountLoadedObjects("/libmono-native.so"), 1);

    TestDataFolder data;
    data.AddAssembly("KavraEngine.dll", "KavraEngine.dll");
    data.AddAssembly("GameScripts.dll", "GameScripts.dll");
    MonoManager* manager = data.WriteAndLoadManager({2, {}, {"KavraEngine.dll", "", "GameScripts.dll"}, {}});
    ASSERT_NE(manager, nullptr);
    // What the script sees is the same, and the runtime found the shim already open.
    EXPECT_EQ(CallStaticString(manager->FindClass("Game", "Probe"), "FormattedNumber"), "96.6");
    EXPECT_EQ(CountLoadedObjects("/libmono-native.so"), 1);
}

TEST(DebuggerWait, OnlyWhenTheVariableIsSetAndWithoutATerminalItGoesOn)
{
    const char* kVariable = "KAVRA_GIVE_CHANCE_TO_ATTACH_DEBUGGER";
    const char* before = getenv(kVariable);
    const std::string saved = before != nullptr ? before : "";
    // Nobody at a terminal can answer.
    const int savedInput = dup(STDIN_FILENO);
    const int nullInput = open("/dev/null", O_RDONLY);
    ASSERT_GE(nullInput, 0);
    dup2(nullInput, STDIN_FILENO);
    close(nullInput);

    LogCapture log(LogCapture::kQuietConsole);
    unsetenv(kVariable);
    EXPECT_FALSE(WaitForDebuggerIfRequested());
    EXPECT_TRUE(log.ConsoleLines().empty());
    setenv(kVariable, "", 1);
    EXPECT_TRUE(WaitForDebuggerIfRequested());
    ASSERT_EQ(log.ConsoleLines().size(), 1u);
    EXPECT_EQ(log.ConsoleLines()[0].text, "You can attach a debugger now if you want\n");

    dup2(savedInput, STDIN_FILENO);
    close(savedInput);
    if (before != nullptr)
        setenv(kVariable, saved.c_str(), 1);
    else
        unsetenv(kVariable);
}

TEST(PlatformAssemblies, AssembliesInASearchFolderArePlatformAssemblies)
{
    const std::string search = GetTestSearchFolder();
    const std::string link = AppendPathName(GetTestDataRoot(), "LinkToManaged");
    ASSERT_EQ(symlink(search.c_str(), link.c_str()), 0);
    std::string backslashed = AppendPathName(search, "System.dll");
    for (char& c : backslashed)
        if (c == '/')
            c = '\\';
    struct Case
    {
        std::string path;
        bool platform;
    };
    const Case cases[] = {
        {AppendPathName(search, "System.dll"), true},
        {backslashed, true},
        // The same folder by another name.
        {AppendPathName(link, "System.dll"), true},
        {AppendPathName(GetTestDataRoot(), "System.dll"), false},
        {AppendPathName(search, "Sub/System.dll"), false},
        {"System.dll", false},
    };
    for (const Case& c : cases)
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ(MonoManager::IsPlatformAssembly(c.path.c_str()), c.platform) << c.path;
        ASSERT_EQ(log.ConsoleLines().size(), 1u);
        EXPECT_EQ(log.ConsoleLines()[0].text, std::string(c.platform ? "Platform" : "Non platform") + " assembly: " +
                                                  c.path + " (this message is harmless)\n");
    }
    EXPECT_FALSE(MonoManager::IsPlatformAssembly(nullptr));
    unlink(link.c_str());
}

TEST(RuntimeFolders, OwnFoldersOfTheDataFolderElseTheSystems)
{
    TempFolder folder;
    const std::string managed = folder.Path("Data/Managed");
    const std::string config = folder.Path("Config");
    ASSERT_TRUE(CreateDirectoryRecursive(managed));
    struct Step
    {
        const char* create; // a folder or file made before the step, or null
        std::string assemblies;
        std::string configuration;
    };
    const std::string ownLib = folder.Path("Data/Mono/lib");
    const std::string ownEtc = folder.Path("Data/Mono/etc");
    const Step steps[] = {
        {nullptr, "/usr/lib", "/etc"},
        // Only one of the two: still the system's.
        {"Data/Mono/lib", "/usr/lib", "/etc"},
        {"Data/Mono/etc", ownLib, ownEtc},
        // A configuration folder holding a runtime configuration replaces that part.
        {"Config/mono/config", ownLib, config},
    };
    for (const Step& step : steps)
    {
        if (step.create != nullptr)
        {
            const std::string path = folder.Path(step.create);
            if (GetLastPathNameComponent(path) == "config")
            {
                ASSERT_TRUE(CreateDirectoryRecursive(DeleteLastPathNameComponent(path)));
                ASSERT_TRUE(WriteBytesToFile("<configuration/>", 16, path));
            }
            else
                ASSERT_TRUE(CreateDirectoryRecursive(path));
        }
        const ScriptRuntimeFolders chosen = ChooseScriptRuntimeFolders({managed}, config);
        EXPECT_EQ(chosen.assemblies, step.assemblies) << (step.create != nullptr ? step.create : "nothing");
        EXPECT_EQ(chosen.configuration, step.configuration) << (step.create != nullptr ? step.create : "nothing");
    }
    EXPECT_EQ(ChooseScriptRuntimeFolders({}, "").assemblies, "/usr/lib");
}
