#pragma once
// The block sink under a CachedWriter.
#include <cstddef>
#include <cstdint>
#include <string>

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() {}
    // The writer has finished: the sink keeps exactly the first size bytes.
    virtual bool CompleteWriting(size_t size) = 0;
    // Makes block `block` writable and gives its bytes [start, end).
    virtual void LockCacheBlock(uint32_t block, uint8_t** start, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(uint32_t block) = 0;
    virtual uint32_t GetCacheSize() const = 0;
    virtual std::string GetPathName() const = 0;
    // Bytes held so far.
    virtual uint32_t GetFileLength() const = 0;
    virtual uint8_t* GetAddressOfMemory();
};
