#pragma once
// printf-style formatting into engine strings.
#include <cstdarg>
#include <string>

// Output longer than 10239 characters is cut there.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VFormatString(const char* format, va_list args);
// The library's bounded formatting, result as the library gives it.
int VFormatToBuffer(char* buffer, int size, const char* format, va_list args);
