#pragma once
// Flags the player keeps in its own application preferences to remember one-time actions across
// runs. The store is a file in the per-product configuration folder, named after the player's
// application identifier; every write reaches the disk before the call returns.
#include <string>

extern const char* const kPlayerApplicationIdentifier;

// The store's file; empty when there is no configuration folder.
std::string GetApplicationPreferencesPath();

void SetPreferenceString(const std::string& key, const std::string& text);
// Stored as "yes" or "no".
void SetPreferenceBool(const std::string& key, bool flag);
// Empty when nothing is stored.
std::string GetPreferenceString(const std::string& key);
// True for exactly "yes", false for exactly "no", the default for anything else.
bool GetPreferenceBool(const std::string& key, bool defaultValue);
