#include "Runtime/Foundation/File.h"

#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/Thread.h"

static void FileError(const std::string& message)
{
    LogMessage(message.c_str(), 0, "", 0, LogMode::Error, 0, 0);
}

File::File() : m_Position(0), m_File(nullptr), m_LastOperation(kNoOperation) {}

File::~File()
{
    if (m_File != nullptr)
        Close();
}

bool File::Open(const std::string& path, int permission, int behavior)
{
    Close();
    m_Path = path;
    m_Position = 0;
    m_LastOperation = kNoOperation;

    // "e": the descriptor is not inherited by processes the player starts.
    static const char* const kModes[] = {"rbe", "wbe", "r+be", "abe"};
    const bool validRequest = permission >= 0 && permission <= 3 && path.find('\0') == std::string::npos;

    const int attempts = (behavior & kRetryOnOpenFail) ? 5 : 1;
    for (int attempt = 0; validRequest && attempt < attempts; ++attempt)
    {
        std::string absolute = PathToAbsolutePath(path);
        m_File = fopen(absolute.c_str(), kModes[permission]);
        if (m_File != nullptr)
            break;
        if (attempt + 1 < attempts)
            Thread::Sleep(0.2);
    }

    if (m_File == nullptr)
    {
        if (!(behavior & kSilentReturnOnOpenFail))
            FileError("Failed to open file at path: " + path);
        return false;
    }

    if (permission == kAppendPermission)
    {
        // Appends go to the end: remember where that is now.
        off_t end = fseeko(m_File, 0, SEEK_END) == 0 ? ftello(m_File) : -1;
        m_Position = end >= 0 ? (int64_t)end : -1;
    }
    return true;
}

bool File::Close()
{
    if (m_File != nullptr)
    {
        if (fclose(m_File) != 0)
            FileError("Closing file " + m_Path);
    }
    m_File = nullptr;
    m_Path.clear();
    m_LastOperation = kNoOperation;
    return true;
}

void File::PrepareFor(LastOperation operation)
{
    if (m_LastOperation != kNoOperation && m_LastOperation != operation)
        fseeko(m_File, 0, SEEK_CUR);
    m_LastOperation = operation;
}

bool File::SeekTo(int64_t position)
{
    if (position >= 0 && position == m_Position)
        return true;
    if (position < 0 || fseeko(m_File, (off_t)position, SEEK_SET) != 0)
    {
        FileError("Seeking in file " + m_Path);
        m_Position = -1;
        return false;
    }
    m_Position = position;
    m_LastOperation = kNoOperation;
    return true;
}

int64_t File::Read(void* buffer, int64_t size)
{
    if (m_File == nullptr)
    {
        FileError("Reading failed because the file was not opened");
        return 0;
    }
    if (size <= 0)
        return 0;

    PrepareFor(kReadOperation);
    size_t count = fread(buffer, 1, (size_t)size, m_File);
    if (count == (size_t)size || !ferror(m_File))
    {
        // A short read at the end is no error; let a later read see data appended meanwhile.
        if (count != (size_t)size)
            clearerr(m_File);
        if (m_Position >= 0)
            m_Position += (int64_t)count;
        return (int64_t)count;
    }

    clearerr(m_File);
    FileError("Reading from file " + m_Path);
    // Part of the data may have been consumed: the stream position is no longer known.
    m_Position = -1;
    return 0;
}

int64_t File::ReadAt(int64_t position, void* buffer, int64_t size)
{
    if (m_File == nullptr)
    {
        FileError("Reading failed because the file was not opened");
        return 0;
    }
    if (!SeekTo(position))
        return 0;
    return Read(buffer, size);
}

int64_t File::ReadAtUnbuffered(int64_t position, void* buffer, int64_t size)
{
    if (m_File == nullptr)
    {
        FileError("Reading failed because the file was not opened");
        return 0;
    }
    if (size <= 0 || position < 0)
        return 0;
    // Data written through the stream must reach the descriptor first.
    if (m_LastOperation == kWriteOperation)
        fflush(m_File);
    const int descriptor = fileno(m_File);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < size)
    {
        const ssize_t got = pread(descriptor, out + done, (size_t)(size - done), (off_t)(position + done));
        if (got > 0)
        {
            done += got;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            FileError("Reading from file " + m_Path);
        break; // the end of the file, or an error
    }
    return done;
}

bool File::Write(const void* data, int64_t size)
{
    if (m_File == nullptr)
    {
        FileError("Writing failed because the file was not opened");
        return false;
    }
    if (size == 0)
        return true;
    if (size > 0)
    {
        PrepareFor(kWriteOperation);
        if (fwrite(data, 1, (size_t)size, m_File) == (size_t)size)
        {
            if (m_Position >= 0)
                m_Position += size;
            return true;
        }
        clearerr(m_File);
    }
    FileError("Writing to file " + m_Path);
    // A short write moved the stream by an unknown amount.
    m_Position = -1;
    return false;
}

bool File::WriteAt(int64_t position, const void* data, int64_t size)
{
    if (m_File == nullptr)
    {
        FileError("Writing failed because the file was not opened");
        return false;
    }
    if (!SeekTo(position))
        return false;
    return Write(data, size);
}

bool File::Lock(int mode, bool wait)
{
    if (m_File == nullptr)
        return false;
    int operation;
    switch (mode)
    {
        case kSharedLock: operation = LOCK_SH; break;
        case kExclusiveLock: operation = LOCK_EX; break;
        case kUnlock: operation = LOCK_UN; break;
        default: return false;
    }
    if (!wait)
        operation |= LOCK_NB;
    // Locks belong to the open file, so a second descriptor on the same file (even in this
    // process) conflicts, which is what the in-use test relies on.
    int result;
    do
        result = flock(fileno(m_File), operation);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

int64_t File::GetFileLength()
{
    if (m_File == nullptr)
        return m_Path.empty() ? 0 : ::GetFileLength(PathToAbsolutePath(m_Path));
    if (m_LastOperation == kWriteOperation)
        fflush(m_File);
    struct stat st;
    if (fstat(fileno(m_File), &st) != 0)
        return 0;
    return (int64_t)st.st_size;
}

bool File::SetFileLength(int64_t length)
{
    if (length < 0)
        return false;
    if (m_File == nullptr)
        return !m_Path.empty() && ::SetFileLength(PathToAbsolutePath(m_Path), length);
    if (m_LastOperation == kWriteOperation)
        fflush(m_File);
    bool ok = ftruncate(fileno(m_File), (off_t)length) == 0;
    // Drop read-ahead that may hold bytes beyond the new end.
    if (m_LastOperation == kReadOperation)
    {
        fseeko(m_File, 0, SEEK_CUR);
        m_LastOperation = kNoOperation;
    }
    return ok;
}
