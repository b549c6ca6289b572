// Interim console-only log; the full log and console module replaces this file.
#include "Runtime/Foundation/LogAssert.h"

#include <cstdio>
#include <cstring>

int ConsoleVPrintf(int, const char* format, va_list args)
{
    int n = vfprintf(stdout, format, args);
    fflush(stdout);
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

void LogMessage(const char* message, int32_t errorNum, const char* file, int32_t line, int32_t, int32_t, int32_t)
{
    if (errorNum != 0)
        ConsolePrintf("%s \n(Error: %li Filename: %s Line: %li)\n\n", message, (long)errorNum, file ? file : "", (long)line);
    else
        ConsolePrintf("%s \n(Filename: %s Line: %li)\n\n", message, file ? file : "", (long)line);
}
