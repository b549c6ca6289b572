#pragma once
// Growable arrays of 32-bit words holding mixed words and zero-padded texts.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"

// Appends the text with its terminating 0 byte, zero-padded to a word boundary:
// length / 4 + 1 words.
void AppendTextToWordArray(dynamic_array<uint32_t>& array, const char* text);
void AppendWords(dynamic_array<uint32_t>& array, const uint32_t* values, size_t count);
// Copies count words from the cursor and advances it past them.
void ReadWords(const uint32_t*& cursor, uint32_t* destination, size_t count);
