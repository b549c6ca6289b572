/*
 * Works out the player's per-product configuration folder and creates folder trees through the
 * POSIX calls stat and mkdir. GetPlayerConfigFolder builds on GetUserConfigFolder and the current
 * player settings but only composes a string, so a caller that wants to write there passes the
 * result to CreateDirectoryRecursive first. Nothing is cached, so the answer can change once the
 * settings are loaded.
 */
#include "Runtime/Player/PlayerFolders.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

#include "Runtime/Player/PlayerSettings.h"

// Interim file-system helpers until the file layer's own are in place.
static bool IsFolder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static bool MakeFolder(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    // EEXIST means something took the name after the stat above; that still counts as success when
    // it is a folder.
    return mkdir(path.c_str(), 0755) == 0 || (errno == EEXIST && IsFolder(path));
}

static std::string JoinPath(const std::string& a, const std::string& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    if (a.back() == '/' && b.front() == '/')
        return a + b.substr(1);
    if (a.back() == '/' || b.front() == '/')
        return a + b;
    return a + "/" + b;
}

bool CreateDirectoryRecursive(const std::string& path)
{
    if (path.empty())
        return false;
    size_t slash = path.rfind('/');
    std::string parent = slash == std::string::npos ? std::string() : path.substr(0, slash);
    // A slash at 0 means the parent is the root, whose cut-off name is empty. For a missing "a/b/"
    // the parent is "a/b": the recursion makes it and the last MakeFolder finds it present.
    bool parentExists = slash == 0 || (!parent.empty() && IsFolder(parent));
    if (!parentExists)
    {
        if (slash == std::string::npos)
            return MakeFolder(path); // relative single name: its parent is the working folder
        if (!CreateDirectoryRecursive(parent))
            return false;
    }
    return MakeFolder(path);
}

std::string GetUserConfigFolder()
{
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base-directory rules say.
    const char* xdg = getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    const char* home = getenv("HOME");
    if (home && home[0] != '\0')
        return JoinPath(home, ".config");
    return std::string();
}

// Keeps a name to one path component: "a/b" gives "a_b", and without settings both levels become
// "_".
static std::string SafeFolderName(std::string name)
{
    for (char& c : name)
        if (c == '/')
            c = '_';
    if (name.empty() || name == "." || name == "..")
        name = "_";
    return name;
}

std::string GetPlayerConfigFolder()
{
    std::string root = GetUserConfigFolder();
    if (root.empty())
        return root;
    std::string company, product;
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
    {
        company = settings->companyName;
        product = settings->productName;
    }
    return JoinPath(JoinPath(JoinPath(root, "kavra"), SafeFolderName(company)), SafeFolderName(product));
}
