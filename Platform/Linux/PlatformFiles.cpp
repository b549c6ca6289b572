/*
 * Tests for and creates files by path, turning each path into an absolute one first.
 */
#include "Platform/Linux/PlatformFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Foundation/StringUtilities.h"

bool FileExists(const std::string& path)
{
    // stat follows symbolic links, so a link whose target is gone counts as missing.
    struct stat status;
    return stat(PathToAbsolutePath(path).c_str(), &status) == 0;
}

bool CreateFileAtPath(const std::string& path)
{
    const std::string absolute = PathToAbsolutePath(path);
    // A file right under the root has "" before its last "/".
    const bool underRoot = absolute.find('/', 1) == std::string::npos && !absolute.empty() && absolute[0] == '/';
    // "/save.txt" gives the folder "/", while "/a/save.txt" gives "/a".
    const std::string folder = underRoot ? std::string(1, '/') : DeleteLastPathNameComponent(absolute);
    if (folder.empty() || !IsDirectoryCreated(folder))
        return false;
    const std::string name = GetLastPathNameComponent(absolute);
    bool utf8 = false;
    const std::u16string wide = StringToCFString(name, &utf8);
    if (!utf8 || wide.empty())
        return false;
    // Counts UTF-16 units, not bytes: 254 units pass and 255 are refused.
    if (wide.size() >= 255)
    {
        ErrorString("str.length >= 255");
        return false;
    }
    // O_EXCL makes the existence check and the creation one step, so an existing file is never
    // opened or changed.
    const int fd = open(AppendPathName(folder, name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}
