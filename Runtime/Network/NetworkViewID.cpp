/*
 * Packs a view ID into a bit stream, unpacks it again and renders it as text. Leading flag bits
 * tell Read which field widths follow, so Write and Read must agree on the order and size of each
 * field. A set first bit means a longer form, and the last flag before the payload is clear for a
 * scene ID and set for an allocated one.
 */
#include "Runtime/Network/NetworkViewID.h"

#include "NetKit/NetKitBitStream.h"
#include "Runtime/Foundation/StringFormat.h"

namespace
{
// Shifting puts the low byte first whatever the host's byte order, and ReadField reassembles it
// the same way: 0x1234 becomes 34 12 00 00.
void WriteField(NetKit::BitStream& stream, uint32_t value, uint32_t bits)
{
    const uint8_t image[4] = {(uint8_t)value, (uint8_t)(value >> 8), (uint8_t)(value >> 16), (uint8_t)(value >> 24)};
    stream.WriteBitsRightAligned(image, bits);
}

uint32_t ReadField(NetKit::BitStream& stream, uint32_t bits)
{
    uint8_t image[4] = {};
    stream.ReadBitsRightAligned(image, bits);
    return (uint32_t)image[0] | ((uint32_t)image[1] << 8) | ((uint32_t)image[2] << 16) | ((uint32_t)image[3] << 24);
}
} // namespace

std::string NetworkViewID::ToString() const
{
    if (m_Type == 1)
        return FormatString("SceneID: %lu Level Prefix: %lu", (unsigned long)m_ID, (unsigned long)m_LevelPrefix);
    return FormatString("AllocatedID: %ld", (long)m_ID);
}

void NetworkViewID::Write(NetKit::BitStream& stream) const
{
    if (m_Type != 0)
    {
        // Two flags, 4 prefix bits and 10 ID bits make 16. ID 1024 no longer fits and takes the
        // next form: 3 + 15 + 14 = 32.
        if (m_ID <= 1023 && m_LevelPrefix <= 15)
        {
            stream.WriteBit(false);
            stream.WriteBit(false);
            WriteField(stream, m_LevelPrefix, 4);
            WriteField(stream, m_ID, 10);
        }
        else if (m_ID <= 0x3FFF && m_LevelPrefix <= 0x7FFF)
        {
            stream.WriteBit(true);
            stream.WriteBit(false);
            stream.WriteBit(false);
            WriteField(stream, m_LevelPrefix, 15);
            WriteField(stream, m_ID, 14);
        }
        return;
    }
    if (m_ID <= 0x3FFF)
    {
        stream.WriteBit(false);
        stream.WriteBit(true);
        WriteField(stream, m_ID, 14);
    }
    else if (m_ID <= 0x1FFFFFFF)
    {
        stream.WriteBit(true);
        stream.WriteBit(false);
        stream.WriteBit(true);
        WriteField(stream, m_ID, 29);
    }
}

bool NetworkViewID::Read(NetKit::BitStream& stream)
{
    *this = NetworkViewID();
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    bool bit = false;
    stream.ReadBit(bit);
    uint32_t form = 16;
    if (bit)
    {
        stream.ReadBit(bit);
        form = bit ? 64 : 32;
        // Two bits are already consumed, so the 32-bit form still needs 30: one flag and 29 of
        // payload.
        if (stream.GetNumberOfUnreadBits() < form - 2)
            return false;
    }
    bool allocated = false;
    stream.ReadBit(allocated);
    if (form == 64)
    {
        // Reserved form: nothing more is read.
        m_Type = allocated ? 0 : 1;
        return true;
    }
    if (allocated)
    {
        m_Type = 0;
        m_ID = ReadField(stream, form == 16 ? 14 : 29);
        return true;
    }
    m_Type = 1;
    m_LevelPrefix = ReadField(stream, form == 16 ? 4 : 15);
    m_ID = ReadField(stream, form == 16 ? 10 : 14);
    return true;
}
