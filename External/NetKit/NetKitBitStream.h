#pragma once
// A growable bit stream: bits are packed most significant bit of each byte first, numbers go out
// big-endian, and every read checks the bits left, so a short packet fails instead of overrunning.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace NetKit
{
class BitStream
{
public:
    BitStream() = default;
    // A copy of the bytes, read from the start.
    BitStream(const uint8_t* data, size_t length) { SetData(data, length); }

    void Reset();
    void SetData(const uint8_t* data, size_t length);
    void ResetReadPointer() { m_ReadBit = 0; }
    void ResetWritePointer() { m_WriteBit = 0; }
    // Moves the read position to a bit offset, at most the bits written.
    void SetReadOffset(size_t bit) { m_ReadBit = bit < m_WriteBit ? bit : m_WriteBit; }
    // Cuts the written bits to a count no larger than the bits held (a call's exact bit count).
    void SetWriteBits(size_t bits)
    {
        if (bits < m_WriteBit)
            m_WriteBit = bits;
        if (m_ReadBit > m_WriteBit)
            m_ReadBit = m_WriteBit;
    }

    void WriteBit(bool bit)
    {
        if (m_WriteBit / 8 >= m_Bytes.size())
            m_Bytes.push_back(0);
        uint8_t& byte = m_Bytes[m_WriteBit / 8];
        const uint8_t mask = (uint8_t)(0x80u >> (m_WriteBit % 8));
        byte = bit ? (uint8_t)(byte | mask) : (uint8_t)(byte & ~mask);
        ++m_WriteBit;
    }
    // n bits of the little-endian byte image: whole bytes first, lowest byte first, each byte most
    // significant bit first, then the low n mod 8 bits of the next byte, most significant first.
    void WriteBitsRightAligned(const uint8_t* image, uint32_t bitCount);
    void WriteBytes(const void* data, size_t length);
    // Room for length bytes at the write position, which must be on a byte boundary (else null):
    // the caller fills them. For writers of large byte-aligned messages.
    uint8_t* WriteSpace(size_t length);
    void Write(uint8_t value) { WriteBytes(&value, 1); }
    void Write(bool value) { WriteBit(value); }
    void Write(uint16_t value);
    void Write(uint32_t value);
    void Write(int32_t value) { Write((uint32_t)value); }
    void Write(uint64_t value);

    bool ReadBit(bool& bit);
    bool ReadBitsRightAligned(uint8_t* image, uint32_t bitCount);
    bool ReadBytes(void* out, size_t length);
    bool Read(uint8_t& value) { return ReadBytes(&value, 1); }
    bool Read(bool& value) { return ReadBit(value); }
    bool Read(uint16_t& value);
    bool Read(uint32_t& value);
    bool Read(int32_t& value);
    bool Read(uint64_t& value);
    // Skips whole bytes' worth of bits; false (nothing skipped) past the end.
    bool IgnoreBytes(size_t count);
    bool IgnoreBits(size_t count);

    size_t GetNumberOfBitsUsed() const { return m_WriteBit; }
    size_t GetNumberOfBytesUsed() const { return (m_WriteBit + 7) / 8; }
    size_t GetReadOffset() const { return m_ReadBit; }
    size_t GetNumberOfUnreadBits() const { return m_WriteBit > m_ReadBit ? m_WriteBit - m_ReadBit : 0; }
    const uint8_t* GetData() const { return m_Bytes.data(); }

private:
    // The low bits (16 or 32) of the value, big-endian, at any bit position.
    void WriteNumber(uint32_t value, unsigned bits);

    std::vector<uint8_t> m_Bytes;
    size_t m_WriteBit = 0;
    size_t m_ReadBit = 0;
};
} // namespace NetKit
