#pragma once
// The decoders behind a web stream: each turns the stored payload, piece by piece as it arrives,
// into the decoded payload (the directory of files, then their bytes) and keeps the directory of
// the files decoded so far. The memory kinds keep the decoded payload in a table of 100 KB blocks;
// the cache kinds (derived from the two memory-side classes here) write it into the download cache.
//
// Threads: Process and Finish run on the stream's decoder thread; the main thread reads the
// processed size and re-reads the directory (TryReadDirectory) while decoding goes on. The
// processed size is published only after the bytes below it are written.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include "LzmaDec.h"
}

#include "Runtime/Foundation/Mutex.h"
#include "Runtime/Player/WebStreamHeader.h"

enum WebStreamKind
{
    kWebStreamLzmaMemory = 0,
    kWebStreamLzmaCache = 1,
    kWebStreamRawMemory = 2,
    kWebStreamRawCache = 3,
};

enum
{
    kWebStreamMemoryBlockSize = 102400, // decoded payload blocks, as the asset-file manager reads them
    kWebStreamLzmaWindowSize = 262144,  // output of one LZMA decoding step
    kWebStreamSharedDictionarySize = 8388608,
};

class WebStreamDecompressor
{
public:
    explicit WebStreamDecompressor(uint32_t expectedCRC);
    virtual ~WebStreamDecompressor();
    WebStreamDecompressor(const WebStreamDecompressor&) = delete;
    WebStreamDecompressor& operator=(const WebStreamDecompressor&) = delete;

    // Lists a file once its bytes [start, end) of the decoded payload are all there.
    virtual void AddFile(const std::string& name, uint32_t start, uint32_t end) = 0;
    // Ends decoding: reads the directory for the last time and checks the CRC.
    virtual void Finish() = 0;
    // Takes the next piece of the stored payload. Sets the error text on damage.
    virtual void Process(const uint8_t* data, size_t size) = 0;
    virtual WebStreamKind GetKind() const = 0;
    // Decoded payload bytes expected, and decoded so far.
    virtual uint32_t GetTotalSize() const = 0;
    virtual uint32_t GetProcessedSize() const = 0;
    // The memory kinds' block table (null and 0 for the cache kinds).
    virtual uint8_t* const* GetBlocks() const { return nullptr; }
    virtual size_t GetBlockCount() const { return 0; }

    bool IsMemoryKind() const { return GetKind() == kWebStreamLzmaMemory || GetKind() == kWebStreamRawMemory; }

    // Rebuilds the directory from the first decoded bytes, under the directory lock. Entries
    // beyond the decoded total are refused; the entries read before a failure stay. On failure
    // the error text is "Invalid Kavra Web File (Can't read Directory)." and false is returned.
    bool ReadDirectory(const uint8_t* data, size_t size);
    // The main thread's attempt while decoding goes on: nothing decoded yet is success; with
    // clearError a failure (the directory may simply not have arrived) leaves the error text as
    // it was, so the decoder never sees a passing error. Without clearError the failure is kept
    // as the error text: only the decoder thread (or anyone once decoding ended) may ask that.
    bool TryReadDirectory(bool clearError);
    // With an expected CRC, the CRC-32 of every listed file's bytes in directory order must match;
    // else "CRC Mismatch. Expected %lx, got %lx. Will not load AssetBundle".
    void CheckCRC();
    // Forgets every listed file (a failed stream lists nothing).
    void ClearDirectory();

    // Read by the main thread once decoding has ended (the stream is finished or stopped);
    // CopyDirectory takes the directory lock and may be called at any time.
    const std::vector<WebStreamDirectoryEntry>& GetDirectory() const { return m_Directory; }
    std::vector<WebStreamDirectoryEntry> CopyDirectory() const;
    const std::string& GetError() const { return m_Error; }
    bool HasError() const { return !m_Error.empty(); }
    uint32_t GetExpectedCRC() const { return m_ExpectedCRC; }

protected:
    // The directory read from the first block of the memory kinds' table (from nothing when no
    // byte is decoded, which fails unless nothingDecodedIsFine).
    bool ReadDirectoryFromBlocks(std::string* error, bool nothingDecodedIsFine);
    bool ReadDirectoryInto(const uint8_t* data, size_t size, std::string* error);
    // The memory kinds list a file only once all of its bytes are decoded.
    void AddDecodedFile(const std::string& name, uint32_t start, uint32_t end);
    // The memory kinds' end: the directory from the first block, then the CRC. A payload that
    // decoded to nothing has no directory either, which is an error too; a failed stream lists
    // nothing.
    void FinishDecodedDirectory();

    std::vector<WebStreamDirectoryEntry> m_Directory;
    mutable Mutex m_DirectoryMutex;
    std::string m_Error;
    uint32_t m_ExpectedCRC;
};

// The decoded payload in memory: a table of 102400-byte blocks sized from the decoded total (a
// pointer per block), each block allocated only when decoded bytes reach it, so a stream that
// declares gigabytes costs memory only for what really arrives.
class WebStreamMemoryBlocks
{
public:
    WebStreamMemoryBlocks() = default;
    ~WebStreamMemoryBlocks();
    WebStreamMemoryBlocks(const WebStreamMemoryBlocks&) = delete;
    WebStreamMemoryBlocks& operator=(const WebStreamMemoryBlocks&) = delete;

    // floor(total / 102400) + 1 entries. False (printed, error text set) when it cannot be had.
    bool Allocate(uint32_t totalSize, std::string& error);
    // Copies size bytes to the decoded position onward; false (printed, error text set) when
    // a block cannot be had or the bytes would pass the table.
    bool Write(uint64_t position, const uint8_t* data, size_t size, std::string& error);
    void Free();

    bool IsAllocated() const { return m_Table != nullptr; }
    uint8_t* const* GetTable() const { return m_Table; }
    size_t GetCount() const { return m_Count; }
    size_t GetAllocatedBlockCount() const { return m_Allocated; }

private:
    uint8_t** m_Table = nullptr;
    size_t m_Count = 0;
    size_t m_Allocated = 0;
};

// The LZMA payload ("KavraWeb"): the 13-byte LZMA header, then one LZMA stream decoded through a
// 256 KB window; each window's bytes go to WriteOutput.
class LzmaWebStreamDecompressor : public WebStreamDecompressor
{
public:
    LzmaWebStreamDecompressor(const WebStreamHeader& header, uint32_t expectedCRC);
    ~LzmaWebStreamDecompressor() override;

    void Process(const uint8_t* data, size_t size) override;
    uint32_t GetTotalSize() const override { return m_TotalSize; }
    uint32_t GetProcessedSize() const override { return m_Decoded.load(std::memory_order_acquire); }

protected:
    // Takes the window's first size bytes; they belong at the decoded position GetProcessedSize().
    virtual void WriteOutput(size_t size) = 0;

    bool ReadLzmaHeader(const uint8_t*& data, size_t& size);
    void Decode(const uint8_t* data, size_t size);
    void ReleaseDecoder();

    WebStreamHeader m_Header; // the stream's level table: the LZMA header must agree with it
    bool m_LzmaHeaderRead = false;
    CLzmaDec m_Decoder;
    uint32_t m_TotalSize = 0;
    std::atomic<uint32_t> m_Decoded{0};
    uint8_t* m_Window = nullptr;
};

class LzmaMemoryDecompressor : public LzmaWebStreamDecompressor
{
public:
    LzmaMemoryDecompressor(const WebStreamHeader& header, uint32_t expectedCRC);
    ~LzmaMemoryDecompressor() override;

    void AddFile(const std::string& name, uint32_t start, uint32_t end) override;
    void Finish() override;
    WebStreamKind GetKind() const override { return kWebStreamLzmaMemory; }
    uint8_t* const* GetBlocks() const override { return m_Blocks.GetTable(); }
    size_t GetBlockCount() const override { return m_Blocks.GetCount(); }
    size_t GetAllocatedBlockCount() const { return m_Blocks.GetAllocatedBlockCount(); }

protected:
    void WriteOutput(size_t size) override;

    WebStreamMemoryBlocks m_Blocks;
};

// The stored payload ("KavraRaw"): the decoded payload as it is, expectedSize bytes (complete
// file size minus header size).
class RawMemoryDecompressor : public WebStreamDecompressor
{
public:
    RawMemoryDecompressor(uint32_t expectedSize, uint32_t expectedCRC);
    ~RawMemoryDecompressor() override;

    void AddFile(const std::string& name, uint32_t start, uint32_t end) override;
    void Finish() override;
    void Process(const uint8_t* data, size_t size) override;
    WebStreamKind GetKind() const override { return kWebStreamRawMemory; }
    uint32_t GetTotalSize() const override { return m_ExpectedSize; }
    uint32_t GetProcessedSize() const override { return m_Processed.load(std::memory_order_acquire); }
    uint8_t* const* GetBlocks() const override { return m_Blocks.GetTable(); }
    size_t GetBlockCount() const override { return m_Blocks.GetCount(); }
    size_t GetAllocatedBlockCount() const { return m_Blocks.GetAllocatedBlockCount(); }

protected:
    uint32_t m_ExpectedSize;
    std::atomic<uint32_t> m_Processed{0};
    WebStreamMemoryBlocks m_Blocks;
};

// The LZMA decoder's allocator: a request of exactly 8 MB (the usual dictionary) is served from
// one process-wide buffer while no other decoder holds it; everything else is an ordinary
// allocation (label "File"). Null when memory cannot be had.
ISzAlloc* GetWebStreamLzmaAllocator();
// Frees the shared dictionary buffer at shutdown (it must not be in use).
void ReleaseWebStreamSharedDictionary();
