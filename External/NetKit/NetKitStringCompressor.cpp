/*
 * Writes strings into bit streams behind their length and reads them back, undoing a read that
 * fails its checks.
 */
#include "NetKit/NetKitStringCompressor.h"

#include <algorithm>

#include "NetKit/NetKitBitStream.h"

namespace NetKit
{
namespace
{
constexpr uint32_t kMaxCount = 0xFFFF;
}

void StringCompressor::EncodeString(const std::string& value, uint32_t maxCharacters, BitStream& stream, int)
{
    // The count field has 16 bits, so 70000 characters under a limit of 100000 are still cut to
    // 65535.
    const uint32_t count = (uint32_t)std::min<size_t>(value.size(), std::min(maxCharacters, kMaxCount));
    stream.Write((uint16_t)count);
    stream.WriteBytes(value.data(), count);
}

bool StringCompressor::DecodeString(std::string& value, uint32_t maxCharacters, BitStream& stream, int)
{
    value.clear();
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    const size_t start = stream.GetReadOffset();
    uint16_t count = 0;
    stream.Read(count);
    if (count > maxCharacters || (uint64_t)count * 8 > stream.GetNumberOfUnreadBits())
    {
        // Going back to the beginning and skipping to the saved offset puts the count back for
        // another read.
        stream.ResetReadPointer();
        stream.IgnoreBits(start);
        return false;
    }
    value.resize(count);
    stream.ReadBytes(value.data(), count);
    return true;
}
} // namespace NetKit
