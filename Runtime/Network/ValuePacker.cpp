/*
 * Turns single values into bits and back, optionally as a delta against a previous state image.
 * With delta, each fixed-size value or string is looked up in the previous image, compared or
 * decoded, and then recorded in the new image, so both images are walked in step. This works only
 * if writer and reader make the same Serialize calls in the same order, since nothing in the
 * stream names a value. Writing raises the changed flag; a failed read clears the ok flag, except
 * for strings, and later calls carry on regardless.
 */
#include "Runtime/Network/ValuePacker.h"

#include <cmath>
#include <cstring>

#include "NetKit/NetKitBitStream.h"
#include "NetKit/NetKitStringCompressor.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"

// View IDs are copied into the image as raw memory, so a change of size would shift every value
// after them.
static_assert(sizeof(NetworkViewID) == 12, "a view ID takes 12 bytes of a state image");

namespace
{
// Signed values travel as the unsigned type of the same width and are cast back on reading: an
// int32_t of -1 goes out as 0xFFFFFFFF and returns as -1.
void WriteWire(NetKit::BitStream& stream, char value) { stream.Write((uint8_t)value); }
void WriteWire(NetKit::BitStream& stream, int16_t value) { stream.Write((uint16_t)value); }
void WriteWire(NetKit::BitStream& stream, int32_t value) { stream.Write((uint32_t)value); }
void WriteWire(NetKit::BitStream& stream, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    stream.Write(bits);
}
void WriteWire(NetKit::BitStream& stream, const NetworkViewID& value) { value.Write(stream); }

// Each read leaves the value as it was when the stream runs out.
template<class Wire, class T>
bool ReadAs(NetKit::BitStream& stream, T& value)
{
    Wire word;
    if (!stream.Read(word))
        return false;
    value = (T)word;
    return true;
}
bool ReadWire(NetKit::BitStream& stream, char& value) { return ReadAs<uint8_t>(stream, value); }
bool ReadWire(NetKit::BitStream& stream, int16_t& value) { return ReadAs<uint16_t>(stream, value); }
bool ReadWire(NetKit::BitStream& stream, int32_t& value) { return ReadAs<uint32_t>(stream, value); }
bool ReadWire(NetKit::BitStream& stream, float& value)
{
    uint32_t bits;
    if (!stream.Read(bits))
        return false;
    std::memcpy(&value, &bits, 4);
    return true;
}
bool ReadWire(NetKit::BitStream& stream, NetworkViewID& value) { return value.Read(stream); }

// A precision of 0 (or a NaN difference) always counts as changed.
bool FloatDiffers(float a, float b, float precision) { return !(precision > std::fabs(a - b)); }
} // namespace

ValuePacker::ValuePacker(NetKit::BitStream& stream, bool isReading) : m_Stream(stream), m_IsReading(isReading) {}

// Without a previous image the size is forced to 0. All reads then fall past the end and give
// zeros, and the null pointer is never followed.
ValuePacker::ValuePacker(NetKit::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previousState,
                         uint32_t previousSize, bool isReading)
    : m_Stream(stream), m_PreviousState(previousState), m_PreviousSize(previousState ? previousSize : 0),
      m_NewState(newState), m_IsReading(isReading)
{
}

template<class T>
void ValuePacker::ReadPrevious(T& value)
{
    // Past the end of the previous image every value is zero; the position moves on regardless.
    const int64_t position = m_PreviousReadPosition;
    if (position >= 0 && position + (int64_t)sizeof(T) <= (int64_t)m_PreviousSize)
        std::memcpy(&value, m_PreviousState + position, sizeof(T));
    else
        value = T();
    m_PreviousReadPosition += (int32_t)sizeof(T);
}

// Writes at the packer's own position, not at the vector's end. An empty buffer simply grows; one
// that already holds bytes is overwritten from its start and padded with zeros if too short.
void ValuePacker::AppendNew(const void* data, size_t length)
{
    const size_t end = (size_t)m_NewWritePosition + length;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (m_NewState->size() == m_NewWritePosition)
        m_NewState->insert(m_NewState->end(), bytes, bytes + length);
    else
    {
        if (m_NewState->size() < end)
            m_NewState->resize(end, 0);
        std::memcpy(m_NewState->data() + m_NewWritePosition, data, length);
    }
    m_NewWritePosition = (uint32_t)end;
}

// An image string is a 4-byte length followed by its characters, so "abc" takes 7 bytes. If the
// length or the characters would run past the image, the result is empty and the position stays
// put.
bool ValuePacker::ReadPreviousString(std::string& value)
{
    value.clear();
    const int64_t position = m_PreviousReadPosition;
    if (position < 0 || position + 4 > (int64_t)m_PreviousSize)
        return false;
    uint32_t length;
    std::memcpy(&length, m_PreviousState + position, 4);
    // Added in 64 bits, so a huge length cannot wrap around and pass the test.
    if (position + 4 + (int64_t)length > (int64_t)m_PreviousSize)
        return false;
    value.assign((const char*)m_PreviousState + position + 4, length);
    m_PreviousReadPosition += (int32_t)(4 + length);
    return true;
}

void ValuePacker::AppendNewString(const std::string& value)
{
    const uint32_t length = (uint32_t)value.size();
    AppendNew(&length, 4);
    AppendNew(value.data(), length);
}

// Shared path for values of fixed size. Without a new image the bare value goes through the
// stream, and a write always counts as a change. With one, a change bit comes first and the value
// follows only if the bit is set.
template<class T, class Differs>
void ValuePacker::SerializeFixed(T& value, Differs differs)
{
    if (!m_NewState)
    {
        if (m_IsReading)
        {
            if (!ReadWire(m_Stream, value))
                m_Ok = false;
        }
        else
        {
            WriteWire(m_Stream, value);
            m_Changed = true;
        }
        return;
    }

    // Read even if the value turns out to be new, because this also moves the position on to the
    // next value.
    T previous;
    ReadPrevious(previous);
    if (m_IsReading)
    {
        T result = previous;
        bool changeBit = false;
        if (!m_Stream.ReadBit(changeBit))
            m_Ok = false;
        else if (changeBit)
        {
            T read = previous;
            if (ReadWire(m_Stream, read))
                result = read;
            else
                m_Ok = false;
        }
        value = result;
        // The image gets the value the caller ends up with, be it new, unchanged or kept after a
        // failed read, so later values stay at their offsets.
        AppendNew(&value, sizeof(T));
        return;
    }

    if (differs(value, previous))
    {
        m_Stream.WriteBit(true);
        WriteWire(m_Stream, value);
        AppendNew(&value, sizeof(T));
        m_Changed = true;
    }
    else
    {
        m_Stream.WriteBit(false);
        // Records the previous value, not the current one, because that is what the other end
        // still holds. With precision 0.01, a step from 0.5 to 0.506 is not sent and 0.5 stays in
        // the image. A further step to 0.512 is then 0.012 away and is sent. Recording 0.506 would
        // let slow drift go unsent forever.
        AppendNew(&previous, sizeof(T));
    }
}

void ValuePacker::Serialize(bool& value)
{
    if (!m_NewState)
    {
        if (!m_IsReading)
        {
            m_Stream.WriteBit(value);
            m_Changed = true;
        }
        else if (!m_Stream.ReadBit(value))
            m_Ok = false;
        return;
    }

    // With delta a bool is always its single bit; only a different value counts as a change.
    uint8_t previous;
    ReadPrevious(previous);
    if (m_IsReading)
    {
        bool read = false;
        if (m_Stream.ReadBit(read))
            value = read;
        else
            m_Ok = false;
    }
    else
    {
        m_Stream.WriteBit(value);
        if (value != (previous != 0))
            m_Changed = true;
    }
    const uint8_t image = value ? 1 : 0;
    AppendNew(&image, 1);
}

void ValuePacker::Serialize(char& value)
{
    SerializeFixed(value, [](char a, char b) { return a != b; });
}

void ValuePacker::Serialize(int16_t& value)
{
    SerializeFixed(value, [](int16_t a, int16_t b) { return a != b; });
}

void ValuePacker::Serialize(int32_t& value)
{
    SerializeFixed(value, [](int32_t a, int32_t b) { return a != b; });
}

void ValuePacker::Serialize(float& value, float precision)
{
    SerializeFixed(value, [precision](float a, float b) { return FloatDiffers(a, b, precision); });
}

void ValuePacker::Serialize(Vector3f& value, float precision)
{
    Serialize(value.x, precision);
    Serialize(value.y, precision);
    Serialize(value.z, precision);
}

void ValuePacker::Serialize(Quaternionf& value, float precision)
{
    Serialize(value.x, precision);
    Serialize(value.y, precision);
    Serialize(value.z, precision);
    Serialize(value.w, precision);
}

void ValuePacker::Serialize(NetworkViewID& value)
{
    if (!m_NewState && m_IsReading)
    {
        // A failed read leaves the unassigned ID.
        if (!value.Read(m_Stream))
            m_Ok = false;
        return;
    }
    SerializeFixed(value, [](const NetworkViewID& a, const NetworkViewID& b) { return a != b; });
}

void ValuePacker::Serialize(std::string& value)
{
    // String reads never touch ok: a bad string is an empty (or the previous) one.
    if (!m_NewState)
    {
        if (m_IsReading)
            NetKit::StringCompressor::DecodeString(value, kMaxStringCharacters, m_Stream);
        else
        {
            NetKit::StringCompressor::EncodeString(value, kMaxStringCharacters, m_Stream);
            m_Changed = true;
        }
        return;
    }

    std::string previous;
    ReadPreviousString(previous);
    if (m_IsReading)
    {
        bool changeBit = false;
        std::string read;
        if (m_Stream.ReadBit(changeBit) && changeBit &&
            NetKit::StringCompressor::DecodeString(read, kMaxStringCharacters, m_Stream))
            value = std::move(read);
        else
            value = std::move(previous);
        AppendNewString(value);
        return;
    }

    // What the other end holds is at most the encoded length.
    const std::string sent = value.size() > kMaxStringCharacters ? value.substr(0, kMaxStringCharacters) : value;
    if (sent != previous)
    {
        m_Stream.WriteBit(true);
        NetKit::StringCompressor::EncodeString(sent, kMaxStringCharacters, m_Stream);
        AppendNewString(sent);
        m_Changed = true;
    }
    else
    {
        m_Stream.WriteBit(false);
        AppendNewString(previous);
    }
}

// The length is not in the stream, so both ends must pass the same one. The block leaves both
// images alone, and writing it always counts as a change.
void ValuePacker::Serialize(uint8_t* bytes, size_t length)
{
    if (m_IsReading)
    {
        if (!m_Stream.ReadBytes(bytes, length))
            m_Ok = false;
        return;
    }
    m_Stream.WriteBytes(bytes, length);
    m_Changed = true;
}
