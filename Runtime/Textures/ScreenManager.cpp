#include "Runtime/Textures/ScreenManager.h"

namespace
{
ScreenManager* s_InstalledScreenManager = nullptr;
}

bool ScreenManager::SwitchResolutionNow(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate)
{
    if (width < 1 || height < 1)
        return false;
    m_Width = width;
    m_Height = height;
    m_FullScreen = fullScreen;
    return true;
}

void ScreenManager::SetupBatchModeScreen()
{
    m_Width = 640;
    m_Height = 480;
    m_FullScreen = false;
}

void ScreenManager::SetAllowCursorLock(bool allow)
{
    m_AllowCursorLock = allow;
    if (!allow)
        m_LockCursor = false;
}

void ScreenManager::LockCursor(bool lock)
{
    m_LockCursor = lock && m_AllowCursorLock;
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

ScreenManager* GetInstalledScreenManager()
{
    return s_InstalledScreenManager;
}
