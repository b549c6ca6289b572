#pragma once
// The download behind loading an asset bundle from the download cache or else from the network
// (the script constructor of WWW with a URL, a version and a CRC). It first asks the cache for the
// version; on a miss it downloads the URL with an inner download whose web stream is written into
// the cache, then loads the bundle from the cache; when writing to the cache fails it downloads
// again into memory. Its only product is an asset bundle: its data cannot be read.
//
// Every step runs on the main thread (script calls and the polls behind IsDone); the work happens on
// the inner download's transfer thread, the web stream's decoder thread and the preload thread.
#include <cstdint>
#include <string>

#include "Runtime/Player/WWW.h"

class AssetBundle;
class LoadCachedAssetBundleOperation;

class WWWCached : public WWW
{
public:
    // A new cached download with one reference for the caller (label as every download).
    static WWW* Create(const char* url, int version, uint32_t crc);

    const uint8_t* GetData() override;
    const uint8_t* PeekData() override;
    size_t GetSize() override;
    size_t PeekSize() override;
    double GetTimeLeft() override;
    void LockData() override {}
    void UnlockData() override {}
    void Cancel() override;
    float GetProgress() override;
    float GetUploadProgress() override { return 0.0f; }
    std::string GetError() override;
    const char* GetUrl() override { return m_URL.c_str(); }
    std::string GetResponseHeaders() override { return m_ResponseHeaders; }
    bool CanReadData() override;
    void WaitUntilDone() override;
    int GetType() override { return kWWWTypeCached; }
    WebStream* GetWebStream() override { return nullptr; }
    bool WentToCache() override { return m_Cached; }
    void SetThreadPriority(int priority) override;
    bool IsTransferOver() override { return Update(); }
    Object* GetCachedAssetBundle() override;

    // Moves the load on by one step; true once it is over.
    bool Update();
    // The bundle: from the inner download when it did not go to the cache, else from the cached
    // load. Waits for the end first.
    AssetBundle* GetAssetBundle();

    WWW* GetInnerDownload() const { return m_Inner; }
    bool IsLoadedFromCache() const { return m_LoadedFromCache; }

protected:
    WWWCached(const char* url, int version, uint32_t crc);
    ~WWWCached() override;
    template<typename T> friend void KavraDeleteWithLabel(T* ptr, MemoryLabel label);

private:
    void StartDownload(bool toCache);
    void ReleaseOperation();
    bool OperationHasBundle() const;
    // One main-thread step of the preload queue, then a short sleep.
    static void StepAndSleep();

    std::string m_URL;
    bool m_LoadedFromCache = false;
    bool m_Done = false;
    WWW* m_Inner = nullptr;
    std::string m_Error;
    LoadCachedAssetBundleOperation* m_Operation = nullptr;
    bool m_BundleTaken = false;
};

// Installs WWWCached as the creator of cached downloads (the download cache's module does this).
void InstallWWWCachedCreator();
