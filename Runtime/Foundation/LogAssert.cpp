/*
 * Turns log calls into entries and fans each one out to a script handler, the cleaned-log writers,
 * the console and a callback, in that order. LogMessage lets a pre-log hook supply stack traces
 * and then hands over to WriteLogEntry, which keeps a per-thread guard up while it delivers.
 * Console text passes through ConsoleVPrintf, which picks its stream on demand: standard output
 * until the product settings exist, then the player log if they ask for one. Opening a log file
 * also repoints descriptors 1 and 2 at it, with the first originals kept aside for RestoreConsole
 * and PrintToOriginalStandardError. Hooks are atomic pointers, and null means none is set.
 */
#include "Runtime/Foundation/LogAssert.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Foundation/PlayerFolders.h"
#include "Runtime/Foundation/ProductInfo.h"

// Everything here is constant-initialised so that static initialisers may log before main.
static std::atomic<PreLogHook*> gPreLogHook{nullptr};
static std::atomic<ScriptLogHandler*> gScriptLogHandler{nullptr};
// Belongs to gScriptLogHandler and is stored before it, so a thread that loads the handler with
// acquire sees the matching flag.
static std::atomic<bool> gScriptLogHandlerAnyThread{false};
static std::atomic<LogEntryCallback*> gLogCallback{nullptr};
static std::atomic<ConsoleHook*> gConsoleHook{nullptr};
static std::atomic<LogEntryRemovalHook*> gLogEntryRemovalHook{nullptr};
static std::atomic<AuxiliaryLogHook*> gAuxiliaryLogHook{nullptr};

// Set while this thread writes an entry: entries raised from hooks, handlers or writers are dropped.
static thread_local bool gLogReentryGuard = false;

// The console: null until decided, then stdout or the log file for good.
static std::atomic<FILE*> gConsoleFile{nullptr};
static std::mutex gConsoleMutex; // deciding and redirecting the console
// Meaningful only while gSavedStdoutPositionValid is true; fgetpos fails on streams that cannot
// seek, such as a pipe.
static fpos_t gSavedStdoutPosition;
static bool gSavedStdoutPositionValid = false;
// -1 means nothing is saved, which both SaveStandardOutput and RestoreConsole test.
static int gSavedStdoutDescriptor = -1;
// Standard error as the process began with it, kept once descriptor 2 points at the log file.
static int gSavedStderrDescriptor = -1;

// Built on first use rather than at start-up, so code that logs from a static initialiser never
// meets an unconstructed string. Its users hold gConsoleMutex.
static std::string& ConsoleLogPath()
{
    static std::string path;
    return path;
}

// Cleaned-log writers: a doubly linked list whose head the first append creates.
struct CleanedLogWriterNode
{
    CleanedLogWriterNode* prev;
    CleanedLogWriterNode* next;
    CleanedLogWriter* writer;
};
struct CleanedLogWriterList
{
    CleanedLogWriterNode* first;
    CleanedLogWriterNode* last;
};
static CleanedLogWriterList* gCleanedLogWriters = nullptr;
static FILE* gCleanedLogFile = nullptr;

// Several bits may be set at once and the first test that matches wins: Exception, then the
// errors, Assert, the warnings. A mode of Assert | Error is therefore an Error, and a mode with
// none of these bits is a plain Log.
LogType LogModeToLogType(int32_t mode)
{
    if (mode & LogMode::Exception)
        return LogType::Exception;
    if (mode & (LogMode::Error | LogMode::Fatal | LogMode::ContentError | LogMode::ScriptError |
                LogMode::ScriptSignatureError | LogMode::ReservedError | LogMode::ReservedError2))
        return LogType::Error;
    if (mode & LogMode::Assert)
        return LogType::Assert;
    if (mode & (LogMode::ContentWarning | LogMode::Warning | LogMode::ReservedWarning))
        return LogType::Warning;
    return LogType::Log;
}

// The order differs from LogModeToLogType: the log bits win over all others, and what matches
// nothing ends as Error. Log | Error gives Log here but Error there, and mode 0 gives Error here
// but Log there.
int LogModeToConsoleType(int32_t mode)
{
    if (mode & (LogMode::Log | LogMode::ScriptLog))
        return (int)LogType::Log;
    if (mode & (LogMode::ContentWarning | LogMode::Warning))
        return (int)LogType::Warning;
    if (mode & LogMode::Assert)
        return (int)LogType::Assert;
    return (int)LogType::Error;
}

// The attribute has the compiler check the arguments against the format; it counts parameters from
// 1, so the format is 2 and the variable arguments start at 3.
static int ConsolePrintfWithType(int type, const char* format, ...) __attribute__((format(printf, 2, 3)));
static int ConsolePrintfWithType(int type, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = ConsoleVPrintf(type, format, args);
    va_end(args);
    return n;
}

namespace
{
// While this points at a flag, the thread's log and console calls raise the flag and write
// nothing. Other threads are not affected.
thread_local bool* t_LogDivert = nullptr;

bool Diverted()
{
    bool* raised = t_LogDivert;
    if (raised == nullptr)
        return false;
    *raised = true;
    return true;
}
} // namespace

// Also callable without LogMessage, in which case no pre-log hook runs. Null message, file and
// stack traces are accepted.
void WriteLogEntry(const char* message, const char* handlerStackTrace, const char* consoleStackTrace,
                   int32_t errorNum, const char* file, int32_t line, int32_t mode, int32_t instanceID,
                   int32_t identifier)
{
    if (Diverted())
        return;
    if (message == nullptr)
        message = "";
    if (file == nullptr)
        file = "";
    LogType type = LogModeToLogType(mode);

    // The guard is per thread, so entries of two threads can be delivered at the same time. It
    // does not stop a direct ConsolePrintf from inside a handler, since ConsoleVPrintf does not
    // look at it.
    if (gLogReentryGuard)
        return;
    gLogReentryGuard = true;

    if (ScriptLogHandler* handler = gScriptLogHandler.load(std::memory_order_acquire))
    {
        // Off the main thread a handler not registered for any thread is passed over, but the
        // entry still reaches the writers, the console and the callback.
        if (gScriptLogHandlerAnyThread.load(std::memory_order_relaxed) || Thread::CurrentThreadIsMainThread())
            handler(message, handlerStackTrace ? handlerStackTrace : "", type);
    }

    std::string consoleText(message);
    std::string handlerText(message);
    // Null and empty differ here: an empty trace still adds the newline. LogMessage passes a
    // non-null trace, so its "disk full" becomes "disk full\n" and is printed in the multi-line
    // form below.
    if (consoleStackTrace != nullptr)
    {
        consoleText += "\n";
        consoleText += consoleStackTrace;
        handlerText += "\n";
        handlerText += handlerStackTrace ? handlerStackTrace : "";
    }

    // The cleaned log gets the bare message, without stack trace, file or line.
    if (errorNum != 0)
        CallCleanedLogWriters(type, "%s (Error: %d)\n\n", message, (int)errorNum);
    else
        CallCleanedLogWriters(type, "%s\n\n", message);

    int consoleType = LogModeToConsoleType(mode);
    bool multiLine = consoleText.find('\n') != std::string::npos;
    if (!multiLine)
    {
        if (errorNum != 0)
            ConsolePrintfWithType(consoleType, "%s (Error: %li Filename: %s Line: %li)\n", consoleText.c_str(),
                                  (long)errorNum, file, (long)line);
        else
            ConsolePrintfWithType(consoleType, "%s (Filename: %s Line: %li)\n", consoleText.c_str(), file, (long)line);
    }
    else
    {
        if (errorNum != 0)
            ConsolePrintfWithType(consoleType, "%s \n(Error: %li Filename: %s Line: %li)\n\n", consoleText.c_str(),
                                  (long)errorNum, file, (long)line);
        else
            ConsolePrintfWithType(consoleType, "%s \n(Filename: %s Line: %li)\n\n", consoleText.c_str(), file,
                                  (long)line);
    }

    // Runs while the guard is still up, so an entry logged by the callback is dropped instead of
    // recursing.
    if (LogEntryCallback* callback = gLogCallback.load(std::memory_order_acquire))
        callback(handlerText.c_str(), errorNum, file, line, mode, instanceID, identifier);

    gLogReentryGuard = false;
}


// Returns the previous flag so that a caller can put it back afterwards, which lets diversions
// nest. Null ends the diversion.
bool* SetThreadLogDivert(bool* raised)
{
    bool* previous = t_LogDivert;
    t_LogDivert = raised;
    return previous;
}

void LogMessage(const char* message, int32_t errorNum, const char* file, int32_t line, int32_t mode,
                int32_t instanceID, int32_t identifier)
{
    if (Diverted())
        return;
    if (message == nullptr)
        message = "";
    if (file == nullptr)
        file = "";
    std::string handlerStackTrace;
    std::string consoleStackTrace;
    std::string fileCopy;
    if (PreLogHook* hook = gPreLogHook.load(std::memory_order_acquire))
    {
        // The hook works on a copy that is declared outside this block, because file points into
        // it until WriteLogEntry has returned.
        fileCopy = file;
        std::string messageString(message);
        hook(messageString, handlerStackTrace, consoleStackTrace, errorNum, fileCopy, line, mode, instanceID);
        file = fileCopy.c_str();
    }
    WriteLogEntry(message, handlerStackTrace.c_str(), consoleStackTrace.c_str(), errorNum, file, line, mode,
                  instanceID, identifier);
}

void LogMessageFormat(const char* file, int32_t line, int32_t mode, int32_t instanceID, const char* format, ...)
{
    // Tested before formatting, so a diverted thread raises its flag without the cost of building
    // the text.
    if (Diverted())
        return;
    va_list args;
    va_start(args, format);
    const std::string message = VFormatString(format, args);
    va_end(args);
    LogMessage(message.c_str(), 0, file, line, mode, instanceID, 0);
}

// Only logs: execution carries on after a failed assertion.
void AssertMessage(const char* text, const char* file, int32_t line)
{
    LogMessage(text, 0, file, line, LogMode::Assert, 0, 0);
}

// ---- Console

int ConsoleVPrintf(int type, const char* format, va_list args)
{
    if (Diverted())
        return 0;
    if (ConsoleHook* hook = gConsoleHook.load(std::memory_order_acquire))
    {
        // The hook may consume its argument list, and a consumed list cannot be read again, so it
        // gets a copy and args stays intact for vfprintf below.
        va_list copy;
        va_copy(copy, args);
        bool print = hook(type, format, copy);
        va_end(copy);
        if (!print)
            return 0;
    }
    // Once the console is decided, this load is all a write needs and gConsoleMutex is not
    // touched.
    FILE* console = gConsoleFile.load(std::memory_order_acquire);
    if (console == nullptr)
        console = OpenConsoleLogFile();
    if (console == nullptr)
        console = stdout;
    int n = vfprintf(console, format, args);
    // Flushing on each write keeps the lines if the process dies, and keeps them in order with
    // output that libraries send to the same file through descriptors 1 and 2.
    fflush(console);
    return n;
}

int ConsolePrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = ConsoleVPrintf((int)LogType::Console, format, args);
    va_end(args);
    return n;
}

int ConsoleVPrintfAsLog(const char* format, va_list args)
{
    return ConsoleVPrintf((int)LogType::Log, format, args);
}

// Prints each line of the text separately and cuts long ones into pieces of at most maxLength
// bytes: "abcdefghij" with maxLength 4 comes out as "abcd", "efgh" and "ij". Runs of line breaks
// count as one, so blank lines disappear.
void ConsolePrintLongText(const char* text, int maxLength)
{
    if (text == nullptr)
        return;
    if (maxLength <= 0)
        maxLength = 1023; // -1 asks for the default; other non-positive lengths could never make progress
    const char* p = text;
    while (*p == '\r' || *p == '\n')
        ++p;
    while (*p != '\0')
    {
        const char* end = p;
        while (*end != '\0' && *end != '\r' && *end != '\n')
            ++end;
        while (p < end)
        {
            // The comparison is made in pointer-difference width; the cast to int happens only
            // once the rest is known to fit in maxLength.
            int piece = end - p > maxLength ? maxLength : (int)(end - p);
            ConsolePrintf("%.*s\n", piece, p);
            p += piece;
        }
        while (*p == '\r' || *p == '\n')
            ++p;
    }
}

// Called with gConsoleMutex held. Only the first save counts: it is the stream the process began with.
static void SaveStandardOutput()
{
    if (gSavedStdoutDescriptor >= 0)
        return;
    // Pushes out buffered text first, so that it lands in the original stream and the position
    // saved next includes it.
    fflush(stdout);
    gSavedStdoutPositionValid = fgetpos(stdout, &gSavedStdoutPosition) == 0;
    gSavedStdoutDescriptor = dup(fileno(stdout));
}

// Points descriptors 1 and 2 at the console file. Both share the file's offset, so output of
// linked libraries and engine lines land one after the other instead of overwriting each other.
static void RedirectStandardStreams(FILE* file, const std::string& path)
{
    // Text still buffered would otherwise come out after the switch and land in the new file.
    fflush(stdout);
    fflush(stderr);
    // Taken only once, so a second redirect does not replace the original with a log file.
    // Close-on-exec keeps the copy out of programs this process starts.
    if (gSavedStderrDescriptor < 0)
        gSavedStderrDescriptor = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (dup2(fileno(file), STDOUT_FILENO) < 0)
        fprintf(stderr, "Failed to redirect stdout to the console file %s.\n", path.c_str());
    // Standard error is switched last, so both failure messages still reach the place it pointed
    // to before.
    if (dup2(fileno(file), STDERR_FILENO) < 0)
        fprintf(stderr, "Failed to redirect stderr to the console file %s.\n", path.c_str());
}

FILE* OpenConsoleLogFile()
{
    FILE* console = gConsoleFile.load(std::memory_order_acquire);
    if (console != nullptr)
        return console;

    // The mutex is not recursive and the console is still undecided here, so nothing called below
    // may write to the console: ConsoleVPrintf would come back to this lock.
    std::lock_guard<std::mutex> lock(gConsoleMutex);
    // Another thread may have decided while this one waited for the lock; without the second look
    // the file would be opened and truncated twice.
    console = gConsoleFile.load(std::memory_order_acquire);
    if (console != nullptr)
        return console;

    // Early start-up output goes to standard output; the settings decide later.
    ProductInfo* settings = GetProductInfoPtr();
    if (settings == nullptr)
        return stdout;
    if (!settings->usePlayerLog)
    {
        gConsoleFile.store(stdout, std::memory_order_release);
        return stdout;
    }

    std::string path;
    std::string folder = GetPlayerConfigFolder();
    // KAVRA_LOG_FILE is consulted only when there is a configuration folder, and then takes
    // precedence over Player.log in it.
    if (!folder.empty())
    {
        CreateDirectoryRecursive(folder);
        path = GetLogFileFromEnvironment();
        if (path.empty())
            path = AppendPathName(folder, "Player.log");
    }
    // Without a path, or when the file can't be opened, the console stays undecided and the next
    // write asks again. The path is kept only for a log that really exists.
    ConsoleLogPath().clear();
    if (path.empty())
        return stdout;
    FILE* file = fopen(path.c_str(), "w+");
    if (file == nullptr)
        return stdout;
    ConsoleLogPath() = path;
    SaveStandardOutput();
    RedirectStandardStreams(file, path);
    // Published last, so a thread that sees the file also finds the descriptors already switched.
    gConsoleFile.store(file, std::memory_order_release);
    return file;
}

void ConsoleRedirectToFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(gConsoleMutex);
    // Standard output is saved only when it is pointed elsewhere: the console on standard output
    // itself (no path, or a file that cannot be opened) must not be rewound to where it began.
    if (path.empty())
    {
        gConsoleFile.store(stdout, std::memory_order_release);
        return;
    }
    // Opened before any descriptor is touched, so a failure leaves standard output as it was.
    FILE* file = fopen(path.c_str(), "w");
    if (file == nullptr)
    {
        // The choice of a log file still wins over the player log: stay on standard output.
        const int error = errno;
        fprintf(stderr, "Failed to open the log file %s: %s. The log goes to standard output.\n", path.c_str(),
                strerror(error));
        fflush(stderr);
        gConsoleFile.store(stdout, std::memory_order_release);
        return;
    }
    SaveStandardOutput();
    RedirectStandardStreams(file, path);
    gConsoleFile.store(file, std::memory_order_release);
}

// Puts back descriptor 1 only. Descriptor 2 and gConsoleFile stay as they are, so engine lines
// keep going to an open log file.
void RestoreConsole()
{
    std::lock_guard<std::mutex> lock(gConsoleMutex);
    // Must come before dup2, while descriptor 1 still leads to the log the buffered text belongs
    // to.
    fflush(stdout);
    if (gSavedStdoutDescriptor < 0)
        return;
    dup2(gSavedStdoutDescriptor, STDOUT_FILENO);
    close(gSavedStdoutDescriptor);
    // Makes a second call do nothing and lets a later redirect save standard output afresh.
    gSavedStdoutDescriptor = -1;
    clearerr(stdout);
    if (gSavedStdoutPositionValid)
        fsetpos(stdout, &gSavedStdoutPosition);
}

// True when both descriptors name one file (a terminal, or a file both were redirected to).
static bool IsSameFile(int first, int second)
{
    struct stat a;
    struct stat b;
    // A descriptor that cannot be examined counts as a different file, so the caller prints rather
    // than stays silent.
    if (first < 0 || second < 0 || fstat(first, &a) != 0 || fstat(second, &b) != 0)
        return false;
    // An inode number is unique only within its device, hence both are compared.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void PrintToOriginalStandardError(const std::string& text)
{
    if (text.empty())
        return;
    const int descriptor = gSavedStderrDescriptor >= 0 ? gSavedStderrDescriptor : STDERR_FILENO;
    FILE* console = gConsoleFile.load(std::memory_order_acquire);
    // Skips the text when the original standard error is where console output already goes, for
    // example one terminal for both, since it would show up twice.
    if (IsSameFile(descriptor, STDOUT_FILENO) || (console != nullptr && IsSameFile(descriptor, fileno(console))))
        return;
    fflush(stderr);
    const char* data = text.data();
    size_t size = text.size();
    // write may accept only part of the data: of 10 bytes it may take 4, and the next round sends
    // the other 6. An interrupted call is repeated; any other failure drops the rest silently.
    while (size > 0)
    {
        const ssize_t written = write(descriptor, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        size -= (size_t)written;
    }
}

// Empty until OpenConsoleLogFile has opened a log; ConsoleRedirectToFile does not record its path
// here. The string is copied under the lock.
std::string GetConsoleLogPath()
{
    std::lock_guard<std::mutex> lock(gConsoleMutex);
    return ConsoleLogPath();
}

// ---- Cleaned log

bool WriteToCleanedLogFile(LogType, const char* format, va_list args)
{
    if (gCleanedLogFile == nullptr)
        return true;
    vfprintf(gCleanedLogFile, format, args);
    fflush(gCleanedLogFile);
    return true;
}

// The stream is not closed here, nor by FreeCleanedLogWriters. Null leaves the writer registered
// but idle.
void SetCleanedLogFile(FILE* file)
{
    gCleanedLogFile = file;
    AddCleanedLogWriter(WriteToCleanedLogFile);
}

// Appends at the tail, so writers run in the order they were added. A writer added twice runs
// twice.
void AddCleanedLogWriter(CleanedLogWriter* writer)
{
    if (gCleanedLogWriters == nullptr)
        gCleanedLogWriters = new CleanedLogWriterList{nullptr, nullptr};
    CleanedLogWriterNode* node = new CleanedLogWriterNode{gCleanedLogWriters->last, nullptr, writer};
    if (gCleanedLogWriters->last)
        gCleanedLogWriters->last->next = node;
    else
        gCleanedLogWriters->first = node;
    gCleanedLogWriters->last = node;
}

void CallCleanedLogWriters(LogType type, const char* format, ...)
{
    if (gCleanedLogWriters == nullptr)
        return;
    for (CleanedLogWriterNode* node = gCleanedLogWriters->first; node; node = node->next)
    {
        // Started anew for each writer, because the previous one may have used up the list. The
        // writers' return values are not looked at.
        va_list args;
        va_start(args, format);
        node->writer(type, format, args);
        va_end(args);
    }
}

void FreeCleanedLogWriters()
{
    if (gCleanedLogWriters == nullptr)
        return;
    CleanedLogWriterNode* node = gCleanedLogWriters->first;
    while (node)
    {
        // Read before the node is deleted, as its memory is gone afterwards.
        CleanedLogWriterNode* next = node->next;
        delete node;
        node = next;
    }
    delete gCleanedLogWriters;
    // With the pointer null again, CallCleanedLogWriters does nothing and a later
    // AddCleanedLogWriter starts a new list.
    gCleanedLogWriters = nullptr;
}

// ---- Hooks

void SetPreLogHook(PreLogHook* hook) { gPreLogHook.store(hook, std::memory_order_release); }

void SetScriptLogHandler(ScriptLogHandler* handler, bool anyThread)
{
    // Stored before the handler: its release store then makes this flag visible to any thread that
    // acquires the new pointer.
    gScriptLogHandlerAnyThread.store(anyThread, std::memory_order_relaxed);
    gScriptLogHandler.store(handler, std::memory_order_release);
}

void SetLogCallback(LogEntryCallback* callback) { gLogCallback.store(callback, std::memory_order_release); }
void SetConsoleHook(ConsoleHook* hook) { gConsoleHook.store(hook, std::memory_order_release); }
void SetLogEntryRemovalHook(LogEntryRemovalHook* hook) { gLogEntryRemovalHook.store(hook, std::memory_order_release); }
void SetAuxiliaryLogHook(AuxiliaryLogHook* hook) { gAuxiliaryLogHook.store(hook, std::memory_order_release); }

void RemoveLogEntriesWithIdentifier(int32_t identifier)
{
    if (LogEntryRemovalHook* hook = gLogEntryRemovalHook.load(std::memory_order_acquire))
        hook(identifier);
}

void CallAuxiliaryLogHook()
{
    if (AuxiliaryLogHook* hook = gAuxiliaryLogHook.load(std::memory_order_acquire))
        hook();
}

// ---- Debugger and environment

static bool AskKernelWhetherTraced()
{
    FILE* status = fopen("/proc/self/status", "r");
    if (status == nullptr)
        return false;
    char line[256];
    bool traced = false;
    while (fgets(line, sizeof(line), status))
    {
        if (strncmp(line, "TracerPid:", 10) == 0)
        {
            // The kernel gives the tracer's process ID, or 0 for none. strtol skips the tab after
            // the colon, so "TracerPid:\t4242" yields 4242 and counts as traced.
            traced = strtol(line + 10, nullptr, 10) != 0;
            break;
        }
    }
    fclose(status);
    return traced;
}

// The kernel is asked once and the answer kept, so a debugger that attaches or leaves later goes
// unnoticed. Threads racing on the first call may each ask, which needs no lock.
bool IsDebuggerAttached()
{
    // 0 not asked yet, 1 not attached, 2 attached.
    static std::atomic<int> state{0};
    int known = state.load(std::memory_order_acquire);
    if (known == 0)
    {
        known = AskKernelWhetherTraced() ? 2 : 1;
        state.store(known, std::memory_order_release);
    }
    return known == 2;
}

void DebugBreakIfAttached()
{
    // Without a debugger to catch it, the trap signal would by default end the process.
    if (!IsDebuggerAttached())
        return;
#if defined(__i386__) || defined(__x86_64__)
    __asm__ volatile("int3");
#else
    raise(SIGTRAP);
#endif
}

std::string GetEnvironmentString(const char* name)
{
    const char* value = getenv(name);
    // A std::string must not be built from null. Callers cannot tell an unset variable from an
    // empty one.
    if (value == nullptr)
        return std::string();
    return value;
}

std::string GetLogFileFromEnvironment()
{
    return GetEnvironmentString("KAVRA_LOG_FILE");
}

std::string GetCleanedLogFileFromEnvironment()
{
    return GetEnvironmentString("KAVRA_CLEANED_LOG_FILE");
}
