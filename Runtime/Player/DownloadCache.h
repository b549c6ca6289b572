#pragma once
// The download cache: downloaded asset bundles kept on disk, one version folder per (URL, version),
// inside one cache folder per game under the user's caches folder ($XDG_CACHE_HOME/kavra, else
// ~/.cache/kavra). Cache writers fill it (temporary folders under "Temp", moved into place), cached
// downloads read it back on the preload thread. CachingManager owns the current cache, accounts
// for its space, evicts the least recently used versions, expires old ones and serves the Caching
// script calls.
//
// The caches folder is shared with other folders of the player (and other games): only folders that
// carry this engine's cache bookkeeping ("__info" files in the formats below) are ever scanned,
// evicted or deleted.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Runtime/Foundation/Mutex.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Player/PreloadManager.h"

class AssetBundle;

enum
{
    kCacheExpirationDelayDefault = 12960000, // 150 days, also the largest delay allowed
};
constexpr uint64_t kCacheMaximumBytesDefault = 0x7FFFFFFFFFFFFFFFull;

// One cached version: its folder, its size and when it was last used.
struct DownloadCacheEntry
{
    std::string path;
    uint64_t size = 0;
    int32_t version = 0; // the number after the last "@" of the folder name, 0 without one
    int64_t time = 0;    // last use, seconds since 1970; 0 when the folder has no readable "__info"
};

// --- Folders and bookkeeping files ---

// The user's caches folder, empty when neither XDG_CACHE_HOME nor HOME is known.
std::string GetDownloadCachesFolder();
// The caches folder joined with relative. An empty relative path without create gives the caches
// folder itself; with create the folders are made and "" is returned when that fails.
std::string GetCachesSubfolder(const std::string& relative, bool create);
// A fresh folder named by a new GUID inside "Temp" under the caches folder; "" on failure.
std::string CreateTempCacheFolder();
// Sum of the lengths of every file below the folder (64-bit).
uint64_t GetFolderSize(const std::string& folder);

// A name that may stand for a file inside a version folder: not empty, not "." or "..", no "/",
// NUL or line break, and none of the bookkeeping names "__info" and "__lock". Names from streams
// and from "__info" files are both checked with it.
bool IsValidCachedFileName(std::string_view name);
// A version folder name as GetFolderName makes it: 40 lower-case hexadecimal digits.
bool IsVersionFolderName(std::string_view name);

// Version "__info": -1, the time, the count and the names, one per line. Returns the text's length,
// 0 when the file could not be written or a name is not a valid file name.
size_t WriteVersionInfo(const std::string& folder, const std::vector<std::string>& names, int64_t time);
// True when "__info" of the folder is a valid version description (and, when names are asked for,
// all its names are present and valid file names).
bool ReadVersionInfo(const std::string& folder, int64_t* time, std::vector<std::string>* names);
// Cache "__info": expiration, 1, oldest use. True when it holds a valid cache description.
bool ReadCacheInfo(const std::string& folder, int64_t& expiration, int64_t& oldest);

// Seconds since 1970.
int64_t GetCacheTimeNow();

// --- One cache folder ---

class DownloadCache
{
public:
    DownloadCache();
    ~DownloadCache();
    DownloadCache(const DownloadCache&) = delete;
    DownloadCache& operator=(const DownloadCache&) = delete;

    // Takes the name (relative to the caches folder), reads the stored expiration and, with
    // startScan, accounts for the folder's versions on a thread of its own (ready once done).
    void Open(const std::string& name, bool startScan);
    // Ends a running scan and forgets the entries.
    void Destroy();

    const std::string& GetName() const { return m_Name; }
    // GetCachesSubfolder(name joined with relative, create).
    std::string GetPath(const std::string& relative, bool create) const;
    // The 40-digit folder name of (URL, version): the SHA-1 of the URL's last path component
    // without its query, plus "@version" when the version is not 0.
    static std::string GetFolderName(const std::string& url, int32_t version);

    // Evicts least recently used versions not in use until the free space reaches bytes.
    bool MakeRoom(uint64_t bytes);
    // Registers a version folder (an expired one is deleted instead).
    void AddEntry(const std::string& folder, uint64_t size);
    void Touch(const std::string& folder, int64_t time);
    // Writes the cache "__info" when the folder exists; refresh renews the expiration first.
    void WriteInfo(bool refresh);
    void SetExpirationDelay(int32_t seconds);
    // Deletes the cache's versions (the script call CleanCache).
    bool Clean();

    uint64_t GetBytesUsed();
    uint64_t GetMaximumBytes();
    void SetMaximumBytes(uint64_t bytes);
    // maximum - used, negative when the cache holds more than its maximum.
    int64_t GetFreeBytes();
    int32_t GetExpirationDelay() const { return m_ExpirationDelay.load(std::memory_order_relaxed); }
    int64_t GetExpirationTime() const { return m_ExpirationTime.load(std::memory_order_relaxed); }
    bool IsReady() const { return m_Ready.load(std::memory_order_acquire); }
    // A copy of the entries, least recently used first.
    std::vector<DownloadCacheEntry> GetEntries();

private:
    static void* ScanThreadEntry(void* self);
    void Scan();
    void WriteInfoLocked(bool refresh);

    std::string m_Name;
    // Read by the scan thread and the script calls while the main thread may change them.
    std::atomic<int64_t> m_ExpirationTime;
    uint64_t m_BytesUsed;
    uint64_t m_MaximumBytes;
    std::atomic<int32_t> m_ExpirationDelay;
    Thread m_ScanThread;
    Mutex m_Mutex;
    std::atomic<bool> m_Ready;
    // Ordered by last use; equal times keep insertion order.
    std::multimap<int64_t, DownloadCacheEntry> m_Entries;
};

// --- Loading a cached bundle ---

class LoadCachedAssetBundleOperation : public PreloadOperation
{
public:
    LoadCachedAssetBundleOperation(const std::string& url, int32_t version, uint32_t crc);
    ~LoadCachedAssetBundleOperation() override;
    void RunOnPreloadThread() override;
    void FinishOnMainThread() override;
    bool WantsMainThreadFinish() const override { return true; }

    // Valid once done.
    const std::string& GetError() const { return m_Error; }
    int32_t GetAssetBundleInstanceID() const { return m_AssetBundleInstanceID; }
    bool GetSameFilesLoaded() const { return m_SameFilesLoaded; }
    const std::vector<std::string>& GetFileNames() const { return m_FileNames; }

private:
    void LoadCachedAssetBundle();

    std::string m_URL;
    int32_t m_Version;
    uint32_t m_CRC;
    std::string m_Error;
    AssetBundle* m_AssetBundle = nullptr;
    bool m_AssetBundleMade = false;
    int32_t m_AssetBundleInstanceID = 0;
    bool m_SameFilesLoaded = false;
    std::vector<std::string> m_FileNames;
};

// --- The manager ---

class CachingManager
{
public:
    CachingManager();
    ~CachingManager();
    CachingManager(const CachingManager&) = delete;
    CachingManager& operator=(const CachingManager&) = delete;

    // Opens the game's cache, deletes expired caches and dead temporary folders, enables caching.
    void Initialize();
    void OpenCache(const std::string& name, uint64_t maximumBytes);
    DownloadCache& GetCurrentCache() { return *m_Current; }

    bool GetEnabled() const { return m_Enabled.load(std::memory_order_relaxed); }
    void SetEnabled(bool enabled) { m_Enabled.store(enabled, std::memory_order_relaxed); }

    bool MarkAsUsed(const std::string& url, int32_t version);
    bool IsVersionCached(const std::string& url, int32_t version);
    // Deletes a cache folder of this engine (relative name; see IsDeletableCacheName); false when
    // the name is refused, something in it is in use or deleting fails.
    bool DeleteCacheFolder(const std::string& name);
    // The script call CleanNamedCache: only the names of caches (a valid name of a folder
    // carrying the cache "__info", or the current cache's name).
    bool IsDeletableCacheName(const std::string& name);
    // Every cache folder, with scans started; built once until dropped.
    const std::vector<DownloadCache*>& GetCacheIndex();
    void DropCacheIndex();
    // The cache folders of the caches folder; expired ones are deleted instead.
    void EnumerateCaches(std::vector<DownloadCache*>& list, bool startScans);
    // Deletes temporary folders that no live writer holds.
    void CleanTemp();
    // A new operation on the preload queue (one reference for the caller).
    LoadCachedAssetBundleOperation* LoadCachedAssetBundleAsync(const std::string& url, int32_t version, uint32_t crc);

private:
    DownloadCache* m_Current;
    std::atomic<bool> m_Enabled;
    std::vector<DownloadCache*> m_CacheIndex;
    bool m_CacheIndexBuilt;
};

// The default cache name: "Kavra/<company>_<product>" when that folder exists in the caches folder,
// else the main bundle identifier.
std::string GetDefaultCacheName();

// Created and initialised at the first call (any thread; normally the main thread).
CachingManager& GetCachingManager();
// Null before the first GetCachingManager.
CachingManager* GetCachingManagerPtr();
// Stops the scans and deletes the manager; the next GetCachingManager makes a new one.
void CleanupCachingManager();
// The Caching script calls, on the module's internal-call list.
void RegisterCachingBindings();
// Puts the Caching script calls on the module list (once) and installs the cached downloads;
// called by the static module list.
void RegisterModule_DownloadCache();
