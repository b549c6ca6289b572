#pragma once
// Data held in memory as a list of equal-sized blocks (the last may be short). The memory is not owned.
#include "Runtime/Serialization/CacheReaderBase.h"

class BlockMemoryCacheReader : public CacheReaderBase
{
public:
    // Serialized files held in memory use this block size.
    static constexpr uint32_t kSerializedFileBlockSize = 102400;

    // blocks holds ceil(totalLength / blockSize) pointers.
    BlockMemoryCacheReader(uint8_t* const* blocks, uint32_t totalLength, uint32_t blockSize);

    void DirectRead(void* buffer, size_t position, size_t size) override;
    void LockCacheBlock(uint32_t block, uint8_t** start, uint8_t** end) override;
    void UnlockCacheBlock(uint32_t block) override {}
    uint32_t GetCacheSize() const override { return m_BlockSize; }
    std::string GetPathName() const override { return "none"; }
    uint32_t GetFileLength() const override { return m_TotalLength; }
    uint8_t* GetAddressOfMemory() override;
    const uint8_t* GetContiguousBytes() const override { return m_Contiguous ? m_Blocks[0] : nullptr; }
    // Reading keeps no state here: another view of the same blocks.
    CacheReaderBase* OpenAnother() const override;

private:
    uint32_t BlockCount() const;

    uint8_t* const* m_Blocks;
    uint32_t m_TotalLength;
    uint32_t m_BlockSize;
    bool m_Contiguous = false; // every block follows the previous one in memory
};

// The name the object model uses for the same source.
using BlockListCacheReader = BlockMemoryCacheReader;
