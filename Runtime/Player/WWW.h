#pragma once
// A reference-counted web request whose transfer runs in the background. This is the part the
// engine's one-shot reports need: a form POST (or GET) with headers, peer verification on, the
// answer kept but read by nobody unless asked.
#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Thread.h"

class WWW
{
public:
    typedef std::map<std::string, std::string> Headers;

    // A new request with reference count 1, owned by the caller. It copies the URL, the headers
    // and the post bytes and starts the transfer. A post of zero bytes is refused: the request
    // then holds the error and is done at once.
    static WWW* Create(const char* url, const void* postData, size_t postLength, const Headers& headers);

    void Retain();
    // Drops one reference; the last one abandons a running transfer and destroys the request.
    void Release();

    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    // Valid once IsDone: the error text (empty on success) and the HTTP status (0 when none).
    std::string GetError() const;
    long GetResponseCode() const;
    const std::string& GetURL() const { return m_URL; }

private:
    template<typename T> friend void KavraDeleteWithLabel(T* ptr, MemoryLabel label);
    WWW(const char* url, const void* postData, size_t postLength, const Headers& headers);
    ~WWW();
    static void* TransferThread(void* userData);
    void RunTransfer();
    void Finish(const std::string& error, long responseCode);

    std::string m_URL;
    std::string m_PostData;
    bool m_HasPostData;
    Headers m_Headers;
    std::atomic<int> m_RefCount;
    std::atomic<bool> m_Abort;
    std::atomic<bool> m_Done;
    mutable std::mutex m_ResultMutex;
    std::string m_Error;
    long m_ResponseCode;
    void* m_Multi; // the transfer's multi handle, woken on abort
    std::mutex m_MultiMutex;
    Thread m_Thread;
    bool m_ThreadStarted;
};
