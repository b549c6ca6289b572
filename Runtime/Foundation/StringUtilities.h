#pragma once
// Small free functions over engine strings (UTF-8 byte strings) and zero-terminated texts.
// None keeps state; malformed input gives 0, false or an empty result, nothing is logged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Runtime/Foundation/StringFormat.h"

// ASCII-only case folding: no other character changes.
inline char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c + ('a' - 'A')) : c; }
inline char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - ('a' - 'A')) : c; }
std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);

// Comparison of zero-terminated texts: the difference of the first differing characters (folded
// "A".."Z" -> "a".."z" for the I forms), 0 when both end together.
int StrICmp(const char* a, const char* b);
int StrNICmp(const char* a, const char* b, size_t n);
int StrCmp(const char* a, const char* b);
// The first strlen(prefix) bytes of text equal prefix.
bool BeginsWith(const char* text, const char* prefix);
bool BeginsWith(std::string_view text, std::string_view prefix);
bool BeginsWithCaseInsensitive(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);

// Number to text.
std::string IntToString(int32_t value);
std::string UnsignedIntToString(uint32_t value);
std::string Int64ToString(int64_t value);
std::string UInt64ToString(uint64_t value);
std::string DoubleToString(double value);
// "NaN", "Infinity" and "-Infinity" whatever the format; otherwise the value with the format.
std::string FloatToString(float value, const char* format = "%f");

// Text to number. StringToInt follows the C library's long conversion, clamped to 32 bits.
int StringToInt(const char* text);
inline int StringToInt(const std::string& text) { return StringToInt(text.c_str()); }
// Optional sign, digits, optional "." and digits; no exponent. usedCount gets the characters used.
float StringToFloat(const char* text, int* usedCount = nullptr);
// Digits with an optional leading sign and at most one "." or ","; at least one digit.
bool IsStringNumber(std::string_view text);
bool IsStringNumber(const char* text);

std::string ConcatCStrings(const char* a, const char* b);
std::string AppendCString(const std::string& a, const char* b);
std::string PrependCString(const char* a, const std::string& b);

// Human-readable size: "511 B", "0.5 KB", "512.0 KB", "0.50 GB"; "Unknown" when negative.
std::string FormatBytes(int64_t count);

// Packs a version text such as 2.6.1f3 into 0x02618003 so versions compare as numbers.
uint32_t GetNumericVersion(std::string_view version);

// Value of one hex digit, or -1; upper-case digits count only with acceptUpper.
int HexDigitValue(char c, bool acceptUpper = true);
// Hexadecimal, lowercase, high nibble first.
std::string BytesToHexString(const void* bytes, size_t count);
void BytesToHexBuffer(const void* bytes, size_t count, char* out);
std::string DigestToHex16(const uint8_t digest[16]);
std::string DigestToHex20(const uint8_t digest[20]);
std::string BytesToHex16(const uint8_t bytes[16]);
// count bytes from 2 * count lowercase hex digits. Characters that are missing or not lowercase
// hex read as 0 and make the result false.
bool HexStringToBytes(std::string_view text, size_t count, void* out);

struct Hex16Bytes
{
    uint8_t bytes[16];
};
// Up to 16 bytes from the first 32 characters (upper or lower case); other characters count as 0.
Hex16Bytes HexToBytes16(std::string_view text);

// Splitting and trimming.
std::string Trim(std::string_view text, std::string_view characters = " \t\r\n");
void SplitAtAnyOf(std::string_view text, std::string_view separators, std::vector<std::string>& out);
void SplitAtChar(std::string_view text, char separator, std::vector<std::string>& out);
std::vector<std::string> SplitBytesAtChar(const char* bytes, size_t length, char separator);

// The platform's own string objects. On this platform they are UTF-16 texts (what the managed
// runtime and wide-text interfaces use); engine strings are UTF-8.
// Null or malformed UTF-16 (unpaired surrogates) gives an empty string.
std::string CFStringToString(const char16_t* text, size_t length);
inline std::string CFStringToString(const std::u16string& text) { return CFStringToString(text.data(), text.size()); }
// Malformed UTF-8 gives an empty text and false in ok.
std::u16string StringToCFString(std::string_view text, bool* ok = nullptr);

// URL form encoding: blank -> "+", controls, non-ASCII and reserved characters -> "%xx".
std::string EscapeURL(std::string_view text);

// Repeats pattern over every whole word of the first length bytes, then its leading bytes over
// the rest. The flag is kept for callers that pass one; it changes nothing.
void FillWithPattern32(void* buffer, uint32_t pattern, size_t length, bool flag = false);
