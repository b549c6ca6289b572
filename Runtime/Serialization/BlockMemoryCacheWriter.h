#pragma once
// A memory sink for the direct writer made of 256-byte blocks. Cloning writes every object of one
// operation into the same writer, so the blocks are kept between writes and only the list grows.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Serialization/CacheWriterBase.h"

class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr uint32_t kBlockSize = 256;

    explicit BlockMemoryCacheWriter(MemoryLabel label);
    ~BlockMemoryCacheWriter() override;
    BlockMemoryCacheWriter(const BlockMemoryCacheWriter&) = delete;
    BlockMemoryCacheWriter& operator=(const BlockMemoryCacheWriter&) = delete;

    // Records the size and keeps size / 256 + 1 blocks; false when the size does not fit 32 bits.
    bool CompleteWriting(size_t size) override;
    // Adds blocks up to the index when needed.
    void LockCacheBlock(uint32_t block, uint8_t** start, uint8_t** end) override;
    void UnlockCacheBlock(uint32_t block) override { m_LockCount -= 1; }
    uint32_t GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }
    uint32_t GetFileLength() const override { return m_Size; }

    // The block pointers, for a block-list reader over the written bytes.
    uint8_t* const* GetBlocks() const { return m_Blocks.data(); }
    uint32_t GetBlockCount() const { return m_Blocks.size(); }
    int32_t GetLockCount() const { return m_LockCount; }

private:
    void ResizeBlockList(uint32_t count);

    uint32_t m_Size = 0;
    int32_t m_LockCount = 0;
    MemoryLabel m_Label;
    dynamic_array<uint8_t*> m_Blocks;
};
