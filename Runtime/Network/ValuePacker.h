#pragma once
// Moves single values between game memory and a bit stream, one direction per packer. With a new
// state image it delta-compresses against the previous image: each value then costs one change bit
// when it matches the previous one (floats within their precision), and the new image records what
// the other end holds afterwards. The same Serialize call writes when writing and overwrites when
// reading, so one piece of game code serves both directions.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Network/NetworkViewID.h"

namespace NetKit
{
class BitStream;
}
struct Vector3f;
struct Quaternionf;

class ValuePacker
{
public:
    // The longest string a packer sends or accepts.
    static constexpr uint32_t kMaxStringCharacters = 4096;

    ValuePacker(NetKit::BitStream& stream, bool isReading);
    // The caller owns the buffers; newState null means no delta.
    ValuePacker(NetKit::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previousState,
                uint32_t previousSize, bool isReading);

    bool IsReading() const { return m_IsReading; }
    bool IsWriting() const { return !m_IsReading; }
    bool HasChanged() const { return m_Changed; }
    bool IsOk() const { return m_Ok; }
    // Bytes written to the new image so far.
    uint32_t GetNewStateSize() const { return m_NewWritePosition; }

    void Serialize(bool& value);
    void Serialize(char& value);
    void Serialize(int16_t& value);
    void Serialize(int32_t& value);
    void Serialize(float& value, float precision);
    void Serialize(Vector3f& value, float precision);
    void Serialize(Quaternionf& value, float precision);
    void Serialize(NetworkViewID& value);
    void Serialize(std::string& value);
    // A byte block of the caller's length, never delta-compressed.
    void Serialize(uint8_t* bytes, size_t length);

private:
    template<class T, class Differs>
    void SerializeFixed(T& value, Differs differs);
    template<class T>
    void ReadPrevious(T& value);
    void AppendNew(const void* data, size_t length);
    bool ReadPreviousString(std::string& value);
    void AppendNewString(const std::string& value);

    NetKit::BitStream& m_Stream;
    int32_t m_PreviousReadPosition = 0;
    const uint8_t* m_PreviousState = nullptr;
    uint32_t m_PreviousSize = 0;
    std::vector<uint8_t>* m_NewState = nullptr;
    uint32_t m_NewWritePosition = 0;
    bool m_Changed = false;
    bool m_IsReading = false;
    bool m_Ok = true;
};
