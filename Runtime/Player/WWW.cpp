#include "Runtime/Player/WWW.h"

#include <curl/curl.h>
#include <mutex>

#include "Runtime/Foundation/MemoryManager.h"

namespace
{
std::once_flag gCurlInitOnce;

size_t DiscardBody(char*, size_t size, size_t count, void*)
{
    return size * count;
}
}

WWW* WWW::Create(const char* url, const void* postData, size_t postLength, const Headers& headers)
{
    std::call_once(gCurlInitOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    WWW* request = KAVRA_NEW(WWW, kMemCurl)(url, postData, postLength, headers);
    if (request->m_HasPostData && request->m_PostData.empty())
    {
        request->Finish("WWW: empty post data", 0);
        return request;
    }
    request->m_Thread.SetName("KavraWWW");
    request->m_ThreadStarted = request->m_Thread.Run(&WWW::TransferThread, request, 0, -1);
    if (!request->m_ThreadStarted)
        request->Finish("WWW: unable to start the transfer thread", 0);
    return request;
}

WWW::WWW(const char* url, const void* postData, size_t postLength, const Headers& headers)
    : m_URL(url ? url : "")
    , m_PostData(postData ? std::string((const char*)postData, postLength) : std::string())
    , m_HasPostData(postData != nullptr)
    , m_Headers(headers)
    , m_RefCount(1)
    , m_Abort(false)
    , m_Done(false)
    , m_ResponseCode(0)
    , m_Multi(nullptr)
    , m_ThreadStarted(false)
{
}

WWW::~WWW()
{
    if (m_ThreadStarted)
    {
        m_Abort.store(true, std::memory_order_release);
        {
            std::lock_guard<std::mutex> lock(m_MultiMutex);
            if (m_Multi != nullptr)
                curl_multi_wakeup((CURLM*)m_Multi);
        }
        m_Thread.WaitForExit(true);
    }
}

void WWW::Retain()
{
    m_RefCount.fetch_add(1, std::memory_order_acq_rel);
}

void WWW::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) - 1 == 0)
    {
        WWW* self = this;
        KAVRA_DELETE(self, kMemCurl);
    }
}

std::string WWW::GetError() const
{
    std::lock_guard<std::mutex> lock(m_ResultMutex);
    return m_Error;
}

long WWW::GetResponseCode() const
{
    std::lock_guard<std::mutex> lock(m_ResultMutex);
    return m_ResponseCode;
}

void WWW::Finish(const std::string& error, long responseCode)
{
    {
        std::lock_guard<std::mutex> lock(m_ResultMutex);
        m_Error = error;
        m_ResponseCode = responseCode;
    }
    m_Done.store(true, std::memory_order_release);
}

void* WWW::TransferThread(void* userData)
{
    ((WWW*)userData)->RunTransfer();
    return nullptr;
}

void WWW::RunTransfer()
{
    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    if (easy == nullptr || multi == nullptr)
    {
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
        Finish("WWW: unable to start the transfer", 0);
        return;
    }
    curl_slist* headerList = nullptr;
    for (const auto& header : m_Headers)
        headerList = curl_slist_append(headerList, (header.first + ": " + header.second).c_str());

    curl_easy_setopt(easy, CURLOPT_URL, m_URL.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, 120L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &DiscardBody);
    if (headerList)
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
    if (m_HasPostData)
    {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, m_PostData.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)m_PostData.size());
    }
    curl_multi_add_handle(multi, easy);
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
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            break;
        if (running > 0)
            curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    int pending = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &pending))
    {
        if (message->msg == CURLMSG_DONE)
            result = message->data.result;
    }
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);

    {
        std::lock_guard<std::mutex> lock(m_MultiMutex);
        m_Multi = nullptr;
    }
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
    curl_slist_free_all(headerList);

    if (aborted)
        Finish("WWW: transfer abandoned", code);
    else if (result != CURLE_OK)
        Finish(curl_easy_strerror(result), code);
    else
        Finish(std::string(), code);
}
