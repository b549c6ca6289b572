#pragma once
// Shows every object reference an object's Transfer names to a functor, with the meta flags of all
// enclosing fields, and, when asked, stores the functor's answer back. Everything else is passed over.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TransferBase.h"

class ReferenceRemapFunctor
{
public:
    virtual ~ReferenceRemapFunctor() {}
    // A referenced instance ID and the meta flags in force; returns the instance ID to store.
    virtual int32_t Remap(int32_t instanceID, uint32_t metaFlags) = 0;
};

class ReferenceRemapTransfer : public TransferBase
{
public:
    // readPPtrs: the functor's answers are written back into the references.
    ReferenceRemapTransfer(uint32_t flags, bool readPPtrs, ReferenceRemapFunctor* functor = nullptr);

    void SetFunctor(ReferenceRemapFunctor* functor) { m_Functor = functor; }
    ReferenceRemapFunctor* GetFunctor() const { return m_Functor; }

    bool IsRemapPPtrTransfer() const { return true; }
    bool IsReadingPPtr() const { return m_ReadPPtrs; }
    bool IsWritingPPtr() const { return true; }

    void PushMetaFlag(uint32_t metaFlags)
    {
        m_CurrentMetaFlags |= metaFlags;
        m_MetaFlagStack.push_back(m_CurrentMetaFlags);
    }
    void PopMetaFlag()
    {
        if (m_MetaFlagStack.size() > 1)
            m_MetaFlagStack.pop_back();
        m_CurrentMetaFlags = m_MetaFlagStack.back();
    }
    uint32_t GetCurrentMetaFlags() const { return m_CurrentMetaFlags; }

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0)
    {
        if constexpr (MightContainReferences<T>())
        {
            if (metaFlags != 0)
                PushMetaFlag(metaFlags);
            TransferFieldValue(data, *this);
            if (metaFlags != 0)
                PopMetaFlag();
        }
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, uint32_t metaFlags = 0)
    {
        Transfer(data, name, metaFlags);
    }

    template<class T>
    void TransferBasicData(T&)
    {
    }

    template<class Reference>
    void TransferPPtr(Reference& reference)
    {
        const int32_t answer = m_Functor->Remap(reference.GetInstanceID(), m_CurrentMetaFlags);
        if (m_ReadPPtrs)
            reference.SetInstanceID(answer);
    }

    void BeginArrayTransfer(const char*, const char*, int32_t&, uint32_t = 0) {}
    void EndArrayTransfer() {}

    template<class Container>
    void TransferSTLStyleArray(Container& data, uint32_t)
    {
        using Element = typename ContainerTraits<Container>::Element;
        if constexpr (MightContainReferences<Element>())
        {
            if constexpr (ContainerTraits<Container>::kContiguous)
            {
                for (auto& element : data)
                    Transfer(element, "data");
            }
            else
            {
                // Keys may change: rebuild the container from remapped copies.
                Container remapped;
                for (const auto& element : data)
                {
                    Element copy(element);
                    Transfer(copy, "data");
                    remapped.insert(remapped.end(), std::move(copy));
                }
                if (m_ReadPPtrs)
                    data.swap(remapped);
            }
        }
    }

    void TransferUntyped(uint32_t&, const char*, uint32_t = 0) {}
    void TransferUntypedData(uint32_t, const void*) {}

private:
    ReferenceRemapFunctor* m_Functor;
    dynamic_array<uint32_t> m_MetaFlagStack;
    uint32_t m_CurrentMetaFlags = 0;
    bool m_ReadPPtrs;
};
