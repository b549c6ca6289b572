#pragma once
// The block source under a CachedReader: a file, a list of memory blocks or one byte array,
// seen one block at a time.
#include <cstddef>
#include <cstdint>
#include <string>

class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() {}
    // Copies size bytes at an absolute position straight into buffer, bypassing the block cache.
    virtual void DirectRead(void* buffer, size_t position, size_t size) = 0;
    // Makes block `block` resident and gives the bytes it covers, [start, end). Paired with one
    // unlock. A block past the end of the source gives an empty range (start == end, never null).
    virtual void LockCacheBlock(uint32_t block, uint8_t** start, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(uint32_t block) = 0;
    virtual uint32_t GetCacheSize() const = 0;
    virtual std::string GetPathName() const = 0;
    virtual uint32_t GetFileLength() const = 0;
    // The source's bytes when they are one block of memory; null (with an error) otherwise.
    virtual uint8_t* GetAddressOfMemory();
    // The source's bytes when every block is a window into this one run of memory (block b at
    // b x block size); null otherwise. Silent, unlike GetAddressOfMemory.
    virtual const uint8_t* GetContiguousBytes() const { return nullptr; }
    // A second source of the same bytes with a cache of its own (allocated with KAVRA_NEW and
    // kMemFile), for a reader on another thread beside this one; silent, and null when the source
    // cannot be opened again with the same bytes. Asked while this source is not read.
    virtual CacheReaderBase* OpenAnother() const { return nullptr; }

protected:
    // A non-null address for empty blocks; nothing is ever read from it.
    static uint8_t* EmptyBlock();
};
