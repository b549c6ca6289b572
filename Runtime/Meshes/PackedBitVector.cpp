/*
 * Squeezes arrays of floats, unsigned integers and quaternions into bit streams and expands them
 * again. Each packer settles the item count and bit width, sizes m_Data to zeroed bytes, then
 * moves a bit position along while WriteBits ORs the values in. The unpackers walk the same widths
 * in the same order, so the stored fields must agree with the bytes; IsConsistent tests that, and
 * has to run first on data from elsewhere because the unpackers do not check. Floats are read by
 * absolute bit position, so they can start at any item, while integers of odd widths and
 * quaternions go through a running BitReader.
 */
#include "Runtime/Meshes/PackedBitVector.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Shifting a 64-bit value by 64 is undefined, hence the separate case. A width of 0 gives 0, a
// width of 3 gives 7.
inline uint64_t LowMask(int bits) { return bits >= 64 ? ~0ull : (1ull << bits) - 1; }

// Bytes that m values of n bits take.
inline uint64_t PackedBytes(uint64_t count, int bits) { return (count * (uint64_t)bits + 7) / 8; }

// A value of up to 32 bits at a bit position; bytes past the end read as 0. Reads at separate
// positions do not wait on each other, unlike a running bit buffer.
inline uint32_t ReadBitsAt(const uint8_t* data, size_t size, uint64_t bitPosition, uint64_t mask)
{
    // Bit 21 lies in byte 2 at shift 5. The shift is at most 7, so a 32-bit value needs at most 39
    // bits of the 64-bit window.
    const size_t byte = (size_t)(bitPosition >> 3);
    uint64_t window = 0;
    if (byte + 8 <= size)
        memcpy(&window, data + byte, 8); // the bit stream is little-endian, as is the host
    else
        for (size_t i = 0; i < 8 && byte + i < size; ++i)
            window |= (uint64_t)data[byte + i] << (8 * i);
    return (uint32_t)((window >> (bitPosition & 7)) & mask);
}

// Sequential reads of values of up to 32 bits from a bit position on; bytes past the end read as 0.
class BitReader
{
public:
    // A start inside a byte is reached by reading and dropping the bits below it. The member
    // initialisers have already emptied the buffer, so Read works here.
    BitReader(const uint8_t* data, size_t size, uint64_t bitPosition) : m_Data(data), m_Size(size)
    {
        m_Next = (size_t)(bitPosition >> 3);
        const int skip = (int)(bitPosition & 7);
        if (skip != 0)
            Read(skip, LowMask(skip));
    }
    inline uint32_t Read(int bits, uint64_t mask)
    {
        // One refill is always enough: it adds 32 bits and a read takes at most 32. At most 31
        // bits are left before it, so the buffer never holds more than 63.
        if (m_Count < bits)
            Refill();
        const uint32_t value = (uint32_t)(m_Buffer & mask);
        m_Buffer >>= bits;
        m_Count -= bits;
        return value;
    }

private:
    inline void Refill()
    {
        uint32_t word = 0;
        if (m_Next + 4 <= m_Size)
            memcpy(&word, m_Data + m_Next, 4);
        else
            for (size_t i = 0; i < 4 && m_Next + i < m_Size; ++i)
                word |= (uint32_t)m_Data[m_Next + i] << (8 * i);
        // Moves on even past the end, so later refills keep supplying zeros.
        m_Next += 4;
        // The new word goes above the unread bits; the right shifts in Read have left zeros there,
        // so OR is enough.
        m_Buffer |= (uint64_t)word << m_Count;
        m_Count += 32;
    }

    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Next = 0;
    uint64_t m_Buffer = 0;
    int m_Count = 0;
};

// ORs the low bits of a value into the stream; the bytes it touches exist.
inline void WriteBits(uint8_t* data, uint64_t bitPosition, int bits, uint32_t value)
{
    // Without the mask, excess high bits would spill into the next value.
    uint64_t v = (uint64_t)value & LowMask(bits);
    size_t byte = (size_t)(bitPosition >> 3);
    int shift = (int)(bitPosition & 7);
    // Ten bits at position 13 start in byte 1 at shift 5: the first pass stores the low 3 bits
    // there, the second the other 7 in byte 2. Only the first byte needs a shift.
    for (int remaining = bits + shift; remaining > 0; remaining -= 8, ++byte)
    {
        data[byte] |= (uint8_t)((v << shift) & 0xFF);
        v >>= (8 - shift);
        shift = 0;
    }
}

inline bool BitsFitData(uint32_t count, int bits, size_t bytes)
{
    return bits <= 32 && PackedBytes(count, bits) <= bytes;
}

// The largest value's bit width (ceil(log2(max + 1))), exact at every size.
inline int BitWidthOf(uint32_t largest) { return (int)std::bit_width(largest); }

// The largest value sets the width for all: with a largest of 5 each takes 3 bits, so ten values
// fill 30 bits, or 4 bytes.
template<class T>
void PackIntValues(PackedIntVector& vector, const T* values, size_t count)
{
    uint32_t largest = 0;
    for (size_t i = 0; i < count; ++i)
        largest = values[i] > largest ? values[i] : largest;
    const int bits = BitWidthOf(largest);
    vector.m_NumItems = (uint32_t)count;
    vector.m_BitSize = (uint8_t)bits;
    vector.m_Data.clear();
    vector.m_Data.resize_initialized((size_t)PackedBytes(count, bits), 0);
    uint64_t position = 0;
    for (size_t i = 0; i < count; ++i, position += bits)
        WriteBits(vector.m_Data.data(), position, bits, values[i]);
}

// Values wider than T lose their high bits in the cast, so 16-bit output keeps the low 16 bits of
// a wider stream.
template<class T>
void UnpackIntValues(const PackedIntVector& vector, T* destination)
{
    const int bits = vector.m_BitSize;
    if (vector.m_NumItems == 0)
        return; // the destination of no items may be null
    // With a width of 0 there may be no bytes at all, so the zeros are written without touching
    // the data.
    if (bits == 0)
    {
        memset(destination, 0, (size_t)vector.m_NumItems * sizeof(T));
        return;
    }
    const uint8_t* data = vector.m_Data.data();
    const uint32_t count = vector.m_NumItems;
    // At 8 and 16 bits each value starts on a byte boundary, so no bit shifting is needed.
    if (bits == 8)
    {
        for (uint32_t i = 0; i < count; ++i)
            destination[i] = (T)data[i];
        return;
    }
    if (bits == 16)
    {
        // Whole little-endian 16-bit values, as the index buffer's usually are.
        for (uint32_t i = 0; i < count; ++i)
        {
            uint16_t value;
            memcpy(&value, data + 2 * (size_t)i, 2);
            destination[i] = (T)value;
        }
        return;
    }
    BitReader reader(data, vector.m_Data.size(), 0);
    const uint64_t mask = LowMask(bits);
    for (uint32_t i = 0; i < count; ++i)
        destination[i] = (T)reader.Read(bits, mask);
}
} // namespace

// Takes two passes over the chunks: the first finds the range, the second quantises against it.
// The stride is in bytes, so the floats may sit interleaved with other vertex data.
void PackedFloatVector::PackFloats(const float* source, int itemsPerChunk, int chunkStride, int chunkCount, int bitSize,
                                   bool adjust)
{
    float minimum = std::numeric_limits<float>::infinity(), maximum = -std::numeric_limits<float>::infinity();
    for (int c = 0; c < chunkCount; ++c)
    {
        const float* chunk = (const float*)((const uint8_t*)source + (size_t)c * chunkStride);
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            minimum = chunk[i] < minimum ? chunk[i] : minimum;
            maximum = chunk[i] > maximum ? chunk[i] : maximum;
        }
    }
    const uint64_t count = (uint64_t)(itemsPerChunk > 0 ? itemsPerChunk : 0) * (uint64_t)(chunkCount > 0 ? chunkCount : 0);
    if (count == 0)
        minimum = maximum = 0.0f;
    m_Range = maximum - minimum;
    m_Start = minimum;
    // With adjust, 10 bits become 12 for a range of 4 and 8 for a range of 0.25, which keeps the
    // step between stored values about the same size.
    int bits = bitSize;
    // A range below 1 takes bits away; at least one bit stays, so every value can be told apart from
    // the range's start again.
    if (adjust && m_Range > 0.0f && std::isfinite(m_Range))
        bits += (int)std::ceil(std::log2(m_Range));
    bits = bits > 32 ? 32 : bits < 1 && bitSize > 0 ? 1 : bits < 0 ? 0 : bits;
    m_BitSize = (uint8_t)bits;
    m_NumItems = (uint32_t)count;
    m_Data.clear();
    m_Data.resize_initialized((size_t)PackedBytes(count, bits), 0);
    if (bits == 0)
        return;

    // When all values are equal the range is 0 and each is stored as 0, avoiding a division by
    // zero.
    const float inverseRange = m_Range > 0.0f ? 1.0f / m_Range : 0.0f;
    const uint64_t maxValue = LowMask(bits);
    const float scale = (float)maxValue; // exact below 25 bits; 2^32 at 32 bits, clamped below
    uint64_t position = 0;
    for (int c = 0; c < chunkCount; ++c)
    {
        const float* chunk = (const float*)((const uint8_t*)source + (size_t)c * chunkStride);
        for (int i = 0; i < itemsPerChunk; ++i, position += bits)
        {
            float t = (chunk[i] - m_Start) * inverseRange;
            t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f; // NaN goes to 0
            const double scaled = (double)(t * scale);
            // The cast truncates: at 8 bits, 0.5 in a range of 0 to 1 gives 127.5, stored as 127.
            // The comparison comes first because 2^32 does not fit the cast's type.
            const uint32_t q = scaled >= (double)maxValue ? (uint32_t)maxValue : (uint32_t)scaled;
            WriteBits(m_Data.data(), position, bits, q);
        }
    }
}

// firstItem counts single floats, not chunks: chunk k starts at item k x itemsPerChunk.
size_t PackedFloatVector::UnpackFloats(float* destination, int itemsPerChunk, int chunkStride, int firstItem,
                                       int chunkCount) const
{
    const int bits = m_BitSize;
    if (chunkCount == -1)
        chunkCount = itemsPerChunk > 0 ? (int)(m_NumItems / (uint32_t)itemsPerChunk) : 0;
    // q / ((2^bits - 1) / range) + start, with the division as a multiplication by its inverse
    // (within an ulp of the quotient).
    const float scale = 1.0f / ((float)LowMask(bits) * (1.0f / m_Range));
    // For a range of 0 the scale above is 1 / infinity, or 0, so each item unpacks to exactly the
    // start.
    const float start = m_Start;
    const uint64_t mask = LowMask(bits);
    const uint8_t* data = m_Data.data();
    const size_t size = m_Data.size();
    uint64_t position = (uint64_t)firstItem * (uint64_t)bits;
    uint8_t* out = (uint8_t*)destination;
    int c = 0;
    // Chunks whose every value lies 8 bytes or more before the end are read with plain 8-byte loads.
    if (size >= 8 && itemsPerChunk > 0)
    {
        const uint64_t lastSafe = (uint64_t)(size - 8) * 8; // a value starting at or before this bit
        const uint64_t chunkBits = (uint64_t)itemsPerChunk * (uint64_t)bits;
        const uint64_t lastStart = position + chunkBits - (uint64_t)bits;
        // For 20 bytes and chunks of three 10-bit values from item 0, lastSafe is 96, lastStart 20
        // and chunkBits 30: 76 / 30 + 1 gives 3 fast chunks. Testing lastStart first keeps the
        // unsigned subtraction from wrapping.
        int fastChunks = lastStart > lastSafe ? 0 : (int)std::min<uint64_t>((lastSafe - lastStart) / chunkBits + 1, (uint64_t)chunkCount);
        auto unchecked = [&](float* chunk, int items) {
            for (int i = 0; i < items; ++i, position += bits)
            {
                uint64_t window;
                memcpy(&window, data + (position >> 3), 8);
                chunk[i] = (float)(uint32_t)((window >> (position & 7)) & mask) * scale + start;
            }
        };
        // The literal counts let the compiler unroll the inner loop for two- and three-component
        // vectors.
        if (itemsPerChunk == 2)
            for (; c < fastChunks; ++c, out += chunkStride)
                unchecked((float*)out, 2);
        else if (itemsPerChunk == 3)
            for (; c < fastChunks; ++c, out += chunkStride)
                unchecked((float*)out, 3);
        else
            for (; c < fastChunks; ++c, out += chunkStride)
                unchecked((float*)out, itemsPerChunk);
    }
    // Finishes the chunks near the end of the data; c, out and position carry on from the fast
    // loop.
    for (; c < chunkCount; ++c, out += chunkStride)
    {
        float* chunk = (float*)out;
        for (int i = 0; i < itemsPerChunk; ++i, position += bits)
            chunk[i] = (float)ReadBitsAt(data, size, position, mask) * scale + start;
    }
    return (size_t)chunkStride * (size_t)chunkCount;
}

bool PackedFloatVector::IsConsistent() const
{
    // Items of width 0 are refused because UnpackFloats divides by the chunk's bit count and by
    // the mask, which would both be 0.
    return BitsFitData(m_NumItems, m_BitSize, m_Data.size()) && (m_NumItems == 0 || m_BitSize != 0);
}

void PackedIntVector::PackInts(const uint32_t* values, size_t count) { PackIntValues(*this, values, count); }
void PackedIntVector::PackInts(const uint16_t* values, size_t count) { PackIntValues(*this, values, count); }
void PackedIntVector::UnpackInts(uint32_t* destination) const { UnpackIntValues(*this, destination); }
void PackedIntVector::UnpackInts(uint16_t* destination) const { UnpackIntValues(*this, destination); }

bool PackedIntVector::IsConsistent() const
{
    // Width 0 is valid here even with items: they unpack as zeros.
    return BitsFitData(m_NumItems, m_BitSize, m_Data.size());
}

// Drops the component of largest magnitude, which a unit quaternion lets the reader rebuild from
// the other three. Three flag bits, one 9-bit and two 10-bit components make exactly 32 bits.
void PackedQuatVector::PackQuats(const Quaternionf* source, size_t count)
{
    m_NumItems = (uint32_t)count;
    m_Data.clear();
    m_Data.resize_initialized(count * 4, 0);
    uint64_t position = 0;
    for (size_t q = 0; q < count; ++q)
    {
        const Quaternionf& value = source[q];
        int largest = 0;
        for (int i = 1; i < 4; ++i)
            if (std::fabs(value[i]) > std::fabs(value[largest]))
                largest = i;
        // The low two bits hold the dropped component's index and the third its sign: component 3,
        // negative, is stored as 7.
        WriteBits(m_Data.data(), position, 3, (uint32_t)largest + (value[largest] < 0.0f ? 4u : 0u));
        position += 3;
        for (int i = 0; i < 4; ++i)
        {
            if (i == largest)
                continue;
            // The component after the dropped one, wrapping round, gets 9 bits: if 3 is dropped,
            // that is component 0. UnpackQuats must use the same rule or all later fields shift.
            const int bits = i == ((largest + 1) & 3) ? 9 : 10;
            // Maps -1..1 to 0..1. At 10 bits a 0 becomes 511.5, is cut to 511 and unpacks as about
            // -0.001.
            float t = (value[i] + 1.0f) * 0.5f;
            t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
            WriteBits(m_Data.data(), position, bits, (uint32_t)(t * (float)LowMask(bits)));
            position += bits;
        }
    }
}

void PackedQuatVector::UnpackQuats(Quaternionf* destination) const
{
    BitReader reader(m_Data.data(), m_Data.size(), 0);
    for (uint32_t q = 0; q < m_NumItems; ++q)
    {
        const uint32_t flags = reader.Read(3, 7);
        const int largest = (int)(flags & 3);
        float value[4] = {};
        float sum = 0.0f;
        for (int i = 0; i < 4; ++i)
        {
            if (i == largest)
                continue;
            const int bits = i == ((largest + 1) & 3) ? 9 : 10;
            value[i] = (float)reader.Read(bits, LowMask(bits)) / ((float)LowMask(bits) * 0.5f) - 1.0f;
            sum += value[i] * value[i];
        }
        // Rounding can push the others' squares past 1: the largest is then 0, not NaN.
        const float rest = 1.0f - sum;
        value[largest] = rest > 0.0f ? std::sqrt(rest) : 0.0f;
        // The square root yields no sign, so the flag restores it.
        if (flags & 4)
            value[largest] = -value[largest];
        destination[q] = Quaternionf(value[0], value[1], value[2], value[3]);
    }
}

bool PackedQuatVector::IsConsistent() const
{
    // Widened before multiplying: in 32 bits, 2^30 items times 4 would wrap to 0 and pass.
    return (uint64_t)m_NumItems * 4 <= m_Data.size();
}
