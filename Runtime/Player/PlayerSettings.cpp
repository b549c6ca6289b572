#include "Runtime/Player/PlayerSettings.h"

#include <atomic>

static std::atomic<PlayerSettings*> gPlayerSettings{nullptr};

PlayerSettings* GetPlayerSettingsPtr()
{
    return gPlayerSettings.load(std::memory_order_acquire);
}

PlayerSettings& GetPlayerSettings()
{
    return *gPlayerSettings.load(std::memory_order_acquire);
}

void SetPlayerSettingsPtr(PlayerSettings* settings)
{
    gPlayerSettings.store(settings, std::memory_order_release);
    SetProductInfoPtr(settings);
}
