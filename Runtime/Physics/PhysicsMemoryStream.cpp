/*
 * Keeps a byte buffer with separate read and write positions, so data can be stored and then read
 * from its first byte without a rewind. The typed reads and stores go through readBuffer and
 * storeBuffer, which hold all the bounds and growth logic. Bytes are copied as they lie in memory,
 * with no byte-order conversion or type tags, so reads must repeat the order and widths of the
 * stores.
 */
#include "Runtime/Physics/PhysicsMemoryStream.h"

#include <cstring>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"

PhysicsMemoryStream::PhysicsMemoryStream(const uint8_t* data, uint32_t size)
    : m_OwnsBuffer(false), m_WritePosition(data != nullptr ? size : 0), m_Capacity(data != nullptr ? size : 0),
      m_Buffer(const_cast<uint8_t*>(data))
{
}

PhysicsMemoryStream::PhysicsMemoryStream(uint32_t capacity) : m_OwnsBuffer(true), m_Capacity(capacity)
{
    if (capacity != 0)
        m_Buffer = static_cast<uint8_t*>(KAVRA_MALLOC_ALIGNED(kMemFile, capacity, 16));
}

PhysicsMemoryStream::~PhysicsMemoryStream()
{
    if (m_OwnsBuffer && m_Buffer != nullptr)
        KAVRA_FREE(kMemFile, m_Buffer);
}

void PhysicsMemoryStream::readBuffer(void* buffer, uint32_t size) const
{
    // Positions are summed in 64 bits: a huge size must not wrap past the check.
    if ((uint64_t)m_ReadPosition + size > m_WritePosition)
        return;
    if (size != 0)
        std::memcpy(buffer, m_Buffer + m_ReadPosition, size);
    m_ReadPosition += size;
}

NxStream& PhysicsMemoryStream::storeBuffer(const void* buffer, uint32_t size)
{
    const uint64_t end = (uint64_t)m_WritePosition + size;
    // A stream over a caller's buffer starts with its write position at capacity, so its first
    // store lands here and moves to an owned copy before writing. That keeps the const_cast in the
    // constructor from leading to a write into the caller's bytes.
    if (end >= m_Capacity)
    {
        // Storing 4 bytes at capacity 0 gives 4096; storing 10000 at capacity 4096 gives 24096.
        const uint64_t grown = (uint64_t)m_Capacity + (size <= 4096 ? 4096u : 2ull * size);
        if (grown > UINT32_MAX)
        {
            ErrorString("A cooking stream cannot grow past 4 GB; the data was not stored.");
            return *this;
        }
        uint8_t* fresh = static_cast<uint8_t*>(KAVRA_MALLOC_ALIGNED(kMemFile, (size_t)grown, 16));
        if (m_WritePosition != 0)
            std::memcpy(fresh, m_Buffer, m_WritePosition);
        // A caller's buffer is never freed here; the grown copy is ours.
        if (m_OwnsBuffer && m_Buffer != nullptr)
            KAVRA_FREE(kMemFile, m_Buffer);
        m_Buffer = fresh;
        m_Capacity = (uint32_t)grown;
        m_OwnsBuffer = true;
    }
    if (size != 0)
        std::memcpy(m_Buffer + m_WritePosition, buffer, size);
    m_WritePosition = (uint32_t)end;
    return *this;
}

uint8_t PhysicsMemoryStream::readByte() const { return Read<uint8_t>(); }
uint16_t PhysicsMemoryStream::readWord() const { return Read<uint16_t>(); }
uint32_t PhysicsMemoryStream::readDword() const { return Read<uint32_t>(); }
float PhysicsMemoryStream::readFloat() const { return Read<float>(); }
double PhysicsMemoryStream::readDouble() const { return Read<double>(); }
NxStream& PhysicsMemoryStream::storeByte(uint8_t value) { return storeBuffer(&value, sizeof(value)); }
NxStream& PhysicsMemoryStream::storeWord(uint16_t value) { return storeBuffer(&value, sizeof(value)); }
NxStream& PhysicsMemoryStream::storeDword(uint32_t value) { return storeBuffer(&value, sizeof(value)); }
NxStream& PhysicsMemoryStream::storeFloat(float value) { return storeBuffer(&value, sizeof(value)); }
NxStream& PhysicsMemoryStream::storeDouble(double value) { return storeBuffer(&value, sizeof(value)); }
