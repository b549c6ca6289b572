#pragma once
// Appends an object's fields to a CachedWriter in native byte order, in Transfer order, with no
// names or types: counts before containers and strings, zero padding where Align is called.
#include <cstdint>
#include <string>

#include "Runtime/Serialization/CachedWriter.h"
#include "Runtime/Serialization/InstanceIDResolver.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TransferBase.h"

class DirectWriter : public TransferBase
{
public:
    // No particular build target: the layout of the running machine.
    static constexpr int32_t kNoTargetPlatform = -2;

    explicit DirectWriter(uint32_t flags, int32_t targetPlatform = kNoTargetPlatform)
        : TransferBase(flags), m_TargetPlatform(targetPlatform)
    {
    }

    CachedWriter& GetCachedWriter() { return m_Cache; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }

    bool IsWriting() const { return true; }
    bool IsWritingPPtr() const { return true; }

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0)
    {
        TransferFieldValue(data, *this);
    }
    // A field whose stored type name the caller gives; the writer ignores the name.
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, uint32_t metaFlags = 0)
    {
        TransferFieldValue(data, *this);
    }

    template<class T>
    void TransferBasicData(T& data)
    {
        m_Cache.Write(data);
    }

    template<class Reference>
    void TransferPPtr(Reference& reference)
    {
        int32_t words[2];
        if (NeedsInstanceIDRemapping())
            InstanceIDToLocalIdentifier(reference.GetInstanceID(), words[0], words[1]);
        else
        {
            words[0] = reference.GetInstanceID();
            words[1] = 0;
        }
        m_Cache.Write(words, sizeof(words));
    }

    // The element count as 32 bits.
    void BeginArrayTransfer(const char* name, const char* typeName, int32_t& count, uint32_t metaFlags = 0)
    {
        m_Cache.Write(count);
    }
    void EndArrayTransfer() {}

    template<class Container>
    void TransferSTLStyleArray(Container& data, uint32_t metaFlags)
    {
        using Element = typename ContainerTraits<Container>::Element;
        int32_t count = (int32_t)data.size();
        BeginArrayTransfer("Array", "Array", count, metaFlags);
        if constexpr (ContainerTraits<Container>::kContiguous && IsPlainMemorySerialized<Element>())
        {
            if (count > 0)
                m_Cache.Write(&*data.begin(), (size_t)count * sizeof(Element));
        }
        else if constexpr (ContainerTraits<Container>::kContiguous)
        {
            for (auto& element : data)
                Transfer(element, "data");
        }
        else
        {
            for (const auto& element : data)
            {
                Element copy(element);
                Transfer(copy, "data");
            }
        }
        EndArrayTransfer();
    }

    void Align() { m_Cache.Align(); }

    // The header of a raw byte block: its byte count.
    void TransferUntyped(uint32_t& count, const char* name, uint32_t metaFlags = 0)
    {
        m_Cache.Write(count);
    }
    // The bytes of the block, then an alignment to 4 (also for an empty block).
    void TransferUntypedData(uint32_t count, const void* data)
    {
        if (count > 0)
            m_Cache.Write(data, count);
        m_Cache.Align();
    }

    // Appends a string as its byte count and bytes; the caller aligns.
    void TransferString(std::string& text)
    {
        int32_t count = (int32_t)text.size();
        m_Cache.Write(count);
        if (count > 0)
            m_Cache.Write(text.data(), (size_t)count);
    }

private:
    CachedWriter m_Cache;
    int32_t m_TargetPlatform;
};
