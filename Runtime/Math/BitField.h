#pragma once
// A 32-bit mask with one bit per layer, stored as "BitField". Version 1 stored 16 layer bits and
// used bit 5 to mean "everything": such data reads with bits 16 to 31 set as well.
#include <cstdint>

struct BitField
{
    uint32_t m_Bits;

    BitField() = default;
    constexpr explicit BitField(uint32_t bits) : m_Bits(bits) {}

    static const char* GetTypeString() { return "BitField"; }
    static constexpr uint32_t kTypeMetaFlags = 0u;
    // Meta flags of the "m_Bits" node: a mask (0x400000) of a plain field (0x1).
    static constexpr uint32_t kBitsMetaFlags = 0x400001u;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits", kBitsMetaFlags);
        if (transfer.IsOldVersion(1) && (m_Bits & 0x20u) != 0)
            m_Bits |= 0xFFFF0000u;
    }
};
static_assert(sizeof(BitField) == 4, "a bit field is stored and kept as one word");
