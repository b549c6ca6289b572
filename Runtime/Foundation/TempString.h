#pragma once
// A string on temporary memory: its storage is allocated and freed with label TempAlloc, so it
// normally lives on the calling thread's temp block. Keep it on the thread that made it.
#include <string>

#include "Runtime/Foundation/LabelledStlAllocator.h"

using TempString = std::basic_string<char, std::char_traits<char>, LabelledStlAllocator<char, kMemTempAlloc>>;

// printf-style formatting; output longer than 10239 characters is cut there.
TempString FormatTempString(const char* format, ...) __attribute__((format(printf, 1, 2)));
