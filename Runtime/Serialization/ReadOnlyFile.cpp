#include "Runtime/Serialization/ReadOnlyFile.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

bool ReadOnlyFile::Open(const std::string& path)
{
    Close();
    do
        m_Handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (m_Handle < 0 && errno == EINTR);
    return m_Handle >= 0;
}

size_t ReadOnlyFile::ReadAt(uint64_t position, void* buffer, size_t size)
{
    if (m_Handle < 0)
        return 0;
    size_t done = 0;
    while (done < size)
    {
        ssize_t n = ::pread(m_Handle, static_cast<char*>(buffer) + done, size - done, (off_t)(position + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += (size_t)n;
    }
    return done;
}

bool ReadOnlyFile::Lock(bool shared)
{
    if (m_Handle < 0)
        return false;
    return ::flock(m_Handle, (shared ? LOCK_SH : LOCK_UN) | LOCK_NB) == 0;
}

void ReadOnlyFile::Close()
{
    if (m_Handle >= 0)
    {
        ::close(m_Handle);
        m_Handle = -1;
    }
}

uint32_t ReadOnlyFile::GetFileLength(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    if ((uint64_t)st.st_size > 0xFFFFFFFFull)
        return 0xFFFFFFFFu;
    return (uint32_t)st.st_size;
}

bool ReadOnlyFile::ReadFromFile(const std::string& path, void* buffer, uint64_t start, size_t size)
{
    ReadOnlyFile file;
    if (!file.Open(path))
        return false;
    return file.ReadAt(start, buffer, size) == size;
}

std::string ReadOnlyFile::MakeAbsolutePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof(buffer)) == nullptr)
        return path;
    std::string result(buffer);
    if (path.empty())
        return result;
    if (result.empty() || result.back() != '/')
        result += '/';
    result += path;
    return result;
}
