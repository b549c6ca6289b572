#pragma once
// A one-word immutable string for object names. Common strings are shared by pointer; any other
// text is held in a reference-counted copy that records its memory label:
//   [32-bit header: label << 16 | count][characters][NUL]
// The word points at the characters, with bit 0 set for an owned copy.
#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/MemoryLabels.h"

class ConstantString
{
public:
    ConstantString() = default;
    ConstantString(const char* text, MemoryLabel label) { Assign(text, label); }
    ConstantString(const ConstantString& other) { *this = other; }
    ~ConstantString() { Release(); }

    // Shares a common string or makes an owned copy with the label (which must fit in 16 bits).
    void Assign(const char* text, MemoryLabel label);
    // Drops this reference; the last one frees the copy. The word becomes null.
    void Release();
    // Shares the other's text: one atomic increment for an owned copy.
    ConstantString& operator=(const ConstantString& other);
    // Points at the common empty string.
    void SetEmpty();

    // Label and count of an owned copy; a shared common string has no count and reports its
    // table's label.
    MemoryLabel GetLabel() const;
    void SetLabel(MemoryLabel label);
    int GetRefCount() const;

    // Never null: an unassigned string reads as "".
    const char* c_str() const { return m_Word ? (const char*)(m_Word & ~uintptr_t(1)) : ""; }
    bool IsOwned() const { return (m_Word & 1) != 0; }

private:
    std::atomic_ref<uint32_t> Header() const;

    uintptr_t m_Word = 0;
};
