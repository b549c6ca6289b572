/*
 * Cuts a decoded web stream into one file per directory entry inside a temporary folder, then
 * turns that folder into a cached version with a single rename. The LZMA writer gets its bytes
 * window by window through WriteOutput, the raw writer through Process. Both parse the directory
 * from the first bytes they see, and the base class hands the entries back through AddFile. From
 * then on WebStreamCacheTarget does the work: WritePiece for each piece, MoveIntoPlace from
 * Finish. The stream's error text links the steps, since once it is set no further piece is
 * written and nothing is moved.
 */
#include "Runtime/Player/WebStreamCacheWriters.h"

#include <algorithm>
#include <cstdio>

#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Player/DownloadCache.h"
#include "Runtime/Player/WWW.h"

namespace
{
const char kWriteError[] = "Couldn't write to cache file!";
const char kDirectoryError[] = "Invalid Kavra Web File (Can't read Directory).";
const char kNoRoomError[] = "Not enough space in cache to write file.";
}

// --- WebStreamCacheTarget ---

WebStreamCacheTarget::WebStreamCacheTarget(const std::string& url, int32_t version) : m_URL(url), m_Version(version)
{
    GetCachingManager();
    // A constructor failure is only remembered here: an empty folder name or m_Locked left false
    // makes IsUsable report it, which both writers ask for right after construction.
    m_TempFolder = CreateTempCacheFolder();
    if (m_TempFolder.empty())
        return;
    if (m_LockFile.Open(AppendPathName(m_TempFolder, "__lock"), File::kWritePermission))
        m_Locked = m_LockFile.Lock(File::kExclusiveLock, false);
}

WebStreamCacheTarget::~WebStreamCacheTarget()
{
    // Both handles are closed before the folder is deleted, because some platforms refuse to
    // remove a file that is still open.
    m_DataFile.Close();
    m_LockFile.Close();
    if (!m_Moved && !m_TempFolder.empty() && IsDirectoryCreated(m_TempFolder))
        DeleteFileOrDirectory(m_TempFolder);
}

bool WebStreamCacheTarget::IsUsable(std::string& error) const
{
    if (m_TempFolder.empty() || !m_Locked)
    {
        error = kWriteError;
        return false;
    }
    return true;
}

bool WebStreamCacheTarget::MakeRoom(uint64_t bytes)
{
    DownloadCache& cache = GetCachingManager().GetCurrentCache();
    const int64_t free = cache.GetFreeBytes();
    // A negative free size must not reach the unsigned comparison, where it would look like a huge
    // amount of room; it goes to the cache's own MakeRoom instead.
    if (free >= 0 && (uint64_t)free >= bytes)
        return true;
    return cache.MakeRoom(bytes);
}

// Keeps at most one entry file open and switches when the name changes. A name enters
// m_StartedFiles only after a successful open, so a failed first open is tried again as a
// creation, not as a reopening.
bool WebStreamCacheTarget::OpenEntryFile(const std::string& name)
{
    if (m_CurrentFileName == name && m_DataFile.IsOpen())
        return true;
    CloseEntryFile();
    const std::string path = AppendPathName(m_TempFolder, name);
    // The first open makes the file; a later one (another piece) keeps what was written.
    const bool started = m_StartedFiles.count(name) != 0;
    if (!m_DataFile.Open(path, started ? File::kReadWritePermission : File::kWritePermission,
                         File::kSilentReturnOnOpenFail))
        return false;
    m_StartedFiles.insert(name);
    m_CurrentFileName = name;
    return true;
}

void WebStreamCacheTarget::CloseEntryFile()
{
    if (m_DataFile.IsOpen())
        m_DataFile.Close();
    m_CurrentFileName.clear();
}

// Example: entry [100000, 400000) with pieces of 262144 bytes. The piece at 0 gives fileOffset 0,
// pieceOffset 100000 and count 162144. The piece at 262144 gives fileOffset 162144, pieceOffset 0
// and count 137856, which completes the 300000 bytes and closes the file. An error on one entry
// does not stop the loop; the callers stop before the next piece.
void WebStreamCacheTarget::WritePiece(const std::vector<WebStreamDirectoryEntry>& directory, uint64_t position,
                                      const uint8_t* data, size_t size, std::string& error)
{
    const uint64_t pieceEnd = position + size;
    for (const WebStreamDirectoryEntry& entry : directory)
    {
        const uint64_t start = entry.start;
        const uint64_t end = entry.end;
        // The test for the start is strict so that an empty entry lying exactly at the end of a
        // piece is still opened, and so created, with a count of 0. Without its file MoveIntoPlace
        // would refuse the version.
        if (pieceEnd < start || position >= end)
            continue;
        if (!OpenEntryFile(entry.name))
        {
            error = kWriteError;
            continue;
        }
        const uint64_t fileOffset = position > start ? position - start : 0;
        const uint64_t pieceOffset = start > position ? start - position : 0;
        const uint64_t count = std::min(end - start - fileOffset, (uint64_t)size - pieceOffset);
        if (count > 0 && !m_DataFile.WriteAt((int64_t)fileOffset, data + pieceOffset, (int64_t)count))
        {
            error = kWriteError;
            CloseEntryFile();
            continue;
        }
        m_BytesWritten += count;
        if (fileOffset + count >= end - start)
            CloseEntryFile();
    }
}

// All checks and the "__info" file come before the old version is touched, so a failure up to
// there leaves an existing version as it was. Every early return keeps m_Moved false, which makes
// the destructor delete the temporary folder.
void WebStreamCacheTarget::MoveIntoPlace(const std::vector<WebStreamDirectoryEntry>& directory, std::string& error)
{
    if (!error.empty() || !IsUsable(error))
        return;
    CloseEntryFile();

    // Only whole versions go into place: every listed file must be there with all its bytes.
    std::vector<std::string> names;
    names.reserve(directory.size());
    for (const WebStreamDirectoryEntry& entry : directory)
    {
        const std::string path = AppendPathName(m_TempFolder, entry.name);
        if (!IsFileCreated(path) || (uint64_t)GetFileLength(path) != (uint64_t)entry.end - entry.start)
        {
            error = kWriteError;
            return;
        }
        names.push_back(entry.name);
    }

    DownloadCache& cache = GetCachingManager().GetCurrentCache();
    const std::string cacheFolder = cache.GetPath("", true);
    if (cacheFolder.empty())
    {
        error = "Couldn't move cache data into place.";
        return;
    }
    // A cache folder made here carries the cache description from the start.
    int64_t expiration = 0, oldest = 0;
    if (!ReadCacheInfo(cacheFolder, expiration, oldest))
        cache.WriteInfo(false);

    // The info file is written into the temporary folder so that the rename brings it into place
    // together with the data. Its size counts towards what AddEntry registers.
    const size_t infoSize = WriteVersionInfo(m_TempFolder, names, GetCacheTimeNow());
    if (infoSize == 0)
    {
        error = "Couldn't write cache header file.";
        return;
    }
    m_BytesWritten += infoSize;

    const std::string target = cache.GetPath(DownloadCache::GetFolderName(m_URL, m_Version), false);
    if (target.empty())
    {
        error = "Couldn't move cache data into place.";
        return;
    }
    // A rename does not replace a folder that has files in it, so the old version has to go first.
    if (IsDirectoryCreated(target) && !DeleteFileOrDirectory(target))
    {
        error = "Couldn't remove existing cached file.";
        return;
    }
    // The lock is given up only now, as the lock file must not travel into the version folder and
    // an open handle could block the delete or the rename. With m_Locked false, IsUsable fails
    // from here on.
    m_LockFile.Close();
    m_Locked = false;
    DeleteFile(AppendPathName(m_TempFolder, "__lock"));
    if (rename(m_TempFolder.c_str(), target.c_str()) != 0)
    {
        error = "Couldn't move cache data into place.";
        return;
    }
    m_Moved = true;
    ConsolePrintf("%s cached to %s\n", MaskURLForLog(m_URL).c_str(), target.c_str());
    cache.AddEntry(target, m_BytesWritten);
}

bool CheckCacheWriterEntryName(const std::string& name, const std::vector<WebStreamDirectoryEntry>& directory,
                               std::string& error)
{
    // Files are found by name alone, so two entries with the same name would write over each other
    // in one file.
    bool duplicate = false;
    for (const WebStreamDirectoryEntry& entry : directory)
        duplicate = duplicate || entry.name == name;
    if (IsValidCachedFileName(name) && !duplicate)
        return true;
    // The logged name stops at the first zero byte, or after 200 characters when there is none,
    // which bounds what a damaged directory can put into the log.
    std::string shown = name.substr(0, std::min<size_t>(name.find('\0'), 200));
    ErrorStringFormat("Refusing the web-stream file name \"%s\"%s: it cannot be stored in the download cache",
                      shown.c_str(), duplicate ? " (listed twice)" : "");
    error = kDirectoryError;
    return false;
}

// Cache entries carry no block table and are listed at once; a name that would leave the
// version folder fails the stream instead.
static void AddCacheWriterEntry(const std::string& name, uint32_t start, uint32_t end,
                                std::vector<WebStreamDirectoryEntry>& directory, std::string& error)
{
    if (!CheckCacheWriterEntryName(name, directory, error))
        return;
    WebStreamDirectoryEntry entry;
    entry.name = name;
    entry.start = start;
    entry.end = end;
    directory.push_back(entry);
}

// --- LzmaCacheWriter ---

LzmaCacheWriter::LzmaCacheWriter(const WebStreamHeader& header, uint32_t expectedCRC, const std::string& url,
                                 int32_t version)
    : LzmaWebStreamDecompressor(header, expectedCRC), m_Target(url, version)
{
    // An unusable target sets the error text at once, so the first Process call returns before it
    // decodes anything.
    m_Target.IsUsable(m_Error);
}

LzmaCacheWriter::~LzmaCacheWriter()
{
}

void LzmaCacheWriter::AddFile(const std::string& name, uint32_t start, uint32_t end)
{
    AddCacheWriterEntry(name, start, end, m_Directory, m_Error);
}

void LzmaCacheWriter::WriteOutput(size_t size)
{
    if (!m_Error.empty())
        return;
    // Decode advances the processed size only after this method returns, so it is the position of
    // the window's first byte, and 0 marks the first output step.
    const uint64_t position = GetProcessedSize();
    if (position == 0)
    {
        if (!m_Target.MakeRoom(GetTotalSize()))
        {
            m_Error = kNoRoomError;
            return;
        }
        // The directory must lie within the first output step.
        if (!ReadDirectory(m_Window, size) || !m_Error.empty())
        {
            // ReadDirectory can return true although AddFile refused a name; the text already set
            // is then kept.
            if (m_Error.empty())
                m_Error = kDirectoryError;
            return;
        }
    }
    const uint64_t total = GetTotalSize();
    if (position >= total)
        return;
    const size_t clipped = (size_t)std::min<uint64_t>(size, total - position);
    m_Target.WritePiece(m_Directory, position, m_Window, clipped, m_Error);
}

void LzmaCacheWriter::Finish()
{
    // The files need nothing more from the decoder, and releasing it here gives the shared
    // dictionary back before the writer itself is destroyed.
    m_Target.MoveIntoPlace(m_Directory, m_Error);
    ReleaseDecoder();
}

// --- RawCacheWriter ---

RawCacheWriter::RawCacheWriter(uint32_t expectedSize, uint32_t expectedCRC, const std::string& url, int32_t version)
    : RawMemoryDecompressor(expectedSize, expectedCRC), m_Target(url, version)
{
    m_Target.IsUsable(m_Error);
}

RawCacheWriter::~RawCacheWriter()
{
}

void RawCacheWriter::AddFile(const std::string& name, uint32_t start, uint32_t end)
{
    AddCacheWriterEntry(name, start, end, m_Directory, m_Error);
}

void RawCacheWriter::Process(const uint8_t* data, size_t size)
{
    if (m_Chunk.empty())
        m_Chunk.resize(kChunkSize);
    // The last condition stops a stream that already ran past its expected size: that case sets no
    // error text, only a processed size above the limit.
    if (!m_Error.empty() || size == 0 || GetProcessedSize() > m_ExpectedSize)
        return;
    while (size > 0 && m_Error.empty())
    {
        const size_t piece = std::min<size_t>(size, kChunkSize);
        std::copy(data, data + piece, m_Chunk.data());
        // Unlike the memory kinds, which can read the directory again later, this writer reads it
        // once, so the first piece must hold it whole. Room is asked for only after the directory
        // proved readable.
        if (!m_DirectoryRead)
        {
            if (!ReadDirectory(m_Chunk.data(), piece) || !m_Error.empty())
            {
                if (m_Error.empty())
                    m_Error = kDirectoryError;
                return;
            }
            if (!m_Target.MakeRoom(m_ExpectedSize))
            {
                m_Error = kNoRoomError;
                return;
            }
            m_DirectoryRead = true;
        }
        const uint64_t position = GetProcessedSize();
        if (position + piece > m_ExpectedSize)
        {
            ErrorStringFormat("Processing more than expected, %llu < %llu", (unsigned long long)(position + piece),
                              (unsigned long long)m_ExpectedSize);
            // The piece is dropped whole. Clamping keeps a sum beyond 32 bits from wrapping round
            // to a small processed size.
            m_Processed.store((uint32_t)std::min<uint64_t>(position + piece, UINT32_MAX), std::memory_order_release);
            return;
        }
        m_Target.WritePiece(m_Directory, position, m_Chunk.data(), piece, m_Error);
        m_Processed.store((uint32_t)(position + piece), std::memory_order_release);
        data += piece;
        size -= piece;
    }
}

void RawCacheWriter::Finish()
{
    // A stream that ended early is caught by the length check in MoveIntoPlace, as the entry it
    // broke off in is too short.
    m_Target.MoveIntoPlace(m_Directory, m_Error);
}
