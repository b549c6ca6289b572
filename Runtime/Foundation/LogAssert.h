#pragma once
// The engine's one road for errors, warnings and log lines. Problems are reported, never thrown.
#include <cstdarg>
#include <cstdint>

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

void LogMessage(const char* message, int32_t errorNum, const char* file, int32_t line, int32_t mode,
                int32_t instanceID, int32_t identifier);

int ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int ConsoleVPrintf(int type, const char* format, va_list args);

#define KAVRA_LOG_AT(msg, mode) LogMessage((msg), 0, __FILE__, __LINE__, (mode), 0, 0)
#define ErrorString(msg) KAVRA_LOG_AT(msg, LogMode::Error)
#define WarningString(msg) KAVRA_LOG_AT(msg, LogMode::Warning)
#define LogString(msg) KAVRA_LOG_AT(msg, LogMode::Log)
#define ErrorStringObject(msg, instanceID) LogMessage((msg), 0, __FILE__, __LINE__, LogMode::Error, (instanceID), 0)
