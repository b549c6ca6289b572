#pragma once
// A one-word reference for hot links (a component's game object, a transform's parent and
// children): after loading it holds the target's instance ID with bit 0 set, and replaces itself
// with the object pointer on first use, so later uses cost one bit test. Instance IDs are even and
// objects are at least 4-byte aligned, so bit 0 tells the two apart. Transferred like PPtr.
#include <cstdint>
#include <string>

#include "Runtime/Objects/CastInstanceIDToObject.h"
#include "Runtime/Objects/Object.h"

template<class T>
class TaggedObjectPtr
{
public:
    TaggedObjectPtr() {}
    TaggedObjectPtr(T* object) : m_Word(reinterpret_cast<uintptr_t>(object)) {}

    TaggedObjectPtr& operator=(T* object)
    {
        m_Word = reinterpret_cast<uintptr_t>(object);
        return *this;
    }

    // The target, resolving an unresolved ID first.
    T* Get()
    {
        if ((m_Word & 1u) != 0)
            return Resolve();
        return reinterpret_cast<T*>(m_Word);
    }
    operator T*() { return Get(); }
    T* operator->() { return Get(); }

    // Callers call this only while bit 0 is set. The word 1 is ID 0, i.e. null; the test is
    // unsigned because negative IDs tagged with bit 0 are large words. The target may be loaded;
    // it is null when it no longer exists or (from bad data) is not of class T.
    T* Resolve()
    {
        const uintptr_t v = m_Word;
        if (v <= 1u)
        {
            m_Word = 0;
            return nullptr;
        }
        T* target = CastInstanceIDToObject<T>(IDFromWord(v));
        m_Word = reinterpret_cast<uintptr_t>(target);
        return target;
    }

    bool IsResolved() const { return (m_Word & 1u) == 0; }
    uintptr_t GetRawWord() const { return m_Word; }
    void SetRawWord(uintptr_t word) { m_Word = word; }

    // The target's ID without resolving: an unresolved or null word gives its ID directly.
    int32_t GetInstanceID() const
    {
        if ((m_Word & 1u) != 0 || m_Word == 0)
            return IDFromWord(m_Word);
        return reinterpret_cast<const T*>(m_Word)->GetInstanceID();
    }
    // Stores the ID unresolved: (ID | 1).
    void SetInstanceID(int32_t instanceID)
    {
        m_Word = static_cast<uintptr_t>(static_cast<intptr_t>(instanceID)) | 1u;
    }

    static const char* GetTypeString()
    {
        static const std::string name = std::string("PPtr<") + T::GetClassStringStatic() + ">";
        return name.c_str();
    }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferPPtr(*this);
    }

private:
    static int32_t IDFromWord(uintptr_t word)
    {
        return static_cast<int32_t>(static_cast<intptr_t>(word & ~static_cast<uintptr_t>(1)));
    }

    uintptr_t m_Word = 0;
};
