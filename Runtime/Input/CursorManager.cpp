/*
 * Decides which SDL cursor the system shows and which texture, if any, the engine draws at the
 * pointer instead. SetCursor finds or builds a cache entry for the texture and copies it into the
 * current cursor, software texture and hotspot; Apply then hands the cursor to SDL. The cache and
 * m_DefaultCursor own their cursors, while m_CurrentCursor only borrows one of them, so a cursor
 * has to be taken out of use before it is freed. InstallCursorHooks routes script calls and player
 * settings to the one manager, which is made on first use.
 */
#include "Runtime/Input/CursorManager.h"

#include <SDL.h>

#include <cmath>
#include <vector>

#include "Platform/Linux/SDLEventPump.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/Image.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Player/PlayerScriptContentServices.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Larger cursors than this are not made (the system would not show them anyway).
constexpr int kLargestCursorSize = 1024;

CursorManager* s_Manager = nullptr;

// Compares unrounded positions: x of 3.0 and 3.5 count as different, although both end up at pixel
// 3 when the cursor is made.
bool SameHotspot(const Vector2f& a, const Vector2f& b)
{
    return std::fabs(a.x - b.x) <= 1e-6f && std::fabs(a.y - b.y) <= 1e-6f;
}

// The system's cursor while the engine draws a software one: invisible.
SDL_Cursor* CreateBlankCursor()
{
    if (!SDLEventPump::IsVideoInitialized())
        return nullptr;
    // The surface refers to this array without copying it, so it must be freed before the function
    // returns. SDL_CreateColorCursor takes its own copy of the pixels.
    uint8_t pixel[4] = {0, 0, 0, 0};
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixel, 1, 1, 32, 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr)
        return nullptr;
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, 0, 0);
    SDL_FreeSurface(surface);
    return cursor;
}

void ScriptSetCursor(Object* texture, float hotspotX, float hotspotY, int32_t mode)
{
    // An object that is not a Texture2D casts to null, which restores the default cursor.
    GetCursorManager().SetCursor(dynamic_cast<Texture2D*>(texture), Vector2f(hotspotX, hotspotY), mode);
}

void SettingsSetDefaultCursor(int32_t textureInstanceID, float hotspotX, float hotspotY)
{
    GetCursorManager().SetDefaultCursor(PPtr<Texture2D>::Deref(textureInstanceID), Vector2f(hotspotX, hotspotY));
}
} // namespace

CursorManager::~CursorManager()
{
    // No SDL cursor call is made once video is down, so the manager has to be released before SDL
    // video for its cursors to be freed here.
    if (!SDLEventPump::IsVideoInitialized())
        return;
    // The system arrow comes back before the cursors go.
    SDL_SetCursor(SDL_GetDefaultCursor());
    for (auto& [key, entry] : m_Cache)
    {
        if (entry.cursor != nullptr)
            SDL_FreeCursor(entry.cursor);
    }
    if (m_DefaultCursor != nullptr)
        SDL_FreeCursor(m_DefaultCursor);
}

bool CursorManager::GetCursorPixels(Texture2D& texture, std::vector<uint8_t>& pixels, int& width, int& height)
{
    width = texture.GetDataWidth();
    height = texture.GetDataHeight();
    // Checked before any pixel memory is allocated; at the limit, 1024 x 1024 RGBA pixels take 4
    // MB.
    if (width < 1 || height < 1 || width > kLargestCursorSize || height > kLargestCursorSize)
    {
        ErrorStringFormat("A cursor of %d x %d pixels cannot be made (1 to %d pixels a side)", width, height,
                          kLargestCursorSize);
        return false;
    }
    Image image(width, height, kTexFormatRGBA32);
    if (!texture.ExtractImage(image, true, 0))
    {
        ErrorString("The cursor texture's pixels cannot be read (is it readable?)");
        return false;
    }
    // The texture's first row is its bottom row; the cursor's first row is its top.
    image.MirrorRows();
    // CreateCursorFromTexture reads this copy with rows of width * 4 bytes, which is 128 for a
    // texture 32 pixels wide.
    const size_t bytes = (size_t)height * (size_t)image.GetRowBytes();
    pixels.assign(image.GetData(), image.GetData() + bytes);
    return true;
}

SDL_Cursor* CursorManager::CreateCursorFromTexture(Texture2D& texture, const Vector2f& hotspot)
{
    if (!SDLEventPump::IsVideoInitialized())
        return nullptr;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    if (!GetCursorPixels(texture, pixels, width, height))
        return nullptr;
    // The surface borrows the vector's memory, so pixels must stay alive and unresized until
    // SDL_FreeSurface.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr)
        return nullptr;
    // A hotspot outside the image is pulled onto its edge.
    const int x = (int)std::fmin(std::fmax(hotspot.x, 0.0f), (float)(width - 1));
    // With a height of 32, a y of 40 becomes 31 and -3 becomes 0; the cast drops fractions. NaN
    // becomes 0 too, since fmax returns its other operand.
    const int y = (int)std::fmin(std::fmax(hotspot.y, 0.0f), (float)(height - 1));
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, x, y);
    SDL_FreeSurface(surface);
    return cursor;
}

// Counts only cursors that were really made, so a failed attempt leaves the counter alone.
SDL_Cursor* CursorManager::MakeCursor(Texture2D& texture, const Vector2f& hotspot)
{
    SDL_Cursor* cursor = CreateCursorFromTexture(texture, hotspot);
    if (cursor != nullptr)
        ++m_CreatedCursors;
    return cursor;
}

void CursorManager::Apply()
{
    if (!SDLEventPump::IsVideoInitialized())
        return;
    // A null current cursor stands for the system arrow, so a failed creation still leaves a
    // visible pointer.
    SDL_SetCursor(m_CurrentCursor != nullptr ? m_CurrentCursor : SDL_GetDefaultCursor());
}

void CursorManager::ApplyCurrentCursor()
{
    Apply();
}

void CursorManager::SetCursor(Texture2D* texture, const Vector2f& hotspot, int32_t mode)
{
    if (texture == nullptr)
    {
        // The default cursor is borrowed here, and a software texture of 0 stops the engine's own
        // drawing. The cache is left as it is, so a texture set earlier can be reused later.
        m_CurrentCursor = m_DefaultCursor;
        m_CurrentSoftwareTexture = 0;
        m_CurrentHotspot = m_DefaultHotspot;
        Apply();
        return;
    }
    // There is one entry per texture; asking for the same texture with another hotspot replaces
    // its entry.
    const int32_t key = texture->GetInstanceID();
    auto found = m_Cache.find(key);
    if (found != m_Cache.end())
    {
        const Entry& entry = found->second;
        bool reusable = SameHotspot(entry.hotspot, hotspot);
        // An entry whose cursor could not be made does not count as reusable here, so the next
        // call tries again.
        if (mode == kCursorModeAuto)
            reusable = reusable && entry.cursor != nullptr;
        else if (mode == kCursorModeForceSoftware)
            reusable = reusable && entry.softwareTexture != 0 && PPtr<Texture2D>::Deref(entry.softwareTexture) != nullptr;
        if (reusable)
        {
            m_CurrentCursor = entry.cursor;
            m_CurrentSoftwareTexture = entry.softwareTexture;
            m_CurrentHotspot = entry.hotspot;
            Apply();
            return;
        }
        if (entry.cursor != nullptr)
        {
            // The borrowed pointer is cleared and the system arrow put up before the free, so that
            // neither refers to a freed cursor.
            if (m_CurrentCursor == entry.cursor)
                m_CurrentCursor = nullptr;
            SDL_SetCursor(SDL_GetDefaultCursor());
            SDL_FreeCursor(entry.cursor);
        }
        m_Cache.erase(found);
    }
    Entry entry;
    entry.hotspot = hotspot;
    if (mode == kCursorModeAuto)
        entry.cursor = MakeCursor(*texture, hotspot);
    else
    {
        // The blank cursor hides the system pointer under the drawn texture. It may be null, as
        // without a display, and the software texture is recorded all the same.
        entry.cursor = CreateBlankCursor();
        if (entry.cursor != nullptr)
            ++m_CreatedCursors;
        entry.softwareTexture = key;
    }
    m_Cache[key] = entry;
    m_CurrentCursor = entry.cursor;
    m_CurrentSoftwareTexture = entry.softwareTexture;
    m_CurrentHotspot = entry.hotspot;
    Apply();
}

void CursorManager::SetDefaultCursor(Texture2D* texture, const Vector2f& hotspot)
{
    // Kept until Apply has switched to the new cursor, because m_CurrentCursor and the system may
    // still be using the old one.
    SDL_Cursor* previous = m_DefaultCursor;
    if (texture != nullptr)
    {
        m_DefaultCursor = MakeCursor(*texture, hotspot);
        m_DefaultHotspot = hotspot;
    }
    else
        m_DefaultCursor = nullptr;
    m_CurrentCursor = m_DefaultCursor;
    m_CurrentSoftwareTexture = 0;
    m_CurrentHotspot = m_DefaultHotspot;
    Apply();
    if (previous != nullptr)
        SDL_FreeCursor(previous);
}

Texture2D* CursorManager::GetSoftwareCursorTexture() const
{
    // Resolving the ID each time means a texture destroyed in the meantime gives null instead of a
    // dangling pointer.
    return PPtr<Texture2D>::Deref(m_CurrentSoftwareTexture);
}

CursorManager& GetCursorManager()
{
    if (s_Manager == nullptr)
        s_Manager = new CursorManager();
    return *s_Manager;
}

void ReleaseCursors()
{
    delete s_Manager;
    // Cleared so that the next GetCursorManager call builds a new manager instead of returning the
    // deleted one.
    s_Manager = nullptr;
}

Texture2D* GetSoftwareCursorTexture()
{
    return GetCursorManager().GetSoftwareCursorTexture();
}

Vector2f GetCursorHotspot()
{
    return GetCursorManager().GetCursorHotspot();
}

void InstallCursorHooks()
{
    SetScriptCursorHook(&ScriptSetCursor);
    // The hooks are read, changed in one field and written back, which keeps those already
    // installed by others.
    PlayerSettingsHooks hooks = GetPlayerSettingsHooks();
    hooks.setHardwareCursor = &SettingsSetDefaultCursor;
    SetPlayerSettingsHooks(hooks);
}
