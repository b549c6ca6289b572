#pragma once
// The shared body of DirectReader and DirectReaderSwapped, which stay two unrelated concrete kinds:
// each class's Transfer is instantiated with the derived kind itself. Reads fields in Transfer order
// from a CachedReader; the swapped form reverses every multi-byte value.
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "Runtime/Serialization/CachedReader.h"
#include "Runtime/Serialization/InstanceIDResolver.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/SwapEndian.h"
#include "Runtime/Serialization/TransferBase.h"

template<class Derived, bool kSwap>
class DirectReaderBase : public TransferBase
{
public:
    explicit DirectReaderBase(uint32_t flags) : TransferBase(flags) {}

    CachedReader& GetCachedReader() { return m_Cache; }

    bool IsReading() const { return true; }
    bool IsReadingPPtr() const { return true; }

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0)
    {
        TransferFieldValue(data, Self());
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, uint32_t metaFlags = 0)
    {
        TransferFieldValue(data, Self());
    }

    template<class T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            uint8_t byte;
            m_Cache.Read(byte);
            data = byte != 0;
        }
        else
        {
            m_Cache.Read(data);
            if constexpr (kSwap && sizeof(T) > 1)
                SwapEndianBytes(data);
        }
    }

    template<class Reference>
    void TransferPPtr(Reference& reference)
    {
        // One 8-byte read taken apart in registers (a word array would go through memory).
        uint64_t pair;
        m_Cache.Read(pair);
        int32_t words[2];
        memcpy(words, &pair, sizeof(words));
        if constexpr (kSwap)
        {
            SwapEndianBytes(words[0]);
            SwapEndianBytes(words[1]);
        }
        int32_t instanceID = words[0];
        if (NeedsInstanceIDRemapping())
            LocalIdentifierToInstanceID(words[0], words[1], instanceID);
        reference.SetInstanceID(instanceID);
    }

    // Reads the element count; the caller bounds it before sizing anything.
    void BeginArrayTransfer(const char* name, const char* typeName, int32_t& count, uint32_t metaFlags = 0)
    {
        TransferBasicData(count);
    }
    void EndArrayTransfer() {}

    template<class Container>
    void TransferSTLStyleArray(Container& data, uint32_t metaFlags)
    {
        using Element = typename ContainerTraits<Container>::Element;
        int32_t count = 0;
        BeginArrayTransfer("Array", "Array", count, metaFlags);
        if (!m_Cache.CheckElementCount(count, MinimumStoredSize<Element>()))
        {
            data.clear();
            EndArrayTransfer();
            return;
        }
        if constexpr (SerializedString<Container>)
        {
            // Text inside the window is copied once, without filling the string first.
            if (const uint8_t* bytes = m_Cache.TakeInWindow((size_t)count))
            {
                // clear + append: no overlap handling, unlike assign.
                data.clear();
                data.append(reinterpret_cast<const char*>(bytes), (size_t)count);
                EndArrayTransfer();
                return;
            }
        }
        if constexpr (ContainerTraits<Container>::kContiguous)
        {
            ResizeForRead(data, (size_t)count);
            if constexpr (!kSwap && IsPlainMemorySerialized<Element>())
            {
                if (count > 0)
                    m_Cache.ReadDirect(&*data.begin(), (size_t)count * sizeof(Element));
            }
            else if constexpr (kSwap && std::is_same_v<Element, char>)
            {
                if (count > 0)
                    m_Cache.ReadDirect(&*data.begin(), (size_t)count);
            }
            else
            {
                for (auto& element : data)
                    Self().Transfer(element, "data");
            }
        }
        else
        {
            data.clear();
            for (int32_t i = 0; i < count; ++i)
            {
                Element element{};
                Self().Transfer(element, "data");
                data.insert(data.end(), std::move(element));
            }
        }
        EndArrayTransfer();
    }

    void Align() { m_Cache.Align(); }

    // The header of a raw byte block. A count that cannot fit in what remains is an error and reads as 0.
    void TransferUntyped(uint32_t& count, const char* name, uint32_t metaFlags = 0)
    {
        TransferBasicData(count);
        if (!m_Cache.CheckElementCount(count, 1))
            count = 0;
    }
    // The bytes (skipped when data is null), then an alignment to 4, as the writer pads: an empty
    // block aligns too, so both sides agree on where the next field starts.
    void TransferUntypedData(uint32_t count, void* data)
    {
        if (count > 0)
        {
            if (data != nullptr)
                m_Cache.ReadDirect(data, count);
            else
                m_Cache.Skip(count);
        }
        m_Cache.Align();
    }

    void ReadDirect(void* data, size_t size) { m_Cache.ReadDirect(data, size); }

    // Reads a string as its byte count and bytes; the caller aligns.
    void TransferString(std::string& text)
    {
        int32_t count = 0;
        TransferBasicData(count);
        if (!m_Cache.CheckElementCount(count, 1))
        {
            text.clear();
            return;
        }
        text.resize((size_t)count);
        if (count > 0)
            m_Cache.ReadDirect(&text[0], (size_t)count);
    }

protected:
    Derived& Self() { return static_cast<Derived&>(*this); }

    CachedReader m_Cache;
};
