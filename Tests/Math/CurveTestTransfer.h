/*
 * Records or copies a value by walking it through Transfer, which picks one of three routes at
 * compile time: basic types, dynamic arrays, and other types, whose own Transfer calls back with
 * their fields. The recorder keeps a stack of open nodes so that flags flow down and byte sizes
 * flow up. Writer and reader must see the same fields, Align calls and swap flag in the same
 * order, since the stream holds no names or types.
 */
#pragma once
// Test-only transfer kinds for the curve, gradient and keyframe records: a recorder that builds a
// flat type description (name, type, byte size, meta flags, depth, align-after), and a byte
// writer/reader pair with alignment and optional byte swapping, shaped like the real kinds.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"

namespace curvetest
{
constexpr uint32_t kSwapped = 0x200;

template<class T> struct IsDynamicArray : std::false_type {};
template<class T> struct IsDynamicArray<dynamic_array<T>> : std::true_type {};

// A null result sends Transfer on to its array or nested-type route, so a basic type left out here
// would be treated as a nested type and fail to compile.
template<class T>
constexpr const char* BasicTypeName()
{
    if constexpr (std::is_same_v<T, float>) return "float";
    else if constexpr (std::is_same_v<T, int32_t>) return "int";
    else if constexpr (std::is_same_v<T, uint32_t>) return "unsigned int";
    else if constexpr (std::is_same_v<T, uint16_t>) return "UInt16";
    else if constexpr (std::is_same_v<T, uint8_t>) return "UInt8";
    else return nullptr;
}

struct Node
{
    std::string name;
    std::string type;
    // For a nested type, the sum of its children's sizes without alignment padding, or -1 once
    // anything inside has variable length.
    int byteSize;
    uint32_t metaFlags;
    int depth;
    bool alignAfter;
};

class TypeRecorder
{
public:
    void SetVersion(int version) { versions.push_back(version); }
    uint32_t GetFlags() const { return 0; }
    bool IsReading() const { return false; }
    // Marks the node closed last, which after an array is the array field itself, not its
    // elements.
    void Align()
    {
        if (m_LastChild >= 0)
            nodes[m_LastChild].alignAfter = true;
    }

    template<class T>
    void Transfer(T& value, const char* name, uint32_t metaFlags = 0)
    {
        const int index = Open(name, metaFlags);
        if constexpr (BasicTypeName<T>() != nullptr)
        {
            nodes[index].type = BasicTypeName<T>();
            nodes[index].byteSize = (int)sizeof(T);
        }
        else if constexpr (IsDynamicArray<T>::value)
        {
            nodes[index].type = "vector";
            nodes[index].byteSize = -1;
            const int array = Open("Array", 0);
            nodes[array].type = "Array";
            nodes[array].byteSize = -1;
            int32_t size = 0;
            Transfer(size, "size");
            // One scratch element stands in for the contents, so even an empty array records its
            // element type.
            typename T::value_type scratch{};
            Transfer(scratch, "data");
            Close(array);
        }
        else
        {
            nodes[index].type = T::GetTypeString();
            // Has to be set before the nested Transfer, because children copy their parent's flags
            // when they open.
            nodes[index].metaFlags |= T::kTypeMetaFlags;
            value.Transfer(*this);
        }
        Close(index);
    }

    std::vector<Node> nodes;
    std::vector<int> versions;

private:
    int Open(const char* name, uint32_t metaFlags)
    {
        const uint32_t inherited = m_Stack.empty() ? 0u : nodes[m_Stack.back()].metaFlags;
        // push_back may move the nodes, so callers get an index and not a reference.
        nodes.push_back({name, "", 0, metaFlags | inherited, (int)m_Stack.size(), false});
        const int index = (int)nodes.size() - 1;
        m_Stack.push_back(index);
        return index;
    }
    void Close(int index)
    {
        m_Stack.pop_back();
        if (!m_Stack.empty())
        {
            // An unknown size is sticky: a curve holding a vector stays at -1 however many ints
            // follow, while a key of four floats adds up to 16.
            int& parent = nodes[m_Stack.back()].byteSize;
            if (parent != -1)
                parent = nodes[index].byteSize == -1 ? -1 : parent + nodes[index].byteSize;
        }
        m_LastChild = index;
    }

    std::vector<int> m_Stack;
    int m_LastChild = -1;
};

class StreamWriter
{
public:
    explicit StreamWriter(uint32_t flags = 0) : m_Flags(flags) {}
    uint32_t GetFlags() const { return m_Flags; }
    bool IsReading() const { return false; }
    void SetVersion(int) {}
    void Align()
    {
        // Pads from the start of the stream, so 5 bytes become 8 and 8 stay 8.
        while (bytes.size() % 4)
            bytes.push_back(0);
    }

    template<class T>
    void Transfer(T& value, const char*, uint32_t = 0)
    {
        if constexpr (BasicTypeName<T>() != nullptr)
            WriteBasic(value);
        else if constexpr (IsDynamicArray<T>::value)
        {
            int32_t size = (int32_t)value.size();
            WriteBasic(size);
            for (auto& element : value)
                Transfer(element, "data");
        }
        else
            value.Transfer(*this);
    }

    std::vector<unsigned char> bytes;

private:
    template<class T>
    void WriteBasic(T value)
    {
        unsigned char raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        if (m_Flags & kSwapped)
            for (size_t i = 0; i < sizeof(T) / 2; ++i)
                std::swap(raw[i], raw[sizeof(T) - 1 - i]);
        bytes.insert(bytes.end(), raw, raw + sizeof(T));
    }
    uint32_t m_Flags;
};

class StreamReader
{
public:
    // Keeps a reference to the data, so the vector has to outlive the reader.
    StreamReader(const std::vector<unsigned char>& data, uint32_t flags = 0) : m_Data(data), m_Flags(flags) {}
    uint32_t GetFlags() const { return m_Flags; }
    bool IsReading() const { return true; }
    void SetVersion(int) {}
    void Align() { m_Position = (m_Position + 3) & ~size_t(3); }
    size_t GetPosition() const { return m_Position; }

    template<class T>
    void Transfer(T& value, const char*, uint32_t = 0)
    {
        if constexpr (BasicTypeName<T>() != nullptr)
            ReadBasic(value);
        else if constexpr (IsDynamicArray<T>::value)
        {
            int32_t size = 0;
            // The position can lie past the end, and without std::min the unsigned subtraction
            // below would wrap to a huge limit. A count of 100 with 12 bytes left becomes 0.
            ReadBasic(size);
            // Bounded by what is really there: an element takes at least one byte.
            if (size < 0 || (size_t)size > m_Data.size() - std::min(m_Position, m_Data.size()))
                size = 0;
            value.resize_uninitialized((size_t)size);
            for (auto& element : value)
                Transfer(element, "data");
        }
        else
            value.Transfer(*this);
    }

private:
    template<class T>
    void ReadBasic(T& value)
    {
        unsigned char raw[sizeof(T)] = {};
        // A read past the end yields zero and still advances, so a short stream leaves zeros
        // rather than stopping the walk.
        if (m_Position + sizeof(T) <= m_Data.size())
            std::memcpy(raw, m_Data.data() + m_Position, sizeof(T));
        m_Position += sizeof(T);
        if (m_Flags & kSwapped)
            for (size_t i = 0; i < sizeof(T) / 2; ++i)
                std::swap(raw[i], raw[sizeof(T) - 1 - i]);
        std::memcpy(&value, raw, sizeof(T));
    }
    const std::vector<unsigned char>& m_Data;
    size_t m_Position = 0;
    uint32_t m_Flags;
};
} // namespace curvetest
