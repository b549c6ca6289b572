/*
 * Turns the stored bytes of a web stream into the decoded payload and lists the files found in it.
 * Process feeds either the LZMA decoder, whose windows go to WriteOutput, or a plain copy; the
 * memory kinds put both into WebStreamMemoryBlocks. Only after the bytes are stored is the
 * processed size raised with release order, so a thread that reads it with acquire order can read
 * everything below it. The directory is parsed afresh from the first block on each request,
 * through AddFile under the directory mutex. Finish parses it a last time, checks the CRC and
 * empties the list on an error.
 */
#include "Runtime/Player/WebStreamDecompressor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "Runtime/Foundation/CRC32.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/StringFormat.h"

// --- Shared dictionary allocator ---

namespace
{
// The mutex guards both fields. The buffer outlives the decoder that first asked for it and is
// handed to the next one; inUse tells whether a decoder holds it now.
struct SharedDictionary
{
    Mutex mutex;
    void* buffer = nullptr;
    bool inUse = false;
};

SharedDictionary& GetSharedDictionary()
{
    // Created on first use and never deleted, so the mutex stays valid for decoders that are freed
    // while static objects are being destroyed.
    static SharedDictionary* dictionary = new SharedDictionary();
    return *dictionary;
}

void* LzmaAlloc(void*, size_t size)
{
    if (size == 0)
        return nullptr;
    // A second decoder that asks for this size while the buffer is taken, or when the buffer
    // cannot be had, falls through to an ordinary allocation.
    if (size == kWebStreamSharedDictionarySize)
    {
        SharedDictionary& shared = GetSharedDictionary();
        MutexAutoLock lock(shared.mutex);
        if (!shared.inUse)
        {
            if (shared.buffer == nullptr)
                shared.buffer = KAVRA_MALLOC_NULL(kMemFile, size);
            if (shared.buffer != nullptr)
            {
                shared.inUse = true;
                return shared.buffer;
            }
        }
    }
    return KAVRA_MALLOC_NULL(kMemFile, size);
}

void LzmaFree(void*, void* address)
{
    if (address == nullptr)
        return;
    SharedDictionary& shared = GetSharedDictionary();
    {
        MutexAutoLock lock(shared.mutex);
        // The address alone tells the shared buffer from an ordinary block. It is only marked free
        // and keeps its memory; a null buffer cannot match, as null addresses returned above.
        if (address == shared.buffer)
        {
            shared.inUse = false;
            return;
        }
    }
    KAVRA_FREE(kMemFile, address);
}

ISzAlloc s_LzmaAllocator = {LzmaAlloc, LzmaFree};
} // namespace

ISzAlloc* GetWebStreamLzmaAllocator()
{
    return &s_LzmaAllocator;
}

void ReleaseWebStreamSharedDictionary()
{
    SharedDictionary& shared = GetSharedDictionary();
    MutexAutoLock lock(shared.mutex);
    // A buffer still held by a decoder is left alone, since freeing it would pull the dictionary
    // from under that decoder.
    if (shared.buffer != nullptr && !shared.inUse)
    {
        KAVRA_FREE(kMemFile, shared.buffer);
        shared.buffer = nullptr;
    }
}

// --- WebStreamDecompressor ---

WebStreamDecompressor::WebStreamDecompressor(uint32_t expectedCRC) : m_ExpectedCRC(expectedCRC)
{
}

WebStreamDecompressor::~WebStreamDecompressor() = default;

bool WebStreamDecompressor::ReadDirectory(const uint8_t* data, size_t size)
{
    return ReadDirectoryInto(data, size, &m_Error);
}

// The list is cleared and rebuilt, so repeated calls do not list a file twice. AddFile runs with
// the mutex held and AddDecodedFile locks it again, so this relies on a mutex that its owning
// thread can lock repeatedly.
bool WebStreamDecompressor::ReadDirectoryInto(const uint8_t* data, size_t size, std::string* error)
{
    MutexAutoLock lock(m_DirectoryMutex);
    m_Directory.clear();
    std::vector<WebStreamDirectoryEntry> entries;
    std::string text;
    // Every file must lie within the decoded total: offset + size is checked in 64 bits there.
    const bool ok = ReadWebStreamDirectory(entries, data, size, GetTotalSize(), text);
    for (const WebStreamDirectoryEntry& entry : entries)
        AddFile(entry.name, entry.start, entry.end);
    // The error text is written on failure only; a successful read does not wipe out an earlier
    // error.
    if (!ok && error != nullptr)
        *error = text;
    return ok;
}

bool WebStreamDecompressor::ReadDirectoryFromBlocks(std::string* error, bool nothingDecodedIsFine)
{
    // The processed size is published after the bytes (and the blocks) below it: read it first.
    const uint32_t processed = GetProcessedSize();
    if (processed == 0 && nothingDecodedIsFine)
        return true;
    // Only the first block is looked at, so the directory has to fit into 102400 bytes. With 5000
    // bytes processed the parser gets 5000, with 262144 it gets 102400.
    uint8_t* const* blocks = processed == 0 ? nullptr : GetBlocks();
    const uint8_t* first = blocks != nullptr ? blocks[0] : nullptr;
    const size_t size = first != nullptr ? std::min<uint32_t>(processed, kWebStreamMemoryBlockSize) : 0;
    return ReadDirectoryInto(first, size, error);
}

bool WebStreamDecompressor::TryReadDirectory(bool clearError)
{
    std::string discarded;
    // The failure text goes into a local string, so this thread does not write to m_Error while
    // the decoder thread uses it.
    std::string* error = clearError ? &discarded : &m_Error;
    return ReadDirectoryFromBlocks(error, true);
}

std::vector<WebStreamDirectoryEntry> WebStreamDecompressor::CopyDirectory() const
{
    MutexAutoLock lock(m_DirectoryMutex);
    return m_Directory;
}

void WebStreamDecompressor::AddDecodedFile(const std::string& name, uint32_t start, uint32_t end)
{
    // The end is exclusive: with 150000 bytes processed a file [4000, 150000) is listed, and one
    // that ends at 150001 has to wait for a later read of the directory.
    if (GetProcessedSize() < end)
        return;
    WebStreamDirectoryEntry entry;
    entry.name = name;
    entry.start = start;
    entry.end = end;
    // The entry refers to the decompressor's block table and holds no bytes of its own, so it must
    // not be used after the blocks are freed.
    entry.blocks = GetBlocks();
    entry.blockCount = GetBlockCount();
    MutexAutoLock lock(m_DirectoryMutex);
    m_Directory.push_back(std::move(entry));
}

void WebStreamDecompressor::FinishDecodedDirectory()
{
    if (m_Error.empty())
    {
        // CheckCRC also runs after a failed directory read, but it sets its text only when there
        // is none yet, so the first error is the one reported.
        ReadDirectoryFromBlocks(&m_Error, false);
        CheckCRC();
    }
    if (!m_Error.empty())
        ClearDirectory();
}

void WebStreamDecompressor::ClearDirectory()
{
    MutexAutoLock lock(m_DirectoryMutex);
    m_Directory.clear();
}

void WebStreamDecompressor::CheckCRC()
{
    // An expected value of 0 means that no check was asked for.
    if (m_ExpectedCRC == 0)
        return;
    MutexAutoLock lock(m_DirectoryMutex);
    // One checksum runs on across all entries, so their order matters as much as their bytes.
    uint32_t crc = CRC32Begin();
    for (const WebStreamDirectoryEntry& entry : m_Directory)
    {
        if (entry.blocks == nullptr)
            continue;
        for (uint64_t position = entry.start; position < entry.end;)
        {
            // A file [100000, 210000) is read as 2400 bytes from block 0 at offset 100000, then
            // 102400 from block 1 and 5200 from block 2.
            const uint64_t block = position / kWebStreamMemoryBlockSize;
            const uint64_t offset = position % kWebStreamMemoryBlockSize;
            const uint64_t size = std::min<uint64_t>(kWebStreamMemoryBlockSize - offset, entry.end - position);
            // A missing block ends this entry's share only; the entries after it still go into the
            // checksum.
            if (block >= entry.blockCount || entry.blocks[block] == nullptr)
                break;
            crc = CRC32Update(crc, entry.blocks[block] + offset, size_t(size));
            position += size;
        }
    }
    crc = CRC32Finish(crc);
    if (crc != m_ExpectedCRC && m_Error.empty())
        m_Error = FormatString("CRC Mismatch. Expected %lx, got %lx. Will not load AssetBundle",
                               (unsigned long)m_ExpectedCRC, (unsigned long)crc);
}

// --- WebStreamMemoryBlocks ---

WebStreamMemoryBlocks::~WebStreamMemoryBlocks()
{
    Free();
}

bool WebStreamMemoryBlocks::Allocate(uint32_t totalSize, std::string& error)
{
    Free();
    // The added entry covers a partly filled last block and keeps the table from being empty: a
    // total of 204799 gives 2 entries, 204800 gives 3, and 0 gives 1.
    const size_t count = size_t(totalSize / kWebStreamMemoryBlockSize) + 1;
    m_Table = new (std::nothrow) uint8_t*[count];
    if (m_Table == nullptr)
    {
        ConsolePrintf("Could not allocate decompress buffer blocks array (size %d)\n", int(totalSize));
        error = FormatString("Could not allocate decompress buffer blocks array (size %d)", int(totalSize));
        return false;
    }
    // Null marks a block that is not allocated yet. Write depends on it, and so does Free, which
    // goes through the whole table.
    std::fill(m_Table, m_Table + count, nullptr);
    m_Count = count;
    return true;
}

bool WebStreamMemoryBlocks::Write(uint64_t position, const uint8_t* data, size_t size, std::string& error)
{
    // The range is tested before the first copy, so a refused write changes nothing. The limit is
    // the table's capacity, not the exact total.
    if (m_Table == nullptr || position + size > uint64_t(m_Count) * kWebStreamMemoryBlockSize)
    {
        error = "Invalid Kavra Web File (Decompression Failure).";
        return false;
    }
    while (size > 0)
    {
        const size_t block = size_t(position / kWebStreamMemoryBlockSize);
        const size_t offset = size_t(position % kWebStreamMemoryBlockSize);
        // Writing 262144 bytes at position 100000 takes four rounds: 2400, 102400, 102400 and
        // 54944.
        const size_t chunk = std::min<size_t>(kWebStreamMemoryBlockSize - offset, size);
        if (m_Table[block] == nullptr)
        {
            m_Table[block] = static_cast<uint8_t*>(KAVRA_MALLOC_NULL(kMemFile, kWebStreamMemoryBlockSize));
            if (m_Table[block] == nullptr)
            {
                ConsolePrintf("Could not allocate small decompress buffer block (size %d)\n", int(kWebStreamMemoryBlockSize));
                error = FormatString("Could not allocate small decompress buffer block (size %d)", int(kWebStreamMemoryBlockSize));
                return false;
            }
            ++m_Allocated;
        }
        std::memcpy(m_Table[block] + offset, data, chunk);
        data += chunk;
        position += chunk;
        size -= chunk;
    }
    return true;
}

void WebStreamMemoryBlocks::Free()
{
    if (m_Table == nullptr)
        return;
    for (size_t i = 0; i < m_Count; ++i)
        KAVRA_FREE(kMemFile, m_Table[i]);
    delete[] m_Table;
    m_Table = nullptr;
    m_Count = 0;
    m_Allocated = 0;
}

// --- LzmaWebStreamDecompressor ---

LzmaWebStreamDecompressor::LzmaWebStreamDecompressor(const WebStreamHeader& header, uint32_t expectedCRC)
    : WebStreamDecompressor(expectedCRC), m_Header(header)
{
    // Sets the decoder's pointers to null, the state that LzmaDec_Allocate expects to start from.
    LzmaDec_Construct(&m_Decoder);
}

LzmaWebStreamDecompressor::~LzmaWebStreamDecompressor()
{
    ReleaseDecoder();
}

// Takes the header off the front of the piece and moves data and size past it. No bytes are kept
// between calls, so the first piece must hold the whole header.
bool LzmaWebStreamDecompressor::ReadLzmaHeader(const uint8_t*& data, size_t& size)
{
    WebStreamLzmaHeader lzma;
    // The decoded size is checked against the level table before anything is sized from it.
    if (!ReadWebStreamLzmaHeader(lzma, data, size, m_Header, m_Error))
        return false;
    const SRes res = LzmaDec_Allocate(&m_Decoder, lzma.decoderProperties, kLzmaPropertiesSize, GetWebStreamLzmaAllocator());
    if (res != SZ_OK)
    {
        const uint8_t* p = lzma.properties;
        m_Error = FormatString("Invalid Kavra Web File (Couldn't Decode LZMA Header, Error %d, props: %02x%02x%02x%02x%02x)",
                               int(res), p[0], p[1], p[2], p[3], p[4]);
        return false;
    }
    LzmaDec_Init(&m_Decoder);
    // Set before the window is allocated: if that fails, ReleaseDecoder still sees that the
    // decoder has memory to free.
    m_LzmaHeaderRead = true;
    m_TotalSize = lzma.totalSize;
    m_Window = static_cast<uint8_t*>(KAVRA_MALLOC_NULL(kMemFile, kWebStreamLzmaWindowSize));
    if (m_Window == nullptr)
    {
        ConsolePrintf("Could not allocate small decompress buffer block (size %d)\n", int(kWebStreamLzmaWindowSize));
        m_Error = "Invalid Kavra Web File (Decompression Failure).";
        return false;
    }
    data += kLzmaHeaderSize;
    size -= kLzmaHeaderSize;
    return true;
}

void LzmaWebStreamDecompressor::Process(const uint8_t* data, size_t size)
{
    if (!m_Error.empty())
        return;
    if (!m_LzmaHeaderRead && !ReadLzmaHeader(data, size))
        return;
    Decode(data, size);
}

void LzmaWebStreamDecompressor::Decode(const uint8_t* data, size_t size)
{
    // One round fills at most one window. For a total of 600000 and enough input the rounds yield
    // 262144, 262144 and 75712 bytes, the last one with LZMA_FINISH_END. Output is capped at what
    // is left, so the subtraction below cannot wrap.
    while (size > 0 && m_Error.empty())
    {
        const uint32_t decoded = m_Decoded.load(std::memory_order_relaxed);
        const uint32_t left = m_TotalSize - decoded;
        // The last window asks for exactly what is left and for the stream to end there.
        SizeT outSize = kWebStreamLzmaWindowSize;
        ELzmaFinishMode mode = LZMA_FINISH_ANY;
        if (left <= kWebStreamLzmaWindowSize)
        {
            outSize = left;
            mode = LZMA_FINISH_END;
        }
        SizeT inSize = size;
        ELzmaStatus status;
        const SRes res = LzmaDec_DecodeToBuf(&m_Decoder, m_Window, &outSize, data, &inSize, mode, &status);
        if (res != SZ_OK)
        {
            m_Error = "Invalid Kavra Web File (Decompression Failure).";
            return;
        }
        data += inSize;
        size -= inSize;
        if (outSize > 0)
        {
            WriteOutput(outSize);
            if (!m_Error.empty())
                return;
            // Stored after WriteOutput, which still needs the old value as its position; a window
            // that failed is not counted.
            m_Decoded.store(decoded + uint32_t(outSize), std::memory_order_release);
        }
        // A round that neither takes input nor yields output would repeat forever, so the rest of
        // the piece is left.
        if (inSize == 0 && outSize == 0)
            return;
    }
}

// Can be called twice, as Finish and the destructor both do. Clearing m_LzmaHeaderRead makes a
// later Process take its bytes for a new header, so no payload may follow.
void LzmaWebStreamDecompressor::ReleaseDecoder()
{
    if (m_Window != nullptr)
    {
        KAVRA_FREE(kMemFile, m_Window);
        m_Window = nullptr;
    }
    if (m_LzmaHeaderRead)
        LzmaDec_Free(&m_Decoder, GetWebStreamLzmaAllocator());
    m_LzmaHeaderRead = false;
}

// --- LzmaMemoryDecompressor ---

LzmaMemoryDecompressor::LzmaMemoryDecompressor(const WebStreamHeader& header, uint32_t expectedCRC)
    : LzmaWebStreamDecompressor(header, expectedCRC)
{
}

LzmaMemoryDecompressor::~LzmaMemoryDecompressor() = default;

void LzmaMemoryDecompressor::WriteOutput(size_t size)
{
    // The table is made at the first output because the total is known only once the LZMA header
    // has been read.
    if (!m_Blocks.IsAllocated() && !m_Blocks.Allocate(m_TotalSize, m_Error))
        return;
    m_Blocks.Write(m_Decoded.load(std::memory_order_relaxed), m_Window, size, m_Error);
}

void LzmaMemoryDecompressor::AddFile(const std::string& name, uint32_t start, uint32_t end)
{
    AddDecodedFile(name, start, end);
}

void LzmaMemoryDecompressor::Finish()
{
    // Only the decoder and its window are released; the blocks stay, as the listed files point
    // into them.
    FinishDecodedDirectory();
    ReleaseDecoder();
}

// --- RawMemoryDecompressor ---

RawMemoryDecompressor::RawMemoryDecompressor(uint32_t expectedSize, uint32_t expectedCRC)
    : WebStreamDecompressor(expectedCRC), m_ExpectedSize(expectedSize)
{
}

RawMemoryDecompressor::~RawMemoryDecompressor() = default;

void RawMemoryDecompressor::Process(const uint8_t* data, size_t size)
{
    if (!m_Error.empty())
        return;
    if (!m_Blocks.IsAllocated() && !m_Blocks.Allocate(m_ExpectedSize, m_Error))
        return;
    const uint32_t processed = m_Processed.load(std::memory_order_relaxed);
    // The sum is taken in 64 bits so that a large piece cannot wrap round and pass the size check.
    const uint64_t newProcessed = uint64_t(processed) + size;
    if (newProcessed > m_ExpectedSize)
    {
        // The piece that crosses the expected size is dropped whole; the length check then fails.
        ErrorStringFormat("Processing more than expected, %d < %d", int(newProcessed), int(m_ExpectedSize));
        return;
    }
    if (!m_Blocks.Write(processed, data, size, m_Error))
        return;
    // The narrowing is exact, as the sum is no larger than the 32-bit expected size. A failed
    // write returns earlier and leaves the count unchanged.
    m_Processed.store(uint32_t(newProcessed), std::memory_order_release);
}

void RawMemoryDecompressor::AddFile(const std::string& name, uint32_t start, uint32_t end)
{
    AddDecodedFile(name, start, end);
}

void RawMemoryDecompressor::Finish()
{
    FinishDecodedDirectory();
}
