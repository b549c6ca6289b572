/*
 * Formats into a fixed stack buffer, then copies the text into a TempString.
 */
#include "Runtime/Foundation/TempString.h"

#include <cstdarg>

#include "Runtime/Foundation/StringFormat.h"

TempString FormatTempString(const char* format, ...)
{
    char buffer[10240];
    va_list args;
    va_start(args, format);
    int n = VFormatToBuffer(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (n < 0)
        return TempString();
    // The string constructor below reads up to a zero, so one must exist.
    buffer[sizeof(buffer) - 1] = '\0';
    return TempString(buffer);
}
