/*
 * Packs and unpacks bits in a byte vector, with separate write and read positions that both count
 * bits. Writers put their data at the write position and grow the vector as needed; readers
 * compare the request with the unread bits first and leave the read position alone on failure.
 * WriteBytes and ReadBytes copy whole bytes on a byte boundary and shift across two bytes
 * elsewhere, and the multi-byte reads are built on ReadBytes.
 */
#include "NetKit/NetKitBitStream.h"

#include <cstring>

namespace NetKit
{
void BitStream::Reset()
{
    m_Bytes.clear();
    m_WriteBit = 0;
    m_ReadBit = 0;
}

void BitStream::SetData(const uint8_t* data, size_t length)
{
    m_Bytes.assign(data, data + length);
    m_WriteBit = length * 8;
    m_ReadBit = 0;
}

void BitStream::WriteBitsRightAligned(const uint8_t* image, uint32_t bitCount)
{
    // Example: 12 bits of the image CD 0A write CD whole, then the low four bits of 0A, so the
    // stream gains CD A and ends mid-byte.
    const uint32_t whole = bitCount / 8;
    WriteBytes(image, whole);
    const unsigned rest = bitCount % 8;
    if (rest == 0)
        return;
    // The low rest bits of the last byte, most significant first, into at most two bytes.
    const uint8_t bits = (uint8_t)(image[whole] << (8 - rest));
    const unsigned shift = (unsigned)(m_WriteBit % 8);
    const size_t at = m_WriteBit / 8;
    const size_t needed = (m_WriteBit + rest + 7) / 8;
    if (m_Bytes.size() < needed)
        m_Bytes.resize(needed);
    // Keeps the shift bits already written; at shift 0 the mask is 0xFF00 cut to a byte, which is
    // 0, so nothing old stays.
    const uint8_t keep = (uint8_t)(0xFFu << (8 - shift));
    m_Bytes[at] = (uint8_t)((m_Bytes[at] & keep) | (bits >> shift));
    // Example: at shift 6 with 4 bits left, two go into this byte and two to the top of the next.
    if (shift + rest > 8)
        m_Bytes[at + 1] = (uint8_t)(bits << (8 - shift));
    m_WriteBit += rest;
}

void BitStream::WriteBytes(const void* data, size_t length)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (m_WriteBit % 8 == 0)
    {
        // Once the write position has been moved back the vector is longer than what counts as
        // written; without this cut the insert would append behind stale bytes.
        m_Bytes.resize(m_WriteBit / 8);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + length);
        m_WriteBit += length * 8;
        return;
    }
    if (length == 0)
        return;
    // Off a byte boundary each byte straddles two: its high bits finish the current byte.
    const unsigned shift = (unsigned)(m_WriteBit % 8);
    const size_t at = m_WriteBit / 8;
    m_Bytes.resize(at + length + 1);
    uint8_t* out = m_Bytes.data() + at;
    // The bits already written here go into the first output byte; each turn then hands its low
    // shift bits on to the next byte.
    uint8_t carry = (uint8_t)(out[0] & (0xFFu << (8 - shift)));
    for (size_t i = 0; i < length; ++i)
    {
        out[i] = (uint8_t)(carry | (bytes[i] >> shift));
        carry = (uint8_t)(bytes[i] << (8 - shift));
    }
    out[length] = carry;
    m_WriteBit += length * 8;
}

uint8_t* BitStream::WriteSpace(size_t length)
{
    if (m_WriteBit % 8 != 0)
        return nullptr;
    // The pointer lasts until a later write grows the vector, and the space counts as written at
    // once.
    const size_t at = m_WriteBit / 8;
    m_Bytes.resize(at + length);
    m_WriteBit += length * 8;
    return m_Bytes.data() + at;
}

void BitStream::WriteNumber(uint32_t value, unsigned bits)
{
    // The number's bits after the current byte's written ones, in one 64-bit word, most
    // significant first: at most five bytes change.
    const unsigned shift = (unsigned)(m_WriteBit % 8);
    const size_t at = m_WriteBit / 8;
    const size_t needed = (m_WriteBit + bits + 7) / 8;
    if (m_Bytes.size() < needed)
        m_Bytes.resize(needed);
    uint8_t* out = m_Bytes.data() + at;
    const uint64_t kept = shift != 0 ? (uint64_t)(out[0] & (uint8_t)(0xFFu << (8 - shift))) << 56 : 0;
    // Example: 0x1234 in 16 bits at shift 4, behind a byte A0, gives the bytes A1 23 40, and count
    // is (4 + 16 + 7) / 8 = 3.
    const uint64_t word = kept | (((uint64_t)value << (64 - bits)) >> shift);
    const size_t count = (shift + bits + 7) / 8;
    for (size_t i = 0; i < count; ++i)
        out[i] = (uint8_t)(word >> (56 - 8 * i));
    m_WriteBit += bits;
}

void BitStream::Write(uint16_t value)
{
    WriteNumber(value, 16);
}

void BitStream::Write(uint32_t value)
{
    WriteNumber(value, 32);
}

void BitStream::Write(uint64_t value)
{
    Write((uint32_t)(value >> 32));
    Write((uint32_t)value);
}

bool BitStream::ReadBit(bool& bit)
{
    if (m_ReadBit >= m_WriteBit)
        return false;
    bit = ((m_Bytes[m_ReadBit / 8] >> (7 - m_ReadBit % 8)) & 1) != 0;
    ++m_ReadBit;
    return true;
}

bool BitStream::ReadBitsRightAligned(uint8_t* image, uint32_t bitCount)
{
    // Checked for the whole request up front, so the reads below cannot fail and image is
    // untouched on false.
    if (GetNumberOfUnreadBits() < bitCount)
        return false;
    const uint32_t whole = bitCount / 8;
    const uint32_t rest = bitCount % 8;
    std::memset(image, 0, whole + (rest != 0 ? 1 : 0));
    ReadBytes(image, whole);
    bool bit = false;
    for (int b = (int)rest - 1; b >= 0; --b)
    {
        ReadBit(bit);
        image[whole] = (uint8_t)(image[whole] | (bit ? 1u << b : 0u));
    }
    return true;
}

bool BitStream::ReadBytes(void* out, size_t length)
{
    if (GetNumberOfUnreadBits() < length * 8)
        return false;
    uint8_t* bytes = static_cast<uint8_t*>(out);
    if (m_ReadBit % 8 == 0)
    {
        std::memcpy(bytes, m_Bytes.data() + m_ReadBit / 8, length);
        m_ReadBit += length * 8;
        return true;
    }
    // Every byte read lies within the bits written, so the byte after the last is there too.
    const unsigned shift = (unsigned)(m_ReadBit % 8);
    // Example: at shift 3 an output byte is the low five bits of one byte and the top three of the
    // next.
    const uint8_t* in = m_Bytes.data() + m_ReadBit / 8;
    for (size_t i = 0; i < length; ++i)
        bytes[i] = (uint8_t)((in[i] << shift) | (in[i + 1] >> (8 - shift)));
    m_ReadBit += length * 8;
    return true;
}

bool BitStream::Read(uint16_t& value)
{
    uint8_t bytes[2];
    if (!ReadBytes(bytes, 2))
        return false;
    value = (uint16_t)((bytes[0] << 8) | bytes[1]);
    return true;
}

bool BitStream::Read(uint32_t& value)
{
    uint8_t bytes[4];
    if (!ReadBytes(bytes, 4))
        return false;
    value = ((uint32_t)bytes[0] << 24) | ((uint32_t)bytes[1] << 16) | ((uint32_t)bytes[2] << 8) | bytes[3];
    return true;
}

bool BitStream::Read(int32_t& value)
{
    uint32_t raw = 0;
    if (!Read(raw))
        return false;
    value = (int32_t)raw;
    return true;
}

bool BitStream::Read(uint64_t& value)
{
    uint32_t high = 0, low = 0;
    // Asking for all 64 bits first keeps a short stream from losing its first 32 to a read that
    // then fails.
    if (GetNumberOfUnreadBits() < 64 || !Read(high) || !Read(low))
        return false;
    value = ((uint64_t)high << 32) | low;
    return true;
}

bool BitStream::IgnoreBytes(size_t count)
{
    return IgnoreBits(count * 8);
}

bool BitStream::IgnoreBits(size_t count)
{
    if (GetNumberOfUnreadBits() < count)
        return false;
    m_ReadBit += count;
    return true;
}
} // namespace NetKit
