/*
 * Lets a test run an object's templated Transfer without any files. Each class offers GetFlags,
 * SetVersion and Transfer: floats and uint32_t values are handled on the spot, and any other type
 * is handed the same transfer object to walk its own fields. The byte stream holds no names or
 * types, so a reader must visit fields in the order the writer did, with the same swap flag.
 */
#pragma once
// Test-only transfer kinds: one that records every field (name, type, value) in order, and a pair
// that write and read a byte stream, optionally byte-swapped like the swapped file readers.
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

struct TransferEntry
{
    std::string name;
    std::string type;
    double value; // basic fields only
    uint32_t metaFlags;
    int depth;
};

class RecordingTransfer
{
public:
    explicit RecordingTransfer(uint32_t flags = 0) : m_Flags(flags) {}

    uint32_t GetFlags() const { return m_Flags; }
    void SetVersion(int version) { versions.push_back(version); }

    template<class T>
    void Transfer(T& value, const char* name, uint32_t metaFlags = 0)
    {
        // T must match exactly: an int or a const float falls to the last branch, which compiles
        // only for types with GetTypeString, kTypeMetaFlags and Transfer.
        if constexpr (std::is_same_v<T, float>)
            entries.push_back({name, "float", value, metaFlags, m_Depth});
        else if constexpr (std::is_same_v<T, uint32_t>)
            entries.push_back({name, "unsigned int", (double)value, metaFlags, m_Depth});
        else
        {
            // The parent is recorded before its fields, so entries read as a depth-first listing.
            entries.push_back({name, T::GetTypeString(), 0.0, metaFlags | T::kTypeMetaFlags, m_Depth});
            ++m_Depth;
            value.Transfer(*this);
            --m_Depth;
        }
    }

    std::vector<TransferEntry> entries;
    std::vector<int> versions;

private:
    uint32_t m_Flags;
    int m_Depth = 0;
};

constexpr uint32_t kTestSwappedStream = 0x200;

class ByteWriter
{
public:
    explicit ByteWriter(uint32_t flags = 0) : m_Flags(flags) {}
    uint32_t GetFlags() const { return m_Flags; }
    void SetVersion(int) {}

    template<class T>
    void Transfer(T& value, const char*, uint32_t = 0)
    {
        if constexpr (std::is_same_v<T, float> || std::is_same_v<T, uint32_t>)
        {
            uint32_t word;
            std::memcpy(&word, &value, 4);
            // Swapping is done on the integer copy: on a little-endian host 1.0f (0x3F800000) goes
            // out as 3F 80 00 00.
            if (m_Flags & kTestSwappedStream)
                word = __builtin_bswap32(word);
            const unsigned char* p = reinterpret_cast<const unsigned char*>(&word);
            bytes.insert(bytes.end(), p, p + 4);
        }
        else
            value.Transfer(*this);
    }

    std::vector<unsigned char> bytes;

private:
    uint32_t m_Flags;
};

class ByteReader
{
public:
    ByteReader(const std::vector<unsigned char>& data, uint32_t flags = 0) : m_Data(data), m_Flags(flags) {}
    uint32_t GetFlags() const { return m_Flags; }
    void SetVersion(int) {}

    template<class T>
    void Transfer(T& value, const char*, uint32_t = 0)
    {
        if constexpr (std::is_same_v<T, float> || std::is_same_v<T, uint32_t>)
        {
            uint32_t word = 0;
            // Reading past the end gives 0 and still moves the position, so later fields read 0
            // too.
            if (m_Position + 4 <= m_Data.size())
                std::memcpy(&word, m_Data.data() + m_Position, 4);
            m_Position += 4;
            if (m_Flags & kTestSwappedStream)
                word = __builtin_bswap32(word);
            std::memcpy(&value, &word, 4);
        }
        else
            value.Transfer(*this);
    }

private:
    // Held by reference: the vector must outlive the reader.
    const std::vector<unsigned char>& m_Data;
    size_t m_Position = 0;
    uint32_t m_Flags;
};
