#include "Runtime/Input/CursorManager.h"

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Texture2D.h"

void CursorManager::SetCursor(Texture2D* texture, const Vector2f& hotspot, int32_t mode)
{
    if (texture == nullptr)
    {
        // The default cursor is a hardware cursor.
        m_CurrentSoftwareTexture = 0;
        m_CurrentHotspot = m_DefaultHotspot;
        return;
    }
    m_CurrentSoftwareTexture = mode == kCursorModeAuto ? 0 : texture->GetInstanceID();
    m_CurrentHotspot = hotspot;
}

Texture2D* CursorManager::GetSoftwareCursorTexture() const
{
    return PPtr<Texture2D>::Deref(m_CurrentSoftwareTexture);
}

CursorManager& GetCursorManager()
{
    static CursorManager s_CursorManager;
    return s_CursorManager;
}

Texture2D* GetSoftwareCursorTexture()
{
    return GetCursorManager().GetSoftwareCursorTexture();
}

Vector2f GetCursorHotspot()
{
    return GetCursorManager().GetCursorHotspot();
}
