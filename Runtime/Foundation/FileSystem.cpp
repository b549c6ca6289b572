/*
 * Wraps POSIX file calls behind std::string paths and reports failure through return values. Paths
 * are typically resolved with PathToAbsolutePath, which reads the mutex-guarded current directory,
 * and refused when empty or holding a NUL before they reach a system call. Reads share
 * OpenForReading and ReadFully on a plain descriptor, while writing and the in-use probe go
 * through File. Apart from the current directory nothing is remembered between calls, so the disk
 * can change between a check and the action after it.
 */
#include "Runtime/Foundation/FileSystem.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Foundation/File.h"
#include "Runtime/Foundation/GUID.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/Mutex.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Foundation/StringUtilities.h"

namespace
{
// Written at engine start and cleanup on the main thread, read from any thread.
// Never destroyed: the runtime's exit handlers still clear the folder after static destructors ran.
Mutex& CurrentDirectoryMutex()
{
    // A function-local static is built exactly once, even when several threads make the first call
    // together.
    static Mutex* mutex = new Mutex;
    return *mutex;
}
// The reference carries no protection of its own: hold CurrentDirectoryMutex for as long as it is
// used.
std::string& CurrentDirectoryStorage()
{
    static std::string* directory = new std::string;
    return *directory;
}

// A path with an embedded NUL would name another file than the one asked for.
bool IsUsablePath(const std::string& path)
{
    return !path.empty() && path.find('\0') == std::string::npos;
}

// st is meaningful only when the result is true. With followLinks a link reports its target, so a
// dangling link fails; without it the link itself is reported and a dangling one succeeds.
bool StatPath(const std::string& path, struct stat& st, bool followLinks)
{
    if (!IsUsablePath(path))
        return false;
    return (followLinks ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) == 0;
}
}

std::string GetCurrentDirectory()
{
    // The returned copy is made before the lock is released, so the caller's string is unaffected
    // by a later SetCurrentDirectory on another thread.
    MutexAutoLock lock(CurrentDirectoryMutex());
    return CurrentDirectoryStorage();
}

void SetCurrentDirectory(const std::string& path)
{
    MutexAutoLock lock(CurrentDirectoryMutex());
    CurrentDirectoryStorage() = path;
}

void ClearCurrentDirectory()
{
    MutexAutoLock lock(CurrentDirectoryMutex());
    CurrentDirectoryStorage().clear();
}

std::string PathToAbsolutePath(const std::string& path)
{
    // An empty path does not count as absolute, so it is joined to the current directory too.
    if (!path.empty() && path[0] == '/')
        return path;
    return AppendPathName(GetCurrentDirectory(), path);
}

int64_t GetFileLength(const std::string& path)
{
    struct stat st;
    // A failed query and an empty file both give 0; a caller that must tell them apart needs
    // IsFileCreated as well.
    if (!StatPath(path, st, true))
        return 0;
    return (int64_t)st.st_size;
}

bool SetFileLength(const std::string& path, int64_t length)
{
    // A length above the current size extends the file with zero bytes, a smaller one drops the
    // tail.
    if (!IsUsablePath(path) || length < 0)
        return false;
    return truncate(path.c_str(), (off_t)length) == 0;
}

bool IsFileCreated(const std::string& path)
{
    struct stat st;
    // Links are followed, so a link to a regular file counts as a file and a dangling link as
    // nothing.
    return StatPath(PathToAbsolutePath(path), st, true) && S_ISREG(st.st_mode);
}

bool IsDirectoryCreated(const std::string& path)
{
    struct stat st;
    return StatPath(PathToAbsolutePath(path), st, true) && S_ISDIR(st.st_mode);
}

bool CreateDirectory(const std::string& path)
{
    // The file test comes first because mkdir would report EEXIST for a file as well as for a
    // folder. An existing folder is a success, so repeated calls are harmless.
    if (IsFileCreated(path))
        return false;
    if (IsDirectoryCreated(path))
        return true;
    std::string absolute = PathToAbsolutePath(path);
    // mkdir makes the last component only, so a missing parent ends in false here;
    // CreateDirectoryRecursive covers that case. The process umask can take bits away from 0755.
    if (!IsUsablePath(absolute))
        return false;
    // Another process may have made it meanwhile.
    return mkdir(absolute.c_str(), 0755) == 0 || (errno == EEXIST && IsDirectoryCreated(path));
}

bool CreateDirectoryRecursive(const std::string& path)
{
    // Works from the deepest folder upwards: for "/x/y" with neither present, the nested call
    // makes "/x" and this one then makes "/x/y".
    if (IsDirectoryCreated(path))
        return true;
    if (IsFileCreated(path))
        return false;
    std::string parent = DeleteLastPathNameComponent(path);
    // For "/x" the cut can leave nothing, which would look like a relative path without a
    // separator, so the root is put back.
    if (parent.empty() && !path.empty() && path[0] == '/')
        parent = "/";
    // Without a separator the parent is the engine current directory (or the working directory).
    if (parent.empty() || parent == path)
        return CreateDirectory(path);
    // The parent == path test above keeps a path that cannot be cut any further from recursing
    // forever. Parents already made stay when a later step fails.
    if (!IsDirectoryCreated(parent) && !CreateDirectoryRecursive(parent))
        return false;
    return CreateDirectory(path);
}

bool DeleteFile(const std::string& path)
{
    std::string absolute = PathToAbsolutePath(path);
    struct stat st;
    // The type test follows links but unlink does not: for a link to a regular file the link goes
    // and its target stays.
    if (!StatPath(absolute, st, true) || !S_ISREG(st.st_mode))
        return false;
    return unlink(absolute.c_str()) == 0;
}

// Deletes the entry name inside the open folder parentFd. Works through descriptors so a folder
// swapped for a link while we work cannot lead the deletion out of the tree.
static bool DeleteTreeAt(int parentFd, const char* name)
{
    struct stat st;
    // Without AT_SYMLINK_NOFOLLOW a link to a folder would be reported as a folder; this way it
    // falls to the plain unlinkat below.
    if (fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISDIR(st.st_mode))
        return unlinkat(parentFd, name, 0) == 0;

    // The entry may have changed since fstatat, so O_NOFOLLOW and O_DIRECTORY make the open fail
    // if it is now a link or a file.
    int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // On success the stream owns fd and closedir closes it, so fd is closed by hand only when
    // fdopendir fails.
    DIR* dir = fdopendir(fd);
    if (dir == nullptr)
    {
        close(fd);
        return false;
    }
    bool ok = true;
    while (struct dirent* entry = readdir(dir))
    {
        // Following "." would recurse into the same folder without end, and ".." would climb out
        // of the tree.
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
            continue;
        // Each nesting level keeps its folder open while its children are deleted, so a deep tree
        // costs one descriptor and one stack frame per level.
        if (!DeleteTreeAt(dirfd(dir), entry->d_name))
        {
            // The first failure ends the scan at every level above as well; what was already
            // deleted stays deleted.
            ok = false;
            break;
        }
    }
    closedir(dir);
    // A folder can be removed only once it is empty, so this step is skipped after a failed child.
    return ok && unlinkat(parentFd, name, AT_REMOVEDIR) == 0;
}

bool DeleteFileOrDirectory(const std::string& path)
{
    std::string absolute = PathToAbsolutePath(path);
    if (!IsUsablePath(absolute))
        return false;
    // Trailing slashes would make the final component follow a link.
    while (absolute.size() > 1 && absolute.back() == '/')
        absolute.pop_back();
    // The path is split so that the last component can be handled relative to an open parent,
    // which is what DeleteTreeAt needs.
    std::string parent = DeleteLastPathNameComponent(absolute);
    std::string name = GetLastPathNameComponent(absolute);
    // "." and ".." name the folder itself or its parent, not an entry inside the opened parent, so
    // a path such as "a/.." is refused.
    if (name.empty() || name == "." || name == "..")
        return false;
    // An entry directly under the root, like "/x", gets "/" as its parent; a bare "x", possible
    // when the current directory is empty, is taken from the process working directory.
    if (parent.empty())
        parent = absolute[0] == '/' ? "/" : ".";
    // Links in the parent part of the path are followed as usual; only the final component and
    // what lies below it are guarded.
    int parentFd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return false;
    bool ok = DeleteTreeAt(parentFd, name.c_str());
    close(parentFd);
    return ok;
}

bool IsHiddenOrIgnoredName(const char* name, size_t length)
{
    // The length test must come first, since name[0] here and name[length - 1] below need at least
    // one character.
    if (length == 0 || name[0] == '.')
        return true;
    // Only the name is looked at, so a regular file called "cvs" is left out just like a folder.
    if (length == 3 && StrNICmp(name, "cvs", 3) == 0)
        return true;
    if (name[length - 1] == '~')
        return true;
    // Compares the last four characters: for "a.tmp", length 5, the comparison starts at offset 1.
    return length >= 4 && StrNICmp(name + length - 4, ".tmp", 4) == 0;
}

bool GetFolderContentsAtPath(const std::string& path, std::set<std::string>& paths)
{
    std::string absolute = PathToAbsolutePath(path);
    if (!IsUsablePath(absolute))
        return false;
    DIR* dir = opendir(absolute.c_str());
    if (dir == nullptr)
        return false;
    // Entries are added to whatever the set already holds; the caller clears it if a fresh listing
    // is wanted. The set also sorts them, whatever order readdir gives.
    while (struct dirent* entry = readdir(dir))
    {
        size_t length = strlen(entry->d_name);
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0 || IsHiddenOrIgnoredName(entry->d_name, length))
            continue;
        // Built from the path as passed, not from absolute, so listing a relative folder gives
        // relative entries that can be fed back into these functions.
        paths.insert(AppendPathName(path, std::string_view(entry->d_name, length)));
    }
    closedir(dir);
    return true;
}

bool IsFileOrDirectoryInUse(const std::string& path)
{
    // Links are not followed: a link loop would otherwise recurse without end, and removing a
    // link never disturbs whoever uses its target.
    struct stat st;
    // Something that does not exist or cannot be queried counts as not in use.
    if (!StatPath(PathToAbsolutePath(path), st, false))
        return false;

    if (S_ISDIR(st.st_mode))
    {
        // The listing leaves out hidden and ignored names, so those are not probed. If the folder
        // cannot be opened the set stays empty and the answer is false.
        std::set<std::string> entries;
        GetFolderContentsAtPath(path, entries);
        for (const std::string& entry : entries)
        {
            if (IsFileOrDirectoryInUse(entry))
                return true;
        }
        return false;
    }
    // Links, pipes, sockets and devices are never opened; opening a pipe, for instance, could
    // block.
    if (!S_ISREG(st.st_mode))
        return false;

    File file;
    // A regular file that exists but cannot be opened for reading is reported as in use.
    if (!file.Open(path, File::kReadPermission, 0))
        return true;
    // The outcome of the lock attempt is the answer, so it is kept before the unlock that follows
    // in either case.
    bool lockFailed = !file.Lock(File::kExclusiveLock, false);
    file.Lock(File::kUnlock, false);
    file.Close();
    return lockFailed;
}

namespace
{
// Opens for reading without logging; -1 on failure.
int OpenForReading(const std::string& path, int64_t& size)
{
    std::string absolute = PathToAbsolutePath(path);
    if (!IsUsablePath(absolute))
        return -1;
    int fd = open(absolute.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Asking the descriptor instead of the path ties the size to the file actually opened, even if
    // the path is replaced meanwhile. size is written only on success.
    struct stat st;
    if (fstat(fd, &st) != 0)
    {
        close(fd);
        return -1;
    }
    size = (int64_t)st.st_size;
    return fd;
}

// Returns the bytes read; fewer than length means end of file or an error, so callers compare the
// two. One read may deliver less than asked: for length 10, reads of 6 and 4 give 10, while 6 and
// then end of file give 6.
int64_t ReadFully(int fd, char* buffer, int64_t length)
{
    int64_t done = 0;
    while (done < length)
    {
        ssize_t n = read(fd, buffer + done, (size_t)(length - done));
        // A signal interrupted the read before any byte arrived, so the same request is simply
        // repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}
}

bool ReadFromFile(const std::string& path, void* buffer, int64_t length)
{
    if (length < 0)
        return false;
    int64_t size = 0;
    int fd = OpenForReading(path, size);
    if (fd < 0)
        return false;
    // The size is compared first, so a file that is too short leaves buffer untouched. A length of
    // 0 succeeds for any file that opens.
    bool ok = size >= length && ReadFully(fd, (char*)buffer, length) == length;
    close(fd);
    return ok;
}

bool ReadStringFromFile(std::string& text, const std::string& path)
{
    text.clear();
    int64_t size = 0;
    int fd = OpenForReading(path, size);
    if (fd < 0)
        return false;
    bool ok = false;
    // resize throws for a size beyond max_size, which would also skip the close below; such a file
    // is reported as a failure instead.
    if (size >= 0 && (uint64_t)size < text.max_size())
    {
        text.resize((size_t)size);
        // The size was taken at opening: a file that shrinks since then fails, and bytes appended
        // later are not read. A file reporting size 0 gives empty text and true.
        ok = ReadFully(fd, text.data(), size) == size;
    }
    close(fd);
    if (!ok)
        text.clear();
    return ok;
}

bool WriteBytesToFile(const void* data, int64_t size, const std::string& path)
{
    File file;
    if (!file.Open(path, File::kWritePermission, 0))
        return false;
    // The result is that of the write alone; the file is closed either way.
    bool ok = file.Write(data, size);
    file.Close();
    return ok;
}

std::string GetUniqueTempPath(const std::string& prefix)
{
    for (;;)
    {
        // Each round draws a new GUID. The name is only checked, not reserved: no file is created
        // here.
        GUID guid;
        guid.Init();
        std::string path = prefix + GUIDToString(guid);
        if (!IsFileCreated(path))
            return path;
    }
}

std::string GetUniqueDataTempPath()
{
    return GetUniqueTempPath("Temp/KavraTempFile-");
}

void SetFileDescriptorLimit()
{
    const rlim_t wanted = 10240;
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
    {
        ConsolePrintf("setrlimit() failed with errno=%d\n", errno);
        return;
    }
    // Raise, never lower: a system that already allows more keeps allowing it.
    struct rlimit raised = limit;
    // Both limits are raised together because setrlimit rejects a soft limit above the hard one.
    // RLIM_INFINITY is tested separately, so nothing depends on how it compares with ordinary
    // numbers.
    if (raised.rlim_max != RLIM_INFINITY && raised.rlim_max < wanted)
        raised.rlim_max = wanted;
    if (raised.rlim_cur != RLIM_INFINITY && raised.rlim_cur < wanted)
        raised.rlim_cur = wanted;
    // Both limits were already high enough, so there is nothing to set.
    if (raised.rlim_cur == limit.rlim_cur && raised.rlim_max == limit.rlim_max)
        return;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
        return;
    ConsolePrintf("setrlimit() failed with errno=%d\n", errno);
    // Without the right to raise the hard limit, go as far as it allows.
    if (limit.rlim_cur != RLIM_INFINITY && (limit.rlim_max == RLIM_INFINITY || limit.rlim_cur < limit.rlim_max))
    {
        struct rlimit soft = limit;
        // With a soft limit of 1024 and a hard one of 4096, the request for 10240 was refused and
        // the soft limit becomes 4096. The hard limit stays as it was, which needs no privilege.
        soft.rlim_cur = (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > wanted) ? wanted : limit.rlim_max;
        if (soft.rlim_cur > limit.rlim_cur)
            setrlimit(RLIMIT_NOFILE, &soft);
    }
}
