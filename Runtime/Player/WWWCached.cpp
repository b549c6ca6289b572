#include "Runtime/Player/WWWCached.h"

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Player/AssetBundle.h"
#include "Runtime/Player/AssetBundleLoading.h"
#include "Runtime/Player/DownloadCache.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/WWWAssetBundle.h"
#include "Runtime/Player/WebStream.h"

namespace
{
const char kDataMessage[] = "WWWCached data can only be accessed using the assetBundle property!";

WWW* CreateCachedDownload(const char* url, int version, uint32_t crc)
{
    return WWWCached::Create(url, version, crc);
}
}

WWW* WWWCached::Create(const char* url, int version, uint32_t crc)
{
    return KAVRA_NEW(WWWCached, kMemCurl)(url, version, crc);
}

WWWCached::WWWCached(const char* url, int version, uint32_t crc)
    : WWW(false, version, crc), m_URL(url != nullptr ? url : "")
{
    CachingManager& caching = GetCachingManager();
    if (caching.GetEnabled())
        m_Operation = caching.LoadCachedAssetBundleAsync(m_URL, version, crc);
    if (m_Operation == nullptr)
        StartDownload(false);
}

WWWCached::~WWWCached()
{
    ReleaseOperation();
    if (m_Inner != nullptr)
        m_Inner->Release();
}

void WWWCached::ReleaseOperation()
{
    if (m_Operation != nullptr)
        m_Operation->Release();
    m_Operation = nullptr;
}

bool WWWCached::OperationHasBundle() const
{
    return m_Operation != nullptr && m_Operation->IsDone() && m_Operation->GetAssetBundleInstanceID() != 0;
}

void WWWCached::StartDownload(bool toCache)
{
    if (m_Inner != nullptr)
        m_Inner->Release();
    ConsolePrintf("starting www download: %s\n", MaskURLForLog(m_URL).c_str());
    m_Inner = WWW::Create(m_URL.c_str(), nullptr, -1, WWW::Headers(), toCache, m_CacheVersion, m_ExpectedCRC);
    // A new download starts at the normal priority; only another value is handed on (the transfer
    // thread reads it while it runs).
    if (m_Inner != nullptr && m_ThreadPriority != m_Inner->GetThreadPriority())
        m_Inner->SetThreadPriority(m_ThreadPriority);
}

const uint8_t* WWWCached::GetData()
{
    ErrorString(kDataMessage);
    return nullptr;
}

const uint8_t* WWWCached::PeekData()
{
    ErrorString(kDataMessage);
    return nullptr;
}

size_t WWWCached::GetSize()
{
    ErrorString(kDataMessage);
    return 0;
}

size_t WWWCached::PeekSize()
{
    ErrorString(kDataMessage);
    return 0;
}

double WWWCached::GetTimeLeft()
{
    if (m_LoadedFromCache || OperationHasBundle())
        return 0.0;
    return m_Inner != nullptr ? m_Inner->GetTimeLeft() : 0.0;
}

float WWWCached::GetProgress()
{
    if (m_LoadedFromCache || OperationHasBundle())
        return 1.0f;
    return m_Inner != nullptr ? m_Inner->GetProgress() : 0.0f;
}

std::string WWWCached::GetError()
{
    if (!m_Error.empty())
        return m_Error;
    return m_Inner != nullptr ? m_Inner->GetError() : std::string();
}

bool WWWCached::CanReadData()
{
    const std::string error = GetError();
    if (!error.empty())
    {
        ErrorStringFormat("You are trying to load data from a www stream which had the following error when "
                          "downloading.\n%s",
                          error.c_str());
        return false;
    }
    return m_Inner != nullptr ? m_Inner->CanReadData() : true;
}

void WWWCached::SetThreadPriority(int priority)
{
    // The own value stays: a later inner download starts with it.
    if (m_Inner != nullptr)
        m_Inner->SetThreadPriority(priority);
}

bool WWWCached::Update()
{
    if (m_Done)
        return true;
    if (m_Inner == nullptr)
    {
        if (m_Operation == nullptr || !m_Operation->IsDone())
            return false;
        if (m_Operation->GetAssetBundleInstanceID() != 0)
        {
            AssetBundle* bundle = InstanceIDToAssetBundle(m_Operation->GetAssetBundleInstanceID());
            if (bundle == nullptr)
                return true;
            if (!AssetBundle::CheckCompatibility(*bundle, m_URL, m_Error))
            {
                // The bundle may not be used: its files and objects go now, not with the download.
                AssetBundle::Unload(*bundle, true);
                m_Done = true;
                return false;
            }
            return true;
        }
        if (m_Operation->GetSameFilesLoaded())
        {
            m_Error = m_Operation->GetError();
            m_Done = true;
        }
        else if (m_LoadedFromCache)
            StartDownload(false);
        else
            StartDownload(GetCachingManager().GetCurrentCache().IsReady());
        ReleaseOperation();
        return false;
    }
    if (m_Inner->IsDone())
    {
        const std::string innerError = m_Inner->GetError();
        if (m_Inner->WentToCache())
        {
            if (innerError.empty())
            {
                m_LoadedFromCache = true;
                ConsolePrintf("loading from cache: %s\n", MaskURLForLog(m_URL).c_str());
                ReleaseOperation();
                m_Operation = GetCachingManager().LoadCachedAssetBundleAsync(m_URL, m_CacheVersion, m_ExpectedCRC);
                if (m_Operation != nullptr)
                {
                    m_Inner->Release();
                    m_Inner = nullptr;
                }
                else
                    StartDownload(false);
                return false;
            }
            WebStream* stream = m_Inner->GetWebStream();
            if (stream != nullptr && stream->HasError() && !stream->GetError().empty())
            {
                // Decoding or writing into the cache failed: download again, into memory.
                StartDownload(false);
                return false;
            }
        }
        else if (innerError.empty())
            return true;
        m_Error = innerError;
        m_Done = true;
        m_Inner->Release();
        m_Inner = nullptr;
        return false;
    }
    return false;
}

void WWWCached::StepAndSleep()
{
    GetPreloadManager().RunFrameStep();
    Thread::Sleep(0.05);
}

void WWWCached::WaitUntilDone()
{
    while (!IsDone())
    {
        if (m_Inner != nullptr)
            m_Inner->WaitUntilDone();
        if (m_Operation != nullptr)
            GetPreloadManager().RunFrameStep();
        Thread::Sleep(0.05);
    }
}

AssetBundle* WWWCached::GetAssetBundle()
{
    WaitUntilDone();
    if (m_Inner != nullptr && !m_Inner->WentToCache())
        return dynamic_cast<AssetBundle*>(GetAssetBundleFromDownload(*m_Inner));
    if (m_Operation == nullptr)
        return nullptr;
    m_BundleTaken = true;
    return InstanceIDToAssetBundle(m_Operation->GetAssetBundleInstanceID());
}

Object* WWWCached::GetCachedAssetBundle()
{
    return GetAssetBundle();
}

void WWWCached::Cancel()
{
    if (m_Inner != nullptr)
        m_Inner->Cancel();
    if (m_Operation != nullptr && !m_LoadedFromCache)
    {
        while (!m_Operation->IsDone())
            StepAndSleep();
        if (m_Operation->GetAssetBundleInstanceID() != 0)
        {
            WaitUntilDone();
            AssetBundle* bundle = nullptr;
            if (m_Inner == nullptr || m_Inner->WentToCache())
            {
                m_LoadedFromCache = true;
                if (m_Operation != nullptr)
                    bundle = InstanceIDToAssetBundle(m_Operation->GetAssetBundleInstanceID());
            }
            else
                bundle = dynamic_cast<AssetBundle*>(GetAssetBundleFromDownload(*m_Inner));
            if (bundle != nullptr)
                AssetBundle::Unload(*bundle, true);
        }
    }
    m_Done = true;
}

void InstallWWWCachedCreator()
{
    SetWWWCachedCreator(&CreateCachedDownload);
}
