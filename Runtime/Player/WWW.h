#pragma once
// The engine's download object: one transfer (http, https or file URL) with optional POST data and
// request headers, run on a thread of its own, whose received bytes, progress, response headers
// and error the scripts read through KavraEngine.WWW. Reference counted: the script wrapper, a
// coroutine waiting for it, a web stream or a streaming clip may each hold it.
//
// When the first received bytes are a web-stream header, the download also feeds a web stream, so
// that a compressed bundle is decoded while it arrives.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "Runtime/Foundation/Thread.h"
#include "Runtime/Objects/DelayedCallManager.h"

class Object;
class WebStream;

enum WWWAccessPolicy
{
    kWWWAccessAllowed = 1,
};

enum WWWType
{
    kWWWTypeCurl = 0,
    kWWWTypeCached = 2,
};

// Limits of every transfer. The defaults are generous; tests and hosts may tighten them.
struct WWWSettings
{
    // Seconds to wait for a connection (0: the transport's own default).
    long connectTimeoutSeconds = 60;
    // Redirects followed before the transfer fails.
    long maxRedirects = 20;
    // Bytes reserved ahead from an announced length; beyond that the buffer grows as data arrives.
    uint64_t maxPreallocation = 32ull << 20;
    // Bytes one download may hold at most.
    uint64_t maxDownloadSize = 16ull << 30;
};
WWWSettings GetWWWSettings();
void SetWWWSettings(const WWWSettings& settings);

// Counters of the data path, for the benchmarks: bytes received, bytes moved again when the buffer
// was reallocated to a new address, and the number of reallocations.
struct WWWDataStatistics
{
    uint64_t bytesReceived = 0;
    uint64_t bytesMovedByGrowth = 0;
    uint64_t reallocations = 0;
    // The largest buffer capacity any download reserved.
    uint64_t largestCapacity = 0;
    // Times a download parsed its first bytes looking for a web-stream header.
    uint64_t headerChecks = 0;
};
WWWDataStatistics GetWWWDataStatistics();
void ResetWWWDataStatistics();

class WWW
{
public:
    typedef std::map<std::string, std::string> Headers;

    // A new download with reference count 1, owned by the caller. postLength < 0 means no POST
    // (also with postData set); null postData with a positive length, or postData with a length
    // of 0, is refused: the download is then over at once with the error and nothing is sent.
    // The cache arguments go to the web stream when the data turns out to be one.
    static WWW* Create(const char* url, const void* postData, int64_t postLength, const Headers& headers,
                       bool cached = false, int cacheVersion = 0, uint32_t expectedCRC = 0);

    void Retain();
    // Drops one reference; the last one stops a running transfer and destroys the download.
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    // Over: without a web stream, the transfer is over; with one, the stream is done, or the
    // transfer ended cancelled or with an error.
    bool IsDone() const;

    // Runs function(object, userData) on the main thread, from the delayed calls, once IsDone;
    // the download is held until then. cleanup(userData) runs when the call leaves the manager.
    // False (cleanup run) when no delayed call could be registered.
    static bool RunWhenDone(WWW* www, DelayedCallback* function, Object* object, void* userData,
                            CleanupDelayedCallData* cleanup);
    // The delayed-call function RunWhenDone registers (so that a behaviour's coroutines can cancel it).
    static DelayedCallback* GetRunWhenDoneCallback();

    // Hands newly received bytes to the web stream, recognising one first. complete: the transfer
    // has ended successfully and this is the last feed.
    void FeedWebStream(bool complete);

    // The data, waiting for the end of the download first.
    virtual const uint8_t* GetData() = 0;
    virtual const uint8_t* PeekData() = 0;
    virtual size_t GetSize() = 0;
    virtual size_t PeekSize() = 0;
    // Seconds left (0 when done).
    virtual double GetTimeLeft() = 0;
    // Readers of partial data hold the data lock while they read PeekData / PeekSize.
    virtual void LockData() = 0;
    virtual void UnlockData() = 0;
    virtual void Cancel() = 0;
    virtual float GetProgress() = 0;
    virtual float GetUploadProgress() = 0;
    // The error text; empty when there is none.
    virtual std::string GetError() = 0;
    virtual void SetError(const std::string& /*error*/) {}
    virtual const char* GetUrl() = 0;
    virtual std::string GetResponseHeaders() = 0;
    // Whether the data may be read now; logs why not.
    virtual bool CanReadData();
    virtual void WaitUntilDone() = 0;
    virtual int GetAccessPolicy() { return kWWWAccessAllowed; }
    virtual int GetType() { return kWWWTypeCurl; }
    virtual WebStream* GetWebStream() { return m_WebStream; }
    virtual bool WentToCache();
    virtual void SetThreadPriority(int priority);
    virtual bool IsTransferOver() = 0;
    // The bundle a cached download produced (cached downloads only; null otherwise).
    virtual Object* GetCachedAssetBundle() { return nullptr; }
    // The status code of the last response (0 before any).
    virtual long GetResponseCode() { return 0; }

    int GetThreadPriority() const { return m_ThreadPriority; }
    bool IsCached() const { return m_Cached; }
    int GetCacheVersion() const { return m_CacheVersion; }
    uint32_t GetExpectedCRC() const { return m_ExpectedCRC; }

protected:
    WWW(bool cached, int cacheVersion, uint32_t expectedCRC);
    virtual ~WWW();
    template<typename T> friend void KavraDeleteWithLabel(T* ptr, MemoryLabel label);

    // Set once the transfer ended cancelled or with an error (the stream gets no final feed).
    virtual bool TransferEndedWithoutFinalFeed() { return false; }
    // The complete size the recognised web-stream header announces (0 when none).
    uint64_t GetWebStreamCompleteSize() const { return m_WebStreamCompleteSize.load(std::memory_order_acquire); }

    std::atomic<WebStream*> m_WebStream{nullptr};
    bool m_HeaderChecked = false;
    size_t m_BytesFed = 0;
    // Received size below which the header check need not run again.
    size_t m_HeaderCheckNeeds = 0;
    std::atomic<uint64_t> m_WebStreamCompleteSize{0};
    bool m_Cached;
    int m_CacheVersion;
    uint32_t m_ExpectedCRC;
    std::atomic<int> m_ThreadPriority{kNormalPriority};
    std::string m_ResponseHeaders;
    std::atomic<int> m_RefCount{1};
};

// URL and proxy text as it may appear in the log: user information and the query string are
// replaced by "***" (tokens and passwords stay out of log files).
std::string MaskURLForLog(const std::string& url);

// The user agent every transfer sends.
const char* GetWWWUserAgent();

// Texture work on a download belongs to the texture subsystem, above the player core; it installs
// these when it starts. Until then the texture script calls answer null.
struct WWWTextureHooks
{
    // A new Texture2D from the download's data (no data when it may not be read); null on failure.
    Object* (*createTexture)(WWW& www, bool readable, bool nonReadable) = nullptr;
    // Loads the download's data into the texture.
    void (*loadImageIntoTexture)(WWW& www, Object& texture) = nullptr;
    // Turns an object given by the script into the Texture2D it is, or null.
    Object* (*asTexture2D)(Object* object) = nullptr;
};
WWWTextureHooks& GetWWWTextureHooks();

// Whether scripts may read the screen back (Texture2D.ReadPixels). Cleared for good once a texture
// is filled from a download without cross-domain permission.
bool GetScreenReadable();
void SetScreenReadable(bool readable);

// Cached downloads live with the download cache; it installs the creator. Null: the managed
// constructor with a version makes a plain download that does not go to the cache.
typedef WWW* WWWCachedCreator(const char* url, int version, uint32_t crc);
void SetWWWCachedCreator(WWWCachedCreator* creator);
WWWCachedCreator* GetWWWCachedCreator();
