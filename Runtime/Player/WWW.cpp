/*
 * Downloads one URL per object on a thread of its own, collecting the body in a growing buffer
 * that can be read while it arrives. Create loads libcurl once, builds the download and starts its
 * thread; that thread runs the transfer, and curl's callbacks append bytes, follow the headers and
 * update progress. After each chunk the buffer is offered to a web stream, which is created if the
 * first bytes parse as a web stream header and then decodes alongside the transfer. The caller's
 * threads and the transfer thread share the buffer under a data mutex, the error text under
 * another, and the rest mostly through atomics. Completion is published last, so a caller that
 * sees the transfer over also sees its final state.
 */
#include "Runtime/Player/WWW.h"

#include <curl/curl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <mutex>

#include "Platform/Linux/OnDemandLibrary.h"
#include "Platform/Linux/ProxySettings.h"
#include "Platform/Linux/TimeSinceStartup.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Foundation/StringUtilities.h"
#include "Runtime/Player/EngineVersion.h"
#include "Runtime/Player/WebStream.h"
#include "Runtime/Player/WebStreamHeader.h"

namespace
{
// libcurl is opened when the first request starts: a game that never asks the network does not
// load it (with its TLS, compression and directory-service libraries) at start.
struct CurlLibrary
{
    // Taking each type from curl's own declaration keeps the exact signature, including the
    // variadic ones of easy_setopt and easy_getinfo. The pointers stay null until LoadCurl fills
    // them.
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_poll) multi_poll = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
};
CurlLibrary gCurl;
// Written inside the once-only LoadCurl, which Create runs before it starts a transfer thread, so
// Perform can read it without a lock.
bool gCurlLoaded = false;
std::once_flag gCurlInitOnce;

// Runs under call_once from Create. A failed load is reported here and not tried again: later
// requests find gCurlLoaded false and end in Perform without touching the null pointers.
void LoadCurl()
{
    const OnDemandSymbol symbols[] = {
        MakeOnDemandSymbol(gCurl.global_init, "curl_global_init"),
        MakeOnDemandSymbol(gCurl.easy_init, "curl_easy_init"),
        MakeOnDemandSymbol(gCurl.easy_cleanup, "curl_easy_cleanup"),
        MakeOnDemandSymbol(gCurl.easy_setopt, "curl_easy_setopt"),
        MakeOnDemandSymbol(gCurl.easy_getinfo, "curl_easy_getinfo"),
        MakeOnDemandSymbol(gCurl.easy_strerror, "curl_easy_strerror"),
        MakeOnDemandSymbol(gCurl.multi_init, "curl_multi_init"),
        MakeOnDemandSymbol(gCurl.multi_cleanup, "curl_multi_cleanup"),
        MakeOnDemandSymbol(gCurl.multi_add_handle, "curl_multi_add_handle"),
        MakeOnDemandSymbol(gCurl.multi_remove_handle, "curl_multi_remove_handle"),
        MakeOnDemandSymbol(gCurl.multi_perform, "curl_multi_perform"),
        MakeOnDemandSymbol(gCurl.multi_poll, "curl_multi_poll"),
        MakeOnDemandSymbol(gCurl.multi_info_read, "curl_multi_info_read"),
        MakeOnDemandSymbol(gCurl.multi_wakeup, "curl_multi_wakeup"),
        MakeOnDemandSymbol(gCurl.slist_append, "curl_slist_append"),
        MakeOnDemandSymbol(gCurl.slist_free_all, "curl_slist_free_all")};
    std::string error;
    gCurlLoaded = OpenLibraryOnDemand("libcurl.so.4", symbols, sizeof(symbols) / sizeof(symbols[0]), error);
    if (gCurlLoaded)
        gCurl.global_init(CURL_GLOBAL_DEFAULT);
    else
        ErrorString(("Web requests cannot run: " + error).c_str());
}

std::mutex gWWWSettingsMutex;
// Guarded by the mutex above. Each download copies the settings when it is constructed, so a later
// change affects new downloads and not running ones.
WWWSettings gWWWSettings;

// Totals over all downloads. They are atomics because every transfer thread adds to them without a
// common lock.
std::atomic<uint64_t> gBytesReceived{0};
std::atomic<uint64_t> gBytesMovedByGrowth{0};
std::atomic<uint64_t> gReallocations{0};
std::atomic<uint64_t> gLargestCapacity{0};
std::atomic<uint64_t> gHeaderChecks{0};

WWWTextureHooks gTextureHooks;
std::atomic<WWWCachedCreator*> gCachedCreator{nullptr};

const char kUserAgent[] = "KavraPlayer/" KAVRA_VERSION_TEXT " (https://kavra-engine.example)";
// Bytes kept of an error text; SetError, SetStatusError and Perform each cut longer messages to
// this length.
const size_t kMaxErrorLength = 255;

// The download buffer. Small buffers live on the heap (realloc); from kMappedBufferSize on they are
// page mappings that grow by remapping, so a large download is never copied to grow.
const size_t kMappedBufferSize = 1u << 20;

// Rounds up to whole pages: with 4096-byte pages 5000 becomes 9095 / 4096 = 2 pages, 8192 bytes,
// while 8192 stays 8192.
size_t RoundToPages(size_t size)
{
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    return (size + page - 1) / page * page;
}

// Grows the buffer to capacity bytes keeping its first used bytes; copied tells how many bytes were
// copied to do so. False (buffer unchanged) when memory ran out.
bool GrowDownloadBuffer(uint8_t* data, uint64_t oldCapacity, bool& mapped, size_t capacity, size_t used,
                        uint8_t*& grown, uint64_t& copied)
{
    copied = 0;
    if (capacity < kMappedBufferSize)
    {
        // A mapped buffer does not reach this branch: Reserve asks only for more than the present
        // capacity, and a mapped one already has at least kMappedBufferSize. When realloc fails
        // the old block is still valid, so the caller keeps its data.
        grown = (uint8_t*)realloc(data, capacity);
        if (grown == nullptr)
            return false;
        // realloc may extend the block in place; only a changed address counts as bytes moved.
        if (data != nullptr && grown != data)
            copied = used;
        return true;
    }
    // Leaves headroom so that rounding up cannot wrap around, for pages of up to 65536 bytes.
    if (capacity > std::numeric_limits<size_t>::max() - 65536)
        return false;
    const size_t newSize = RoundToPages(capacity);
    if (mapped)
    {
        // The caller stores the capacity it asked for, not the rounded size, so the old length is
        // rounded again here to match the real mapping. With 4096-byte pages a capacity of 1500000
        // is a mapping of 367 pages, 1503232 bytes. If the remap fails, the old mapping is
        // untouched.
        void* moved = mremap(data, RoundToPages((size_t)oldCapacity), newSize, MREMAP_MAYMOVE);
        if (moved == MAP_FAILED)
            return false;
        grown = (uint8_t*)moved;
        return true;
    }
    // First step from heap to pages, or a first allocation that is already large. This is the one
    // growth to mapped pages that copies; later ones go through mremap.
    void* block = mmap(nullptr, newSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return false;
    if (data != nullptr)
    {
        memcpy(block, data, used);
        copied = used;
        free(data);
    }
    grown = (uint8_t*)block;
    // Set only once the heap block is gone, because the flag decides between munmap and free in
    // FreeDownloadBuffer.
    mapped = true;
    return true;
}

// Needs the same capacity and mapped flag the last growth left behind: munmap gets the length by
// rounding that capacity, and a heap block must go to free.
void FreeDownloadBuffer(uint8_t* data, uint64_t capacity, bool mapped)
{
    if (data == nullptr)
        return;
    if (mapped)
        munmap(data, RoundToPages((size_t)capacity));
    else
        free(data);
}

// A text shorter than the prefix does not match, since its terminating zero stops the loop; an
// empty prefix matches everything.
bool StartsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix != 0; ++text, ++prefix)
    {
        if (*text == 0 || ToLower(*text) != ToLower(*prefix))
            return false;
    }
    return true;
}
}

WWWSettings GetWWWSettings()
{
    std::lock_guard<std::mutex> lock(gWWWSettingsMutex);
    return gWWWSettings;
}

void SetWWWSettings(const WWWSettings& settings)
{
    std::lock_guard<std::mutex> lock(gWWWSettingsMutex);
    gWWWSettings = settings;
}

// Each counter is read on its own, so while downloads run the values can come from slightly
// different moments.
WWWDataStatistics GetWWWDataStatistics()
{
    WWWDataStatistics statistics;
    statistics.bytesReceived = gBytesReceived.load();
    statistics.bytesMovedByGrowth = gBytesMovedByGrowth.load();
    statistics.reallocations = gReallocations.load();
    statistics.largestCapacity = gLargestCapacity.load();
    statistics.headerChecks = gHeaderChecks.load();
    return statistics;
}

void ResetWWWDataStatistics()
{
    gBytesReceived.store(0);
    gBytesMovedByGrowth.store(0);
    gReallocations.store(0);
    gLargestCapacity.store(0);
    gHeaderChecks.store(0);
}

WWWTextureHooks& GetWWWTextureHooks()
{
    return gTextureHooks;
}

namespace
{
bool s_ScreenReadable = true;
}

bool GetScreenReadable()
{
    return s_ScreenReadable;
}

void SetScreenReadable(bool readable)
{
    s_ScreenReadable = readable;
}

void SetWWWCachedCreator(WWWCachedCreator* creator)
{
    gCachedCreator.store(creator);
}

WWWCachedCreator* GetWWWCachedCreator()
{
    return gCachedCreator.load();
}

const char* GetWWWUserAgent()
{
    return kUserAgent;
}

// Hides the credentials and the query and keeps what helps to recognise the request:
// "user:pw@host/a?k=v#f" becomes "***@host/a?***#f". Error texts and the proxy message pass
// through here, so URLs meant for a log should too.
std::string MaskURLForLog(const std::string& url)
{
    std::string masked = url;
    // The authority starts after "scheme://" (or at the start for "user:pass@host:port" proxies).
    size_t authorityStart = masked.find("://");
    authorityStart = authorityStart == std::string::npos ? 0 : authorityStart + 3;
    size_t authorityEnd = masked.find_first_of("/?#", authorityStart);
    if (authorityEnd == std::string::npos)
        authorityEnd = masked.size();
    // The last '@' of the authority ends the credentials, so a password that itself contains '@'
    // is hidden whole. Searching back from the authority's end keeps an '@' in the path out of it,
    // and the zero test keeps the subtraction from wrapping when the authority ends at position 0.
    size_t at = masked.rfind('@', authorityEnd == 0 ? 0 : authorityEnd - 1);
    if (at != std::string::npos && at >= authorityStart && at < authorityEnd)
    {
        masked.replace(authorityStart, at - authorityStart, "***");
        authorityEnd = authorityEnd - (at - authorityStart) + 3;
    }
    size_t query = masked.find('?', authorityStart);
    if (query != std::string::npos)
    {
        // The query runs up to the fragment, or to the end of the text when there is none; the
        // fragment stays readable.
        size_t fragment = masked.find('#', query);
        masked.replace(query + 1, (fragment == std::string::npos ? masked.size() : fragment) - query - 1, "***");
    }
    return masked;
}

// --- The web stream a download feeds ---

namespace
{
// The stream decodes into the cache under the URL when the download goes to the cache.
WebStream* CreateWebStreamForDownload(WWW& www)
{
    WebStream* stream = WebStream::Create(www.IsCached() ? std::string(www.GetUrl()) : std::string(),
                                          www.IsCached() ? www.GetCacheVersion() : 0, www.GetExpectedCRC());
    // The stream appears in the middle of a download, so a priority chosen earlier has to be
    // passed on now; SetThreadPriority reaches the stream directly only once it exists.
    if (stream != nullptr)
        stream->SetDecoderThreadPriority((ThreadPriority)www.GetThreadPriority());
    return stream;
}
}

// --- The base ---

WWW::WWW(bool cached, int cacheVersion, uint32_t expectedCRC)
    : m_Cached(cached)
    , m_CacheVersion(cacheVersion)
    , m_ExpectedCRC(expectedCRC)
{
}

WWW::~WWW()
{
}

void WWW::Retain()
{
    m_RefCount.fetch_add(1, std::memory_order_acq_rel);
}

// fetch_sub returns the count before the subtraction, so the caller that takes it from 1 to 0
// deletes. For a curl download that runs a destructor which waits for the transfer thread, so the
// last release can block and must not come from that thread.
void WWW::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) - 1 == 0)
    {
        WWW* self = this;
        KAVRA_DELETE(self, kMemCurl);
    }
}

// A plain download is done when its transfer is over. With a web stream the decoding has to finish
// as well, unless the transfer failed: the stream was then never told that its data is complete,
// and waiting for it might not end.
bool WWW::IsDone() const
{
    WWW* self = const_cast<WWW*>(this);
    if (m_WebStream == nullptr)
        return self->IsTransferOver();
    if (self->IsTransferOver() && self->TransferEndedWithoutFinalFeed())
        return true;
    return m_WebStream.load()->IsDone();
}

// Once a stream exists its cache name decides; before that the answer is what the request asked
// for.
bool WWW::WentToCache()
{
    if (m_WebStream != nullptr)
        return !m_WebStream.load()->GetCacheName().empty();
    return m_Cached;
}

void WWW::SetThreadPriority(int priority)
{
    m_ThreadPriority = priority;
    if (m_WebStream != nullptr)
        m_WebStream.load()->SetDecoderThreadPriority((ThreadPriority)priority);
}

bool WWW::CanReadData()
{
    std::string error = GetError();
    if (!error.empty())
    {
        ErrorStringFormat("You are trying to load data from a www stream which had the following error when "
                          "downloading.\n%s",
                          error.c_str());
        return false;
    }
    if (IsDone())
        return true;
    if (StartsWithNoCase(GetUrl(), "file://"))
        return true;
    ErrorString("You are trying to load data from a www stream which has not completed the download yet.\nYou need "
                "to yield the download or wait until isDone returns true.");
    return false;
}

// Called on the transfer thread, with complete false after every chunk and true once at the end of
// a successful transfer. It first settles whether the data is a web stream, then hands the stream
// the bytes it has not seen. The data mutex is not recursive, so nothing called between LockData
// and UnlockData may lock it again.
void WWW::FeedWebStream(bool complete)
{
    if (!m_HeaderChecked)
    {
        LockData();
        size_t size = PeekSize();
        // A header still arriving is parsed again only once the bytes it declares are there (or,
        // before its size is known, half as many bytes again), so a long header is not re-read
        // from its start after every small chunk.
        if (size >= m_HeaderCheckNeeds || complete)
        {
            const uint8_t* data = PeekData();
            WebStreamHeader header;
            gHeaderChecks.fetch_add(1, std::memory_order_relaxed);
            int result = ParseWebStreamHeader(header, data, data + size);
            // Either the bytes are no web stream, or the download ended inside the header. The
            // data stays plain, and the flag stops further parsing.
            if (result == kWebStreamInvalid || (result == kWebStreamNeedsMoreData && complete))
                m_HeaderChecked = true;
            else if (result == kWebStreamNeedsMoreData)
                m_HeaderCheckNeeds = header.headerSize > size ? header.headerSize : size + size / 2 + 1;
            else
            {
                m_HeaderChecked = true;
                // This size stands in for a missing Content-Length: AppendData uses it to keep the
                // buffer from growing past what the stream will need.
                m_WebStreamCompleteSize.store(header.completeFileSize, std::memory_order_release);
                m_WebStream = CreateWebStreamForDownload(*this);
            }
        }
        UnlockData();
    }
    if (m_WebStream != nullptr)
    {
        LockData();
        size_t size = PeekSize();
        // The last call goes through even without new bytes, because the stream has to learn that
        // its input is complete.
        if (size > m_BytesFed || complete)
        {
            // Passes only the new part: with 3000 bytes fed and 5000 present, the stream gets 2000
            // bytes from offset 3000.
            m_WebStream.load()->Feed(PeekData() + m_BytesFed, size - m_BytesFed, complete);
            m_BytesFed = size;
        }
        UnlockData();
    }
}

// --- Waiting from the delayed calls ---

namespace
{
// One wait for one download. It holds a reference to the download and lives until
// RunWhenDoneCleanup frees it.
struct RunWhenDoneRecord
{
    WWW* www;
    DelayedCallback* function;
    Object* object;
    void* userData;
    CleanupDelayedCallData* cleanup;
};

// Matches by the record's address, so cancelling one wait leaves other waits on the same object
// running.
bool IsThisRecord(void* callUserData, void* predicateData)
{
    return callUserData == predicateData;
}

void RunWhenDonePoll(Object* object, void* userData)
{
    RunWhenDoneRecord* record = static_cast<RunWhenDoneRecord*>(userData);
    if (!record->www->IsDone())
        return;
    record->function(record->object, record->userData);
    // The call repeats until it cancels itself; its cleanup then releases the download.
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelCallDelayed(PPtr<Object>(object), &RunWhenDonePoll, &IsThisRecord, record);
}

// Runs when the delayed call goes away, whether the download finished or not. The download's
// reference is dropped before the caller's cleanup, so that cleanup must not count on this
// reference keeping the download alive.
void RunWhenDoneCleanup(void* userData)
{
    RunWhenDoneRecord* record = static_cast<RunWhenDoneRecord*>(userData);
    record->www->Release();
    if (record->cleanup != nullptr)
        record->cleanup(record->userData);
    KAVRA_DELETE(record, kMemCurl);
}
}

// RunWhenDone registers this poll and not the caller's function, so this is the pointer under
// which a wait is known to the delayed calls.
DelayedCallback* WWW::GetRunWhenDoneCallback()
{
    return &RunWhenDonePoll;
}

bool WWW::RunWhenDone(WWW* www, DelayedCallback* function, Object* object, void* userData,
                      CleanupDelayedCallData* cleanup)
{
    // The caller's cleanup runs on refusal too, so userData can be handed over without checking
    // the result first.
    if (www == nullptr || function == nullptr)
    {
        if (cleanup != nullptr)
            cleanup(userData);
        return false;
    }
    // Keeps the download alive while the poll reads it, even if its owner releases it meanwhile.
    www->Retain();
    RunWhenDoneRecord* record = KAVRA_NEW(RunWhenDoneRecord, kMemCurl){www, function, object, userData, cleanup};
    // Every pass of the frame, from the next one on, until done; the cleanup runs on failure too.
    return CallDelayed(&RunWhenDonePoll, PPtr<Object>(object), 0.0f, record, -1.0f, &RunWhenDoneCleanup,
                       FramePass | NotThisFrame);
}

// --- The libcurl download ---

namespace
{
class WWWCurl final : public WWW
{
public:
    WWWCurl(const char* url, bool cached, int cacheVersion, uint32_t expectedCRC);

    void Start(const void* postData, int64_t postLength, const Headers& headers);

    // Blocks until the transfer, and any decoding, has ended. The thread has been joined by then,
    // so the pointer is stable without the lock; the download still owns the memory.
    const uint8_t* GetData() override
    {
        WaitUntilDone();
        return m_Data;
    }
    // While the transfer runs, use the pointer only between LockData and UnlockData, because
    // growth can move the buffer. The size may still rise under the lock, but it never counts
    // bytes that are not yet written.
    const uint8_t* PeekData() override { return m_Data; }
    size_t GetSize() override
    {
        WaitUntilDone();
        return m_Size.load(std::memory_order_acquire);
    }
    size_t PeekSize() override { return m_Size.load(std::memory_order_acquire); }
    // Infinity until the progress callback has a total size and a rate to estimate from.
    double GetTimeLeft() override { return IsDone() ? 0.0 : m_ETA.load(); }
    void LockData() override { m_DataMutex.lock(); }
    void UnlockData() override { m_DataMutex.unlock(); }
    void Cancel() override;
    float GetProgress() override { return m_Progress.load(); }
    float GetUploadProgress() override { return m_UploadProgress.load(); }
    std::string GetError() override;
    void SetError(const std::string& error) override;
    const char* GetUrl() override { return m_URL.c_str(); }
    std::string GetResponseHeaders() override
    {
        std::lock_guard<std::mutex> lock(m_DataMutex);
        return m_ResponseHeaders;
    }
    void WaitUntilDone() override;
    void SetThreadPriority(int priority) override;
    bool IsTransferOver() override { return m_TransferOver.load(std::memory_order_acquire); }
    long GetResponseCode() override { return m_ResponseCode.load(); }

protected:
    // Protected, so owners drop a download with Release instead of deleting it.
    ~WWWCurl() override;
    bool TransferEndedWithoutFinalFeed() override { return m_EndedWithoutFinalFeed.load(std::memory_order_acquire); }

private:
    static void* TransferThread(void* userData);
    static size_t WriteCallback(char* data, size_t size, size_t count, void* userData);
    static size_t HeaderCallback(char* data, size_t size, size_t count, void* userData);
    static size_t ReadCallback(char* data, size_t size, size_t count, void* userData);
    static int ProgressCallback(void* userData, curl_off_t downloadTotal, curl_off_t downloadNow,
                                curl_off_t uploadTotal, curl_off_t uploadNow);

    int Perform();
    void SetupProxy(CURL* easy);
    size_t AppendData(const char* data, size_t size);
    // Under the data lock: capacity for at least needed bytes. False (error set) when refused.
    bool Reserve(uint64_t capacity, uint64_t needed);
    void OnHeaderLine(const char* line, size_t size);
    void SetStatusError(const std::string& status);

    WWWSettings m_Settings;
    // The capacity as requested, not rounded to pages; the mapping calls round it themselves.
    uint64_t m_Capacity = 0;
    // Large buffers are mapped pages, grown by remapping (no byte is copied).
    bool m_BufferMapped = false;
    curl_slist* m_HeaderList = nullptr;
    // Guards moving the buffer and the collected response headers. The transfer thread is the one
    // that grows the buffer, so it may read m_Data without this lock.
    std::mutex m_DataMutex;
    // Advanced only by the transfer thread, after the bytes are in place.
    std::atomic<size_t> m_Size{0};
    uint8_t* m_Data = nullptr;

    std::mutex m_ErrorMutex;
    std::string m_Error;
    // True while m_Error came from a status line. Such an error is provisional: a later response
    // or curl's own message may replace it, while one from SetError withstands both.
    bool m_ErrorFromStatus = false;

    // Set by Cancel and the destructor, and checked by the transfer loop and by each curl
    // callback.
    std::atomic<bool> m_Abort{false};
    std::atomic<float> m_Progress{0.0f};
    std::atomic<float> m_UploadProgress{0.0f};
    // From the response being received: its announced length (-1 none).
    int64_t m_AnnouncedLength = -1;
    std::atomic<double> m_ETA{std::numeric_limits<double>::infinity()};
    double m_StartTime;

    uint8_t* m_PostData = nullptr;
    // -1 means the request has no body; Start stores only sizes above 0.
    int64_t m_PostSize = -1;
    int64_t m_PostPosition = 0;
    // A copy, because the transfer thread reads the headers after Create has returned.
    Headers m_Headers;

    Thread m_Thread;
    bool m_ThreadStarted = false;
    // Lets several threads wait at once: one joins the transfer thread, the others block here
    // until it has, then find m_Joined set.
    std::mutex m_JoinMutex;
    bool m_Joined = false;
    std::string m_URL;
    std::atomic<int> m_TransferResult{0};
    std::atomic<long> m_ResponseCode{0};
    std::atomic<bool> m_TransferOver{false};
    std::atomic<bool> m_EndedWithoutFinalFeed{false};

    // The running transfer's multi handle, woken when the download is cancelled.
    std::mutex m_MultiMutex;
    // Non-null only while the transfer loop can use it. The mutex keeps a wake-up from reaching a
    // handle that Perform is about to destroy.
    CURLM* m_Multi = nullptr;
};

WWWCurl::WWWCurl(const char* url, bool cached, int cacheVersion, uint32_t expectedCRC)
    : WWW(cached, cacheVersion, expectedCRC)
    , m_Settings(GetWWWSettings())
    , m_StartTime(GetTimeSinceStartup())
    , m_URL(url != nullptr ? url : "")
{
}

// Bad post arguments or a thread that does not start leave a request that is already over and
// carries an error, so callers need no separate failure path. Null data with length 0 is a plain
// request without a body.
void WWWCurl::Start(const void* postData, int64_t postLength, const Headers& headers)
{
    if (postData == nullptr && postLength > 0)
    {
        m_TransferResult.store(-1);
        SetError("Internal error when creating request. Post data is NULL but length is larger than 0");
    }
    else if (postData != nullptr && postLength == 0)
    {
        m_TransferResult.store(-1);
        SetError("Error when creating request. POST request with a zero-sized post buffer is not supported.");
    }
    else
    {
        m_Headers = headers;
        if (postData != nullptr && postLength > 0)
        {
            // Copied because the thread sends the body after the caller may have freed its buffer.
            // All that the thread reads has to be set before Run.
            m_PostData = new uint8_t[(size_t)postLength];
            memcpy(m_PostData, postData, (size_t)postLength);
            m_PostSize = postLength;
        }
        m_Thread.SetName("KavraWWW");
        m_ThreadStarted = m_Thread.Run(&WWWCurl::TransferThread, this, 0, -1);
        if (m_ThreadStarted)
            return;
        m_TransferResult.store(-1);
        SetError("WWW: unable to start the transfer thread");
    }
    m_Progress.store(1.0f);
    m_UploadProgress.store(1.0f);
    m_ETA.store(0.0);
    // Stored before m_TransferOver, as in TransferThread: IsDone looks at this flag once it sees
    // the transfer over, and must not find the old value.
    m_EndedWithoutFinalFeed.store(true, std::memory_order_release);
    m_TransferOver.store(true, std::memory_order_release);
}

// Stops the transfer, waits for the thread, and only then frees what the thread uses. The wait has
// to happen here and not in the base destructor, because the thread calls virtual functions and
// uses members that are gone by then.
WWWCurl::~WWWCurl()
{
    // Set before the wake-up, so that the loop finds it when its poll returns. If m_Multi is not
    // published yet, the loop's first check sees the flag instead.
    m_Abort.store(true, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(m_MultiMutex);
        if (m_Multi != nullptr)
            gCurl.multi_wakeup(m_Multi);
    }
    {
        std::lock_guard<std::mutex> lock(m_JoinMutex);
        if (m_ThreadStarted && !m_Joined)
            m_Thread.WaitForExit();
        m_Joined = true;
    }
    if (m_WebStream != nullptr)
    {
        m_WebStream.load()->Stop();
        m_WebStream.load()->Release();
        m_WebStream = nullptr;
    }
    FreeDownloadBuffer(m_Data, m_Capacity, m_BufferMapped);
    delete[] m_PostData;
    if (m_HeaderList != nullptr)
        gCurl.slist_free_all(m_HeaderList);
}

// Returns without waiting for the thread. The error is set before the abort flag, so Perform finds
// it and keeps it. Once the transfer is over this changes only the error.
void WWWCurl::Cancel()
{
    SetError("WWW request was cancelled");
    if (!IsTransferOver())
    {
        m_Abort.store(true, std::memory_order_release);
        std::lock_guard<std::mutex> lock(m_MultiMutex);
        if (m_Multi != nullptr)
            gCurl.multi_wakeup(m_Multi);
    }
}

std::string WWWCurl::GetError()
{
    {
        // The lock ends with this block because SetError below takes the same mutex, which is not
        // recursive.
        std::lock_guard<std::mutex> lock(m_ErrorMutex);
        if (!m_Error.empty())
            return m_Error;
    }
    if (m_WebStream != nullptr)
    {
        WebStream* stream = m_WebStream.load();
        if (stream->HasError())
        {
            // A decoding error becomes the download's own error, with the URL masked, so later
            // calls return it without asking the stream.
            SetError(stream->GetError() + " URL: " + MaskURLForLog(m_URL));
            std::lock_guard<std::mutex> lock(m_ErrorMutex);
            return m_Error;
        }
    }
    return std::string();
}

void WWWCurl::SetError(const std::string& error)
{
    std::lock_guard<std::mutex> lock(m_ErrorMutex);
    m_Error = error.substr(0, kMaxErrorLength);
    m_ErrorFromStatus = false;
}

// Called for every status line, with an empty text when the code is below 400. A "401
// Unauthorized" followed by "200 OK" therefore ends without an error, while an error set through
// SetError is left alone in both cases.
void WWWCurl::SetStatusError(const std::string& status)
{
    std::lock_guard<std::mutex> lock(m_ErrorMutex);
    if (!status.empty())
    {
        if (m_Error.empty() || m_ErrorFromStatus)
        {
            m_Error = status.substr(0, kMaxErrorLength);
            m_ErrorFromStatus = true;
        }
    }
    else if (m_ErrorFromStatus)
    {
        // A later response (after a redirect or an authentication round) decides.
        m_Error.clear();
        m_ErrorFromStatus = false;
    }
}

// Must not be called on the transfer thread, which would wait for its own exit. The join comes
// first because that thread creates the stream and gives it the final feed; after it, m_WebStream
// no longer changes.
void WWWCurl::WaitUntilDone()
{
    {
        std::lock_guard<std::mutex> lock(m_JoinMutex);
        if (m_ThreadStarted && !m_Joined)
        {
            m_Thread.WaitForExit();
            m_Joined = true;
        }
    }
    // Without the final feed the stream still expects data, so waiting for its decoding might
    // never return.
    if (m_WebStream != nullptr && !m_EndedWithoutFinalFeed.load(std::memory_order_acquire))
        m_WebStream.load()->WaitForDecoding();
}

void WWWCurl::SetThreadPriority(int priority)
{
    WWW::SetThreadPriority(priority);
    if (!IsTransferOver())
        m_Thread.SetPriority((ThreadPriority)priority);
}

void* WWWCurl::TransferThread(void* userData)
{
    WWWCurl* self = static_cast<WWWCurl*>(userData);
    self->m_TransferResult.store(self->Perform());
    // GetError also covers HTTP codes from 400 up and errors of the stream. In these cases the
    // final feed is left out, so the stream is not told that a broken body is complete.
    bool failed = self->m_Abort.load(std::memory_order_acquire) || !self->GetError().empty();
    if (!failed)
        self->FeedWebStream(true);
    self->m_EndedWithoutFinalFeed.store(failed, std::memory_order_release);
    // Last store of the thread. The release order makes everything before it visible to a reader
    // that sees true.
    self->m_TransferOver.store(true, std::memory_order_release);
    return nullptr;
}

// Runs the whole transfer on the calling thread and returns curl's result code. A wrong length
// sets an error but still returns 0, so success is judged by GetError and not by this value.
int WWWCurl::Perform()
{
    // Without libcurl (reported when it failed to load) the request ends at once, as one curl refused.
    CURL* easy = gCurlLoaded ? gCurl.easy_init() : nullptr;
    CURLM* multi = easy != nullptr ? gCurl.multi_init() : nullptr;
    if (easy == nullptr || multi == nullptr)
    {
        if (easy != nullptr)
            gCurl.easy_cleanup(easy);
        m_Progress.store(1.0f);
        m_UploadProgress.store(1.0f);
        m_ETA.store(0.0);
        return 1;
    }
    // curl writes its message here, so the buffer must outlive the easy handle. It starts zeroed
    // so that an empty text can be told from a message.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    gCurl.easy_setopt(easy, CURLOPT_URL, m_URL.c_str());
    gCurl.easy_setopt(easy, CURLOPT_WRITEDATA, this);
    gCurl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WWWCurl::WriteCallback);
    // Larger reads: fewer callbacks and system calls per byte on fast links.
    gCurl.easy_setopt(easy, CURLOPT_BUFFERSIZE, 512L * 1024L);
    // easy_setopt is variadic and reads its argument as the type the option expects, which is why
    // the constants carry an L and the post size is cast to curl_off_t.
    gCurl.easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    gCurl.easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Without this curl may use signals for name lookup timeouts, which does not suit a process
    // with several threads.
    gCurl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Redirects never lead to local files.
    gCurl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
    gCurl.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (m_PostSize >= 0)
    {
        m_PostPosition = 0;
        gCurl.easy_setopt(easy, CURLOPT_POST, 1L);
        gCurl.easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)m_PostSize);
        gCurl.easy_setopt(easy, CURLOPT_READDATA, this);
        gCurl.easy_setopt(easy, CURLOPT_READFUNCTION, &WWWCurl::ReadCallback);
        // The POST size decides the length, whatever the caller's header (in any letter case) said.
        for (auto it = m_Headers.begin(); it != m_Headers.end();)
            it = ToLower(it->first) == "content-length" ? m_Headers.erase(it) : std::next(it);
        m_Headers["Content-Length"] = std::to_string(m_PostSize);
    }
    if (m_HeaderList != nullptr)
        gCurl.slist_free_all(m_HeaderList);
    m_HeaderList = nullptr;
    // curl keeps the pointer to this list instead of copying it, so the list is a member and is
    // freed in the destructor, long after the easy handle is gone.
    for (const auto& header : m_Headers)
        m_HeaderList = gCurl.slist_append(m_HeaderList, (header.first + ": " + header.second).c_str());
    if (m_HeaderList != nullptr)
        gCurl.easy_setopt(easy, CURLOPT_HTTPHEADER, m_HeaderList);
    // curl leaves the progress callback uncalled unless this is switched off.
    gCurl.easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    gCurl.easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    gCurl.easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &WWWCurl::ProgressCallback);
    gCurl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    gCurl.easy_setopt(easy, CURLOPT_MAXREDIRS, m_Settings.maxRedirects);
    // Zero or less keeps curl's own connect timeout.
    if (m_Settings.connectTimeoutSeconds > 0)
        gCurl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, m_Settings.connectTimeoutSeconds);
    gCurl.easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    gCurl.easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
    gCurl.easy_setopt(easy, CURLOPT_HEADERDATA, this);
    gCurl.easy_setopt(easy, CURLOPT_HEADERFUNCTION, &WWWCurl::HeaderCallback);
    SetupProxy(easy);

    gCurl.multi_add_handle(multi, easy);
    {
        std::lock_guard<std::mutex> lock(m_MultiMutex);
        m_Multi = multi;
    }
    int running = 1;
    CURLcode result = CURLE_OK;
    bool aborted = false;
    while (running > 0)
    {
        if (m_Abort.load(std::memory_order_acquire))
        {
            aborted = true;
            break;
        }
        if (gCurl.multi_perform(multi, &running) != CURLM_OK)
        {
            result = CURLE_FAILED_INIT;
            break;
        }
        // Sleeps until there is network activity, a wake-up or 1000 ms have passed. A wake-up sent
        // just before the call is remembered by curl and ends it at once, so a cancel is not lost
        // between the check above and here.
        if (running > 0)
            gCurl.multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Read before the handle is removed, since curl's messages do not survive that; the result is
    // copied out.
    int pending = 0;
    while (CURLMsg* message = gCurl.multi_info_read(multi, &pending))
    {
        if (message->msg == CURLMSG_DONE)
            result = message->data.result;
    }
    {
        // Withdrawn under the lock before the cleanup below, so Cancel and the destructor cannot
        // wake a destroyed handle.
        std::lock_guard<std::mutex> lock(m_MultiMutex);
        m_Multi = nullptr;
    }
    // The last response's announced length must be what arrived.
    curl_off_t announced = -1;
    // Has to be asked before easy_cleanup; it stays -1 when the length is unknown.
    gCurl.easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    gCurl.multi_remove_handle(multi, easy);
    gCurl.easy_cleanup(easy);
    gCurl.multi_cleanup(multi);

    // The flag is read again because a callback may have noticed the abort first, which ends the
    // loop with a curl error and leaves aborted false.
    if (aborted || m_Abort.load(std::memory_order_acquire))
    {
        if (GetError().empty())
            SetError("WWW request was cancelled");
        if (result == CURLE_OK)
            result = CURLE_ABORTED_BY_CALLBACK;
    }
    else if (result != CURLE_OK)
    {
        std::lock_guard<std::mutex> lock(m_ErrorMutex);
        // An earlier specific error wins. When Reserve refuses a download over the limit, curl
        // reports just a failed write, and the limit message is the one kept.
        if (m_Error.empty() || m_ErrorFromStatus)
        {
            m_Error = std::string(errorBuffer[0] != 0 ? errorBuffer : gCurl.easy_strerror(result)).substr(0, kMaxErrorLength);
            m_ErrorFromStatus = false;
        }
    }
    else if (announced >= 0 && (uint64_t)announced != (uint64_t)m_Size.load())
    {
        SetError(FormatString("WWW: received %llu bytes but the server announced %llu",
                              (unsigned long long)m_Size.load(), (unsigned long long)announced));
    }
    m_Progress.store(1.0f);
    m_UploadProgress.store(1.0f);
    m_ETA.store(0.0);
    return (int)result;
}

// The environment variable comes first, then the system's proxy for this URL, then a direct
// connection.
void WWWCurl::SetupProxy(CURL* easy)
{
    const char* environment = getenv("KAVRA_PROXYSERVER");
    if (environment != nullptr)
    {
        ConsolePrintf("Setting up proxyserver from KAVRA_PROXYSERVER environment variable. Setting to: %s\n",
                      MaskURLForLog(environment).c_str());
        gCurl.easy_setopt(easy, CURLOPT_PROXY, environment);
        return;
    }
    std::string proxy, credentials;
    if (GetSystemProxyForURL(m_URL, proxy, credentials))
    {
        // curl copies string options, so these local strings may end with the function.
        gCurl.easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
        if (!credentials.empty())
            gCurl.easy_setopt(easy, CURLOPT_PROXYUSERPWD, credentials.c_str());
    }
    else
    {
        // The system said direct: libcurl must not read the proxy variables again on its own.
        gCurl.easy_setopt(easy, CURLOPT_PROXY, "");
    }
}

// Returning fewer bytes than were offered makes curl stop with a write error; that is how an abort
// or a refused reservation ends the transfer.
size_t WWWCurl::WriteCallback(char* data, size_t size, size_t count, void* userData)
{
    WWWCurl* self = static_cast<WWWCurl*>(userData);
    if (self->m_Abort.load(std::memory_order_acquire))
        return 0;
    size_t total = size * count;
    size_t appended = self->AppendData(data, total);
    self->FeedWebStream(false);
    return appended;
}

// May raise the capacity to what is needed or lower it to the limit. Since needed has passed the
// limit test, the lowering cannot go below it: with a limit of 100, needed 80 and capacity 130 the
// result is 100. On failure the buffer and its contents are unchanged.
bool WWWCurl::Reserve(uint64_t capacity, uint64_t needed)
{
    if (needed > m_Settings.maxDownloadSize)
    {
        SetError(FormatString("WWW: the download is larger than the limit of %llu bytes",
                              (unsigned long long)m_Settings.maxDownloadSize));
        return false;
    }
    if (capacity < needed)
        capacity = needed;
    if (capacity > m_Settings.maxDownloadSize)
        capacity = m_Settings.maxDownloadSize;
    if (capacity <= m_Capacity)
        return true;
    if (capacity > (uint64_t)std::numeric_limits<size_t>::max())
    {
        ErrorString("WWW: out of memory");
        return false;
    }
    uint8_t* grown = nullptr;
    uint64_t copied = 0;
    if (!GrowDownloadBuffer(m_Data, m_Capacity, m_BufferMapped, (size_t)capacity, m_Size.load(std::memory_order_relaxed),
                            grown, copied))
    {
        ErrorString("WWW: out of memory");
        return false;
    }
    // The first allocation is not a reallocation. Growth by remapping counts as one with 0 bytes
    // moved.
    if (m_Data != nullptr)
    {
        gReallocations.fetch_add(1, std::memory_order_relaxed);
        gBytesMovedByGrowth.fetch_add(copied, std::memory_order_relaxed);
    }
    m_Data = grown;
    m_Capacity = capacity;
    uint64_t largest = gLargestCapacity.load(std::memory_order_relaxed);
    // Raises the shared maximum without a lock. A failed exchange reloads largest, so the loop
    // ends once this value is stored or another download has recorded at least as much.
    while (capacity > largest && !gLargestCapacity.compare_exchange_weak(largest, capacity))
    {
    }
    return true;
}

// Stores the whole chunk or nothing. It runs on the transfer thread, the sole writer of m_Size, so
// the relaxed read is current.
size_t WWWCurl::AppendData(const char* data, size_t size)
{
    if (data == nullptr)
        return 0;
    const uint64_t current = m_Size.load(std::memory_order_relaxed);
    const uint64_t needed = current + size;
    if (m_Capacity < needed)
    {
        std::lock_guard<std::mutex> lock(m_DataMutex);
        // Grow by half the capacity plus the chunk (64-bit, never past the limit), but not beyond
        // the announced size while the data stays within it.
        uint64_t capacity = m_Capacity + m_Capacity / 2 + size;
        uint64_t announced = m_AnnouncedLength > 0 ? (uint64_t)m_AnnouncedLength : GetWebStreamCompleteSize();
        if (announced >= needed && announced < capacity)
            capacity = announced;
        if (!Reserve(capacity, needed))
            return 0;
    }
    // Into reserved capacity: readers under the lock see a size that never exceeds what is written.
    memcpy(m_Data + current, data, size);
    // Pairs with the acquire load in PeekSize: whoever sees the new size also sees the bytes
    // copied above.
    m_Size.store((size_t)needed, std::memory_order_release);
    gBytesReceived.fetch_add(size, std::memory_order_relaxed);
    return size;
}

size_t WWWCurl::HeaderCallback(char* data, size_t size, size_t count, void* userData)
{
    WWWCurl* self = static_cast<WWWCurl*>(userData);
    if (self->m_Abort.load(std::memory_order_acquire))
        return 0;
    size_t total = size * count;
    self->OnHeaderLine(data, total);
    return total;
}

// Gets one header line per call, for every response of the transfer. All are collected, so after a
// redirect the text holds the headers of both responses.
void WWWCurl::OnHeaderLine(const char* data, size_t size)
{
    std::string line(data, size);
    // Line ends are removed for parsing and put back below as a uniform "\r\n"; the empty line
    // that closes a header block is kept this way too.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();

    if (line.compare(0, 5, "HTTP/") == 0)
    {
        // A new response (the first, a redirect's target or the answer after "100 Continue"):
        // its own status and length decide.
        m_AnnouncedLength = -1;
        // "HTTP/1.1 404 Not Found" gives the status "404 Not Found" and the code 404. A line
        // without a space gives code 0 and no error.
        size_t space = line.find(' ');
        std::string status = space == std::string::npos ? std::string() : line.substr(space + 1);
        long code = strtol(status.c_str(), nullptr, 10);
        m_ResponseCode.store(code);
        SetStatusError(code >= 400 ? status + "\r" : std::string());
    }
    else if (line.size() > 15 && StartsWithNoCase(line.c_str(), "Content-Length:"))
    {
        const char* value = line.c_str() + 15;
        while (*value == ' ' || *value == '\t')
            ++value;
        char* end = nullptr;
        // strtoull reports overflow only through errno, which must be cleared first. It also
        // accepts a minus sign and wraps the number around, hence the test for '-' below.
        errno = 0;
        unsigned long long length = strtoull(value, &end, 10);
        if (end != value && errno == 0 && *value != '-' && length <= (unsigned long long)std::numeric_limits<int64_t>::max())
        {
            m_AnnouncedLength = (int64_t)length;
            // Reserve ahead only up to the cap: a server's word alone allocates no more than that.
            uint64_t ahead = std::min<uint64_t>(length, m_Settings.maxPreallocation);
            if (ahead > m_Capacity && ahead <= m_Settings.maxDownloadSize)
            {
                std::lock_guard<std::mutex> lock(m_DataMutex);
                // The result can be ignored: if no memory is reserved now, AppendData grows the
                // buffer when the data arrives. The inner block releases the mutex before it is
                // locked again for the headers.
                Reserve(ahead, m_Size.load(std::memory_order_relaxed));
            }
        }
    }
    std::lock_guard<std::mutex> lock(m_DataMutex);
    m_ResponseHeaders += line;
    m_ResponseHeaders += "\r\n";
}

// Hands out the copied body piece by piece. For 70000 bytes and room for 65536 the calls return
// 65536, 4464 and then 0, which tells curl that the body is finished.
size_t WWWCurl::ReadCallback(char* data, size_t size, size_t count, void* userData)
{
    WWWCurl* self = static_cast<WWWCurl*>(userData);
    if (self->m_Abort.load(std::memory_order_acquire))
        return CURL_READFUNC_ABORT;
    int64_t left = self->m_PostSize - self->m_PostPosition;
    size_t wanted = size * count;
    size_t copied = left < (int64_t)wanted ? (size_t)left : wanted;
    if (copied > 0)
        memcpy(data, self->m_PostData + self->m_PostPosition, copied);
    self->m_PostPosition += (int64_t)copied;
    return copied;
}

// A non-zero return makes curl abort the transfer. While the download size is unknown, the
// download progress and the time left keep their earlier values.
int WWWCurl::ProgressCallback(void* userData, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t uploadTotal,
                              curl_off_t uploadNow)
{
    WWWCurl* self = static_cast<WWWCurl*>(userData);
    if (self->m_Abort.load(std::memory_order_acquire))
        return 1;
    if (downloadTotal > 0)
    {
        double total = (double)downloadTotal;
        double now = (double)downloadNow;
        self->m_Progress.store((float)std::min(1.0, now / total));
        // Counted from the construction of the download, so connecting is included. The floor of
        // 0.1 s avoids dividing by almost nothing at the start.
        double elapsed = std::max(0.1, GetTimeSinceStartup() - self->m_StartTime);
        double rate = std::floor(now + 0.5) / elapsed;
        double left = std::max(0.0, std::floor(total + 0.5) - std::floor(now + 0.5));
        // With 250 of 1000 bytes after 5 s the rate is 50 bytes per second, and the remaining 750
        // take 15 s. Without any bytes yet the time is infinite.
        self->m_ETA.store(rate > 0.0 ? left / rate : std::numeric_limits<double>::infinity());
        // A response body with a known size means the request has been sent, so the upload counts
        // as finished.
        self->m_UploadProgress.store(1.0f);
    }
    else if (uploadTotal > 0)
        self->m_UploadProgress.store((float)((double)uploadNow / (double)uploadTotal));
    return 0;
}
} // namespace

WWW* WWW::Create(const char* url, const void* postData, int64_t postLength, const Headers& headers, bool cached,
                 int cacheVersion, uint32_t expectedCRC)
{
    // Must come before the thread starts, since the transfer uses the curl pointers without a
    // lock. Requests made at the same moment on other threads wait here until the load has ended.
    std::call_once(gCurlInitOnce, &LoadCurl);
    WWWCurl* www = KAVRA_NEW(WWWCurl, kMemCurl)(url, cached, cacheVersion, expectedCRC);
    www->Start(postData, postLength, headers);
    return www;
}
