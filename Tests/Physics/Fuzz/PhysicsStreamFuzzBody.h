#pragma once
// Arbitrary bytes played as a sequence of stores and reads on the cooking stream, checked against a
// plain byte array kept beside it. The first byte picks the stream: odd, over a caller's buffer of
// the next byte's count of input bytes; even, owned, with 33 times the next byte as capacity. Then
// each byte is an operation (its value modulo 13): store a byte, word, dword, float, double (value
// from the following input bytes) or a block (size byte, see SizeOf); read the same; or nothing.
// Reads must never pass the bytes written: a read that would is refused, leaving the destination as
// it was; growth follows the page-or-twice rule; a caller's buffer is never written.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Physics/PhysicsMemoryStream.h"

namespace PhysicsStreamFuzz
{
enum Operation
{
    kStoreByte,
    kStoreWord,
    kStoreDword,
    kStoreFloat,
    kStoreDouble,
    kStoreBlock,
    kReadByte,
    kReadWord,
    kReadDword,
    kReadFloat,
    kReadDouble,
    kReadBlock,
    kNothing,
    kOperationCount
};

// Sizes the fuzzer reaches easily, large ones near the growth steps, and sizes whose sum with a
// 32-bit read position would wrap.
const uint32_t kSpecialSizes[16] = {4095u, 4096u, 4097u, 5000u, 8192u, 65536u, 0x7fffffffu, 0x80000000u,
                                    0xfffffff0u, 0xfffffffcu, 0xfffffffeu, 0xffffffffu, 3u, 7u, 9u, 100000u};

inline uint32_t SizeOf(uint8_t code)
{
    if (code < 0x80)
        return code;
    if (code < 0xf0)
        return (uint32_t)(code - 0x80) * 150u;
    return kSpecialSizes[code - 0xf0];
}

// Blocks larger than this are not stored (there is no source for them); the array stays small.
const uint32_t kMaxStoredBlock = 1u << 17;
const size_t kMaxWritten = 4u << 20;
const uint8_t kUnread = 0xcd;

struct Outcome
{
    bool ok = true;
    std::string failure;
    int stores = 0;
    int reads = 0;
    int refusedReads = 0;
    int grows = 0;
};

class Player
{
public:
    Player(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

    Outcome Run()
    {
        const uint8_t mode = Next(), argument = Next();
        if ((mode & 1) != 0)
        {
            const size_t count = std::min<size_t>(argument, m_Size - m_Position);
            m_Caller.assign(m_Data + m_Position, m_Data + m_Position + count);
            m_Position += count;
            m_Model = m_Caller;
            m_Stream.reset(new PhysicsMemoryStream(m_Caller.data(), (uint32_t)m_Caller.size()));
        }
        else
            m_Stream.reset(new PhysicsMemoryStream((uint32_t)argument * 33u));
        const std::vector<uint8_t> callerBefore = m_Caller;
        Check("at the start");
        while (m_Outcome.ok && m_Position < m_Size)
        {
            const int operation = Next() % kOperationCount;
            switch (operation)
            {
                case kStoreByte: StoreTyped<uint8_t>(); break;
                case kStoreWord: StoreTyped<uint16_t>(); break;
                case kStoreDword: StoreTyped<uint32_t>(); break;
                case kStoreFloat: StoreTyped<float>(); break;
                case kStoreDouble: StoreTyped<double>(); break;
                case kStoreBlock: StoreBlock(SizeOf(Next())); break;
                case kReadByte: ReadTyped<uint8_t>(); break;
                case kReadWord: ReadTyped<uint16_t>(); break;
                case kReadDword: ReadTyped<uint32_t>(); break;
                case kReadFloat: ReadTyped<float>(); break;
                case kReadDouble: ReadTyped<double>(); break;
                case kReadBlock: ReadBlock(SizeOf(Next())); break;
                default: break;
            }
            Check(std::to_string(operation).c_str());
        }
        if (m_Outcome.ok && m_Caller != callerBefore)
            Fail("the caller's buffer was written");
        return m_Outcome;
    }

private:
    uint8_t Next() { return m_Position < m_Size ? m_Data[m_Position++] : 0; }

    void Fail(const std::string& what)
    {
        if (m_Outcome.ok)
            m_Outcome.failure = what;
        m_Outcome.ok = false;
    }

    void Check(const char* after)
    {
        PhysicsMemoryStream& s = *m_Stream;
        if (s.GetWritePosition() != m_Model.size())
            Fail(std::string("write position differs after ") + after);
        else if (s.GetReadPosition() != m_Read)
            Fail(std::string("read position differs after ") + after);
        else if (s.bytesLeft() != m_Model.size() - m_Read)
            Fail(std::string("bytes left differ after ") + after);
        else if (s.GetReadPosition() > s.GetWritePosition() || s.GetWritePosition() > s.GetCapacity())
            Fail(std::string("positions out of order after ") + after);
    }

    template<class T>
    void StoreTyped()
    {
        std::vector<uint8_t> bytes(sizeof(T));
        for (uint8_t& b : bytes)
            b = Next();
        T value;
        std::memcpy(&value, bytes.data(), sizeof(T));
        PhysicsMemoryStream& s = *m_Stream;
        const uint64_t capacity = s.GetCapacity();
        if constexpr (std::is_same_v<T, uint8_t>)
            s.storeByte(value);
        else if constexpr (std::is_same_v<T, uint16_t>)
            s.storeWord(value);
        else if constexpr (std::is_same_v<T, uint32_t>)
            s.storeDword(value);
        else if constexpr (std::is_same_v<T, float>)
            s.storeFloat(value);
        else
            s.storeDouble(value);
        Stored(bytes, capacity);
    }

    void StoreBlock(uint32_t size)
    {
        if (size > kMaxStoredBlock || m_Model.size() + size > kMaxWritten)
            return;
        std::vector<uint8_t> bytes(size);
        for (uint32_t i = 0; i < size; ++i)
            bytes[i] = (uint8_t)(m_Model.size() + i * 7u);
        const uint64_t capacity = m_Stream->GetCapacity();
        m_Stream->storeBuffer(bytes.data(), size);
        Stored(bytes, capacity);
    }

    // The model follows a store; the stream grew by a page, or twice the block, exactly when the
    // bytes did not fit below its capacity.
    void Stored(const std::vector<uint8_t>& bytes, uint64_t capacity)
    {
        PhysicsMemoryStream& s = *m_Stream;
        const uint64_t size = bytes.size(), end = (uint64_t)m_Model.size() + size;
        m_Outcome.stores++;
        const uint64_t expected = end >= capacity ? capacity + (size <= 4096 ? 4096u : 2u * size) : capacity;
        if (s.GetCapacity() != expected)
            Fail("capacity " + std::to_string(s.GetCapacity()) + " instead of " + std::to_string(expected));
        if (expected != capacity)
            m_Outcome.grows++;
        m_Model.insert(m_Model.end(), bytes.begin(), bytes.end());
        if (s.GetWritePosition() == m_Model.size() && size != 0 &&
            std::memcmp(s.GetData() + m_Model.size() - size, bytes.data(), size) != 0)
            Fail("stored bytes differ");
    }

    // Whether size bytes can be read, and the model's read position moved past them if so.
    bool Readable(uint32_t size)
    {
        m_Outcome.reads++;
        if ((uint64_t)m_Read + size > m_Model.size())
        {
            m_Outcome.refusedReads++;
            return false;
        }
        return true;
    }

    template<class T>
    void ReadTyped()
    {
        PhysicsMemoryStream& s = *m_Stream;
        T got;
        if constexpr (std::is_same_v<T, uint8_t>)
            got = s.readByte();
        else if constexpr (std::is_same_v<T, uint16_t>)
            got = s.readWord();
        else if constexpr (std::is_same_v<T, uint32_t>)
            got = s.readDword();
        else if constexpr (std::is_same_v<T, float>)
            got = s.readFloat();
        else
            got = s.readDouble();
        T expected = T();
        if (Readable(sizeof(T)))
        {
            std::memcpy(&expected, m_Model.data() + m_Read, sizeof(T));
            m_Read += sizeof(T);
        }
        if (std::memcmp(&got, &expected, sizeof(T)) != 0)
            Fail("a typed read of " + std::to_string(sizeof(T)) + " bytes gave another value");
    }

    void ReadBlock(uint32_t size)
    {
        const bool readable = Readable(size);
        // A refused read gets a small destination: anything written into it would be past its end.
        std::vector<uint8_t> destination(readable ? size : std::min<uint32_t>(size, 64u), kUnread);
        m_Stream->readBuffer(destination.data(), size);
        if (readable)
        {
            if (size != 0 && std::memcmp(destination.data(), m_Model.data() + m_Read, size) != 0)
                Fail("a block read gave other bytes");
            m_Read += size;
        }
        else
        {
            for (uint8_t b : destination)
                if (b != kUnread)
                {
                    Fail("a refused block read wrote into its destination");
                    break;
                }
        }
    }

    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
    std::vector<uint8_t> m_Caller;
    std::vector<uint8_t> m_Model;
    size_t m_Read = 0;
    std::unique_ptr<PhysicsMemoryStream> m_Stream;
    Outcome m_Outcome;
};

inline Outcome RunInput(const uint8_t* data, size_t size)
{
    return Player(data, size).Run();
}
} // namespace PhysicsStreamFuzz
