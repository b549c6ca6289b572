#include "Runtime/Foundation/PlayerFolders.h"

#include <cstdlib>

#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Foundation/ProductInfo.h"

std::string GetUserConfigFolder()
{
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base-directory rules say.
    const char* xdg = getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    const char* home = getenv("HOME");
    if (home && home[0] != '\0')
        return AppendPathName(home, ".config");
    return std::string();
}

// The names come from game data: the folder they name must stay below the kavra folder.
static std::string SafeFolderName(std::string name)
{
    SanitizePathPartShifted(name);
    for (char& c : name)
        if (c == '/')
            c = '_';
    if (name.empty() || name == "." || name == "..")
        return std::string(1, '_');
    return name;
}

std::string GetPlayerConfigFolder()
{
    std::string root = GetUserConfigFolder();
    if (root.empty())
        return root;
    std::string company, product;
    if (ProductInfo* settings = GetProductInfoPtr())
    {
        company = settings->companyName;
        product = settings->productName;
    }
    return AppendPathName(AppendPathName(AppendPathName(root, "kavra"), SafeFolderName(company)),
                          SafeFolderName(product));
}
