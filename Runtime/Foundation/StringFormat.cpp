/*
 * Formats printf-style text; FormatString wraps VFormatString, which fills a fixed stack buffer
 * through VFormatToBuffer.
 */
#include "Runtime/Foundation/StringFormat.h"

#include <cstdio>

int VFormatToBuffer(char* buffer, int size, const char* format, va_list args)
{
    // A result of size or more means the text was cut.
    return vsnprintf(buffer, (size_t)size, format, args);
}

std::string VFormatString(const char* format, va_list args)
{
    char buffer[10240];
    VFormatToBuffer(buffer, sizeof(buffer), format, args);
    buffer[sizeof(buffer) - 1] = 0;
    return std::string(buffer);
}

std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string s = VFormatString(format, args);
    va_end(args);
    return s;
}
