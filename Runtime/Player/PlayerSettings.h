#pragma once
// The player options chosen in the editor. Interim record: the PlayerSettings game manager
// (manager slot 0) takes its place. The product facts the foundation services read are its base.
#include <string>

#include "Runtime/Foundation/ProductInfo.h"

class PlayerSettings : public ProductInfo
{
};

// Null while the global managers are not loaded; any thread may ask.
PlayerSettings* GetPlayerSettingsPtr();
// Where the settings are known to exist.
PlayerSettings& GetPlayerSettings();
// The global-manager loader installs the loaded settings (null removes them); they are also
// installed as the foundation's product record.
void SetPlayerSettingsPtr(PlayerSettings* settings);
