#pragma once
// The binary form of type trees inside serialized files, and the NUL-terminated strings of the
// metadata block. Every read is checked against the end of its block: a field or string that would
// pass the end is a failed parse, never a read outside the block.
#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Serialization/SwapEndian.h"
#include "Runtime/Serialization/TypeTree.h"

// Limits of a stored tree: deeper or wider trees are refused as invalid.
constexpr int kTypeTreeMaxDepth = 50;
constexpr int32_t kTypeTreeMaxChildCount = 5000;

// A moving read position inside one block of bytes.
struct BinaryCursor
{
    const uint8_t* position;
    const uint8_t* end;

    size_t Remaining() const { return position <= end ? (size_t)(end - position) : 0; }
};

// Reads one fixed-width value in the block's byte order; false (cursor unchanged) when it does not fit.
template<bool kSwap, class T>
inline bool ReadBinaryValue(BinaryCursor& cursor, T& value)
{
    if (cursor.Remaining() < sizeof(T))
        return false;
    memcpy(&value, cursor.position, sizeof(T));
    if constexpr (kSwap)
        SwapEndianBytes(value);
    cursor.position += sizeof(T);
    return true;
}

// Copies the bytes up to the first NUL and moves one byte past it. A string that runs to the end
// of the block without a NUL is copied up to the end and the result is false.
template<class String>
bool ReadNulTerminatedString(String& out, BinaryCursor& cursor)
{
    const uint8_t* start = cursor.position;
    const size_t remaining = cursor.Remaining();
    const void* nul = remaining ? memchr(start, 0, remaining) : nullptr;
    if (nul == nullptr)
    {
        out.assign((const char*)start, remaining);
        cursor.position = cursor.end;
        return false;
    }
    const size_t length = (size_t)((const uint8_t*)nul - start);
    out.assign((const char*)start, length);
    cursor.position = start + length + 1;
    return true;
}

// Reads one node and its subtree (format version decides the node form) into a default node.
// Fails, with "Fatal error while reading file. Header is invalid!" for a tree that is too deep or
// wide, when the tree does not fit the block.
bool TypeTreeReadBinary(TypeTree& tree, BinaryCursor& cursor, int32_t formatVersion, bool swapEndian);

// Appends the node encoding of format version 4 and later (type, name, byte size, index, is-array,
// version, meta flags, child count, then the children), in native or in swapped byte order.
void TypeTreeWriteBinary(const TypeTree& tree, dynamic_array<uint8_t>& buffer);
void TypeTreeWriteBinarySwapped(const TypeTree& tree, dynamic_array<uint8_t>& buffer);

// A tree kept on its own: an i32 format version, then the root in that version's form. An empty
// buffer gives an empty tree and succeeds.
bool ReadStandaloneTypeTree(TypeTree& tree, const uint8_t* data, size_t size);
void WriteStandaloneTypeTree(const TypeTree& tree, dynamic_array<uint8_t>& buffer);
