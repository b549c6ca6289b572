/*
 * Works out the bundle, data and per-user folders from the executable's location and the
 * environment, and remembers the bundle path and the data folder. The setters write the same
 * variables as the lookups, so a value set before first use replaces the computed one. One mutex
 * guards these variables. Functions that go on to ask for another path hold it in a short block
 * first, because GetBundlePath takes it too.
 */
#include "Platform/Linux/BundlePaths.h"

#include <cstdlib>
#include <unistd.h>

#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/Mutex.h"
#include "Runtime/Foundation/PathNameUtility.h"

namespace
{
Mutex& PathsMutex()
{
    static Mutex mutex;
    return mutex;
}
std::string g_BundlePath;
bool g_BundlePathKnown = false;
std::string g_BundleIdentifier;
std::string g_DataFolder;
bool g_DataFolderKnown = false;

std::string ExecutableFolder()
{
    // readlink writes no terminator, so the string is built from the returned length.
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0)
        return std::string();
    return DeleteLastPathNameComponent(std::string(buffer, (size_t)n));
}
}

std::string GetBundlePath()
{
    MutexAutoLock lock(PathsMutex());
    if (!g_BundlePathKnown)
    {
        // For /opt/Game/Contents/Linux/player the parent is /opt/Game/Contents and the bundle is
        // /opt/Game; for /opt/Game/player the bundle is /opt/Game as well, being the executable's
        // own folder.
        std::string folder = ExecutableFolder();
        std::string parent = DeleteLastPathNameComponent(folder);
        // <bundle>/Contents/<platform>/<executable>, as on the platform the layout comes from.
        if (GetLastPathNameComponent(parent) == "Contents")
            g_BundlePath = DeleteLastPathNameComponent(parent);
        else
            g_BundlePath = folder;
        g_BundlePathKnown = true;
    }
    return g_BundlePath;
}

void SetBundlePath(const std::string& path)
{
    MutexAutoLock lock(PathsMutex());
    g_BundlePath = path;
    g_BundlePathKnown = true;
}

std::string GetApplicationFolder()
{
    return DeleteLastPathNameComponent(GetBundlePath());
}

std::string GetMainBundleIdentifier()
{
    {
        MutexAutoLock lock(PathsMutex());
        if (!g_BundleIdentifier.empty())
            return g_BundleIdentifier;
    }
    // The derived name is not stored, so it follows a later SetBundlePath; setting an empty
    // identifier leads back to it.
    std::string name = DeletePathNameExtension(GetLastPathNameComponent(GetBundlePath()));
    SanitizePathPart(name);
    return name.empty() ? std::string("com.kavra.player") : "com.kavra." + name;
}

void SetMainBundleIdentifier(const std::string& identifier)
{
    MutexAutoLock lock(PathsMutex());
    g_BundleIdentifier = identifier;
}

std::string GetUserTemporaryFolder()
{
    // Unlike on a desktop Mac, TMPDIR is usually unset on Linux: the system folder stands in.
    std::string folder = GetTemporaryFolder();
    return folder.empty() ? std::string("/tmp") : folder;
}

std::string GetUserCachesFolder()
{
    std::string cache = GetCachesFolder();
    // An unknown cache folder stays empty, so callers can tell it from a real one.
    return cache.empty() ? cache : AppendPathName(cache, "kavra");
}

std::string FindDataFolder()
{
    {
        MutexAutoLock lock(PathsMutex());
        if (g_DataFolderKnown)
            return g_DataFolder;
    }
    std::string result;
    for (const std::string& candidate : GetDataFolderCandidates())
    {
        if (IsFileCreated(AppendPathName(candidate, "mainData")))
        {
            result = candidate;
            break;
        }
    }

    MutexAutoLock lock(PathsMutex());
    // The search ran without the lock, so another thread or SetDataFolder may have stored an
    // answer meanwhile, and that one stands. An empty result is remembered too and ends further
    // searching.
    if (!g_DataFolderKnown)
    {
        g_DataFolder = result;
        g_DataFolderKnown = true;
    }
    return g_DataFolder;
}

std::vector<std::string> GetDataFolderCandidates()
{
    return {AppendPathName(GetBundlePath(), "Contents/Data"), AppendPathName(GetApplicationFolder(), "Data")};
}

void SetDataFolder(const std::string& folder)
{
    MutexAutoLock lock(PathsMutex());
    g_DataFolder = folder;
    g_DataFolderKnown = true;
}
