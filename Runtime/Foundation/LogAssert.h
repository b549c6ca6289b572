#pragma once
// The engine's one road for errors, warnings, assertions and log lines, and the console they are
// printed on. Problems are reported, never thrown: callers log and carry on.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

namespace LogMode
{
enum : int32_t
{
    Error = 0x1,
    Assert = 0x2,
    Log = 0x4,
    Fatal = 0x10,
    ContentError = 0x40,
    ContentWarning = 0x80,
    ScriptError = 0x100,
    Warning = 0x200,
    ScriptLog = 0x400,
    ScriptSignatureError = 0x800,
    ReservedWarning = 0x1000,
    ReservedError = 0x2000,
    ScriptOrigin = 0x4000,
    Critical = 0x8000,
    Exception = 0x20000,
    NoScriptContext = 0x40000,
    ReservedError2 = 0x100000,
};
}

// As handed to log handlers; Console is plain console output that is not a log entry.
enum class LogType : int32_t
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4,
    Console = 5,
};

// The handler-facing type of an entry with this mode.
LogType LogModeToLogType(int32_t mode);
// The type handed to the console hook for an entry's console text.
int LogModeToConsoleType(int32_t mode);

// Entry point for every reported problem. file may be empty; identifier tags the entry so it can
// be withdrawn later with RemoveLogEntriesWithIdentifier.
void LogMessage(const char* message, int32_t errorNum, const char* file, int32_t line, int32_t mode,
                int32_t instanceID, int32_t identifier);
// Writes one entry: console, cleaned log, handlers. A null console stack trace means a one-line
// console form; the script host passes both traces for managed exceptions.
void WriteLogEntry(const char* message, const char* handlerStackTrace, const char* consoleStackTrace,
                   int32_t errorNum, const char* file, int32_t line, int32_t mode, int32_t instanceID,
                   int32_t identifier);
void AssertMessage(const char* text, const char* file, int32_t line);

// Plain console output, bypassing the entry machinery.
int ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int ConsoleVPrintf(int type, const char* format, va_list args);
int ConsoleVPrintfAsLog(const char* format, va_list args);
// Prints text line by line, each line in pieces of at most maxLength characters (-1: 1023).
void ConsolePrintLongText(const char* text, int maxLength = -1);

// The console file: standard output or the player log file, decided on first use.
FILE* OpenConsoleLogFile();
// The "logfile" argument: an empty path keeps the console on standard output.
void ConsoleRedirectToFile(const std::string& path);
// The shell's name for the same step.
inline void RedirectStdoutToLogFile(const std::string& path) { ConsoleRedirectToFile(path); }
// Points standard output back where it was before the console redirected it.
void RestoreConsole();
// Writes the text on the standard error the process started with (descriptor 2 may point at the
// log file by now), unless that is the console's file or standard output's, which show it already.
void PrintToOriginalStandardError(const std::string& text);
std::string GetConsoleLogPath();

// The cleaned log: the bare messages, written by a list of writers.
typedef bool CleanedLogWriter(LogType type, const char* format, va_list args);
void SetCleanedLogFile(FILE* file);
void AddCleanedLogWriter(CleanedLogWriter* writer);
void CallCleanedLogWriters(LogType type, const char* format, ...) __attribute__((format(printf, 2, 3)));
void FreeCleanedLogWriters();
bool WriteToCleanedLogFile(LogType type, const char* format, va_list args);

// Hooks; each setter stores the pointer, null clears.
typedef void PreLogHook(const std::string& message, std::string& handlerStackTrace, std::string& consoleStackTrace,
                        int32_t errorNum, std::string& file, int32_t& line, int32_t mode, int32_t instanceID);
typedef void ScriptLogHandler(const std::string& message, const std::string& stackTrace, LogType type);
typedef void LogEntryCallback(const char* text, int32_t errorNum, const char* file, int32_t line, int32_t mode,
                              int32_t instanceID, int32_t identifier);
// Returns false when it consumed the text and nothing should be printed.
typedef bool ConsoleHook(int type, const char* format, va_list args);
typedef void LogEntryRemovalHook(int32_t identifier);
typedef void AuxiliaryLogHook();

void SetPreLogHook(PreLogHook* hook);
// While set on a thread, its log messages and console output are dropped and the flag is raised
// instead: a reader that must give every message in order stops and leaves its work to one that
// can. Returns the flag set before (null: none).
bool* SetThreadLogDivert(bool* raised);
// anyThread false: the handler only runs for entries written on the main thread.
void SetScriptLogHandler(ScriptLogHandler* handler, bool anyThread);
void SetLogCallback(LogEntryCallback* callback);
void SetConsoleHook(ConsoleHook* hook);
void SetLogEntryRemovalHook(LogEntryRemovalHook* hook);
void SetAuxiliaryLogHook(AuxiliaryLogHook* hook);

void RemoveLogEntriesWithIdentifier(int32_t identifier);
void CallAuxiliaryLogHook();

// Asked once, then cached for the life of the process.
bool IsDebuggerAttached();
void DebugBreakIfAttached();

// The variable's value, or an empty string when it is unset or empty.
std::string GetEnvironmentString(const char* name);
std::string GetLogFileFromEnvironment();
std::string GetCleanedLogFileFromEnvironment();

// LogMessage with printf arguments; the text is cut where FormatString cuts it.
void LogMessageFormat(const char* file, int32_t line, int32_t mode, int32_t instanceID, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// The log macros take either a C string or a std::string.
inline const char* LogMacroText(const char* text) { return text; }
inline const char* LogMacroText(const std::string& text) { return text.c_str(); }

// The one guard-and-log form: every macro reports its caller's file and line. The Object forms
// name a context object by instance ID (0 for none); the Format forms take printf arguments.
#define KAVRA_LOG_AT(msg, mode) LogMessage(LogMacroText(msg), 0, __FILE__, __LINE__, (mode), 0, 0)
#define KAVRA_LOG_OBJECT_AT(msg, mode, instanceID) \
    LogMessage(LogMacroText(msg), 0, __FILE__, __LINE__, (mode), (instanceID), 0)
#define KAVRA_LOG_FORMAT_AT(mode, instanceID, ...) LogMessageFormat(__FILE__, __LINE__, (mode), (instanceID), __VA_ARGS__)
#define ErrorString(msg) KAVRA_LOG_AT(msg, LogMode::Error)
#define WarningString(msg) KAVRA_LOG_AT(msg, LogMode::Warning)
#define LogString(msg) KAVRA_LOG_AT(msg, LogMode::Log)
#define ErrorStringObject(msg, instanceID) KAVRA_LOG_OBJECT_AT(msg, LogMode::Error, instanceID)
#define WarningStringObject(msg, instanceID) KAVRA_LOG_OBJECT_AT(msg, LogMode::Warning, instanceID)
#define LogStringObject(msg, instanceID) KAVRA_LOG_OBJECT_AT(msg, LogMode::Log, instanceID)
#define ErrorStringFormat(...) KAVRA_LOG_FORMAT_AT(LogMode::Error, 0, __VA_ARGS__)
#define WarningStringFormat(...) KAVRA_LOG_FORMAT_AT(LogMode::Warning, 0, __VA_ARGS__)
#define LogStringFormat(...) KAVRA_LOG_FORMAT_AT(LogMode::Log, 0, __VA_ARGS__)
#define ErrorStringObjectFormat(instanceID, ...) KAVRA_LOG_FORMAT_AT(LogMode::Error, instanceID, __VA_ARGS__)
#define WarningStringObjectFormat(instanceID, ...) KAVRA_LOG_FORMAT_AT(LogMode::Warning, instanceID, __VA_ARGS__)
#define LogStringObjectFormat(instanceID, ...) KAVRA_LOG_FORMAT_AT(LogMode::Log, instanceID, __VA_ARGS__)

// A failed assertion is logged with its condition text, stops in an attached debugger, then
// execution continues.
#define KAVRA_ASSERT(condition)                                              \
    do {                                                                     \
        if (!(condition))                                                    \
        {                                                                    \
            LogMessage(#condition, 0, __FILE__, __LINE__, LogMode::Assert, 0, 0); \
            DebugBreakIfAttached();                                          \
        }                                                                    \
    } while (0)
#define KAVRA_ASSERT_MSG(condition, msg)                                     \
    do {                                                                     \
        if (!(condition))                                                    \
        {                                                                    \
            LogMessage((msg), 0, __FILE__, __LINE__, LogMode::Assert, 0, 0); \
            DebugBreakIfAttached();                                          \
        }                                                                    \
    } while (0)
