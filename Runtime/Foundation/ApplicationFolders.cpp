/*
 * Builds the paths of the bundle's contents, the streaming assets and the per-application folders.
 * The temporary-cache and persistent-data getters differ only in the root they pass to
 * ApplicationFolderUnder, which picks a folder name, checks it and creates the folder. An empty
 * root, a refused name or a failed creation all come out as an empty string.
 */
#include "Runtime/Foundation/ApplicationFolders.h"

#include "Platform/Linux/BundlePaths.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Foundation/ProductInfo.h"

namespace
{
// The names come from game data: the folder they make must stay below the root.
bool IsContainedFolderName(const std::string& name)
{
    if (name.empty() || name[0] == '/')
        return false;
    size_t start = 0;
    // The test is <= so that a trailing slash is noticed: for "a/" the second pass starts at 2,
    // finds an empty part and refuses the name.
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        std::string_view part(name.data() + start, end - start);
        if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string_view::npos)
            return false;
        start = end + 1;
    }
    return true;
}

std::string ApplicationFolderUnder(const std::string& root)
{
    if (root.empty())
        return std::string();

    std::string folder;
    std::string legacyName = GetApplicationFolderName(true);
    // The company and product name wins only if its folder already exists; otherwise the bundle
    // identifier names the folder.
    if (IsContainedFolderName(legacyName) && IsDirectoryCreated(AppendPathName(root, legacyName)))
        folder = AppendPathName(root, legacyName);
    else
    {
        std::string identifier = GetApplicationFolderName(false);
        if (!IsContainedFolderName(identifier))
            return std::string();
        folder = AppendPathName(root, identifier);
    }
    // Runs for a legacy folder too, which exists by then.
    return CreateDirectoryRecursive(folder) ? folder : std::string();
}
}

std::string GetAppContentsPath()
{
    return AppendPathName(GetBundlePath(), "Contents");
}

std::string GetStreamingAssetsPath()
{
    return AppendPathName(FindDataFolder(), "StreamingAssets");
}

std::string GetApplicationFolderName(bool legacy)
{
    if (!legacy)
        return GetMainBundleIdentifier();
    std::string company, product;
    if (const ProductInfo* settings = GetProductInfoPtr())
    {
        company = settings->companyName;
        product = settings->productName;
    }
    SanitizePathPartShifted(company);
    SanitizePathPartShifted(product);
    return AppendPathName(company, product);
}

std::string GetTemporaryCachePath()
{
    return ApplicationFolderUnder(GetUserTemporaryFolder());
}

std::string GetPersistentDataPath()
{
    return ApplicationFolderUnder(GetUserCachesFolder());
}
