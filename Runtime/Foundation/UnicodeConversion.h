#pragma once
// UTF-8 <-> UTF-16 conversion. Engine strings are UTF-8; text entry, the GUI, fonts and some audio
// names work on UTF-16 units. The wrappers convert leniently: code points that UTF-16 cannot hold
// and unpaired surrogates become U+FFFD instead of failing the whole text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Foundation/DynamicArray.h"

enum UnicodeConversionResult
{
    kUnicodeConversionOK = 0,
    kUnicodeSourceExhausted = 1, // the input ends inside a sequence
    kUnicodeTargetExhausted = 2,
    kUnicodeSourceIllegal = 3,
};

// Both cursors are advanced to where the conversion stopped. A sequence cut by the source end, or
// one the target has no room for, leaves the cursors at its start.
UnicodeConversionResult ConvertUTF8toUTF16(const uint8_t** sourceStart, const uint8_t* sourceEnd, uint16_t** targetStart,
                                           uint16_t* targetEnd, bool lenient);
UnicodeConversionResult ConvertUTF16toUTF8(const uint16_t** sourceStart, const uint16_t* sourceEnd, uint8_t** targetStart,
                                           uint8_t* targetEnd, bool lenient);

// out holds at least byteCount units. False (count 0) only for illegal input; a text cut inside a
// sequence gives the characters before the cut and true.
bool ConvertUTF8ToUTF16Buffer(const char* utf8, size_t byteCount, uint16_t* out, size_t& outCount);
// The array is sized to the units written (0 on illegal input).
bool ConvertUTF8ToUTF16Array(const std::string& text, dynamic_array<uint16_t>& out);
// out holds at least 4 bytes per unit. False (count 0) on illegal input.
bool ConvertUTF16ToUTF8Buffer(const uint16_t* units, size_t count, char* out, size_t& outCount);
// Illegal input leaves the string empty and gives false.
bool ConvertUTF16ArrayToUTF8String(const dynamic_array<uint16_t>& units, std::string& out);
bool ConvertUTF16CharToUTF8String(uint16_t unit, std::string& out);
