#pragma once
// A self-relative pointer: the signed byte distance from the pointer's own address to its target,
// 0 for null. A blob of records linked this way stays valid when it is copied or moved as a whole,
// and reading it writes nothing, so jobs on several threads can share one blob.
//
// The distance is 64 bits wide: separately allocated arrays can lie farther apart than 2 GiB on a
// 64-bit heap. There is no address cache beside it; the target is computed on every read.
#include <cstddef>
#include <cstdint>

template<typename T>
class OffsetPtr
{
public:
    using element_type = T;

    OffsetPtr() = default;
    // Copying a pointer by value would keep the distance and so point somewhere else: records that
    // hold OffsetPtr fields are copied field by field (or as whole blobs, bytes and all).
    OffsetPtr(const OffsetPtr&) = delete;
    OffsetPtr& operator=(const OffsetPtr&) = delete;

    void Set(T* target)
    {
        m_Offset = target != nullptr
                       ? static_cast<int64_t>(reinterpret_cast<intptr_t>(target) - reinterpret_cast<intptr_t>(this))
                       : 0;
    }
    OffsetPtr& operator=(T* target)
    {
        Set(target);
        return *this;
    }

    bool IsNull() const { return m_Offset == 0; }
    explicit operator bool() const { return m_Offset != 0; }

    T* Get() const
    {
        if (m_Offset == 0)
            return nullptr;
        return reinterpret_cast<T*>(reinterpret_cast<intptr_t>(this) + static_cast<intptr_t>(m_Offset));
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    T& operator[](size_t i) const { return Get()[i]; }

    int64_t GetOffset() const { return m_Offset; }

private:
    int64_t m_Offset = 0;
};
static_assert(sizeof(OffsetPtr<int>) == 8, "an OffsetPtr is one 64-bit distance");
