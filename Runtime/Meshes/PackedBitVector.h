#pragma once
// Bit-packed arrays of quantised values: floats scaled into a range, unsigned integers, and unit
// quaternions in 32 bits. The bytes are a little-endian bit stream (bit k is bit k % 8 of byte k / 8);
// each value is stored least significant bit first, straddling bytes as it must. The packers OR bits
// into the byte vector, which must be empty before packing.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Meshes/AlignedArrayTransfer.h"

class PackedFloatVector
{
public:
    // count = itemsPerChunk x chunkCount floats, each chunk starting chunkStride bytes after the last.
    // With adjust the bit size grows by ceil(log2(range)); it is capped at 32.
    void PackFloats(const float* source, int itemsPerChunk, int chunkStride, int chunkCount, int bitSize, bool adjust);
    // Writes chunkCount chunks (-1: all items) of itemsPerChunk floats starting at item firstItem;
    // returns chunkStride x chunkCount. The caller has checked the vector (IsConsistent) and the range.
    size_t UnpackFloats(float* destination, int itemsPerChunk, int chunkStride, int firstItem, int chunkCount) const;

    // The stored counts agree with the bytes: at most 32 bits, at least one when there are items, and
    // the bits of every item inside the data.
    bool IsConsistent() const;

    uint32_t m_NumItems = 0;
    float m_Range = 0;
    float m_Start = 0;
    uint8_t m_BitSize = 0;
    dynamic_array<uint8_t> m_Data;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        TransferArrayAlignedInside(transfer, m_Data, "m_Data");
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

class PackedIntVector
{
public:
    // Bit size from the largest value: 0 (no bytes) when all are 0 or there are none.
    void PackInts(const uint32_t* values, size_t count);
    void PackInts(const uint16_t* values, size_t count);
    // All m_NumItems values; the caller has checked the vector (IsConsistent).
    void UnpackInts(uint32_t* destination) const;
    void UnpackInts(uint16_t* destination) const;
    // At most 32 bits and every item's bits inside the data.
    bool IsConsistent() const;

    uint32_t m_NumItems = 0;
    uint8_t m_BitSize = 0;
    dynamic_array<uint8_t> m_Data;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        TransferArrayAlignedInside(transfer, m_Data, "m_Data");
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

class PackedQuatVector
{
public:
    void PackQuats(const Quaternionf* source, size_t count);
    // All m_NumItems quaternions; the caller has checked the vector (IsConsistent).
    void UnpackQuats(Quaternionf* destination) const;
    bool IsConsistent() const;

    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        TransferArrayAlignedInside(transfer, m_Data, "m_Data");
    }
};
