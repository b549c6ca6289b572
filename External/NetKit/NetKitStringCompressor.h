#pragma once
// Strings inside bit streams: a 16-bit character count, then the characters 8 bits each. A reader
// bounds the count by its caller's limit and by the bits left, so a lying count fails at once.
#include <cstdint>
#include <string>

namespace NetKit
{
class BitStream;

class StringCompressor
{
public:
    // Characters beyond maxCharacters are cut off; language 0 is the only one there is.
    static void EncodeString(const std::string& value, uint32_t maxCharacters, BitStream& stream, int language = 0);
    // False when the count is missing, above maxCharacters or longer than the stream; the output is
    // empty then and the read position is where it was.
    static bool DecodeString(std::string& value, uint32_t maxCharacters, BitStream& stream, int language = 0);
};
} // namespace NetKit
