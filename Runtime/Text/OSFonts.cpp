// The installed font files: the folders scanned, the (family, style) -> (file, face) map built once,
// and the fixed fallback families.
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Text/FontEngine.h"

namespace FontEngine
{
namespace
{
// One face of one file. A collection file gives several entries with the same path and different
// indices.
struct OSFontLocation
{
    std::string path;
    int32_t faceIndex = 0;
};
typedef std::map<FontFaceKey, OSFontLocation> OSFontMap;

// Null means not scanned yet. An empty map is a finished scan that found nothing, and the lookups
// do not repeat it.
OSFontMap* s_OSFontMap = nullptr;
std::vector<std::string>* s_FolderList = nullptr;
std::vector<std::string>* s_FallbackNames = nullptr;
// Set only while BuildOSFontMap reads faces; outside that span ReadFaceInfo returns false.
FT_Library s_ScanLibrary = nullptr;

// Indexed by the engine style bits, bold 1 and italic 2, so index 3 is "Bold Italic".
const char* const kCanonicalStyleNames[4] = {"Regular", "Bold", "Italic", "Bold Italic"};

// Appends the non-empty pieces of a ':'-separated list, each joined with the suffix unless that is
// null. "/a::/b" gives /a and /b.
void SplitFolders(const char* list, std::vector<std::string>& out, const char* suffix)
{
    std::string text = list;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find(':', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            out.push_back(suffix != nullptr ? AppendPathName(text.substr(start, end - start), suffix)
                                            : text.substr(start, end - start));
        start = end + 1;
    }
}

// Compares a copy with its ASCII letters lowered, so "A.TTF" counts as a font file too.
bool IsFontFileExtension(const std::string& path)
{
    std::string extension = GetPathNameExtension(path);
    for (char& c : extension)
    {
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    }
    return extension == "ttf" || extension == "ttc" || extension == "otf" || extension == "dfont";
}

// A folder's identity, so that links and repeated list entries are walked once.
bool FolderIdentity(const std::string& path, std::pair<uint64_t, uint64_t>& id)
{
    // stat follows links, so a link to a folder yields the identity of its target.
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    id = {(uint64_t)st.st_dev, (uint64_t)st.st_ino};
    return true;
}

// Walks depth first. The folder enters visited before its entries are read, which ends the
// recursion on a link leading back to a parent. The set sorts the entries, so files of one folder
// come out in name order, and BuildOSFontMap depends on order when two files claim one key.
void CollectFolder(const std::string& folder, std::set<std::pair<uint64_t, uint64_t>>& visited,
                   std::vector<std::string>& out)
{
    std::pair<uint64_t, uint64_t> id;
    if (!FolderIdentity(folder, id) || !visited.insert(id).second)
        return;
    // Dot files, "cvs", names ending in "~" and ".tmp" are left out by the listing.
    std::set<std::string> entries;
    if (!GetFolderContentsAtPath(folder, entries))
        return;
    for (const std::string& entry : entries)
    {
        struct stat st;
        // An entry that cannot be examined, such as a dangling link, is passed over and the walk
        // goes on.
        if (stat(entry.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            CollectFolder(entry, visited, out);
        else if (IsFontFileExtension(entry))
            out.push_back(entry);
    }
}
} // namespace

void CreateLists()
{
    if (s_FolderList == nullptr)
        s_FolderList = new std::vector<std::string>();
    if (s_FallbackNames == nullptr)
        s_FallbackNames = new std::vector<std::string>();
}

// Nulling the pointers is what makes the next lookup scan again. A reference obtained from
// GetFallbackFontNames ends here.
void ResetOSFontMap()
{
    delete s_OSFontMap;
    s_OSFontMap = nullptr;
    delete s_FolderList;
    s_FolderList = nullptr;
    delete s_FallbackNames;
    s_FallbackNames = nullptr;
}

std::vector<std::string> GetOSFontFolders()
{
    std::vector<std::string> folders;
    // A variable that is set replaces every default folder, even when its value is empty: then
    // nothing is scanned.
    if (const char* replaced = getenv("KAVRA_FONT_FOLDERS"))
    {
        SplitFolders(replaced, folders, nullptr);
        return folders;
    }
    const char* home = getenv("HOME");
    const char* dataHome = getenv("XDG_DATA_HOME");
    // An empty variable counts as unset, which leads to .local/share/fonts under the home folder.
    if (dataHome != nullptr && dataHome[0] != '\0')
        folders.push_back(AppendPathName(dataHome, "fonts"));
    else if (home != nullptr && home[0] != '\0')
        folders.push_back(AppendPathName(AppendPathName(home, ".local/share"), "fonts"));
    const char* dataDirs = getenv("XDG_DATA_DIRS");
    SplitFolders(dataDirs != nullptr && dataDirs[0] != '\0' ? dataDirs : "/usr/local/share:/usr/share", folders,
                 "fonts");
    // The user's own folder goes last, as the user's font folder does on the desktop.
    if (home != nullptr && home[0] != '\0')
        folders.push_back(AppendPathName(home, ".fonts"));
    return folders;
}

void CollectOSFontFiles(std::vector<std::string>& paths)
{
    paths.clear();
    CreateLists();
    *s_FolderList = GetOSFontFolders();
    // One set for all folders: a folder listed on its own and also lying inside another listed one
    // gives its files once.
    std::set<std::pair<uint64_t, uint64_t>> visited;
    for (const std::string& folder : *s_FolderList)
        CollectFolder(folder, visited, paths);
}

bool ReadFaceInfo(const std::string& path, int32_t faceIndex, int32_t& faceCount, std::string& family,
                  std::string& styleName, long& styleFlags, long& faceFlags)
{
    if (s_ScanLibrary == nullptr)
        return false;
    FT_Face face = nullptr;
    if (FT_New_Face(s_ScanLibrary, path.c_str(), faceIndex, &face) != 0)
        return false;
    // Set as soon as the file opens, even if the face then turns out to have no family name, so
    // that the loop in BuildOSFontMap goes on to the file's later faces.
    faceCount = (int32_t)face->num_faces;
    bool result = false;
    if (face->family_name != nullptr)
    {
        // The names belong to the face and must be copied before FT_Done_Face.
        family = face->family_name;
        styleName = face->style_name != nullptr ? face->style_name : "";
        styleFlags = face->style_flags;
        faceFlags = face->face_flags;
        result = true;
    }
    FT_Done_Face(face);
    return result;
}

void BuildOSFontMap()
{
    // The new map is in place before FreeType starts, so a failed start leaves an empty map rather
    // than a null one.
    delete s_OSFontMap;
    s_OSFontMap = new OSFontMap();
    std::vector<std::string> paths;
    CollectOSFontFiles(paths);
    // A library of its own: the scan runs before or without the engine's (tests, tools).
    if (FT_Init_FreeType(&s_ScanLibrary) != 0)
    {
        s_ScanLibrary = nullptr;
        return;
    }
    for (const std::string& path : paths)
    {
        // One face is assumed until ReadFaceInfo opens the file and puts in the real number, which
        // the loop condition then uses.
        int32_t faceCount = 1;
        for (int32_t i = 0; i < faceCount; ++i)
        {
            std::string family, styleName;
            long styleFlags = 0, faceFlags = 0;
            if (!ReadFaceInfo(path, i, faceCount, family, styleName, styleFlags, faceFlags))
                continue;
            // Bitmap-only faces are never used.
            if ((faceFlags & FT_FACE_FLAG_SCALABLE) == 0)
                continue;
            const FontFaceKey key(family, EngineStyleFromFaceFlags(styleFlags));
            // The first face of a key stays unless a later one bears the plain name of its style.
            // With style 0, "Condensed" found first gives way to "Regular", but not the reverse.
            // Among several plainly named faces the last one scanned wins, so the order of the
            // folders decides.
            auto found = s_OSFontMap->find(key);
            if (found == s_OSFontMap->end())
            {
                OSFontLocation location;
                location.path = path;
                location.faceIndex = i;
                s_OSFontMap->emplace(key, location);
            }
            else if ((found->second.path != path || found->second.faceIndex != i) &&
                     styleName == kCanonicalStyleNames[key.style & 3])
            {
                found->second.path = path;
                found->second.faceIndex = i;
            }
        }
    }
    FT_Done_FreeType(s_ScanLibrary);
    s_ScanLibrary = nullptr;
}

bool FindOSFont(const FontFaceKey& key, std::string& path, int32_t& faceIndex)
{
    if (s_OSFontMap == nullptr)
        BuildOSFontMap();
    // Only an exact family and style match counts. On a miss the outputs stay as they were.
    auto found = s_OSFontMap->find(key);
    if (found == s_OSFontMap->end())
        return false;
    path = found->second.path;
    faceIndex = found->second.faceIndex;
    return true;
}

size_t GetOSFontMapSize()
{
    if (s_OSFontMap == nullptr)
        BuildOSFontMap();
    return s_OSFontMap->size();
}

const std::vector<std::string>& GetFallbackFontNames()
{
    CreateLists();
    if (s_FallbackNames->empty())
        *s_FallbackNames = {"Arial", "Arial Unicode MS", "Microsoft Sans Serif", "Microsoft YaHei", "Gulim",
                            "MS Gothic", "LastResort"};
    return *s_FallbackNames;
}

const char* GetFallbackFamilyAlias(const std::string& family)
{
    // Tested before the list, which holds this family too and would give it the other alias.
    if (family == "Arial")
        return "Liberation Sans";
    for (const std::string& name : GetFallbackFontNames())
    {
        if (name == family)
            return "DejaVu Sans";
    }
    return nullptr;
}
} // namespace FontEngine
