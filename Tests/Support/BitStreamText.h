#pragma once
// The bits a kit bit stream holds, as a text of '0' and '1' in stream order.
#include <cstddef>
#include <string>

#include "NetKit/NetKitBitStream.h"

inline std::string BitStreamText(const NetKit::BitStream& stream)
{
    std::string text;
    NetKit::BitStream copy(stream.GetData(), stream.GetNumberOfBytesUsed());
    for (size_t i = 0; i < stream.GetNumberOfBitsUsed(); ++i)
    {
        bool bit = false;
        copy.ReadBit(bit);
        text += bit ? '1' : '0';
    }
    return text;
}
