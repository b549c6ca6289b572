#pragma once
// A byte array in memory, seen in 256-byte blocks. The array is not owned.
#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Serialization/CacheReaderBase.h"

class MemoryCacheReader : public CacheReaderBase
{
public:
    static constexpr uint32_t kBlockSize = 256;

    explicit MemoryCacheReader(dynamic_array<uint8_t>& memory) : m_Memory(&memory) {}

    void DirectRead(void* buffer, size_t position, size_t size) override;
    void LockCacheBlock(uint32_t block, uint8_t** start, uint8_t** end) override;
    void UnlockCacheBlock(uint32_t block) override { m_LockCount -= 1; }
    uint32_t GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }
    uint32_t GetFileLength() const override { return m_Memory->size(); }
    uint8_t* GetAddressOfMemory() override { return m_Memory->data(); }
    const uint8_t* GetContiguousBytes() const override { return m_Memory->size() > 0 ? m_Memory->data() : nullptr; }
    // Another view of the same array, with its own lock count.
    CacheReaderBase* OpenAnother() const override;

private:
    dynamic_array<uint8_t>* m_Memory;
    int32_t m_LockCount = 0;
};
