/*
 * Packs words and texts into a growable word array and reads words back through a moving cursor.
 */
#include "Runtime/Foundation/WordArray.h"

#include <cstring>

void AppendTextToWordArray(dynamic_array<uint32_t>& array, const char* text)
{
    const size_t length = std::strlen(text);
    const size_t start = array.size();
    // The extra word always leaves room for the terminator: 3 characters take one word, 4 take
    // two.
    const size_t words = length / 4 + 1;
    array.resize_initialized(start + words, 0);
    if (array.size() != start + words)
        return; // the array could not grow; it has said why
    std::memcpy(array.data() + start, text, length + 1);
}

void AppendWords(dynamic_array<uint32_t>& array, const uint32_t* values, size_t count)
{
    if (count == 0)
        return;
    const size_t start = array.size();
    array.resize_uninitialized(start + count);
    // If growing failed, the copy would write past the end.
    if (array.size() != start + count)
        return;
    std::memcpy(array.data() + start, values, count * sizeof(uint32_t));
}

void ReadWords(const uint32_t*& cursor, uint32_t* destination, size_t count)
{
    // The cursor carries no end, so the caller must know that count words remain.
    if (count != 0)
        std::memcpy(destination, cursor, count * sizeof(uint32_t));
    cursor += count;
}
