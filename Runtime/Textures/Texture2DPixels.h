#pragma once
// What Texture2D's pixel operations need from the layers above them.

// Origin of the game's rectangle in the back buffer, added to ReadPixels coordinates when the back
// buffer is the target. The render loop that places that rectangle installs the hook; without one
// the rectangle starts at the back buffer's corner.
using BackBufferWindowOriginHook = void (*)(int& x, int& y);
void SetBackBufferWindowOriginHook(BackBufferWindowOriginHook hook);
