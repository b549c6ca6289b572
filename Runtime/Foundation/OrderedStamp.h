#pragma once
// An 8-byte ordering stamp: high part, tie-break part, low part, in that memory order. Ordered by
// high, then low, then tie-break, all unsigned.
#include <cstdint>

struct OrderedStamp
{
    uint16_t high;
    uint16_t tieBreak;
    uint32_t low;

    OrderedStamp() : high(0), tieBreak(0), low(0) {}
    OrderedStamp(uint16_t h, uint16_t t, uint32_t l) : high(h), tieBreak(t), low(l) {}

    bool operator<(const OrderedStamp& o) const
    {
        if (high != o.high)
            return high < o.high;
        if (low != o.low)
            return low < o.low;
        return tieBreak < o.tieBreak;
    }
    bool operator==(const OrderedStamp& o) const { return high == o.high && tieBreak == o.tieBreak && low == o.low; }
    bool operator!=(const OrderedStamp& o) const { return !(*this == o); }

    // Reverses each field's bytes in place, for data written in the other byte order.
    void ByteSwap()
    {
        high = __builtin_bswap16(high);
        tieBreak = __builtin_bswap16(tieBreak);
        low = __builtin_bswap32(low);
    }
};
static_assert(sizeof(OrderedStamp) == 8, "OrderedStamp is stored as 8 bytes");
