#pragma once
// The game's persistent preferences (script PlayerPrefs): one typed store per product, in the file
// "PlayerPrefs.prefs" of the per-product configuration folder. Read on first use, written by Sync.
// In every key a commercial-at becomes an underscore, so "a@b" and "a_b" name one entry.
#include <cstdint>
#include <string>

namespace PlayerPrefs
{
// The most bytes of keys and values the store keeps; a set that would pass it is refused.
enum : size_t { kMaxStoreBytes = 8 * 1024 * 1024 };

// False when the store refuses the value: no configuration folder to keep it in, or the store
// would grow past kMaxStoreBytes. A refused set leaves the store unchanged.
bool SetInt(const std::string& key, int32_t value);
bool SetFloat(const std::string& key, float value);
bool SetString(const std::string& key, const std::string& value);

// The stored value when the key holds one of that type, else the default: an integer read of a
// float or of the text "5" gives the default, and so does a float read of an integer. An integer
// read also takes a stored flag (0 or 1).
int32_t GetInt(const std::string& key, int32_t defaultValue);
float GetFloat(const std::string& key, float defaultValue);
std::string GetString(const std::string& key, const std::string& defaultValue);

bool HasKey(const std::string& key);
void DeleteKey(const std::string& key);
void DeleteAll();
// Writes the store to disk now; false (and logged) when it cannot.
bool Sync();

// The store's file; empty without a configuration folder.
std::string GetStorePath();
// Forgets what was read, so the next call reads the file again (tests switch folders with it).
void ResetForTests();
}
