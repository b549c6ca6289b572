/*
 * Reads pixels from the bound framebuffer into client memory after proving that they fit. The byte
 * size is worked out first, from the format pair and the context's pack settings, so the pack
 * state must be set before the call and left alone until it returns. A window or render-texture
 * framebuffer is read directly; the offscreen framebuffer is first blitted into a temporary
 * texture, because glReadPixels cannot read multisampled storage. The resolve path puts the
 * texture and framebuffer bindings back before it returns.
 */
#include "Runtime/Gfx/GL/ReadPixelsGL.h"

#include "Runtime/Gfx/GL/GLEntryPoints.h"

#include "Runtime/Foundation/LogAssert.h"

namespace
{
// Bytes of one pixel for the format and type pairs the device reads back; 0 for the others.
int BytesPerPixel(GLenum format, GLenum type)
{
    int components = 0;
    switch (format)
    {
        case GL_ALPHA:
        case GL_RED:
        case GL_LUMINANCE: components = 1; break;
        case GL_RGB:
        case GL_BGR: components = 3; break;
        case GL_RGBA:
        case GL_BGRA: components = 4; break;
        default: return 0;
    }
    switch (type)
    {
        case GL_UNSIGNED_BYTE: return components;
        case GL_FLOAT: return components * 4;
        case GL_UNSIGNED_INT_8_8_8_8:
        // A packed type holds all four components in one 32-bit value, so it is 4 bytes in total
        // and is rejected for formats with another component count.
        case GL_UNSIGNED_INT_8_8_8_8_REV: return components == 4 ? 4 : 0;
        default: return 0;
    }
}

// Drains the GL error queue; true when it held an error.
bool TakeGLErrors()
{
    bool any = false;
    // GL may hold several error flags, so one glGetError is not enough. The bound of 32 ends the
    // loop even if the driver keeps reporting errors, as it can without a current context.
    for (int guard = 0; guard < 32 && gGL.glGetError() != GL_NO_ERROR; ++guard)
        any = true;
    return any;
}
} // namespace

uint64_t GetReadPixelsByteSize(int32_t width, int32_t height, uint32_t format, uint32_t type)
{
    const int bpp = BytesPerPixel(format, type);
    if (bpp == 0 || width <= 0 || height <= 0)
        return 0;
    GLint rowLength = 0, alignment = 4;
    gGL.glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
    gGL.glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    if (alignment <= 0)
        alignment = 1;
    const uint64_t pixelsPerRow = rowLength > 0 ? (uint64_t)rowLength : (uint64_t)width;
    // Rounds the row up to the pack alignment. Three RGB pixels are 9 bytes, which alignment 4
    // makes 12; two such rows then need 12 + 9 = 21 bytes.
    const uint64_t rowBytes = (pixelsPerRow * (uint64_t)bpp + (uint64_t)alignment - 1) / (uint64_t)alignment * (uint64_t)alignment;
    // The last row needs only its own pixels, not the padding after them.
    return rowBytes * (uint64_t)(height - 1) + (uint64_t)width * (uint64_t)bpp;
}

bool ReadPixelsResolved(uint32_t offscreenFramebuffer, bool hasFramebufferBlit, int32_t x, int32_t y, int32_t width,
                        int32_t height, uint32_t format, uint32_t type, void* destination, size_t destinationSize)
{
    if (destination == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0)
    {
        ErrorStringFormat("Cannot read pixels: rectangle (%d, %d, %d, %d) is empty or outside the target", x, y, width, height);
        return false;
    }
    // Zero stands for an unknown format pair here, since empty rectangles have already been turned
    // away.
    const uint64_t needed = GetReadPixelsByteSize(width, height, format, type);
    if (needed == 0 || needed > (uint64_t)destinationSize)
    {
        ErrorStringFormat("Cannot read pixels: %dx%d needs %llu bytes, the destination holds %llu", width, height,
                          (unsigned long long)needed, (unsigned long long)destinationSize);
        return false;
    }
    // Old errors are dropped so that the checks below report only this read.
    TakeGLErrors();

    GLint boundFramebuffer = 0;
    gGL.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &boundFramebuffer);
    // Render-texture framebuffers take this path too: only the offscreen framebuffer itself needs
    // the resolve.
    if (offscreenFramebuffer == 0 || (GLuint)boundFramebuffer != offscreenFramebuffer)
    {
        gGL.glReadPixels(x, y, width, height, format, type, destination);
        return !TakeGLErrors();
    }

    if (!hasFramebufferBlit || gGL.glBlitFramebufferEXT == nullptr || gGL.glGenFramebuffersEXT == nullptr)
    {
        ErrorString("Cannot read from image without framebuffer blit extension!");
        return false;
    }

    GLint drawFramebuffer = 0, boundTexture = 0;
    gGL.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    gGL.glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    GLuint texture = 0, framebuffer = 0;
    gGL.glGenTextures(1, &texture);
    gGL.glBindTexture(GL_TEXTURE_2D, texture);
    gGL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gGL.glGenFramebuffersEXT(1, &framebuffer);
    // Only the draw binding moves, so the offscreen framebuffer stays the source of the blit.
    gGL.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER, framebuffer);
    gGL.glFramebufferTexture2DEXT(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    bool ok = gGL.glCheckFramebufferStatusEXT(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok)
    {
        // A blit is clipped by the scissor test like a draw; the read-back must not be.
        const bool scissor = gGL.glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
        if (scissor)
            gGL.glDisable(GL_SCISSOR_TEST);
        gGL.glBlitFramebufferEXT(x, y, x + width, y + height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        if (scissor)
            gGL.glEnable(GL_SCISSOR_TEST);
        gGL.glBindFramebufferEXT(GL_READ_FRAMEBUFFER, framebuffer);
        // The blit moved the rectangle to the origin, so the read starts at (0, 0) and no longer
        // at (x, y).
        gGL.glReadPixels(0, 0, width, height, format, type, destination);
    }
    gGL.glBindTexture(GL_TEXTURE_2D, (GLuint)boundTexture);
    // The read binding was equal to offscreenFramebuffer on entry, so this restores it.
    gGL.glBindFramebufferEXT(GL_READ_FRAMEBUFFER, offscreenFramebuffer);
    gGL.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER, (GLuint)drawFramebuffer);
    gGL.glDeleteFramebuffersEXT(1, &framebuffer);
    gGL.glDeleteTextures(1, &texture);
    if (TakeGLErrors())
        ok = false;
    if (!ok)
        ErrorString("Cannot read pixels: resolving the offscreen framebuffer failed");
    return ok;
}
