/*
 * Renders a texture with direct GL calls between a reset of the test device and an invalidation of
 * its state, so a test can read the pixels back and go on using the device.
 */
#include "Gfx/GLTextures/TextureTestSupport.h"

const int kQuadrantCentres[4][2] = {{16, 16}, {48, 16}, {16, 48}, {48, 48}};

void DrawTextureSquare(GLuint name, bool alphaAsColor)
{
    GfxDeviceGL& device = TestGLDevice();
    ResetTestDeviceState();
    device.SetViewport(0, 0, 64, 64);
    gGL.glActiveTextureARB(GL_TEXTURE0_ARB);
    gGL.glEnable(GL_TEXTURE_2D);
    gGL.glBindTexture(GL_TEXTURE_2D, name);
    // The default minifying filter reads mip levels, and a texture with just one level would then
    // count as incomplete; nearest needs level 0 alone.
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gGL.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    if (alphaAsColor)
    {
        // An alpha-only texture shows as grey levels: white scaled by its alpha.
        gGL.glEnable(GL_BLEND);
        gGL.glBlendFunc(GL_SRC_ALPHA, GL_ZERO);
    }
    DrawClipSpaceTexturedQuad();
    gGL.glDisable(GL_BLEND);
    gGL.glDisable(GL_TEXTURE_2D);
    gGL.glBindTexture(GL_TEXTURE_2D, 0);
    device.InvalidateState();
}
