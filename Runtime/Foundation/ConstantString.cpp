/*
 * Packs a string into one word whose bit 0 tells an owned, counted copy from a pointer into the
 * common table. Assign picks between the two, operator= shares the word, and Release gives up the
 * reference. Count and label sit in one atomic header, so SetLabel affects every string sharing
 * the copy.
 */
#include "Runtime/Foundation/ConstantString.h"

#include <cstring>

#include "Runtime/Foundation/CommonStringTable.h"
#include "Runtime/Foundation/MemoryManager.h"

static_assert(sizeof(ConstantString) == sizeof(void*), "a ConstantString is one word");

static const size_t kHeaderSize = sizeof(uint32_t);

std::atomic_ref<uint32_t> ConstantString::Header() const
{
    // Clearing bit 0 gives the characters' address; the header lies four bytes before it.
    return std::atomic_ref<uint32_t>(*(uint32_t*)((m_Word & ~uintptr_t(1)) - kHeaderSize));
}

void ConstantString::Assign(const char* text, MemoryLabel label)
{
    if (text == nullptr)
        text = "";
    // Build the new value before releasing the old one: text may be this string's own characters.
    uintptr_t word;
    CommonStringTable* table = GetCommonStringTable();
    const char* common = table ? table->Find(text) : nullptr;
    if (common)
        word = (uintptr_t)common;
    else
    {
        size_t length = strlen(text);
        // The 16-byte alignment puts the characters at offset 4, an even address, which leaves bit
        // 0 free for the owned mark.
        char* block = (char*)MallocWithLabel(length + kHeaderSize + 1, 16, label, kAllocateOptionNone, __FILE__, __LINE__);
        *(uint32_t*)block = (uint32_t(label) & 0xFFFFu) << 16 | 1u;
        memcpy(block + kHeaderSize, text, length + 1);
        word = (uintptr_t)(block + kHeaderSize) | 1;
    }
    Release();
    m_Word = word;
}

void ConstantString::Release()
{
    if (IsOwned())
    {
        uint32_t old = Header().fetch_sub(1, std::memory_order_acq_rel);
        // With label 5 and one reference the header is 0x00050001: old - 1 has a zero low half, so
        // the block is freed with label 5, taken from old.
        if (((old - 1) & 0xFFFFu) == 0)
            FreeWithLabel((void*)((m_Word & ~uintptr_t(1)) - kHeaderSize), MemoryLabel(old >> 16));
    }
    m_Word = 0;
}

ConstantString& ConstantString::operator=(const ConstantString& other)
{
    // Take the new reference first so that assigning a string to itself never frees it.
    if (other.IsOwned())
        other.Header().fetch_add(1, std::memory_order_relaxed);
    uintptr_t word = other.m_Word;
    Release();
    m_Word = word;
    return *this;
}

void ConstantString::SetEmpty()
{
    // Without a table the word stays null, which c_str reads as "".
    Release();
    if (CommonStringTable* table = GetCommonStringTable())
        m_Word = (uintptr_t)table->GetString(0);
}

MemoryLabel ConstantString::GetLabel() const
{
    if (!IsOwned())
        return kMemStaticString;
    return MemoryLabel(Header().load(std::memory_order_relaxed) >> 16);
}

void ConstantString::SetLabel(MemoryLabel label)
{
    if (!IsOwned())
        return;
    std::atomic_ref<uint32_t> header = Header();
    uint32_t old = header.load(std::memory_order_relaxed);
    // A failed exchange reloads old, so a count changed meanwhile by another thread is kept.
    while (!header.compare_exchange_weak(old, (uint32_t(label) & 0xFFFFu) << 16 | (old & 0xFFFFu),
                                         std::memory_order_relaxed))
    {
    }
}

int ConstantString::GetRefCount() const
{
    if (!IsOwned())
        return 0;
    return int(Header().load(std::memory_order_relaxed) & 0xFFFFu);
}
