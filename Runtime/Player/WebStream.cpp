/*
 * Queues downloaded bytes in pooled blocks and decodes them on one thread per stream while the
 * download still runs. Bytes go from Feed through the block queue to Decode, which takes the
 * header off the first block and passes the rest to a decompressor writing to memory or to the
 * cache. UpdateProgress then turns the decoded byte count into completed levels, which IsDone and
 * the progress getters report. The global lock covers the stream list, reference counts and
 * decompressor lifetime, while each stream's queue mutex covers its blocks and wake-ups. Streams
 * begin with Create and end with the last Release, which joins the decoder before freeing
 * anything.
 */
#include "Runtime/Player/WebStream.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <vector>

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Mutex.h"
#include "Runtime/Player/WebStreamCacheWriters.h"

namespace
{
// The decoder and a waiting feeder look again at least this often.
const std::chrono::milliseconds kPollInterval(50);

// Guards the list of live streams, every reference count, the cache names and the creation and
// deletion of decompressors. Recursive: a progress step may take it again to unlink its stream.
Mutex& GetWebStreamLock()
{
    // Allocated once on first use and not deleted, so the lock stays usable for streams and
    // threads that live until the process ends.
    static Mutex* lock = new Mutex();
    return *lock;
}

WebStream* s_FirstStream = nullptr;

// --- Block pool ---

struct WebStreamBlockPool
{
    // Separate from the global lock, so taking or returning a block does not wait for a progress
    // step.
    Mutex mutex;
    std::vector<uint8_t*> freeBlocks;
};

// Null before initialization and after cleanup. Blocks are then allocated and freed directly, so
// streams work without the pool.
std::atomic<WebStreamBlockPool*> s_BlockPool{nullptr};

uint8_t* AllocateBlock()
{
    // Running out of memory returns null here, which lets AcquireWebStreamBlock turn it into an
    // error on the one stream.
    return static_cast<uint8_t*>(MallocWithLabel(kWebStreamBlockSize, 16, kMemFile,
                                                 kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
}

void InitializeWebStreamBlockPool()
{
    if (s_BlockPool.load() == nullptr)
        s_BlockPool.store(new WebStreamBlockPool());
}

void CleanupWebStreamBlockPool()
{
    // Swapped out before the blocks are freed, so a release that loads the pointer afterwards sees
    // null and frees its block itself.
    WebStreamBlockPool* pool = s_BlockPool.exchange(nullptr);
    if (pool != nullptr)
    {
        for (uint8_t* block : pool->freeBlocks)
            KAVRA_FREE(kMemFile, block);
        delete pool;
    }
    ReleaseWebStreamSharedDictionary();
}

RegisterRuntimeInitializeAndCleanup s_BlockPoolCallbacks(InitializeWebStreamBlockPool, CleanupWebStreamBlockPool);
} // namespace

uint8_t* AcquireWebStreamBlock(WebStream& stream)
{
    // The increment reserves a slot before the test. With 9 blocks held the count becomes 10,
    // which is over the limit, so it goes back to 9 and the feeder waits; with 8 held it becomes 9
    // and the loop ends with the slot kept.
    while (++stream.m_BlocksInFlight > kWebStreamMaxBlocksInFlight)
    {
        --stream.m_BlocksInFlight;
        // A failed or stopped stream decodes nothing more: waiting would never end.
        if (stream.HasError() || stream.m_Stop.load())
            return nullptr;
        std::unique_lock<std::mutex> lock(stream.m_QueueMutex);
        stream.m_QueueChanged.wait_for(lock, kPollInterval, [&stream] {
            return stream.m_BlocksInFlight.load() < kWebStreamMaxBlocksInFlight || stream.HasError() || stream.m_Stop.load();
        });
    }
    uint8_t* block = nullptr;
    // A recycled block comes first and a new allocation second. The memory is not cleared, so only
    // the bytes counted in a queue entry's used field are meaningful.
    if (WebStreamBlockPool* pool = s_BlockPool.load())
    {
        MutexAutoLock lock(pool->mutex);
        if (!pool->freeBlocks.empty())
        {
            block = pool->freeBlocks.back();
            pool->freeBlocks.pop_back();
        }
    }
    if (block == nullptr)
        block = AllocateBlock();
    if (block == nullptr)
    {
        // The bytes cannot be kept: the stream cannot be decoded whole any more.
        --stream.m_BlocksInFlight;
        ConsolePrintf("Could not allocate web stream block (size %d)\n", int(kWebStreamBlockSize));
        stream.Fail("Could not allocate web stream block.");
    }
    return block;
}

void ReleaseWebStreamBlock(WebStream& stream, uint8_t* block)
{
    // The slot is given back whether the block is pooled or freed, because the limit counts blocks
    // held by this stream and not memory in use.
    --stream.m_BlocksInFlight;
    bool pooled = false;
    if (WebStreamBlockPool* pool = s_BlockPool.load())
    {
        MutexAutoLock lock(pool->mutex);
        if (pool->freeBlocks.size() < kWebStreamMaxPooledBlocks)
        {
            pool->freeBlocks.push_back(block);
            pooled = true;
        }
    }
    if (!pooled)
        KAVRA_FREE(kMemFile, block);
    // A feeder may be waiting for this block.
    {
        // The empty locked section closes a gap: a feeder that has just tested its condition but
        // is not asleep yet still holds this mutex, so the notification cannot fall between its
        // test and its sleep.
        std::lock_guard<std::mutex> lock(stream.m_QueueMutex);
    }
    stream.m_QueueChanged.notify_all();
}

int32_t GetWebStreamBlockPoolCount()
{
    WebStreamBlockPool* pool = s_BlockPool.load();
    if (pool == nullptr)
        return 0;
    MutexAutoLock lock(pool->mutex);
    return int32_t(pool->freeBlocks.size());
}

// --- Life ---

WebStream* WebStream::Create(const std::string& cacheName, int32_t cacheVersion, uint32_t expectedCRC)
{
    WebStream* stream = KAVRA_NEW(WebStream, kMemFile)(cacheName, cacheVersion, expectedCRC);
    // A new stream counts 0 references; this makes it 1, the one the caller must release.
    stream->Retain();
    return stream;
}

WebStream::WebStream(const std::string& cacheName, int32_t cacheVersion, uint32_t expectedCRC)
    : m_CacheName(cacheName), m_CacheVersion(cacheVersion), m_ExpectedCRC(expectedCRC)
{
    m_Thread.SetName("KavraWebStreamDecoder");
    // All members are constructed before this body runs, so the decoder may use the queue at once.
    // If the thread cannot start, the caller still gets a stream, one that carries an error.
    if (!m_Thread.Run(&WebStream::DecodeThread, this))
        Fail("Could not start the web stream decoder thread.");
    MutexAutoLock lock(GetWebStreamLock());
    m_Next = s_FirstStream;
    if (s_FirstStream != nullptr)
        s_FirstStream->m_Previous = this;
    s_FirstStream = this;
    m_Linked = true;
}

WebStream::~WebStream()
{
    // The order matters. Unlinking first keeps progress steps away, joining the decoder next
    // leaves nobody using the decompressor or the queue, and only then are both released.
    UnlinkFromGlobalList();
    SetStop();
    m_Thread.WaitForExit(true);
    DeleteDecompressor();
    // The queue is moved to a local because ReleaseWebStreamBlock locks the queue mutex itself,
    // and that mutex is not recursive.
    std::deque<QueuedBlock> queue;
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        queue.swap(m_Queue);
    }
    for (const QueuedBlock& node : queue)
        ReleaseWebStreamBlock(*this, node.block);
}

void WebStream::Retain()
{
    MutexAutoLock lock(GetWebStreamLock());
    ++m_ReferenceCount;
}

void WebStream::Release()
{
    bool destroy = false;
    {
        MutexAutoLock lock(GetWebStreamLock());
        destroy = --m_ReferenceCount <= 0;
    }
    // Destroyed outside the lock: the decoder thread it joins may be waiting for the lock.
    if (destroy)
    {
        // The destructor is private, so the stream destroys itself here and then frees its memory
        // under the label Create used. No member may be touched after this.
        this->~WebStream();
        FreeWithLabel(this, kMemFile);
    }
}

void WebStream::UnlinkFromGlobalList()
{
    MutexAutoLock lock(GetWebStreamLock());
    // Makes a second call harmless: UpdateProgress unlinks a stream whose levels are all complete,
    // and the destructor calls this again.
    if (!m_Linked)
        return;
    if (m_Previous != nullptr)
        m_Previous->m_Next = m_Next;
    else
        s_FirstStream = m_Next;
    if (m_Next != nullptr)
        m_Next->m_Previous = m_Previous;
    m_Previous = m_Next = nullptr;
    m_Linked = false;
}

bool IsWebStreamInGlobalList(const WebStream* stream)
{
    MutexAutoLock lock(GetWebStreamLock());
    return stream->m_Linked;
}

std::string WebStream::GetCacheName() const
{
    MutexAutoLock lock(GetWebStreamLock());
    return m_CacheName;
}

void WebStream::SetStop()
{
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        m_Stop.store(true);
    }
    m_QueueChanged.notify_all();
}

void WebStream::Fail(const std::string& text)
{
    {
        MutexAutoLock lock(GetWebStreamLock());
        // The first error wins. The text therefore does not change once the flag is set, which is
        // why GetError can return a reference without locking.
        if (m_Error.load())
            return;
        m_ErrorText = text;
        m_Error.store(true, std::memory_order_release);
        if (WebStreamDecompressor* decompressor = GetDecompressor())
            decompressor->ClearDirectory();
    }
    // A feeder waiting for a block gives up.
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
    }
    m_QueueChanged.notify_all();
}

// --- Feeding ---

size_t WebStream::Feed(const uint8_t* data, size_t size, bool complete)
{
    size_t copied = 0;
    while (copied < size)
    {
        uint8_t* block = nullptr;
        size_t position = 0;
        {
            // A partly filled block is always the newest: take it out while it is filled.
            std::lock_guard<std::mutex> lock(m_QueueMutex);
            if (!m_Queue.empty() && m_Queue.back().used < kWebStreamBlockSize)
            {
                block = m_Queue.back().block;
                position = m_Queue.back().used;
                m_Queue.pop_back();
            }
        }
        if (block == nullptr)
        {
            block = AcquireWebStreamBlock(*this);
            if (block == nullptr)
                return copied;
        }
        const size_t chunk = std::min(size_t(kWebStreamBlockSize) - position, size - copied);
        std::memcpy(block + position, data + copied, chunk);
        copied += chunk;
        {
            std::lock_guard<std::mutex> lock(m_QueueMutex);
            m_Queue.push_back(QueuedBlock{position + chunk, block});
        }
        // A partly filled block wakes nobody, because the decoder would not take it before the
        // download is complete.
        if (position + chunk == kWebStreamBlockSize)
            m_QueueChanged.notify_all();
    }
    if (complete)
    {
        {
            // Set only after the last block is queued, and under the mutex, so a decoder about to
            // sleep cannot miss it.
            std::lock_guard<std::mutex> lock(m_QueueMutex);
            m_DownloadComplete.store(true, std::memory_order_release);
        }
        m_QueueChanged.notify_all();
    }
    return copied;
}

void WebStream::Stop()
{
    // Blocks not yet decoded stay in the queue until the destructor hands them back.
    SetStop();
    m_Thread.WaitForExit(true);
}

void WebStream::WaitForDecoding()
{
    // Only a complete download lets the decoder end by itself.
    if (IsDownloadComplete())
        m_Thread.WaitForExit(false);
    // Joining the decoder does not count levels. This step does, so IsDone can reflect the decoded
    // data without waiting for the next frame.
    UpdateProgress();
}

// --- Decoder thread ---

void* WebStream::DecodeThread(void* userData)
{
    static_cast<WebStream*>(userData)->Decode();
    return nullptr;
}

void WebStream::Decode()
{
    while (!m_Stop.load())
    {
        // Read before looking at the queue: if it is already true, no block can follow, so an
        // empty queue means the end. Read afterwards, a last block queued in between could be
        // skipped. A stale false only costs another turn of the loop.
        const bool complete = m_DownloadComplete.load(std::memory_order_acquire);
        QueuedBlock node{0, nullptr};
        {
            std::unique_lock<std::mutex> lock(m_QueueMutex);
            // Before the download is complete only full blocks are taken: the newest may still grow.
            if (!m_Queue.empty() && (complete || m_Queue.front().used == kWebStreamBlockSize))
            {
                node = m_Queue.front();
                m_Queue.pop_front();
            }
            else if (!complete)
            {
                m_QueueChanged.wait_for(lock, kPollInterval, [this] {
                    return m_Stop.load() || m_DownloadComplete.load() ||
                           (!m_Queue.empty() && m_Queue.front().used == kWebStreamBlockSize);
                });
                continue;
            }
        }
        if (node.block != nullptr)
        {
            const bool ok = ProcessBlock(node.block, node.used);
            // Handed back even when decoding failed, so the in-flight count stays right and a
            // waiting feeder wakes.
            ReleaseWebStreamBlock(*this, node.block);
            if (!ok)
                return;
            continue;
        }

        // The download is complete and every block is decoded.
        if (!IsHeaderParsed())
        {
            // Nothing (or not enough for a header) ever arrived.
            Fail("Invalid Kavra Web File (Can't parse header).");
            return;
        }
        if (CheckLength())
            return;
        if (WebStreamDecompressor* decompressor = GetDecompressor())
        {
            decompressor->Finish();
            if (decompressor->HasError())
                Fail(decompressor->GetError());
        }
        m_Finished.store(true, std::memory_order_release);
        return;
    }
    // Reached only through a stop. The finished flag stays unset, so a stream cut off this way
    // does not pass for a fully decoded one.
    if (WebStreamDecompressor* decompressor = GetDecompressor())
        decompressor->Finish();
}

bool WebStream::ParseHeader(const uint8_t* data, size_t size)
{
    std::string error;
    if (!ParseWebStreamFirstBlock(m_Header, data, size, error))
    {
        Fail(error);
        // ProcessBlock still returns true after a bad header, so it is the stop flag that ends the
        // decode loop.
        SetStop();
        return false;
    }
    // Stored after the header is filled in, so a thread that sees the flag can read the header
    // without a lock.
    m_HeaderParsed.store(true, std::memory_order_release);
    return true;
}

bool WebStream::ProcessBlock(const uint8_t* data, size_t size)
{
    const uint8_t* payload = data;
    size_t payloadSize = size;
    if (!IsHeaderParsed())
    {
        if (ParseHeader(data, size))
        {
            // Only the first block carries the header. With a 100-byte header, a full block leaves
            // 130972 bytes of payload.
            payload += m_Header.headerSize;
            payloadSize -= m_Header.headerSize;
        }
        else
            payload = nullptr;
    }
    WebStreamDecompressor* decompressor = GetDecompressor();
    // True only for the call that makes the decompressor. No earlier payload has been consumed
    // then, so the same bytes can be replayed into another one.
    const bool created = decompressor == nullptr && IsHeaderParsed();
    if (created)
        decompressor = CreateDecompressor(true);
    if (payload == nullptr || decompressor == nullptr || payloadSize == 0)
    {
        m_PayloadBytesFed.fetch_add(uint32_t(payloadSize));
        return true;
    }

    decompressor->Process(payload, payloadSize);
    if (!decompressor->HasError())
    {
        m_PayloadBytesFed.fetch_add(uint32_t(payloadSize));
        return true;
    }
    if (created && !GetCacheName().empty())
    {
        // The very first payload could not be written to the cache: decode into memory instead.
        decompressor->Finish();
        DeleteDecompressor();
        {
            MutexAutoLock lock(GetWebStreamLock());
            m_CacheName.clear();
        }
        decompressor = CreateDecompressor(false);
        decompressor->Process(payload, payloadSize);
        if (!decompressor->HasError())
        {
            m_PayloadBytesFed.fetch_add(uint32_t(payloadSize));
            return true;
        }
    }
    const std::string error = decompressor->GetError();
    decompressor->Finish();
    Fail(error);
    return false;
}

WebStreamDecompressor* WebStream::CreateDecompressor(bool allowCacheWriter)
{
    MutexAutoLock lock(GetWebStreamLock());
    if (!IsHeaderParsed())
        return nullptr;
    // An empty cache name means decoding into memory, as does the retry after a failed first cache
    // write.
    const bool toCache = allowCacheWriter && !m_CacheName.empty();
    WebStreamDecompressor* decompressor = nullptr;
    if (m_Header.compressed)
    {
        if (toCache)
            decompressor = KAVRA_NEW(LzmaCacheWriter, kMemFile)(m_Header, m_ExpectedCRC, m_CacheName, m_CacheVersion);
        if (decompressor == nullptr)
            decompressor = KAVRA_NEW(LzmaMemoryDecompressor, kMemFile)(m_Header, m_ExpectedCRC);
    }
    else
    {
        // The header check guarantees complete file size >= header size for stored payloads.
        const uint32_t expectedSize = m_Header.GetStoredPayloadSize();
        if (toCache)
            decompressor = KAVRA_NEW(RawCacheWriter, kMemFile)(expectedSize, m_ExpectedCRC, m_CacheName, m_CacheVersion);
        if (decompressor == nullptr)
            decompressor = KAVRA_NEW(RawMemoryDecompressor, kMemFile)(expectedSize, m_ExpectedCRC);
    }
    // A stream that cannot write to the cache decodes into memory, and its consumer sees the
    // cache name cleared, as after a failed first cache block.
    if (toCache && decompressor->IsMemoryKind())
        m_CacheName.clear();
    // Published last, so a thread that loads the pointer sees a fully constructed decompressor.
    m_Decompressor.store(decompressor, std::memory_order_release);
    return decompressor;
}

void WebStream::DeleteDecompressor()
{
    // UpdateProgress holds this same lock for its whole step, so it cannot be left using a
    // decompressor deleted here.
    MutexAutoLock lock(GetWebStreamLock());
    WebStreamDecompressor* decompressor = m_Decompressor.exchange(nullptr);
    KavraDeleteWithLabel(decompressor, kMemFile);
}

bool WebStream::CheckLength()
{
    WebStreamDecompressor* decompressor = GetDecompressor();
    // True means the stream was ended here with an error. An earlier error returns false, so its
    // text is kept. For example, 900 bytes processed out of 1000 fails the stream.
    if (decompressor == nullptr || HasError() || decompressor->GetProcessedSize() == decompressor->GetTotalSize())
        return false;
    decompressor->Finish();
    Fail("Bad file length.");
    m_Finished.store(true, std::memory_order_release);
    return true;
}

// --- Progress (main thread) ---

void WebStream::UpdateProgress()
{
    MutexAutoLock lock(GetWebStreamLock());
    WebStreamDecompressor* decompressor = GetDecompressor();
    if (HasError() || decompressor == nullptr || !IsHeaderParsed())
        return;
    // No level to wait for: ready at once.
    if (m_Header.levelsBeforeStart == 0)
        m_ReadyToStart = true;
    const uint32_t processed = decompressor->GetProcessedSize();
    size_t complete = size_t(m_LevelsComplete);
    // Counts levels in order and stops at the first incomplete one. With data ends of 100, 250 and
    // 400 and 300 bytes processed, the count becomes 2.
    while (complete < m_Header.levels.size() && m_Header.levels[complete].dataEnd <= processed)
        ++complete;
    if (complete == size_t(m_LevelsComplete))
        return;
    // Both early returns below leave m_LevelsComplete unchanged, so the same levels are found
    // again on the next step. In cache mode no level counts until the decoder has finished.
    if (decompressor->IsMemoryKind())
    {
        // The directory may not have arrived yet: the next frame tries again.
        if (!decompressor->TryReadDirectory(true))
            return;
    }
    else if (!IsFinished())
        return;
    m_LevelsComplete = int32_t(complete);
    m_ReadyToStart = uint32_t(m_LevelsComplete) >= m_Header.levelsBeforeStart;
    if (complete == m_Header.levels.size())
        UnlinkFromGlobalList();
}

void UpdateAllWebStreams()
{
    // Held for the whole walk. A stream being destroyed must take this lock to unlink itself, so
    // the saved next pointer stays valid.
    MutexAutoLock lock(GetWebStreamLock());
    for (WebStream* stream = s_FirstStream; stream != nullptr;)
    {
        // A step may unlink its stream.
        WebStream* next = stream->m_Next;
        stream->UpdateProgress();
        stream = next;
    }
}

bool WebStream::IsDone() const
{
    if (HasError())
        return true;
    // The CRC covers the whole stream, so with one expected, completed levels are not enough and
    // decoding must have finished.
    if (m_ExpectedCRC != 0 && !IsFinished())
        return false;
    return m_ReadyToStart;
}

float WebStream::GetStartProgress() const
{
    if (!IsHeaderParsed())
        return 0.0f;
    // No level to wait for.
    if (m_Header.levelsBeforeStart == 0)
        return 1.0f;
    // The count becomes an index: with 2 levels before start, the progress is that of level 1.
    return GetProgressForLevel(int32_t(m_Header.levelsBeforeStart) - 1);
}

float WebStream::GetProgressForLevel(int32_t level) const
{
    if (!IsHeaderParsed())
        return 0.0f;
    if (level < 0 || size_t(level) >= m_Header.levels.size())
    {
        ErrorString("GetProgressForLevel level index is out of range");
        return 0.0f;
    }
    if (m_LevelsComplete > level)
        return 1.0f;
    const uint32_t payloadEnd = m_Header.levels[size_t(level)].payloadEnd;
    if (payloadEnd == 0)
        return 1.0f;
    // Measured in payload bytes handed to the decompressor, not in decoded bytes: 250 of 1000
    // gives 0.25. Blocks may run past the level's end, hence the clamp, and 1.0 can show before
    // the level is counted as complete.
    const float progress = float(GetPayloadBytesFed()) / float(payloadEnd);
    return std::clamp(progress, 0.0f, 1.0f);
}
