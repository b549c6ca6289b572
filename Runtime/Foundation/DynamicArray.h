#pragma once
// The engine's growable array of plain elements. Its storage carries a memory label, elements move
// with byte copies, and it can borrow memory it does not own (a region of a loaded file, say),
// which it copies out only when it has to grow.
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"

template<typename T>
class dynamic_array
{
    static_assert(std::is_trivially_copyable_v<T>, "dynamic_array moves its elements with byte copies");

public:
    using value_type = T;
    using size_type = uint32_t;
    using iterator = T*;
    using const_iterator = const T*;
    using reference = T&;
    using const_reference = const T&;

    // Bit 31 of the capacity word: the storage is borrowed and must neither be freed nor resized.
    static constexpr uint32_t kBorrowedBit = 0x80000000u;
    static constexpr uint32_t kMaxCapacity = 0x7fffffffu;

    explicit dynamic_array(MemoryLabel label = kMemDynamicArray) : m_Label(label) {}
    dynamic_array(size_t count, const T& value, MemoryLabel label = kMemDynamicArray) : m_Label(label)
    {
        resize_initialized(count, value);
    }
    dynamic_array(std::initializer_list<T> values, MemoryLabel label = kMemDynamicArray) : m_Label(label)
    {
        assign(values.begin(), values.end());
    }
    // `dynamic_array<int> a{kMemFoo}` would otherwise pick the list constructor and make a one-element
    // array holding the label's number. Label constants have their own type, so that form is refused;
    // write `a(kMemFoo)`. Element types a label cannot convert to are unaffected.
    dynamic_array(std::initializer_list<MemoryLabelIdentifier>)
        requires std::is_convertible_v<MemoryLabelIdentifier, T>
    = delete;
    dynamic_array(std::initializer_list<MemoryLabelIdentifier>, MemoryLabel)
        requires std::is_convertible_v<MemoryLabelIdentifier, T>
    = delete;
    // The copy owns its storage, with the source's label.
    dynamic_array(const dynamic_array& other) : m_Label(other.m_Label)
    {
        assign(other.begin(), other.end());
    }
    dynamic_array(dynamic_array&& other) noexcept
        : m_Data(other.m_Data), m_Label(other.m_Label), m_Size(other.m_Size), m_Capacity(other.m_Capacity)
    {
        other.m_Data = nullptr;
        other.m_Size = 0;
        other.m_Capacity = 0;
    }
    ~dynamic_array() { release(); }

    // Keeps this array's label.
    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    // Takes the other array's storage together with its label.
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
        {
            release();
            m_Data = other.m_Data;
            m_Label = other.m_Label;
            m_Size = other.m_Size;
            m_Capacity = other.m_Capacity;
            other.m_Data = nullptr;
            other.m_Size = 0;
            other.m_Capacity = 0;
        }
        return *this;
    }

    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    size_type size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    // The number of elements the storage holds, without the borrowed bit.
    size_type capacity() const { return m_Capacity & kMaxCapacity; }
    bool owns_data() const { return (m_Capacity & kBorrowedBit) == 0; }
    MemoryLabel get_memory_label() const { return m_Label; }

    T& operator[](size_t index) { return m_Data[index]; }
    const T& operator[](size_t index) const { return m_Data[index]; }
    T& front() { return m_Data[0]; }
    const T& front() const { return m_Data[0]; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& back() const { return m_Data[m_Size - 1]; }

    iterator begin() { return m_Data; }
    iterator end() { return m_Data + m_Size; }
    const_iterator begin() const { return m_Data; }
    const_iterator end() const { return m_Data + m_Size; }

    // Appends value and returns its slot. value may be an element of this array.
    T& push_back(const T& value)
    {
        const T copy = value; // growing may move the array that value lives in
        T& slot = push_back();
        slot = copy;
        return slot;
    }
    // Appends one uninitialised element and returns its slot.
    T& push_back()
    {
        if (m_Size + 1 > capacity() && !grow_for_push())
            abort(); // no slot to hand back; only reachable at 2^31 elements or without memory
        return m_Data[m_Size++];
    }
    template<typename... Args>
    T& emplace_back(Args&&... args)
    {
        T value(static_cast<Args&&>(args)...);
        return push_back(value);
    }
    void pop_back()
    {
        if (m_Size > 0)
            --m_Size;
    }

    // Sets the size to count; new elements get value. With doubleOnGrow, growth doubles the
    // capacity when that gives more than count.
    void resize_initialized(size_t count, const T& value = T(), bool doubleOnGrow = false)
    {
        if (!check_count(count))
            return;
        const T copy = value;
        if (count > capacity())
        {
            size_t newCapacity = count;
            if (doubleOnGrow && (size_t)capacity() * 2 > count)
                newCapacity = (size_t)capacity() * 2 <= kMaxCapacity ? (size_t)capacity() * 2 : kMaxCapacity;
            if (!set_capacity(newCapacity))
                return;
        }
        for (size_t i = m_Size; i < count; ++i)
            m_Data[i] = copy;
        m_Size = (size_type)count;
    }
    // Sets the size to count; new elements are left uninitialised.
    void resize_uninitialized(size_t count)
    {
        if (!check_count(count))
            return;
        if (count > capacity() && !set_capacity(count))
            return;
        m_Size = (size_type)count;
    }
    // Makes room for at least count elements; the size stays.
    void reserve(size_t count)
    {
        if (!check_count(count))
            return;
        if (count > capacity())
            set_capacity(count);
    }
    // Releases owned storage and empties the array.
    void clear()
    {
        release();
        m_Data = nullptr;
        m_Size = 0;
        m_Capacity = 0;
    }
    // Releases owned storage, then points the array at the caller's count elements, which it
    // never frees. It copies them into storage of its own as soon as it must grow.
    void borrow(T* elements, size_t count)
    {
        if (!check_count(count))
            return;
        release();
        m_Data = elements;
        m_Size = (size_type)count;
        m_Capacity = (uint32_t)count | kBorrowedBit;
    }

    // Replaces the contents with [first, last), which may lie in this array.
    void assign(const T* first, const T* last)
    {
        const size_t count = (size_t)(last - first);
        if (!check_count(count))
            return;
        if (!owns_data() || count > capacity())
        {
            // Fresh owned storage: never write over borrowed memory, and the source may be ours.
            dynamic_array fresh(m_Label);
            if (count && !fresh.set_capacity(count))
                return;
            if (count)
                memcpy(fresh.m_Data, first, count * sizeof(T));
            fresh.m_Size = (size_type)count;
            swap(fresh);
            return;
        }
        if (count)
            memmove(m_Data, first, count * sizeof(T));
        m_Size = (size_type)count;
    }

    // Inserts value before position and returns the new element's place.
    iterator insert(const_iterator position, const T& value) { return insert(position, 1, value); }
    iterator insert(const_iterator position, size_t count, const T& value)
    {
        const T copy = value;
        const size_t index = (size_t)(position - m_Data);
        if (!open_gap(index, count))
            return m_Data + index;
        for (size_t i = 0; i < count; ++i)
            m_Data[index + i] = copy;
        return m_Data + index;
    }
    // Inserts [first, last) before position.
    iterator insert(const_iterator position, const T* first, const T* last)
    {
        const size_t index = (size_t)(position - m_Data);
        const size_t count = (size_t)(last - first);
        if (count && first < m_Data + m_Size && last > m_Data)
        {
            // The range lies in this array and would move under the insertion: copy it first.
            dynamic_array copy(m_Label);
            copy.assign(first, last);
            return insert(position, copy.begin(), copy.end());
        }
        if (!open_gap(index, count))
            return m_Data + index;
        if (count)
            memcpy(m_Data + index, first, count * sizeof(T));
        return m_Data + index;
    }

    // Removes the element at position, keeping the order; returns the place after it.
    iterator erase(const_iterator position) { return erase(position, position + 1); }
    iterator erase(const_iterator first, const_iterator last)
    {
        const size_t index = (size_t)(first - m_Data);
        const size_t count = (size_t)(last - first);
        if (count == 0)
            return m_Data + index;
        memmove(m_Data + index, m_Data + index + count, (m_Size - index - count) * sizeof(T));
        m_Size -= (size_type)count;
        return m_Data + index;
    }
    // Removes the element at position by moving the last element into its place.
    iterator erase_swap_back(const_iterator position)
    {
        const size_t index = (size_t)(position - m_Data);
        if (index + 1 != m_Size)
            memcpy(m_Data + index, m_Data + m_Size - 1, sizeof(T));
        --m_Size;
        return m_Data + index;
    }

    void swap(dynamic_array& other) noexcept
    {
        T* data = m_Data;
        m_Data = other.m_Data;
        other.m_Data = data;
        MemoryLabel label = m_Label;
        m_Label = other.m_Label;
        other.m_Label = label;
        uint32_t size = m_Size;
        m_Size = other.m_Size;
        other.m_Size = size;
        uint32_t cap = m_Capacity;
        m_Capacity = other.m_Capacity;
        other.m_Capacity = cap;
    }

private:
    bool check_count(size_t count) const
    {
        if (count <= kMaxCapacity)
            return true;
        ErrorString("dynamic_array: element count too large");
        return false;
    }

    bool grow_for_push()
    {
        const size_t cap = capacity();
        if (cap >= kMaxCapacity)
        {
            ErrorString("dynamic_array: element count too large");
            return false;
        }
        size_t newCapacity = cap == 0 ? 1 : cap * 2;
        if (newCapacity > kMaxCapacity)
            newCapacity = kMaxCapacity;
        return set_capacity(newCapacity);
    }

    // Makes room for count more elements at index (growing as push_back does) and moves the
    // tail up. False when no room could be made.
    bool open_gap(size_t index, size_t count)
    {
        if (count == 0)
            return true;
        if (!check_count((size_t)m_Size + count))
            return false;
        const size_t needed = (size_t)m_Size + count;
        if (needed > capacity())
        {
            size_t newCapacity = capacity() == 0 ? 1 : (size_t)capacity() * 2;
            if (newCapacity < needed)
                newCapacity = needed;
            if (newCapacity > kMaxCapacity)
                newCapacity = kMaxCapacity;
            if (!set_capacity(newCapacity))
                return false;
        }
        memmove(m_Data + index + count, m_Data + index, (m_Size - index) * sizeof(T));
        m_Size += (size_type)count;
        return true;
    }

    // The one way storage grows. Owned storage is reallocated in place of the old; borrowed
    // storage is copied into a new owned block and left as it was. On failure nothing changes.
    bool set_capacity(size_t newCapacity)
    {
        const size_t bytes = newCapacity * sizeof(T);
        T* newData;
        if (owns_data())
        {
            newData = static_cast<T*>(ReallocWithLabel(m_Data, bytes, alignof(T), m_Label, kAllocateOptionNone, __FILE__, __LINE__));
            if (newData == nullptr)
                return false;
        }
        else
        {
            newData = static_cast<T*>(MallocWithLabel(bytes, alignof(T), m_Label, kAllocateOptionNone, __FILE__, __LINE__));
            if (newData == nullptr)
                return false;
            if (m_Size)
                memcpy(newData, m_Data, (size_t)m_Size * sizeof(T));
        }
        m_Data = newData;
        m_Capacity = (uint32_t)newCapacity;
        return true;
    }

    void release()
    {
        if (owns_data() && m_Data != nullptr)
            FreeWithLabel(m_Data, m_Label);
    }

    T* m_Data = nullptr;
    MemoryLabel m_Label = kMemDynamicArray;
    uint32_t m_Size = 0;
    uint32_t m_Capacity = 0;
};
