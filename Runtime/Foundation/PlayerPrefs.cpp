#include "Runtime/Foundation/PlayerPrefs.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Foundation/PlayerFolders.h"
#include "Runtime/Foundation/PreferenceStore.h"

namespace
{
std::mutex s_Mutex;
std::unique_ptr<PreferenceStore> s_Store; // under s_Mutex
size_t s_StoreBytes = 0;                  // keys and values held, under s_Mutex
// Changes not yet on disk, under s_Mutex. A store read back whole from its file has none, so a
// quit that changed nothing does not rewrite (and sync) the file.
bool s_Pending = false;

std::string StoreKey(std::string key)
{
    for (char& c : key)
        if (c == '@')
            c = '_';
    return key;
}

// Read on first use: the product's folder is only known once the player settings are loaded.
PreferenceStore& GetStore()
{
    if (!s_Store)
    {
        s_Store = std::make_unique<PreferenceStore>(PlayerPrefs::GetStorePath());
        // A missing or damaged file is written at the next sync.
        s_Pending = s_Store->GetPath().empty() || !IsFileCreated(s_Store->GetPath()) || !s_Store->Load();
        s_StoreBytes = s_Store->Serialize().size();
    }
    return *s_Store;
}

// An entry's share of the store: key, value text and the line's framing (an upper bound for
// numbers, whose text is at most this long).
enum : size_t { kEntryFraming = 32, kIntTextBytes = 11, kFloatTextBytes = 24 };

size_t EntryBytes(const std::string& key, size_t textLength)
{
    return key.size() + textLength + kEntryFraming;
}

size_t StoredEntryBytes(const PreferenceStore& store, const std::string& key)
{
    PreferenceStore::Type type;
    if (!store.GetType(key, type))
        return 0;
    switch (type)
    {
    case PreferenceStore::Type::Int: return EntryBytes(key, kIntTextBytes);
    case PreferenceStore::Type::Float: return EntryBytes(key, kFloatTextBytes);
    case PreferenceStore::Type::Bool: return EntryBytes(key, 1);
    default: return EntryBytes(key, store.GetString(key, std::string()).size());
    }
}

size_t BytesAfterSet(const PreferenceStore& store, const std::string& key, size_t textLength)
{
    return s_StoreBytes - std::min(s_StoreBytes, StoredEntryBytes(store, key)) + EntryBytes(key, textLength);
}

bool Accepts(PreferenceStore& store, const std::string& key, size_t textLength)
{
    if (store.GetPath().empty())
        return false;
    return BytesAfterSet(store, key, textLength) <= PlayerPrefs::kMaxStoreBytes;
}
}

namespace PlayerPrefs
{
std::string GetStorePath()
{
    std::string folder = GetPlayerConfigFolder();
    if (folder.empty())
        return folder;
    return AppendPathName(folder, "PlayerPrefs.prefs");
}

bool SetInt(const std::string& key, int32_t value)
{
    const std::string storeKey = StoreKey(key);
    std::lock_guard<std::mutex> lock(s_Mutex);
    PreferenceStore& store = GetStore();
    if (!Accepts(store, storeKey, kIntTextBytes))
        return false;
    s_StoreBytes = BytesAfterSet(store, storeKey, kIntTextBytes);
    store.SetInt(storeKey, value);
    s_Pending = true;
    return true;
}

bool SetFloat(const std::string& key, float value)
{
    const std::string storeKey = StoreKey(key);
    std::lock_guard<std::mutex> lock(s_Mutex);
    PreferenceStore& store = GetStore();
    if (!Accepts(store, storeKey, kFloatTextBytes))
        return false;
    s_StoreBytes = BytesAfterSet(store, storeKey, kFloatTextBytes);
    store.SetFloat(storeKey, value);
    s_Pending = true;
    return true;
}

bool SetString(const std::string& key, const std::string& value)
{
    const std::string storeKey = StoreKey(key);
    std::lock_guard<std::mutex> lock(s_Mutex);
    PreferenceStore& store = GetStore();
    if (!Accepts(store, storeKey, value.size()))
        return false;
    s_StoreBytes = BytesAfterSet(store, storeKey, value.size());
    store.SetString(storeKey, value);
    s_Pending = true;
    return true;
}

int32_t GetInt(const std::string& key, int32_t defaultValue)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    return GetStore().GetInt(StoreKey(key), defaultValue);
}

float GetFloat(const std::string& key, float defaultValue)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    return GetStore().GetFloat(StoreKey(key), defaultValue);
}

std::string GetString(const std::string& key, const std::string& defaultValue)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    return GetStore().GetString(StoreKey(key), defaultValue);
}

bool HasKey(const std::string& key)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    return GetStore().HasKey(StoreKey(key));
}

void DeleteKey(const std::string& key)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    PreferenceStore& store = GetStore();
    const std::string storeKey = StoreKey(key);
    if (!store.HasKey(storeKey))
        return;
    s_StoreBytes -= std::min(s_StoreBytes, StoredEntryBytes(store, storeKey));
    store.DeleteKey(storeKey);
    s_Pending = true;
}

void DeleteAll()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    PreferenceStore& store = GetStore();
    s_Pending = s_Pending || store.GetCount() != 0;
    store.DeleteAll();
    s_StoreBytes = 0;
}

bool Sync()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    PreferenceStore& store = GetStore();
    if (store.GetPath().empty())
    {
        ErrorString("PlayerPrefs can't be saved: neither XDG_CONFIG_HOME nor HOME names a folder");
        return false;
    }
    // Nothing changed since the file was read or last written, and it is still there.
    if (!s_Pending && IsFileCreated(store.GetPath()))
        return true;
    if (!store.Save())
        return false;
    s_Pending = false;
    return true;
}

void ResetForTests()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_Store.reset();
    s_StoreBytes = 0;
    s_Pending = false;
}
}
