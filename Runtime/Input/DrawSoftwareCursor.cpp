/*
 * Draws the current software cursor texture at the mouse position in full-screen pixel
 * coordinates. Nothing is drawn when no software texture is set, the cursor is hidden or there is
 * no input manager.
 */
#include "Runtime/Input/DrawSoftwareCursor.h"

#include <cmath>

#include "Runtime/GUIElements/DrawGUITexture.h"
#include "Runtime/Input/CursorManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Rendering/SavedDeviceMatrices.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Texture2D.h"

void DrawSoftwareCursor()
{
    Texture2D* texture = GetSoftwareCursorTexture();
    if (texture == nullptr)
        return;
    if (!GetScreenManager().GetShowCursor())
        return;
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;

    SavedDeviceMatrices savedMatrices;
    LoadFullScreenPixelMatrix();

    // A mouse at (100, 200) with hotspot (4, 6) and a 32 x 32 texture gives x 96, top 206 and
    // height -32, so the hotspot pixel lies on the mouse.
    const Vector2f mouse = input->GetMousePosition();
    const Vector2f hotspot = GetCursorHotspot();
    // The rectangle hangs down from its top edge: origin bottom-left, the texture's top row first.
    const Rectf rect(truncf(mouse.x - hotspot.x), truncf(mouse.y + hotspot.y), (float)texture->GetImageWidth(),
                     -(float)texture->GetImageHeight());
    DrawGUITexture(rect, texture, ColorRGBA32(128, 128, 128, 128), nullptr);
}
