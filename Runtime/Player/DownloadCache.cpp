/*
 * Keeps downloaded asset bundles on disk, with one folder per cache and in it one folder per file
 * name and version, each described by a small "__info" text. The single manager is created on
 * first use and opens the default cache, whose scan thread then adds up what is on disk. A load
 * operation checks a version's files on the loading thread, registers them and hands the bundle
 * over on the main thread. Entries and byte count are shared under the cache's mutex, while the
 * ready flag both reports the end of a scan and stops it.
 */
#include "Runtime/Player/DownloadCache.h"

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <unistd.h>

#include "Platform/Linux/BundlePaths.h"
#include "Runtime/Foundation/Checksum.h"
#include "Runtime/Foundation/File.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/GUID.h"
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Foundation/ProductInfo.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/AssetBundle.h"
#include "Runtime/Player/AssetBundleLoading.h"
#include "Runtime/Player/WWW.h"
#include "Runtime/Serialization/AssetFileManager.h"

namespace
{
// The same name serves two formats, one for a whole cache and one for a single version. The sign
// of the first line tells them apart.
const char kInfoFileName[] = "__info";
const char kLockFileName[] = "__lock";
const char kTempFolderName[] = "Temp";
// A bookkeeping file is a few lines; anything much larger is not one of ours.
const int64_t kMaximumInfoFileSize = 16 * 1024 * 1024;
const int32_t kPreloadDataClassID = 150;

bool IsLowerHexName(std::string_view name, size_t length)
{
    if (name.size() != length)
        return false;
    for (char c : name)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// A relative folder name that stays below the caches folder.
bool IsContainedRelativePath(std::string_view path)
{
    // A zero byte is refused because system calls end the path there, so the checked path and the
    // used one would differ.
    if (path.empty() || path[0] == '/' || path.find('\0') != std::string_view::npos)
        return false;
    size_t start = 0;
    // The comparison includes the end so that a trailing slash is seen: "a/b/" has size 4, start
    // reaches 4, and the empty last part is refused. For "a/b" start goes from 2 to 4, past size
    // 3, and the loop ends.
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// The views point into text, which must outlive them unchanged. "a\nb\n" gives two lines, since a
// final line break opens no third one, but an empty line in the middle is kept.
void SplitLines(const std::string& text, std::vector<std::string_view>& lines)
{
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.emplace_back(text.data() + start, end - start);
        start = end + 1;
    }
}

// atol-like: leading digits with an optional sign, 0 when there are none.
int64_t ParseNumber(std::string_view text)
{
    // A view has no terminating zero, which strtoll needs. Values out of range are clamped to the
    // 64-bit limits.
    std::string copy(text);
    return strtoll(copy.c_str(), nullptr, 10);
}

bool ReadInfoText(const std::string& folder, std::string& text)
{
    const std::string path = AppendPathName(folder, kInfoFileName);
    const int64_t length = GetFileLength(path);
    if (length <= 0 || length > kMaximumInfoFileSize)
        return false;
    return ReadStringFromFile(text, path);
}

bool WriteInfoText(const std::string& folder, const std::string& text)
{
    File file;
    if (!file.Open(AppendPathName(folder, kInfoFileName), File::kWritePermission,
                   File::kSilentReturnOnOpenFail | File::kRetryOnOpenFail))
        return false;
    const bool written = file.Write(text.data(), (int64_t)text.size());
    file.Close();
    return written;
}

// A folder of a cache that this engine keeps: a version folder by name, or one carrying a version
// description (other users of the cache name their folders differently).
bool IsCacheVersionFolder(const std::string& path)
{
    // The name alone is enough, so a version folder whose "__info" is damaged or was never written
    // is still counted and can still be deleted.
    return IsVersionFolderName(GetLastPathNameComponent(path)) || ReadVersionInfo(path, nullptr, nullptr);
}

// Deletes what this engine keeps in a cache folder (its versions and its "__info"), then the folder
// when that left it empty. Anything else that shares the folder stays.
bool DeleteCacheFolderContents(const std::string& path)
{
    std::set<std::string> children;
    GetFolderContentsAtPath(path, children);
    bool deleted = true;
    for (const std::string& child : children)
    {
        // The deletion stands left of the && so that it runs even after an earlier child has
        // failed.
        if (IsDirectoryCreated(child) && IsCacheVersionFolder(child))
            deleted = DeleteFileOrDirectory(child) && deleted;
    }
    const std::string info = AppendPathName(path, kInfoFileName);
    if (IsFileCreated(info))
        deleted = DeleteFile(info) && deleted;
    // rmdir removes only an empty folder. Its failure is the expected outcome when something else
    // lives there, so the result is not looked at.
    rmdir(path.c_str());
    return deleted;
}

void CleanupCachingManagerAtShutdown()
{
    CleanupCachingManager();
}
// However the process ends its run time, the scan threads are joined before memory goes.
RegisterRuntimeInitializeAndCleanup s_CachingCleanup(nullptr, &CleanupCachingManagerAtShutdown);

// A function-local static is built on first use, so the mutex is there even for a caller that runs
// during static initialization.
std::mutex& ManagerMutex()
{
    static std::mutex mutex;
    return mutex;
}
CachingManager* s_CachingManager = nullptr;
}

// --- Folders and bookkeeping files ---

std::string GetDownloadCachesFolder()
{
    return GetUserCachesFolder();
}

// An empty result means there is no caches folder or the path could not be created. Without
// create, the returned path need not exist. The relative part is joined as it is;
// DeleteCacheFolder checks its name before coming here.
std::string GetCachesSubfolder(const std::string& relative, bool create)
{
    const std::string base = GetDownloadCachesFolder();
    if (base.empty())
        return std::string();
    const std::string path = relative.empty() ? base : AppendPathName(base, relative);
    if (create && !CreateDirectoryRecursive(path))
        return std::string();
    return path;
}

// A fresh GUID gives each writer a folder of its own, and its form is what CleanTemp later
// recognizes.
std::string CreateTempCacheFolder()
{
    GUID guid;
    guid.Init();
    return GetCachesSubfolder(AppendPathName(kTempFolderName, GUIDToString(guid)), true);
}

uint64_t GetFolderSize(const std::string& folder)
{
    namespace fs = std::filesystem;
    uint64_t total = 0;
    std::error_code error;
    // The error_code forms keep a vanished or unreadable folder from throwing. The sum then covers
    // what was reached, or is 0.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error))
    {
        std::error_code statusError;
        // is_regular_file follows links, so links are excluded separately; otherwise the size of a
        // target outside the folder would be counted.
        if (it->is_regular_file(statusError) && !it->is_symlink(statusError))
        {
            const uintmax_t size = it->file_size(statusError);
            if (!statusError)
                total += (uint64_t)size;
        }
    }
    return total;
}

// Guards both writing and reading of file lists. The two bookkeeping names are refused so that a
// package file cannot stand in for them.
bool IsValidCachedFileName(std::string_view name)
{
    if (name.empty() || name == "." || name == ".." || name == kInfoFileName || name == kLockFileName)
        return false;
    for (char c : name)
        if (c == '/' || c == '\0' || c == '\n' || c == '\r')
            return false;
    return true;
}

bool IsVersionFolderName(std::string_view name)
{
    // A SHA-1 digest is 20 bytes, written as 40 hex digits; GetFolderName makes such names.
    return IsLowerHexName(name, 40);
}

// Returns the number of bytes written, or 0 on failure. The files "a" and "b" at time 1700000000
// give "-1\n1700000000\n2\na\nb\n", which is 20 bytes. The text is built in full first, so a bad
// name leaves the existing file untouched.
size_t WriteVersionInfo(const std::string& folder, const std::vector<std::string>& names, int64_t time)
{
    std::string text = "-1\n" + std::to_string(time) + "\n" + std::to_string(names.size()) + "\n";
    for (const std::string& name : names)
    {
        // A line break would make a different file list; a path would point out of the folder.
        if (!IsValidCachedFileName(name))
            return 0;
        text += name;
        text += '\n';
    }
    return WriteInfoText(folder, text) ? text.size() : 0;
}

// With names null only the three header lines are checked, not the list behind them. Both outputs
// are written only on success.
bool ReadVersionInfo(const std::string& folder, int64_t* time, std::vector<std::string>* names)
{
    std::string text;
    if (!ReadInfoText(folder, text))
        return false;
    std::vector<std::string_view> lines;
    SplitLines(text, lines);
    if (lines.size() < 3 || ParseNumber(lines[0]) >= 0)
        return false;
    const int64_t count = ParseNumber(lines[2]);
    if (count < 0)
        return false;
    if (names != nullptr)
    {
        // Compared before the reserve below, so a wild count in the file cannot ask for a huge
        // allocation. The subtraction cannot wrap, as at least three lines were found above.
        if ((uint64_t)count > lines.size() - 3)
            return false;
        std::vector<std::string> read;
        read.reserve((size_t)count);
        for (int64_t i = 0; i < count; ++i)
        {
            std::string_view name = lines[3 + (size_t)i];
            if (!IsValidCachedFileName(name))
            {
                ErrorStringFormat("Refusing the cached file name \"%.*s\" of %s", (int)std::min<size_t>(name.size(), 200),
                                  name.data(), folder.c_str());
                return false;
            }
            read.emplace_back(name);
        }
        names->swap(read);
    }
    if (time != nullptr)
        *time = ParseNumber(lines[1]);
    return true;
}

bool ReadCacheInfo(const std::string& folder, int64_t& expiration, int64_t& oldest)
{
    std::string text;
    if (!ReadInfoText(folder, text))
        return false;
    std::vector<std::string_view> lines;
    SplitLines(text, lines);
    // A written minus sign marks a version description; the cache's own times are written unsigned.
    if (lines.size() < 3 || ParseNumber(lines[1]) <= 0 || (!lines[0].empty() && lines[0][0] == '-'))
        return false;
    // WriteInfoLocked prints the times unsigned, so they are read back unsigned: -1 is stored as
    // 18446744073709551615 and becomes -1 again, where a signed parse would clamp it to the
    // maximum.
    expiration = (int64_t)strtoull(std::string(lines[0]).c_str(), nullptr, 10);
    oldest = (int64_t)strtoull(std::string(lines[2]).c_str(), nullptr, 10);
    return true;
}

int64_t GetCacheTimeNow()
{
    return (int64_t)time(nullptr);
}

// --- DownloadCache ---

DownloadCache::DownloadCache()
    : m_ExpirationTime(INT_MAX), m_BytesUsed(0), m_MaximumBytes(kCacheMaximumBytesDefault),
      m_ExpirationDelay(kCacheExpirationDelayDefault), m_Ready(false)
{
    m_ScanThread.SetName("KavraCacheScan");
}

DownloadCache::~DownloadCache()
{
    // The scan thread works on a raw pointer to this object, so it has to be joined before the
    // members go.
    Destroy();
}

void DownloadCache::Open(const std::string& name, bool startScan)
{
    // A scan of an earlier name must not add to the new one.
    m_Ready.store(true, std::memory_order_release);
    // The flag set above makes a running Scan leave its loop. The wait must be made without
    // m_Mutex, because the scan thread takes that lock before it ends.
    m_ScanThread.WaitForExit(true);

    m_Name = name;
    // This value holds only when no stored expiration can be read; otherwise the one from "__info"
    // replaces it.
    m_ExpirationTime = GetCacheTimeNow() + GetExpirationDelay();
    int64_t expiration = 0, oldest = 0;
    if (ReadCacheInfo(GetPath("", false), expiration, oldest))
        m_ExpirationTime = expiration;
    if (!startScan)
    {
        m_Ready.store(true, std::memory_order_release);
        return;
    }
    // Must be cleared before the thread starts, since Scan takes a set flag as the order to stop
    // and would leave at the first folder.
    m_Ready.store(false, std::memory_order_release);
    {
        MutexAutoLock lock(m_Mutex);
        m_BytesUsed = 0;
        m_Entries.clear();
    }
    // Without a thread nobody else would set the flag, and the cache would never become ready.
    if (!m_ScanThread.Run(&DownloadCache::ScanThreadEntry, this))
        m_Ready.store(true, std::memory_order_release);
}

// May run twice on one object: OpenCache calls it, and the destructor calls it again.
void DownloadCache::Destroy()
{
    m_Ready.store(true, std::memory_order_release);
    m_ScanThread.WaitForExit(true);
    MutexAutoLock lock(m_Mutex);
    m_Entries.clear();
}

std::string DownloadCache::GetPath(const std::string& relative, bool create) const
{
    // Without a name the path would be the caches folder itself.
    if (m_Name.empty())
        return std::string();
    return GetCachesSubfolder(relative.empty() ? m_Name : AppendPathName(m_Name, relative), create);
}

// Host, path and query do not count: "packs/level.bundle?x=1" with version 3 hashes
// "level.bundle@3". Version 0 adds no suffix, so it hashes the bare file name. Changing this rule
// would make existing folders impossible to find.
std::string DownloadCache::GetFolderName(const std::string& url, int32_t version)
{
    std::string name = GetLastPathNameComponent(url);
    const size_t query = name.find('?');
    if (query != std::string::npos)
        name.resize(query);
    if (version != 0)
        name += "@" + std::to_string(version);
    return SHA1HexDigest(name.data(), name.size());
}

void* DownloadCache::ScanThreadEntry(void* self)
{
    static_cast<DownloadCache*>(self)->Scan();
    return nullptr;
}

void DownloadCache::Scan()
{
    std::set<std::string> paths;
    GetFolderContentsAtPath(GetPath("", false), paths);
    for (const std::string& path : paths)
    {
        // Asked before each folder, so a stop takes effect once the folder being measured is done.
        // Entries added so far remain.
        if (m_Ready.load(std::memory_order_acquire) || m_ScanThread.IsQuitSignaled())
            break;
        if (IsDirectoryCreated(path) && IsCacheVersionFolder(path))
            AddEntry(path, GetFolderSize(path));
    }
    // Taken only after the loop, because AddEntry locks for itself. Other threads can therefore
    // get in between two folders.
    MutexAutoLock lock(m_Mutex);
    WriteInfoLocked(false);
    // Set last and with release order, so a thread that reads the flag with acquire order also
    // sees the finished accounting.
    m_Ready.store(true, std::memory_order_release);
}

void DownloadCache::AddEntry(const std::string& folder, uint64_t size)
{
    int64_t time = 0;
    // Time 0 marks an unknown age. Such a folder is exempt from the expiry test below, but sorts
    // first and is the first that MakeRoom tries to delete.
    if (!ReadVersionInfo(folder, &time, nullptr))
        time = 0;
    // With now at 1000 and a delay of 100, a folder last used at 899 is deleted and one used at
    // 900 stays.
    if (time > 0 && time < GetCacheTimeNow() - GetExpirationDelay())
    {
        DeleteFileOrDirectory(folder);
        return;
    }
    DownloadCacheEntry entry;
    entry.path = folder;
    entry.size = size;
    entry.time = time;
    const std::string component = GetLastPathNameComponent(folder);
    const size_t at = component.rfind('@');
    // "pack@7" gives version 7. A name without '@', such as a digest, gives 0.
    entry.version = at == std::string::npos ? 0 : (int32_t)atol(component.c_str() + at + 1);

    MutexAutoLock lock(m_Mutex);
    // A version written again replaces its folder: its old size goes with it.
    for (auto it = m_Entries.begin(); it != m_Entries.end();)
    {
        if (it->second.path == folder)
        {
            // The sizes are unsigned; the minimum keeps the count from wrapping below zero.
            m_BytesUsed -= std::min(m_BytesUsed, it->second.size);
            it = m_Entries.erase(it);
        }
        else
            ++it;
    }
    m_BytesUsed += size;
    m_Entries.emplace(time, std::move(entry));
}

// Deletes the longest unused versions until the wanted bytes fit. With a maximum of 100, 90 used
// and 30 wanted, removing an oldest entry of 25 leaves 65 used and 35 free, and the loop stops. A
// false result can still mean that folders were deleted on the way.
bool DownloadCache::MakeRoom(uint64_t bytes)
{
    MutexAutoLock lock(m_Mutex);
    // Capped so that the signed comparison below cannot see a negative request.
    const int64_t wanted = bytes > (uint64_t)INT64_MAX ? INT64_MAX : (int64_t)bytes;
    // Compared as signed numbers: a cache 30 bytes over its limit has -30 free, which unsigned
    // would look like a vast amount of room.
    auto fits = [&] { return (int64_t)(m_MaximumBytes - m_BytesUsed) >= wanted; };
    for (auto it = m_Entries.begin(); it != m_Entries.end() && !fits();)
    {
        const std::string& path = it->second.path;
        const bool gone = !IsDirectoryCreated(path);
        // A folder already gone, for example after a CRC mismatch, only leaves the accounting. One
        // that is in use or cannot be deleted stays counted, and the next older entry is tried.
        if (gone || (!IsFileOrDirectoryInUse(path) && DeleteFileOrDirectory(path)))
        {
            m_BytesUsed -= std::min(m_BytesUsed, it->second.size);
            it = m_Entries.erase(it);
        }
        else
            ++it;
    }
    return fits();
}

// Changes only the entry in memory; callers write the time to the version's "__info" themselves. A
// folder without an entry is ignored.
void DownloadCache::Touch(const std::string& folder, int64_t time)
{
    MutexAutoLock lock(m_Mutex);
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
    {
        if (it->second.path != folder)
            continue;
        DownloadCacheEntry entry = std::move(it->second);
        // The map is sorted by time, so a new time means taking the entry out and putting it back
        // under another key. The loop must end there, because its iterator is no longer valid.
        m_Entries.erase(it);
        entry.time = time;
        m_Entries.emplace(time, std::move(entry));
        return;
    }
}

void DownloadCache::WriteInfo(bool refresh)
{
    MutexAutoLock lock(m_Mutex);
    WriteInfoLocked(refresh);
}

// The caller holds m_Mutex. A folder that does not exist is not created here, so an unused cache
// leaves nothing on disk.
void DownloadCache::WriteInfoLocked(bool refresh)
{
    const std::string folder = GetPath("", false);
    if (folder.empty() || !IsDirectoryCreated(folder))
        return;
    if (refresh)
        m_ExpirationTime = GetCacheTimeNow() + GetExpirationDelay();
    // The map begins with the smallest time, so its first entry is the oldest; an empty cache
    // stores 0.
    const int64_t oldest = m_Entries.empty() ? 0 : m_Entries.begin()->second.time;
    char text[96];
    // The middle line must stay positive, or ReadCacheInfo would refuse the file. Two numbers of
    // up to 20 digits, the 1, three line breaks and the final zero need at most 45 bytes.
    snprintf(text, sizeof(text), "%llu\n%d\n%llu\n", (unsigned long long)GetExpirationTime(), 1,
             (unsigned long long)oldest);
    WriteInfoText(folder, text);
}

void DownloadCache::SetExpirationDelay(int32_t seconds)
{
    if (seconds > kCacheExpirationDelayDefault)
    {
        ErrorStringFormat("Cache expiration may not be higher then %d", kCacheExpirationDelayDefault);
        seconds = kCacheExpirationDelayDefault;
    }
    m_ExpirationDelay = seconds;
    // Renews the stored expiration as now plus the new delay. Entries already listed are not
    // tested against it here.
    WriteInfo(true);
}

bool DownloadCache::Clean()
{
    // The scan is stopped before the lock is taken, since its thread needs that lock to finish.
    if (!IsReady())
        m_ScanThread.WaitForExit(true);
    // The manager's creation lock is never taken under the cache's lock.
    CachingManager& manager = GetCachingManager();
    MutexAutoLock lock(m_Mutex);
    const bool cleaned = manager.DeleteCacheFolder(m_Name);
    // Only a complete deletion resets the accounting; after a refusal or a failure the entries
    // stay listed.
    if (cleaned)
    {
        m_BytesUsed = 0;
        m_Entries.clear();
    }
    // A stopped scan never got to the end: the accounting is what it is now.
    m_Ready.store(true, std::memory_order_release);
    return cleaned;
}

uint64_t DownloadCache::GetBytesUsed()
{
    MutexAutoLock lock(m_Mutex);
    return m_BytesUsed;
}

uint64_t DownloadCache::GetMaximumBytes()
{
    MutexAutoLock lock(m_Mutex);
    return m_MaximumBytes;
}

void DownloadCache::SetMaximumBytes(uint64_t bytes)
{
    MutexAutoLock lock(m_Mutex);
    m_MaximumBytes = bytes;
}

int64_t DownloadCache::GetFreeBytes()
{
    MutexAutoLock lock(m_Mutex);
    return (int64_t)(m_MaximumBytes - m_BytesUsed);
}

// Returns a copy, oldest first, so the caller can walk it without holding the lock.
std::vector<DownloadCacheEntry> DownloadCache::GetEntries()
{
    MutexAutoLock lock(m_Mutex);
    std::vector<DownloadCacheEntry> entries;
    entries.reserve(m_Entries.size());
    for (const auto& item : m_Entries)
        entries.push_back(item.second);
    return entries;
}

// --- LoadCachedAssetBundleOperation ---

LoadCachedAssetBundleOperation::LoadCachedAssetBundleOperation(const std::string& url, int32_t version, uint32_t crc)
    : m_URL(url), m_Version(version), m_CRC(crc)
{
}

LoadCachedAssetBundleOperation::~LoadCachedAssetBundleOperation()
{
    // A bundle made on the loading thread that never reached the main thread has no owner but us.
    if (m_AssetBundle != nullptr && m_AssetBundleMade && m_AssetBundle->GetInstanceID() == 0)
        Object::DestroyAndFree(m_AssetBundle);
}

void LoadCachedAssetBundleOperation::RunOnPreloadThread()
{
    LoadCachedAssetBundle();
    SetProgress(1.0f);
}

// Runs on the loading thread and reports failure through m_Error alone. The file list is read
// first, then the use is recorded, contents and names are checked, and only after that are the
// files registered and the bundle found or made.
void LoadCachedAssetBundleOperation::LoadCachedAssetBundle()
{
    DownloadCache& cache = GetCachingManager().GetCurrentCache();
    const std::string folder = cache.GetPath(DownloadCache::GetFolderName(m_URL, m_Version), false);
    if (folder.empty())
    {
        m_Error = "Cannot find cache folder for " + MaskURLForLog(m_URL);
        return;
    }
    std::vector<std::string> names;
    // An empty list is refused too, because the first file is used below to find the bundle.
    if (!ReadVersionInfo(folder, nullptr, &names) || names.empty())
    {
        m_Error = "Could not read __info file.";
        return;
    }
    const int64_t now = GetCacheTimeNow();
    // Stamped on disk and in memory before loading, so that MakeRoom turns to older versions
    // first.
    WriteVersionInfo(folder, names, now);
    cache.Touch(folder, now);

    // A CRC of 0 means that no check was asked for. Otherwise one checksum runs through all files
    // in list order, so the same files listed in another order give another value.
    if (m_CRC != 0)
    {
        uint32_t crc = Crc32Init();
        std::vector<uint8_t> buffer(65536);
        for (const std::string& name : names)
        {
            File file;
            const std::string path = AppendPathName(folder, name);
            if (!file.Open(path, File::kReadPermission, File::kSilentReturnOnOpenFail))
                continue;
            const int64_t length = file.GetFileLength();
            int64_t position = 0;
            while (position < length)
            {
                const int64_t read = file.Read(buffer.data(), std::min<int64_t>((int64_t)buffer.size(), length - position));
                if (read <= 0)
                    break;
                crc = Crc32Update(crc, buffer.data(), (size_t)read);
                position += read;
            }
            file.Close();
        }
        crc = Crc32Finish(crc);
        if (crc != m_CRC)
        {
            // The damaged version is removed, so that a later request does not find it again.
            DeleteFileOrDirectory(folder);
            char message[160];
            snprintf(message, sizeof(message), "CRC Mismatch. Expected %lx, got %lx. Will not load cached AssetBundle",
                     (unsigned long)m_CRC, (unsigned long)crc);
            m_Error = message;
            return;
        }
    }

    // A cached list may not name the game's own files: a package never takes their place.
    for (const std::string& name : names)
    {
        if (IsGameOwnedFileName(name))
        {
            m_Error = "Cannot load cached AssetBundle.";
            return;
        }
    }

    AssetFileManager& files = GetAssetFileManager();
    {
        // Held across the whole loop, so that no other thread can register a name between the test
        // and the load.
        files.Lock();
        for (const std::string& name : names)
        {
            if (files.IsStreamLoaded(name))
            {
                m_Error = "Cannot load cached AssetBundle. A file of the same name is already loaded from another "
                          "AssetBundle.";
                m_SameFilesLoaded = true;
                break;
            }
            if (!files.LoadExternalStream(name, AppendPathName(folder, name)))
            {
                m_Error = "Cannot load cached AssetBundle.";
                break;
            }
        }
        files.Unlock();
    }
    if (!m_Error.empty())
        return;
    // Set only once every file in the list has been registered.
    m_FileNames = names;

    // The bundle object sits in the first file at file ID 1, or at 2 behind a PreloadData.
    const std::string& first = names[0];
    int32_t fileID = 1;
    if (files.GetClassIDAtPath(first, 1) == kPreloadDataClassID)
        fileID = 2;
    // The class is read from the file's own table first, so an object of another type is not
    // loaded just to be rejected.
    if (files.GetClassIDAtPath(first, fileID) == ClassID_AssetBundle)
    {
        Object* object = Object::IDToPointerThreadSafe(files.GetInstanceIDFromPathAndFileID(first, fileID));
        if (object != nullptr && object->GetClassID() == ClassID_AssetBundle)
            m_AssetBundle = static_cast<AssetBundle*>(object);
    }
    if (m_AssetBundle == nullptr)
    {
        // Made here without an instance ID; the main thread gives it one.
        m_AssetBundle = static_cast<AssetBundle*>(AssetBundle::Factory(kMemBaseObject, kCreateObjectFromNonMainThread));
        m_AssetBundleMade = true;
        m_AssetBundle->Reset();
        m_AssetBundle->PostLoadThreaded();
    }
    AssetBundleCacheFileList* record = KAVRA_NEW(AssetBundleCacheFileList, kMemFile)();
    record->version = m_Version;
    record->fileNames = names;
    m_AssetBundle->SetCacheFileList(record);
}

// Also runs after a failed load: the bundle is then null, its part is skipped, and the operation
// still completes so that a waiting caller gets on.
void LoadCachedAssetBundleOperation::FinishOnMainThread()
{
    GetAssetFileManager().IntegrateAllThreadedObjects();
    if (m_AssetBundle != nullptr)
    {
        if (m_AssetBundleMade && m_AssetBundle->GetInstanceID() == 0)
        {
            Object::AllocateAndAssignInstanceID(m_AssetBundle);
            m_AssetBundle->PostLoad(kPostLoadFromLoadingThreadBit);
        }
        // From here on the result is known by its instance ID. Clearing the pointer also tells the
        // destructor that there is nothing left to free.
        m_AssetBundleInstanceID = m_AssetBundle->GetInstanceID();
        m_AssetBundle = nullptr;
    }
    // Done is published after everything above (release order).
    Complete(1.0f);
}

// --- CachingManager ---

CachingManager::CachingManager() : m_Current(new DownloadCache()), m_Enabled(false), m_CacheIndexBuilt(false)
{
}

CachingManager::~CachingManager()
{
    DropCacheIndex();
    delete m_Current;
}

// The company and product form, such as "Kavra/A_B", is chosen only when that folder already
// exists. Otherwise the bundle identifier is used, and a fixed name when the identifier is not a
// plain relative path.
std::string GetDefaultCacheName()
{
    std::string company, product;
    if (const ProductInfo* info = GetProductInfoPtr())
    {
        company = info->companyName;
        product = info->productName;
    }
    SanitizePathPartShifted(company);
    SanitizePathPartShifted(product);
    const std::string companyForm = AppendPathName("Kavra", company + "_" + product);
    if (IsContainedRelativePath(companyForm))
    {
        const std::string path = GetCachesSubfolder(companyForm, false);
        if (!path.empty() && IsDirectoryCreated(path))
            return companyForm;
    }
    const std::string identifier = GetMainBundleIdentifier();
    return IsContainedRelativePath(identifier) ? identifier : std::string("com.kavra.player");
}

void CachingManager::Initialize()
{
    DropCacheIndex();
    // Opened before the enumeration below, because opening renews the stored expiration; otherwise
    // a cache long unused could be deleted as expired just as the game starts.
    OpenCache(GetDefaultCacheName(), kCacheMaximumBytesDefault);
    std::vector<DownloadCache*> caches;
    // Called for its side effect of deleting expired caches. The list itself is thrown away, so no
    // scans are started.
    EnumerateCaches(caches, false);
    for (DownloadCache* cache : caches)
        delete cache;
    CleanTemp();
    SetEnabled(true);
}

// Replaces the current cache; references from GetCurrentCache end here. The first Open only sets
// the name, which GetPath needs before "__info" can be rewritten. The second reads the renewed
// time and starts the scan.
void CachingManager::OpenCache(const std::string& name, uint64_t maximumBytes)
{
    m_Current->Destroy();
    delete m_Current;
    m_Current = new DownloadCache();
    // The stored expiration is renewed before Open reads it back.
    m_Current->Open(name, false);
    if (IsDirectoryCreated(m_Current->GetPath("", false)))
        m_Current->WriteInfo(true);
    m_Current->SetMaximumBytes(maximumBytes);
    m_Current->Open(name, true);
}

bool CachingManager::MarkAsUsed(const std::string& url, int32_t version)
{
    const std::string folder = m_Current->GetPath(DownloadCache::GetFolderName(url, version), false);
    std::vector<std::string> names;
    // The names are needed because the whole "__info" is rewritten to change its time.
    if (folder.empty() || !ReadVersionInfo(folder, nullptr, &names))
        return false;
    const int64_t now = GetCacheTimeNow();
    WriteVersionInfo(folder, names, now);
    m_Current->Touch(folder, now);
    return true;
}

bool CachingManager::IsVersionCached(const std::string& url, int32_t version)
{
    const std::string folder = m_Current->GetPath(DownloadCache::GetFolderName(url, version), false);
    std::vector<std::string> names;
    // Passing a list makes ReadVersionInfo check every name and not only the header. The files
    // themselves are not looked for.
    return !folder.empty() && ReadVersionInfo(folder, nullptr, &names);
}

// The current cache may be deleted even without an "__info" and even when its name has a slash.
// Others must lie directly in the caches folder and carry a cache "__info", so "Kavra/A_B" passes
// only while it is the current cache.
bool CachingManager::IsDeletableCacheName(const std::string& name)
{
    if (!IsContainedRelativePath(name))
        return false;
    if (name == m_Current->GetName())
        return true;
    if (name.find('/') != std::string::npos)
        return false;
    int64_t expiration = 0, oldest = 0;
    const std::string path = GetCachesSubfolder(name, false);
    return !path.empty() && ReadCacheInfo(path, expiration, oldest);
}

bool CachingManager::DeleteCacheFolder(const std::string& name)
{
    if (!IsDeletableCacheName(name))
    {
        ErrorStringFormat("Refusing to delete \"%s\": it does not name a download cache", name.c_str());
        return false;
    }
    const std::string path = GetCachesSubfolder(name, false);
    if (path.empty() || !IsDirectoryCreated(path) || IsFileOrDirectoryInUse(path))
        return false;
    // Dropped before deleting: the indexed caches may still be scanning this folder, and a scan
    // writes "__info" when it ends. Their destructors join those threads first.
    DropCacheIndex();
    return DeleteCacheFolderContents(path);
}

// The reference and its caches stay valid only until the index is dropped, which DeleteCacheFolder
// and Initialize do.
const std::vector<DownloadCache*>& CachingManager::GetCacheIndex()
{
    if (!m_CacheIndexBuilt)
    {
        EnumerateCaches(m_CacheIndex, true);
        m_CacheIndexBuilt = true;
    }
    return m_CacheIndex;
}

void CachingManager::DropCacheIndex()
{
    for (DownloadCache* cache : m_CacheIndex)
        delete cache;
    m_CacheIndex.clear();
    m_CacheIndexBuilt = false;
}

// Frees whatever the list held, then fills it with new caches that the list's holder must delete.
// Expired caches found on the way are deleted from disk and not listed.
void CachingManager::EnumerateCaches(std::vector<DownloadCache*>& list, bool startScans)
{
    for (DownloadCache* cache : list)
        delete cache;
    list.clear();
    const std::string caches = GetCachesSubfolder("", false);
    if (caches.empty())
        return;
    std::set<std::string> paths;
    GetFolderContentsAtPath(caches, paths);
    const int64_t now = GetCacheTimeNow();
    for (const std::string& path : paths)
    {
        const std::string name = GetLastPathNameComponent(path);
        int64_t expiration = 0, oldest = 0;
        // Other folders live here too (per-product data folders): only caches carry the cache "__info".
        if (name == kTempFolderName || !IsDirectoryCreated(path) || !ReadCacheInfo(path, expiration, oldest))
            continue;
        // Held by a smart pointer so that the early continue frees it; release passes it to the
        // list at the end.
        std::unique_ptr<DownloadCache> cache(new DownloadCache());
        cache->Open(name, startScans);
        if (cache->GetExpirationTime() < now)
        {
            // Ends the scan before the folder goes, as it could otherwise write a new "__info"
            // into it.
            cache->Destroy();
            if (!IsFileOrDirectoryInUse(path))
                DeleteCacheFolderContents(path);
            continue;
        }
        list.push_back(cache.release());
    }
}

void CachingManager::CleanTemp()
{
    const std::string temp = GetCachesSubfolder(kTempFolderName, false);
    if (temp.empty() || !IsDirectoryCreated(temp))
        return;
    std::set<std::string> paths;
    GetFolderContentsAtPath(temp, paths);
    for (const std::string& path : paths)
    {
        // Writers name their folders by GUID; nothing else in "Temp" is theirs to clean.
        if (!IsLowerHexName(GetLastPathNameComponent(path), kGUIDStringLength))
            continue;
        // Without a lock file the folder is a leftover and is deleted at once. With one, it goes
        // only when nothing uses it any more, so a download in progress keeps its folder.
        if (!IsFileCreated(AppendPathName(path, kLockFileName)) || !IsFileOrDirectoryInUse(path))
            DeleteFileOrDirectory(path);
    }
}

LoadCachedAssetBundleOperation* CachingManager::LoadCachedAssetBundleAsync(const std::string& url, int32_t version,
                                                                           uint32_t crc)
{
    LoadCachedAssetBundleOperation* operation = new LoadCachedAssetBundleOperation(url, version, crc);
    GetPreloadManager().QueueOperation(operation);
    return operation;
}

// The lock is held through Initialize, so other threads wait for a fully opened manager. The mutex
// is not recursive: nothing that Initialize runs may call this function, as DownloadCache::Clean
// does.
CachingManager& GetCachingManager()
{
    std::lock_guard<std::mutex> lock(ManagerMutex());
    if (s_CachingManager == nullptr)
    {
        s_CachingManager = new CachingManager();
        s_CachingManager->Initialize();
    }
    return *s_CachingManager;
}

// Never creates the manager; null before first use and after cleanup.
CachingManager* GetCachingManagerPtr()
{
    std::lock_guard<std::mutex> lock(ManagerMutex());
    return s_CachingManager;
}

void CleanupCachingManager()
{
    CachingManager* manager;
    {
        std::lock_guard<std::mutex> lock(ManagerMutex());
        manager = s_CachingManager;
        s_CachingManager = nullptr;
    }
    // Deleted outside the lock, because this joins the scan threads and can take time. A second
    // call finds null and does nothing.
    delete manager;
}
