#pragma once
// A file read in fixed-size blocks through a small least-recently-used cache. Only the given number
// of unlocked blocks stay resident; locked blocks are never evicted.
#include <string>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Serialization/CacheReaderBase.h"
#include "Runtime/Foundation/File.h"

class FileCacheReader : public CacheReaderBase
{
public:
    // Serialized files use 7168-byte blocks with at most 2 resident.
    static constexpr uint32_t kSerializedFileBlockSize = 7168;
    static constexpr uint32_t kSerializedFileMaxResidentBlocks = 2;
    // A miss on the block after the last one loaded reads this many blocks in one call: objects are
    // read in file order, and one system call per 7 KiB block costs more than the copy.
    static constexpr uint32_t kReadAheadBlocks = 32;

    // A file that cannot be opened is reported and reads as empty.
    FileCacheReader(const std::string& path, uint32_t blockSize, uint32_t maxResidentBlocks);
    ~FileCacheReader() override;

    void DirectRead(void* buffer, size_t position, size_t size) override;
    void LockCacheBlock(uint32_t block, uint8_t** start, uint8_t** end) override;
    void UnlockCacheBlock(uint32_t block) override;
    uint32_t GetCacheSize() const override { return m_BlockSize; }
    std::string GetPathName() const override { return m_Path; }
    uint32_t GetFileLength() const override { return m_FileLength; }
    // The same file opened again: null when it cannot be opened or its length changed since.
    CacheReaderBase* OpenAnother() const override;

    // For tests and statistics: the blocks resident now, in ascending index order.
    size_t GetResidentBlockCount() const { return m_Blocks.size(); }
    bool IsBlockResident(uint32_t block) const { return FindBlock(block) >= 0; }

private:
    struct SilentOpen {};
    // Opens an absolute path without reporting a failure.
    FileCacheReader(const std::string& absolutePath, uint32_t blockSize, uint32_t maxResidentBlocks, SilentOpen);

    struct CacheBlock
    {
        uint8_t* data;
        uint32_t block;
        int32_t lockCount;
        uint32_t lastUse;
        // The read-ahead run whose bytes the block uses in place (null: data is the block's own).
        uint8_t* aheadRun;
    };
    // A read-ahead run replaced while blocks still used its bytes; reused once none do.
    struct RetiredRun
    {
        uint8_t* data;
        uint32_t borrowers;
    };

    int FindBlock(uint32_t block) const;
    // Removes the least recently used unlocked block, if any; its memory is freed or handed back.
    uint8_t* EvictOne(bool keepData);
    size_t BlockLength(uint32_t block) const;
    // Fills data with the block's length bytes (from the read-ahead run when it holds them); the
    // number of bytes the file really gave.
    size_t LoadBlock(uint32_t block, uint8_t* data, size_t length);
    // Reads the next run ahead when block is a sequential miss outside the current run.
    void ReadAheadFor(uint32_t block);
    // The block's bytes inside the current run when it holds all length of them, else null.
    uint8_t* BlockInAhead(uint32_t block, size_t length) const;
    // Lets go of a block's use of a run's bytes.
    void ReleaseAheadRun(uint8_t* run);

    dynamic_array<CacheBlock> m_Blocks; // sorted by block index
    uint32_t m_BlockSize;
    uint32_t m_MaxResidentBlocks;
    uint32_t m_FileLength = 0;
    uint32_t m_UseCounter = 0;
    uint32_t m_LastLoaded = 0xFFFFFFFFu;
    // The run read ahead: blocks [m_AheadFirst, m_AheadFirst + m_AheadBlocks), m_AheadBytes of it
    // really read (less when the file shrank). Allocated on the first sequential miss.
    uint8_t* m_Ahead = nullptr;
    uint32_t m_AheadFirst = 0;
    uint32_t m_AheadBlocks = 0;
    size_t m_AheadBytes = 0;
    // Resident blocks that use the current run's bytes in place; a refill then takes another buffer.
    uint32_t m_AheadBorrowers = 0;
    dynamic_array<RetiredRun> m_RetiredRuns;
    std::string m_Path;
    File m_File;
};
