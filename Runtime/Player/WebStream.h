#pragma once
// A web stream being decoded while its bytes arrive: the feeder (a download's transfer thread, or
// the main thread for a memory buffer) copies bytes into 128 KB blocks, the stream's own decoder
// thread parses the header from the first block and hands the payload to a decompressor, and
// the main thread advances the level progress once per frame (UpdateAllWebStreams).
//
// A stream is made once ParseWebStreamHeader accepted its first bytes, with one reference held
// by its creator; Release destroys it with the last reference. Errors are kept as text on the
// stream; nothing is thrown across threads.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "Runtime/Foundation/Thread.h"
#include "Runtime/Player/WebStreamDecompressor.h"
#include "Runtime/Player/WebStreamHeader.h"

enum
{
    kWebStreamBlockSize = 131072,     // fed bytes are queued in blocks of this size
    kWebStreamMaxBlocksInFlight = 9,  // per stream: a faster feeder waits for the decoder
    kWebStreamMaxPooledBlocks = 4,    // free blocks kept for all streams together
};

class WebStream
{
public:
    // Makes a stream (label "File") holding one reference for the caller, starts its decoder
    // thread and links it into the list of live streams. An empty cache name decodes into memory;
    // expectedCRC 0 skips the CRC check.
    static WebStream* Create(const std::string& cacheName, int32_t cacheVersion, uint32_t expectedCRC);
    WebStream(const WebStream&) = delete;
    WebStream& operator=(const WebStream&) = delete;

    void Retain();
    // The release that brings the count to 0 stops the decoder and destroys the stream.
    void Release();

    // Copies the bytes into the block queue; complete marks the download's end (after the copy).
    // Returns the bytes copied: fewer than size when the stream failed or was stopped.
    size_t Feed(const uint8_t* data, size_t size, bool complete);
    // Asks the decoder thread to stop and joins it.
    void Stop();
    // After the final Feed: joins the decoder thread (it ends once every block is decoded), then
    // runs UpdateProgress. Returns at once (after UpdateProgress) when the download is not complete.
    void WaitForDecoding();
    // Main thread: counts the levels decoded since the last step and sets ready-to-start.
    void UpdateProgress();

    // True on error; else false while a CRC is expected and decoding has not finished; else
    // whether the levels before start are complete.
    bool IsDone() const;
    // Progress towards ready-to-start in [0, 1], and the same for any level.
    float GetStartProgress() const;
    float GetProgressForLevel(int32_t level) const;

    // The decompressor (null until the header is parsed); its directory lists the decoded files.
    // Consumers read it on the main thread once IsDone answers true.
    WebStreamDecompressor* GetDecompressor() const { return m_Decompressor.load(std::memory_order_acquire); }
    int32_t GetAssetBundleInstanceID() const { return m_AssetBundleInstanceID; }
    void SetAssetBundleInstanceID(int32_t instanceID) { m_AssetBundleInstanceID = instanceID; }
    // A copy: a cache-writing stream that cannot write its first block clears it on the decoder thread.
    std::string GetCacheName() const;
    int32_t GetCacheVersion() const { return m_CacheVersion; }
    uint32_t GetExpectedCRC() const { return m_ExpectedCRC; }
    bool HasError() const { return m_Error.load(std::memory_order_acquire); }
    // Meaningful once HasError answers true.
    const std::string& GetError() const { return m_ErrorText; }
    // The decoder thread follows the download's or the preload thread's priority.
    void SetDecoderThreadPriority(ThreadPriority priority) { m_Thread.SetPriority(priority); }

    bool IsHeaderParsed() const { return m_HeaderParsed.load(std::memory_order_acquire); }
    // The parsed header; meaningful once IsHeaderParsed answers true.
    const WebStreamHeader& GetHeader() const { return m_Header; }
    bool IsDownloadComplete() const { return m_DownloadComplete.load(std::memory_order_acquire); }
    bool IsFinished() const { return m_Finished.load(std::memory_order_acquire); }
    bool IsReadyToStart() const { return m_ReadyToStart; }
    int32_t GetLevelsComplete() const { return m_LevelsComplete; }
    uint32_t GetPayloadBytesFed() const { return m_PayloadBytesFed.load(std::memory_order_acquire); }
    int32_t GetBlocksInFlight() const { return m_BlocksInFlight.load(); }

private:
    friend uint8_t* AcquireWebStreamBlock(WebStream& stream);
    friend void ReleaseWebStreamBlock(WebStream& stream, uint8_t* block);
    friend void UpdateAllWebStreams();
    friend bool IsWebStreamInGlobalList(const WebStream* stream);

    WebStream(const std::string& cacheName, int32_t cacheVersion, uint32_t expectedCRC);
    ~WebStream();

    struct QueuedBlock
    {
        size_t used;
        uint8_t* block;
    };

    static void* DecodeThread(void* userData);
    void Decode();
    bool ProcessBlock(const uint8_t* data, size_t size);
    bool ParseHeader(const uint8_t* data, size_t size);
    WebStreamDecompressor* CreateDecompressor(bool allowCacheWriter);
    void DeleteDecompressor();
    bool CheckLength();
    // Records the error (text first, then the flag) and forgets the listed files, under the
    // global lock so the main thread's progress step sees both or neither.
    void Fail(const std::string& text);
    void SetStop();
    void UnlinkFromGlobalList();

    // Global list of live streams, guarded by the global lock.
    WebStream* m_Previous = nullptr;
    WebStream* m_Next = nullptr;
    bool m_Linked = false;

    std::atomic<int32_t> m_BlocksInFlight{0};
    std::string m_CacheName; // guarded by the global lock
    int32_t m_CacheVersion;
    int32_t m_LevelsComplete = 0;
    int32_t m_ReferenceCount = 0; // guarded by the global lock
    std::atomic<uint32_t> m_PayloadBytesFed{0};
    int32_t m_AssetBundleInstanceID = 0;
    uint32_t m_ExpectedCRC;

    bool m_ReadyToStart = false;
    std::atomic<bool> m_HeaderParsed{false};
    std::atomic<bool> m_Stop{false};
    std::atomic<bool> m_DownloadComplete{false};
    std::atomic<bool> m_Finished{false};
    std::atomic<bool> m_Error{false};
    std::string m_ErrorText;

    WebStreamHeader m_Header;
    Thread m_Thread;
    std::atomic<WebStreamDecompressor*> m_Decompressor{nullptr};

    // The block queue, oldest first; the condition wakes the decoder (new block, complete, stop)
    // and the feeder (a block handed back).
    std::mutex m_QueueMutex;
    std::condition_variable m_QueueChanged;
    std::deque<QueuedBlock> m_Queue;
};

// Runs UpdateProgress for every live stream, under the global lock. The player loop calls it
// once per frame.
void UpdateAllWebStreams();

// A 131072-byte block for the stream's queue. Waits (in steps of at most 0.05 s) while the stream
// holds 9 blocks; null when the stream failed or was stopped meanwhile, or memory ran out.
uint8_t* AcquireWebStreamBlock(WebStream& stream);
// Hands a block back: the pool keeps up to 4 free blocks, the rest are freed.
void ReleaseWebStreamBlock(WebStream& stream, uint8_t* block);
// Free blocks the pool holds now.
int32_t GetWebStreamBlockPoolCount();
// Whether the stream still gets per-frame progress steps.
bool IsWebStreamInGlobalList(const WebStream* stream);
