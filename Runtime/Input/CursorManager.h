#pragma once
// The mouse cursor image. A hardware cursor is left to the window system; a software cursor is a
// texture the engine draws itself at the pointer every frame.
#include <cstdint>

#include "Runtime/Math/Vector2f.h"

class Texture2D;

enum CursorMode : int32_t
{
    kCursorModeAuto = 0,       // a hardware cursor where the system can show one
    kCursorModeForceSoftware = 1,
};

class CursorManager
{
public:
    // Null restores the default cursor. Any mode other than auto makes the engine draw the texture.
    void SetCursor(Texture2D* texture, const Vector2f& hotspot, int32_t mode);
    // The texture the engine draws, resolved from its instance ID on every call; null for none.
    Texture2D* GetSoftwareCursorTexture() const;
    const Vector2f& GetCursorHotspot() const { return m_CurrentHotspot; }

private:
    int32_t m_CurrentSoftwareTexture = 0; // instance ID, 0 for a hardware cursor
    Vector2f m_CurrentHotspot{0.0f, 0.0f};
    Vector2f m_DefaultHotspot{0.0f, 0.0f};
};

CursorManager& GetCursorManager();
// Shorthands for the overlay that draws the software cursor.
Texture2D* GetSoftwareCursorTexture();
Vector2f GetCursorHotspot();
