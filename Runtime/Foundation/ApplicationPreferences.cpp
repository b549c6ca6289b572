/*
 * Stores and reads string preferences in one file, with booleans layered on top as "yes" and "no".
 * No state is cached between calls: each one builds a PreferenceStore, loads it under the shared
 * mutex and, for a write, saves it again.
 */
#include "Runtime/Foundation/ApplicationPreferences.h"

#include <mutex>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Foundation/PreferenceStore.h"
#include "Runtime/Foundation/PlayerFolders.h"

const char* const kPlayerApplicationIdentifier = "com.kavra.player";

static std::mutex gApplicationPreferencesMutex;

std::string GetApplicationPreferencesPath()
{
    std::string folder = GetPlayerConfigFolder();
    if (folder.empty())
        return folder;
    return AppendPathName(folder, std::string(kPlayerApplicationIdentifier) + ".prefs");
}

void SetPreferenceString(const std::string& key, const std::string& text)
{
    std::string path = GetApplicationPreferencesPath();
    if (path.empty())
    {
        ErrorString("Preferences can't be saved: neither XDG_CONFIG_HOME nor HOME names a folder");
        return;
    }
    // Held across load, change and save; otherwise two threads could load the same old contents
    // and the later save would drop the other's key.
    std::lock_guard<std::mutex> lock(gApplicationPreferencesMutex);
    // Read back first so that keys written by another run or process are kept.
    PreferenceStore store(path);
    store.Load();
    store.SetString(key, text);
    store.Save();
}

void SetPreferenceBool(const std::string& key, bool flag)
{
    SetPreferenceString(key, flag ? "yes" : "no");
}

std::string GetPreferenceString(const std::string& key)
{
    std::string path = GetApplicationPreferencesPath();
    if (path.empty())
        return std::string();
    std::lock_guard<std::mutex> lock(gApplicationPreferencesMutex);
    PreferenceStore store(path);
    store.Load();
    return store.GetString(key);
}

bool GetPreferenceBool(const std::string& key, bool defaultValue)
{
    // A missing key and an unavailable folder both arrive here as empty text, so both give the
    // default.
    std::string text = GetPreferenceString(key);
    if (text == "yes")
        return true;
    if (text == "no")
        return false;
    return defaultValue;
}
