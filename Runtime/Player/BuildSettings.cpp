/*
 * Reads the build's settings from serialized data and answers look-ups between level index, short
 * scene name and data-file name, plus hashes by class ID. PostLoad has to run after the transfer
 * and before the look-ups, because it derives the file names and guarantees the order that the
 * hash search relies on. Level indices are shared by levels and levelFileNames, so the two lists
 * must keep the same length.
 */
#include "Runtime/Player/BuildSettings.h"

#include <algorithm>
#include <cstdio>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Foundation/StringUtilities.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"

namespace
{
const char kDefaultVersion[] = "1.6.0";

// Drops folders and the extension: "Scenes/Intro.scene" becomes "Intro". Scenes in different
// folders can therefore share one short name.
std::string ShortLevelName(const std::string& path)
{
    return DeletePathNameExtension(GetLastPathNameComponent(path));
}
}

KAVRA_IMPLEMENT_SERIALIZE(BuildSettings)

template<class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (transfer.IsRemapPPtrTransfer())
        return; // no references
    // The calls below fix the stored field order, so moving, adding or dropping one changes how
    // existing data is read.
    transfer.SetVersion(2);
    transfer.Transfer(levels, "levels");
    // Switches of old builds: read and kept, nothing consults them.
    static const char* const kReservedNames[7] = {"m_Reserved0", "m_Reserved1", "m_Reserved2", "m_Reserved3",
                                                  "m_Reserved4", "m_Reserved5", "m_Reserved6"};
    for (int i = 0; i < 7; ++i)
        transfer.Transfer(reservedFlags[i], kReservedNames[i]);
    transfer.Transfer(hasShadows, "hasShadows");
    transfer.Transfer(hasSoftShadows, "hasSoftShadows");
    transfer.Transfer(hasLocalLightShadows, "hasLocalLightShadows");
    transfer.Transfer(reservedFlag, "m_Reserved7");
    transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(isDebugBuild, "isDebugBuild");
    transfer.Transfer(usesOnMouseEvents, "usesOnMouseEvents");
    // Closes the run of bool switches; the version text after it starts at an aligned position.
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    transfer.Transfer(reservedString, "m_ReservedText");
    transfer.TransferWithTypeString(runtimeClassHashes, "runtimeClassHashes", "map");
}

// Text and number come from the same constant, so they agree even before anything is loaded.
BuildSettings::BuildSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Version(kDefaultVersion), packedVersion(GetNumericVersion(kDefaultVersion))
{
}

void BuildSettings::PostLoad(int32_t)
{
    // Copied only to get a list of equal length; each entry is overwritten below, or the single
    // one added.
    levelFileNames = levels;
    if (levelFileNames.empty())
    {
        // A build without scenes still has the main data file as its one level.
        levelFileNames.push_back("mainData");
        // Keeps both lists at one entry, so GetLevelCount gives 1. The empty path has an empty
        // short name, so GetLevelName(0) returns an empty string.
        levels.push_back(std::string());
    }
    else
    {
        levelFileNames[0] = "mainData";
        for (size_t i = 1; i < levelFileNames.size(); ++i)
        {
            char name[32];
            // The file number trails the level index by one because index 0 is the main data file:
            // index 1 gives "level0" and index 3 gives "level2".
            snprintf(name, sizeof(name), "level%d", (int)(i - 1));
            levelFileNames[i] = name;
        }
    }
    packedVersion = GetNumericVersion(m_Version);
    // The look-up searches the table by halves: a table stored out of order would answer 0 for
    // classes it holds.
    auto byClass = [](const ClassHash& a, const ClassHash& b) { return a.first < b.first; };
    if (!std::is_sorted(runtimeClassHashes.begin(), runtimeClassHashes.end(), byClass))
    {
        ErrorString("BuildSettings: the stored class hashes are not in class ID order; sorting them");
        // Stable, so that entries with the same class ID keep their stored order and the search
        // still finds the one stored first.
        std::stable_sort(runtimeClassHashes.begin(), runtimeClassHashes.end(), byClass);
    }
}

std::string BuildSettings::GetLevelFileName(int32_t index) const
{
    if (index < 0 || (size_t)index >= levelFileNames.size())
        return std::string();
    return levelFileNames[(size_t)index];
}

std::string BuildSettings::GetLevelName(int32_t index) const
{
    if (index < 0 || (size_t)index >= levels.size())
        return std::string();
    return ShortLevelName(levels[(size_t)index]);
}

int32_t BuildSettings::GetLevelIndex(const std::string& name) const
{
    for (size_t i = 0; i < levels.size(); ++i)
    {
        // Paths are shortened on each call, so the name passed in must already be short:
        // "Scenes/Intro.scene" would not match "Intro". With duplicates the lowest index wins.
        if (StrICmp(ShortLevelName(levels[i]).c_str(), name.c_str()) == 0)
            return (int32_t)i;
    }
    return -1;
}

int32_t BuildSettings::GetLevelIndexOrError(const std::string& name) const
{
    const int32_t index = GetLevelIndex(name);
    if (index == -1)
        ErrorStringFormat("Level %s couldn't be found because it has not been added to the build settings.\n"
                          "To add a level to the build settings use the menu File->Build Settings...",
                          name.c_str());
    return index;
}

std::string BuildSettings::GetLevelFileNameByName(const std::string& name) const
{
    // An unknown name gives -1, which the range check in GetLevelFileName turns into an empty
    // string, without logging.
    return GetLevelFileName(GetLevelIndex(name));
}

uint32_t BuildSettings::GetRuntimeClassHash(int32_t classID) const
{
    // The table is stored ascending by class ID.
    size_t first = 0;
    size_t count = runtimeClassHashes.size();
    // Narrows to the first entry whose ID is not below classID. With IDs 1, 4, 21 and classID 4:
    // the middle entry 4 is not below, so count becomes 1; then 1 is below, so first becomes 1 and
    // count 0, and entry 1 matches.
    while (count > 0)
    {
        const size_t half = count / 2;
        if (runtimeClassHashes[first + half].first < classID)
        {
            first += half + 1;
            count -= half + 1;
        }
        else
            count = half;
    }
    // The search ends at an insertion point, which may be past the end or hold a larger ID, so the
    // match has to be confirmed.
    if (first < runtimeClassHashes.size() && runtimeClassHashes[first].first == classID)
        return runtimeClassHashes[first].second;
    return 0;
}

BuildSettings* GetBuildSettingsPtr()
{
    return static_cast<BuildSettings*>(GetManagerPtrFromContext(ManagerContext::kBuildSettings));
}

BuildSettings& GetBuildSettings()
{
    return *GetBuildSettingsPtr();
}
