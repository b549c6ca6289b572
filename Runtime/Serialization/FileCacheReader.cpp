/*
 * Serves a file as numbered blocks: locking a block that is not resident loads it, and it cannot
 * be evicted until its locks are released. When misses run in file order, one larger read fills a
 * read-ahead run, and blocks that run holds whole point into it instead of owning memory. Each run
 * therefore counts its borrowing blocks, and a run still borrowed when the next is needed is set
 * aside rather than overwritten. Direct reads bypass the blocks but take what they can from the
 * run and keep the sequential detection going.
 */
#include "Runtime/Serialization/FileCacheReader.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"

// A block size of 0 becomes kSerializedFileBlockSize here, before the delegated constructor stores
// it, because the block arithmetic divides by it.
FileCacheReader::FileCacheReader(const std::string& path, uint32_t blockSize, uint32_t maxResidentBlocks)
    : FileCacheReader(PathToAbsolutePath(path), blockSize != 0 ? blockSize : kSerializedFileBlockSize,
                      maxResidentBlocks, SilentOpen())
{
    if (!m_File.IsOpen())
        ErrorStringFormat("Could not open file %s for read", m_Path.c_str());
}

FileCacheReader::FileCacheReader(const std::string& absolutePath, uint32_t blockSize, uint32_t maxResidentBlocks,
                                 SilentOpen)
    : m_Blocks(kMemFile)
    , m_BlockSize(blockSize)
    , m_MaxResidentBlocks(maxResidentBlocks)
    , m_RetiredRuns(kMemFile)
    , m_Path(absolutePath)
{
    // Stored offsets are 32-bit: a longer file is read up to 4 GiB.
    const int64_t length = ::GetFileLength(m_Path);
    m_FileLength = length > 0xFFFFFFFFll ? 0xFFFFFFFFu : (uint32_t)length;
    if (!m_File.Open(m_Path, File::kReadPermission, File::kSilentReturnOnOpenFail))
    {
        // The length may have been found although the open failed. With 0, BlockLength gives 0 for
        // every block, so a lock yields an empty range and no load is tried.
        m_FileLength = 0;
        return;
    }
    m_File.Lock(File::kSharedLock, false);
}

CacheReaderBase* FileCacheReader::OpenAnother() const
{
    if (!m_File.IsOpen())
        return nullptr;
    // The new reader has its own file handle, blocks and read-ahead run; only the path and the
    // sizes are carried over. The caller owns it.
    FileCacheReader* other = KAVRA_NEW(FileCacheReader, kMemFile)(m_Path, m_BlockSize, m_MaxResidentBlocks, SilentOpen());
    // A file written since it was opened would give other bytes than this source's.
    if (!other->m_File.IsOpen() || other->m_FileLength != m_FileLength)
    {
        KAVRA_DELETE(other, kMemFile);
        return nullptr;
    }
    return other;
}

FileCacheReader::~FileCacheReader()
{
    // Only blocks with their own memory are freed here. Borrowed bytes go with their run below, so
    // nothing is freed twice.
    for (const CacheBlock& block : m_Blocks)
        if (block.aheadRun == nullptr)
            KAVRA_FREE(kMemFile, block.data);
    m_Blocks.clear();
    if (m_Ahead != nullptr)
        KAVRA_FREE(kMemFile, m_Ahead);
    for (const RetiredRun& run : m_RetiredRuns)
        KAVRA_FREE(kMemFile, run.data);
    m_RetiredRuns.clear();
    if (m_File.IsOpen())
    {
        m_File.Lock(File::kUnlock, false);
        m_File.Close();
    }
}

int FileCacheReader::FindBlock(uint32_t block) const
{
    for (uint32_t i = 0; i < m_Blocks.size(); ++i)
        if (m_Blocks[i].block == block)
            return (int)i;
    return -1;
}

size_t FileCacheReader::BlockLength(uint32_t block) const
{
    // The product is taken in 64 bits because a large block index would overflow 32. With
    // 7168-byte blocks and a 20000-byte file, block 2 starts at 14336 and has 5664 bytes, while
    // block 3 starts at 21504 and has none.
    const uint64_t base = (uint64_t)block * m_BlockSize;
    if (base >= m_FileLength)
        return 0;
    const uint64_t rest = m_FileLength - base;
    return rest < m_BlockSize ? (size_t)rest : m_BlockSize;
}

// Returns memory only when keepData is set and the victim owned its bytes. Null can also mean that
// every block is locked or that the victim borrowed from a run, so the caller must then allocate.
uint8_t* FileCacheReader::EvictOne(bool keepData)
{
    int victim = -1;
    for (uint32_t i = 0; i < m_Blocks.size(); ++i)
    {
        if (m_Blocks[i].lockCount != 0)
            continue;
        if (victim < 0 || m_Blocks[i].lastUse < m_Blocks[victim].lastUse)
            victim = (int)i;
    }
    if (victim < 0)
        return nullptr;
    uint8_t* data = m_Blocks[victim].data;
    uint8_t* run = m_Blocks[victim].aheadRun;
    m_Blocks.erase(m_Blocks.begin() + victim);
    // Bytes used in place belong to their run.
    if (run != nullptr)
    {
        ReleaseAheadRun(run);
        return nullptr;
    }
    if (keepData)
        return data;
    KAVRA_FREE(kMemFile, data);
    return nullptr;
}

void FileCacheReader::LockCacheBlock(uint32_t block, uint8_t** start, uint8_t** end)
{
    int index = FindBlock(block);
    if (index < 0)
    {
        const size_t length = BlockLength(block);
        if (length > 0)
            ReadAheadFor(block);
        CacheBlock fresh;
        fresh.block = block;
        fresh.lockCount = 0;
        fresh.lastUse = 0;
        fresh.aheadRun = nullptr;
        size_t got = 0;
        // A block the read-ahead run holds whole is used in place: one copy of its bytes fewer.
        if (uint8_t* inAhead = length > 0 ? BlockInAhead(block, length) : nullptr)
        {
            // If every block is locked nothing is evicted and the cache grows past its limit until
            // unlocks shrink it. An eviction may drop the run's last borrower, but the run stays
            // allocated, so inAhead remains valid.
            if (m_Blocks.size() >= m_MaxResidentBlocks)
                EvictOne(false);
            fresh.data = inAhead;
            fresh.aheadRun = m_Ahead;
            ++m_AheadBorrowers;
            got = length;
        }
        else
        {
            // The evicted block's memory is reused for the new one.
            uint8_t* reused = m_Blocks.size() >= m_MaxResidentBlocks ? EvictOne(true) : nullptr;
            fresh.data = reused != nullptr ? reused : static_cast<uint8_t*>(KAVRA_MALLOC(kMemFile, m_BlockSize));
            got = length > 0 ? LoadBlock(block, fresh.data, length) : 0;
        }
        // The file shrank since it was opened: report it, and leave no stale bytes behind.
        if (got < length)
            KAVRA_LOG_AT("m_FileSize - position < size", LogMode::Error | LogMode::Fatal | LogMode::Critical);
        // For a block used in place this clears the tail inside the run's buffer. Only the file's
        // last block can be short there, so no other block's bytes are overwritten.
        if (got < m_BlockSize)
            memset(fresh.data + got, 0, m_BlockSize - got);
        uint32_t at = 0;
        while (at < m_Blocks.size() && m_Blocks[at].block < block)
            ++at;
        m_Blocks.insert(m_Blocks.begin() + at, fresh);
        index = (int)at;
    }
    CacheBlock& entry = m_Blocks[index];
    entry.lastUse = ++m_UseCounter;
    entry.lockCount += 1;
    *start = entry.data;
    *end = entry.data + BlockLength(block);
}

void FileCacheReader::ReadAheadFor(uint32_t block)
{
    // The first test keeps block 0 from counting as sequential on a new reader, since 0xFFFFFFFF +
    // 1 wraps to 0. Loading block 0 and then block 1 starts a run at 1 that covers blocks 1 to 32;
    // a miss on 33 after 32 starts the next.
    const bool sequential = m_LastLoaded != 0xFFFFFFFFu && block == m_LastLoaded + 1;
    m_LastLoaded = block;
    // Unsigned subtraction makes this a single range test: a block before m_AheadFirst wraps to a
    // huge value and counts as outside.
    if (block - m_AheadFirst < m_AheadBlocks || !sequential || !m_File.IsOpen())
        return;
    if (m_Ahead != nullptr && m_AheadBorrowers > 0)
    {
        // Resident blocks still use this run's bytes: it is kept for them, and a run no block
        // uses any more (or a new one) takes its place.
        uint8_t* spare = nullptr;
        for (uint32_t i = 0; i < m_RetiredRuns.size(); ++i)
            if (m_RetiredRuns[i].borrowers == 0)
            {
                spare = m_RetiredRuns[i].data;
                m_RetiredRuns.erase(m_RetiredRuns.begin() + i);
                break;
            }
        m_RetiredRuns.push_back(RetiredRun{m_Ahead, m_AheadBorrowers});
        m_Ahead = spare;
        m_AheadBorrowers = 0;
        // The run is marked empty before the allocation, so if that fails, LoadBlock finds no run
        // and reads the block from the file.
        m_AheadBlocks = 0;
        m_AheadBytes = 0;
    }
    if (m_Ahead == nullptr)
        m_Ahead = static_cast<uint8_t*>(KAVRA_MALLOC_NULL(kMemFile, (size_t)kReadAheadBlocks * m_BlockSize));
    if (m_Ahead == nullptr)
        return;
    const uint64_t base = (uint64_t)block * m_BlockSize;
    const uint64_t rest = m_FileLength - base; // the block lies inside the file (length > 0)
    const size_t want = rest < (uint64_t)kReadAheadBlocks * m_BlockSize ? (size_t)rest : (size_t)kReadAheadBlocks * m_BlockSize;
    const int64_t read = m_File.ReadAtUnbuffered((int64_t)base, m_Ahead, (int64_t)want);
    m_AheadFirst = block;
    // Rounded up so that a partial last block counts: 10000 bytes in 7168-byte blocks make 2. The
    // count follows the bytes asked for, and m_AheadBytes tells how many arrived.
    m_AheadBlocks = (uint32_t)((want + m_BlockSize - 1) / m_BlockSize);
    m_AheadBytes = read > 0 ? (size_t)read : 0;
}

uint8_t* FileCacheReader::BlockInAhead(uint32_t block, size_t length) const
{
    if (m_Ahead == nullptr || block - m_AheadFirst >= m_AheadBlocks)
        return nullptr;
    const size_t offset = (size_t)(block - m_AheadFirst) * m_BlockSize;
    return m_AheadBytes >= offset && m_AheadBytes - offset >= length ? m_Ahead + offset : nullptr;
}

void FileCacheReader::ReleaseAheadRun(uint8_t* run)
{
    if (run == m_Ahead)
    {
        // A current run with no borrowers left is kept, and the next read-ahead refills it in
        // place.
        if (m_AheadBorrowers > 0)
            --m_AheadBorrowers;
        return;
    }
    for (RetiredRun& retired : m_RetiredRuns)
        if (retired.data == run && retired.borrowers > 0)
        {
            --retired.borrowers;
            return;
        }
}

size_t FileCacheReader::LoadBlock(uint32_t block, uint8_t* data, size_t length)
{
    // LockCacheBlock comes here after BlockInAhead refused, so a run that covers the block came up
    // short. The bytes it has are copied, and the smaller result makes the caller report the
    // error.
    if (block - m_AheadFirst < m_AheadBlocks && m_Ahead != nullptr)
    {
        const size_t offset = (size_t)(block - m_AheadFirst) * m_BlockSize;
        const size_t available = m_AheadBytes > offset ? m_AheadBytes - offset : 0;
        const size_t got = available < length ? available : length;
        memcpy(data, m_Ahead + offset, got);
        return got;
    }
    const int64_t read = m_File.ReadAtUnbuffered((int64_t)block * m_BlockSize, data, (int64_t)length);
    return read > 0 ? (size_t)read : 0;
}

void FileCacheReader::UnlockCacheBlock(uint32_t block)
{
    const int index = FindBlock(block);
    if (index < 0)
        return;
    m_Blocks[index].lockCount -= 1;
    // One block at most goes per unlock, which brings the cache back after locks pushed it over
    // the limit.
    if (m_Blocks[index].lockCount == 0 && m_Blocks.size() > m_MaxResidentBlocks)
        EvictOne(false);
}

void FileCacheReader::DirectRead(void* buffer, size_t position, size_t size)
{
    // The first test guards the subtraction, which would wrap for a position beyond the end.
    const bool pastEnd = (uint64_t)position > m_FileLength || m_FileLength - position < size;
    if (pastEnd)
        KAVRA_LOG_AT("m_FileSize - position < size", LogMode::Error | LogMode::Fatal | LogMode::Critical);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    const size_t end = position + size;
    // What the read-ahead already holds is copied, not read from the file a second time.
    if (m_Ahead != nullptr && m_AheadBlocks != 0)
    {
        const size_t aheadStart = (size_t)m_AheadFirst * m_BlockSize;
        const size_t aheadEnd = aheadStart + m_AheadBytes;
        // Only a read that starts inside the run uses it. With bytes 7168 to 236544 held, 10000
        // bytes at 230000 take 6544 from the run and 3456 from the file.
        if (position >= aheadStart && position < aheadEnd)
        {
            const size_t held = std::min(size, aheadEnd - position);
            memcpy(out, m_Ahead + (position - aheadStart), held);
            out += held;
            position += held;
            size -= held;
        }
    }
    if (size > 0)
    {
        const int64_t read = m_File.IsOpen() ? m_File.ReadAtUnbuffered((int64_t)position, out, (int64_t)size) : 0;
        const size_t got = read > 0 ? (size_t)read : 0;
        if (got < size)
        {
            if (!pastEnd)
                KAVRA_LOG_AT("m_FileSize - position < size", LogMode::Error | LogMode::Fatal | LogMode::Critical);
            // Bytes the file did not give read as zero.
            memset(out + got, 0, size - got);
        }
    }
    // Reading on through whole blocks keeps the run going: the block after them reads ahead again.
    if (end > 0 && end % m_BlockSize == 0)
        m_LastLoaded = (uint32_t)(end / m_BlockSize - 1);
}
