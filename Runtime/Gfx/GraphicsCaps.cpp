/*
 * Builds the capability defaults and hands out one shared instance, created on first use.
 */
#include "Runtime/Gfx/GraphicsCaps.h"

GraphicsCaps::GraphicsCaps()
{
    renderTextureFormatSupported[7] = true;
    renderTextureFormatSupported[9] = true;
    for (int i = 0; i <= 13; ++i)
        textureFormatSupported[i] = true;
}

GraphicsCaps& GetGraphicsCaps()
{
    static GraphicsCaps caps;
    return caps;
}
