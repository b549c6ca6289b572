#pragma once
// The player options chosen in the editor, as far as the foundation services read them.
// Interim record: the PlayerSettings game manager (manager slot 0) takes its place.
#include <string>

class PlayerSettings
{
public:
    bool usePlayerLog = true; // the console goes to the player log file
    std::string companyName;
    std::string productName;
};

// Null while the global managers are not loaded; any thread may ask.
PlayerSettings* GetPlayerSettingsPtr();
// Where the settings are known to exist.
PlayerSettings& GetPlayerSettings();
// The global-manager loader installs the loaded settings (null removes them).
void SetPlayerSettingsPtr(PlayerSettings* settings);
