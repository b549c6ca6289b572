#include "Runtime/Textures/ScreenManager.h"

#include "Runtime/Objects/ApplicationServices.h"

namespace
{
ScreenManager* s_InstalledScreenManager = nullptr;
}

ScreenManager& GetScreenManager()
{
    static ScreenManager s_DefaultScreenManager;
    return s_InstalledScreenManager != nullptr ? *s_InstalledScreenManager : s_DefaultScreenManager;
}

void SetScreenManager(ScreenManager* manager)
{
    s_InstalledScreenManager = manager;
}

int32_t ScreenManager::GetWidth() const
{
    return GetScreenWidthService();
}

int32_t ScreenManager::GetHeight() const
{
    return GetScreenHeightService();
}
