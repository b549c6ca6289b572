#pragma once
// The mouse cursor image. A hardware cursor is an SDL cursor made from the texture's pixels; a
// software cursor is a texture the engine draws itself at the pointer every frame, while the
// system's cursor is a blank one (or one made from the built-in cursor texture). Cursors made so
// far are kept per texture. Without a display no system cursor is made, and the bookkeeping is
// the same.
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Math/Vector2f.h"

class Texture2D;
struct SDL_Cursor;

enum CursorMode : int32_t
{
    kCursorModeAuto = 0,       // a hardware cursor where the system can show one
    kCursorModeForceSoftware = 1,
};

class CursorManager
{
public:
    ~CursorManager();

    // Null restores the default cursor. Any mode other than auto makes the engine draw the texture.
    void SetCursor(Texture2D* texture, const Vector2f& hotspot, int32_t mode);
    // The player settings' default cursor (null: the system arrow); it also becomes the current one.
    void SetDefaultCursor(Texture2D* texture, const Vector2f& hotspot);
    // Sets the current cursor on the system again (every frame: nothing else may keep another).
    void ApplyCurrentCursor();
    // The texture the engine draws, resolved from its instance ID on every call; null for none.
    Texture2D* GetSoftwareCursorTexture() const;
    const Vector2f& GetCursorHotspot() const { return m_CurrentHotspot; }
    // The system cursor last set (null: the system's arrow) and how many cursors were made so far.
    SDL_Cursor* GetCurrentSystemCursor() const { return m_CurrentCursor; }
    int GetCreatedCursorCount() const { return m_CreatedCursors; }
    size_t GetCachedCursorCount() const { return m_Cache.size(); }

    // An SDL colour cursor from the texture's pixels (its first image), the texture's bottom row at
    // the bottom; null without a display or pixels. The caller frees it.
    static SDL_Cursor* CreateCursorFromTexture(Texture2D& texture, const Vector2f& hotspot);
    // The cursor image of a texture: RGBA bytes, top row first. False (logged) for a size outside
    // 1 to 1024 pixels a side or pixels that cannot be read.
    static bool GetCursorPixels(Texture2D& texture, std::vector<uint8_t>& pixels, int& width, int& height);

private:
    struct Entry
    {
        SDL_Cursor* cursor = nullptr;
        int32_t softwareTexture = 0;
        Vector2f hotspot{0.0f, 0.0f};
    };
    void Apply();
    SDL_Cursor* MakeCursor(Texture2D& texture, const Vector2f& hotspot);

    SDL_Cursor* m_DefaultCursor = nullptr;
    Vector2f m_DefaultHotspot{0.0f, 0.0f};
    SDL_Cursor* m_CurrentCursor = nullptr;
    int32_t m_CurrentSoftwareTexture = 0; // instance ID, 0 for a hardware cursor
    Vector2f m_CurrentHotspot{0.0f, 0.0f};
    // By the texture's instance ID.
    std::map<int32_t, Entry> m_Cache;
    int m_CreatedCursors = 0;
};

CursorManager& GetCursorManager();
// Frees every cursor and the manager (engine cleanup); the next use starts an empty one.
void ReleaseCursors();
// Shorthands for the overlay that draws the software cursor.
Texture2D* GetSoftwareCursorTexture();
Vector2f GetCursorHotspot();
// The script call and the player settings' default cursor reach the manager through these.
void InstallCursorHooks();
