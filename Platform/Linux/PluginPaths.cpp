#include "Platform/Linux/PluginPaths.h"

#include <climits>
#include <cstdlib>
#include <string_view>

#include "Platform/Linux/BundlePaths.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/PathNameUtility.h"

namespace
{
// Names come from game data: only relative names that stay below the folder are looked up.
bool IsContainedName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        if (std::string_view(name.data() + start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

std::string RealPath(const std::string& path)
{
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : std::string();
}

// A file, or the library of a bundle folder; empty when neither.
std::string ResolveCandidate(const std::string& path)
{
    if (IsFileCreated(path) || IsDirectoryCreated(path))
        return GetBundleExecutablePath(path);
    return std::string();
}
} // namespace

std::string GetPluginsFolder()
{
    const std::string data = FindDataFolder();
    return data.empty() ? std::string() : AppendPathName(data, "Plugins");
}

std::string GetBundleExecutablePath(const std::string& path)
{
    if (IsFileCreated(path))
        return path;
    if (!IsDirectoryCreated(path))
        return std::string();
    const std::string stem = DeletePathNameExtension(GetLastPathNameComponent(path));
    const std::string folder = AppendPathName(path, "Contents/Linux");
    const std::string candidates[] = {stem + ".so", "lib" + stem + ".so", stem};
    for (const std::string& candidate : candidates)
    {
        if (stem.empty())
            break;
        const std::string executable = AppendPathName(folder, candidate);
        if (IsFileCreated(executable))
            return executable;
    }
    return std::string();
}

bool FindPluginInFolder(const std::string& pluginsFolder, const std::string& name, std::string& path)
{
    if (pluginsFolder.empty() || name.empty())
        return false;
    // Absolute names are the system loader's business, not a plug-in look-up: no word about them.
    if (name[0] == '/')
        return false;
    if (!IsContainedName(name))
    {
        WarningStringFormat("Plugin name '%s' leaves the Plugins folder and is not loaded from there", name.c_str());
        return false;
    }
    const std::string folder = DeleteLastPathNameComponent(name);
    const std::string last = GetLastPathNameComponent(name);
    const std::string candidates[] = {
        AppendPathName(pluginsFolder, AppendPathNameExtension(name, "bundle")),
        AppendPathName(pluginsFolder, name + ".so"),
        AppendPathName(pluginsFolder, AppendPathName(folder, "lib" + last + ".so")),
        AppendPathName(pluginsFolder, name),
    };
    for (const std::string& candidate : candidates)
    {
        const std::string found = ResolveCandidate(candidate);
        if (found.empty())
            continue;
        // A link may point anywhere: what is loaded must really lie inside the folder.
        const std::string realFolder = RealPath(pluginsFolder);
        const std::string realFound = RealPath(found);
        if (realFolder.empty() || realFound.empty() || realFound.size() <= realFolder.size() ||
            realFound.compare(0, realFolder.size(), realFolder) != 0 ||
            (realFolder != "/" && realFound[realFolder.size()] != '/'))
        {
            WarningStringFormat("Plugin '%s' resolves to '%s' outside the Plugins folder and is not loaded",
                                name.c_str(), realFound.c_str());
            return false;
        }
        path = found;
        return true;
    }
    return false;
}

std::string GetPluginPath(const std::string& name)
{
    std::string path;
    return FindPluginInFolder(GetPluginsFolder(), name, path) ? path : name;
}
