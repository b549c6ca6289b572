#pragma once
// Byte reversal of stored values written on a machine of the other byte order.
#include <cstdint>
#include <cstring>

inline uint16_t SwapEndianBytes16(uint16_t v) { return __builtin_bswap16(v); }
inline uint32_t SwapEndianBytes32(uint32_t v) { return __builtin_bswap32(v); }
inline uint64_t SwapEndianBytes64(uint64_t v) { return __builtin_bswap64(v); }

// Reverses the bytes of any 1, 2, 4 or 8-byte value in place (1-byte values are unchanged).
template<class T>
inline void SwapEndianBytes(T& value)
{
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "no byte reversal for this size");
    if constexpr (sizeof(T) == 2)
    {
        uint16_t bits;
        memcpy(&bits, &value, 2);
        bits = SwapEndianBytes16(bits);
        memcpy(&value, &bits, 2);
    }
    else if constexpr (sizeof(T) == 4)
    {
        uint32_t bits;
        memcpy(&bits, &value, 4);
        bits = SwapEndianBytes32(bits);
        memcpy(&value, &bits, 4);
    }
    else if constexpr (sizeof(T) == 8)
    {
        uint64_t bits;
        memcpy(&bits, &value, 8);
        bits = SwapEndianBytes64(bits);
        memcpy(&value, &bits, 8);
    }
}
