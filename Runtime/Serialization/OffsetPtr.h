#pragma once
// A pointer stored as the signed distance from its own address to its target, so that a graph of
// plain records stays valid wherever its memory is copied. The distance keeps its stored 32-bit
// width; a target too far away for it (records built in separate heap blocks on a 64-bit machine)
// is kept in the resolved slot instead, with a distance of 0.
#include <cstddef>
#include <cstdint>

template<class T>
class OffsetPtr
{
public:
    OffsetPtr() {}

    bool IsNull() const { return m_Offset == 0 && m_Resolved == nullptr; }

    T* Get() const
    {
        if (m_Offset != 0)
            return reinterpret_cast<T*>(reinterpret_cast<intptr_t>(this) + (intptr_t)m_Offset);
        return m_Resolved;
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    T& operator[](size_t index) const { return Get()[index]; }

    // Points at target, as a distance when it fits in 32 bits, else through the resolved slot.
    void Set(T* target)
    {
        m_Offset = 0;
        m_Resolved = target;
        if (target == nullptr)
            return;
        const intptr_t distance = reinterpret_cast<intptr_t>(target) - reinterpret_cast<intptr_t>(this);
        if (distance >= INT32_MIN && distance <= INT32_MAX)
            m_Offset = (int32_t)distance;
    }
    OffsetPtr& operator=(T* target)
    {
        Set(target);
        return *this;
    }

    // Stores the target's address in the resolved slot (done before a graph is copied).
    void Resolve() { m_Resolved = Get(); }

    int32_t GetStoredOffset() const { return m_Offset; }

private:
    int32_t m_Offset = 0;
    T* m_Resolved = nullptr;
};
