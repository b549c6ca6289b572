#pragma once
// The built player run as a process by tests: spawned with its own configuration folder
// (XDG_CONFIG_HOME) and the script runtime's sanitizer options, standard output and error captured
// in a file, stopped and reported when it runs past a time limit; and checks on its log.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace PlayerProcess
{
constexpr int kTimeLimitSeconds = 60;

struct Run
{
    int status = -1;
    bool timedOut = false;
    std::string log;    // the -logFile file, when one was asked for
    std::string output; // standard output, and standard error unless it was kept apart
    std::string errors; // standard error, when it was kept apart
    std::string stacks; // its threads' stacks when it ran past the limit (through gdb)
    pid_t pid = 0;      // the process it was (reaped)
};

inline std::string ReadText(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// This process's environment with its own configuration folder and the script runtime's options for
// address-sanitized builds (ignored otherwise). The player's leaks are checked when it exits, with
// the caller's LSAN_OPTIONS (its suppressions). LeakSanitizer once crashed scanning the thread-local
// storage of a player's threads ("Tracer caught signal 11"): the ranges it scans for a loaded
// library's thread-local blocks come from the runtime's __tls_get_addr hook, which misreads a block
// that begins 16 bytes into a page (cmake/KavraTsanPreinit.c). Without the hook
// (intercept_tls_get_addr=0) those blocks, which glibc allocates with malloc, are still scanned as
// heap blocks reached from the threads' vectors of them: a batch run reports the same leaks either way.
// The list of suppressions used stays out of the log (print_suppressions=0), which ends with the
// player's own last line.
inline std::vector<std::string> Environment(const std::string& configFolder)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        if (strncmp(*entry, "XDG_CONFIG_HOME=", 16) != 0 && strncmp(*entry, "ASAN_OPTIONS=", 13) != 0)
            result.push_back(*entry);
    }
    result.push_back("XDG_CONFIG_HOME=" + configFolder);
    result.push_back(
        "ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0:print_suppressions=0:detect_stack_use_after_return=0:allow_user_segv_handler=1");
    return result;
}

inline std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    for (std::string& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// Every thread's stack of a process that hangs, through gdb when the machine has it (empty when
// not): a hang seen once in a loaded run is then diagnosable from the log alone.
inline std::string ThreadStacks(pid_t pid, const std::string& outputPath)
{
    if (access("/usr/bin/gdb", X_OK) != 0)
        return std::string();
    const std::string stacksPath = outputPath + ".stacks";
    std::vector<std::string> arguments = {"/usr/bin/gdb", "-p", std::to_string(pid), "-batch", "-nx", "-ex", "thread apply all bt"};
    std::vector<char*> argv = Pointers(arguments);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stacksPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t gdb = 0;
    const int spawned = posix_spawn(&gdb, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return std::string();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (waitpid(gdb, nullptr, WNOHANG) != gdb)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(gdb, SIGKILL);
            waitpid(gdb, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "--- the player's threads when it was stopped ---\n" + ReadText(stacksPath);
}

// What a run may add to the plain one.
struct SpawnOptions
{
    // "NAME=value" entries that join the child's environment.
    std::vector<std::string> extraEnvironment;
    // Standard error goes here instead of beside standard output, and is read into Run::errors.
    std::string errorPath;
    // Called every few milliseconds while the player runs (to watch its log, send it signals).
    std::function<void(pid_t)> whileRunning;
};

// Runs the executable with the arguments (after the program path); its output goes to outputPath.
// logPath, when given, is read into the result afterwards. Spawn is the plain form. The child
// starts with SIGINT and SIGTERM at their defaults and nothing blocked, whatever this process
// inherited.
inline Run SpawnWith(const std::string& executable, std::vector<std::string> arguments, const std::string& configFolder,
                     const std::string& outputPath, const std::string& logPath, const SpawnOptions& options)
{
    arguments.insert(arguments.begin(), executable);
    std::vector<std::string> environment = Environment(configFolder);
    environment.insert(environment.end(), options.extraEnvironment.begin(), options.extraEnvironment.end());
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (options.errorPath.empty())
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, options.errorPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    Run run;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0) << strerror(spawned);
    if (spawned != 0)
        return run;
    run.pid = pid;

    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeLimitSeconds);
    for (;;)
    {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (options.whileRunning)
            options.whileRunning(pid);
        if (std::chrono::steady_clock::now() > deadline)
        {
            run.stacks = ThreadStacks(pid, outputPath);
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.output = ReadText(outputPath);
    if (!options.errorPath.empty())
        run.errors = ReadText(options.errorPath);
    if (!logPath.empty())
        run.log = ReadText(logPath);
    EXPECT_FALSE(run.timedOut) << "the player ran past " << kTimeLimitSeconds << " s\n"
                               << run.log << run.output << run.stacks;
    EXPECT_TRUE(WIFEXITED(status)) << "the player ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0)
                                   << "\n" << run.output;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

inline Run Spawn(const std::string& executable, std::vector<std::string> arguments, const std::string& configFolder,
                 const std::string& outputPath, const std::string& logPath = std::string(),
                 const std::vector<std::string>& extraEnvironment = {})
{
    SpawnOptions options;
    options.extraEnvironment = extraEnvironment;
    return SpawnWith(executable, std::move(arguments), configFolder, outputPath, logPath, options);
}

// Each text in order; reports the first one missing after the previous one's place.
inline testing::AssertionResult HoldsInOrder(const std::string& log, const std::vector<std::string>& texts)
{
    size_t at = 0;
    for (const std::string& text : texts)
    {
        const size_t found = log.find(text, at);
        if (found == std::string::npos)
            return testing::AssertionFailure() << "\"" << text << "\" is missing"
                                               << (log.find(text) != std::string::npos ? " (it comes too early)" : "")
                                               << " in:\n" << log;
        at = found + text.size();
    }
    return testing::AssertionSuccess();
}

inline size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}
} // namespace PlayerProcess
