// The OpenGL device's render surfaces: colour and depth surfaces on textures or renderbuffers,
// render targets on framebuffer objects, resolves, grabs and read-back into images.
#include "Runtime/Gfx/GL/GfxDeviceGL.h"

#include <cstring>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GL/GLContext.h"
#include "Runtime/Gfx/GL/GLEntryPoints.h"
#include "Runtime/Gfx/GL/ReadPixelsGL.h"
#include "Runtime/Gfx/GL/TextureFormatsGL.h"
#include "Runtime/Gfx/GraphicsCaps.h"

namespace
{
// The device's record behind a SurfaceHandle. Storage is either a texture, named by textureID, or
// the renderbuffer here; a back-buffer record has neither and stands for the screen framebuffer.
struct GLRenderSurface : RenderSurfaceBase
{
    GLuint renderbuffer = 0;
    int32_t format = 0;    // RenderTextureFormat, or for depth surfaces 0 none, 1 16-bit, 2 24-bit + stencil
    int32_t dimension = 2; // colour surfaces: 2 texture, 4 cube map
};

// An unchecked downcast: the handle must come from this device. The result can be null, so callers
// that accept empty handles test it.
GLRenderSurface* Surface(SurfaceHandle handle)
{
    return static_cast<GLRenderSurface*>(handle.object);
}

// Guards surface creation and EnsureFramebuffers; the capability alone is not enough, since the
// entry point must have been loaded too.
bool HasFramebufferObjects()
{
    return GetGraphicsCaps().supportsRenderTextures && gGL.glGenFramebuffersEXT != nullptr;
}

// Storage with as many samples as the driver accepts, down to one.
void CreateRenderbufferStorage(GLRenderSurface& surface, GLenum internalFormat, int32_t samples)
{
    gGL.glGenRenderbuffersEXT(1, &surface.renderbuffer);
    gGL.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, surface.renderbuffer);
    const int32_t limit = GetGraphicsCaps().maxAntiAliasingSamples;
    // Counts down from the smaller of request and limit. A request for 8 with a limit of 4 tries
    // 4, 3 and 2 and ends at 1; surface.samples records the count that was accepted.
    for (int32_t n = samples < limit ? samples : limit; n >= 1; --n)
    {
        if (n >= 2)
        {
            // Skips on to the single-sample case when the driver has no multisampled storage call.
            if (gGL.glRenderbufferStorageMultisampleEXT == nullptr)
                continue;
            // Empties the error queue first, so the check after the allocation speaks of that
            // allocation alone.
            while (gGL.glGetError() != GL_NO_ERROR)
            {
            }
            gGL.glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, n, internalFormat, surface.width, surface.height);
            if (gGL.glGetError() == GL_NO_ERROR)
            {
                surface.samples = n;
                return;
            }
        }
        else
        {
            gGL.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, internalFormat, surface.width, surface.height);
            surface.samples = 1;
            return;
        }
    }
    // A sample count below 1 with no fallback above: one sample is still storage.
    if (samples >= 1)
    {
        // Reached when the driver's limit is below 1: a request for 4 with a limit of 0 starts the
        // loop at 0, so no pass ran.
        gGL.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, internalFormat, surface.width, surface.height);
        surface.samples = 1;
    }
}

// Clamps instead of failing: -1, which BindRenderTargetsToBackBuffer passes for no face, gives the
// first face, and 6 or more gives the last. The addition relies on GL numbering the six face
// targets consecutively.
GLenum CubeFaceTarget(int32_t face)
{
    if (face < 0)
        return GL_TEXTURE_CUBE_MAP_POSITIVE_X;
    if (face >= 6)
        return GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
    return GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
}
} // namespace

uint32_t GfxDeviceGL::GetSurfaceRenderbuffer(SurfaceHandle surface)
{
    // Gives 0 both for an empty handle and for a surface whose storage is a texture, so 0 does not
    // mean that the surface is invalid.
    return surface.IsValid() ? Surface(surface)->renderbuffer : 0;
}

// The two back-buffer records own no GL storage. They let the window be passed to SetRenderTargets
// like other surfaces, and the backBuffer flag selects the screen framebuffer there.
void GfxDeviceGL::InitializeRenderSurfaces()
{
    GLRenderSurface* color = new GLRenderSurface();
    color->backBuffer = true;
    color->colorSurface = true;
    GLRenderSurface* depth = new GLRenderSurface();
    depth->backBuffer = true;
    SetBackBufferColorSurface(SurfaceHandle(color));
    SetBackBufferDepthSurface(SurfaceHandle(depth));
}

// The one place that frees the back-buffer records, since DestroyRenderSurface refuses them.
void GfxDeviceGL::ShutdownRenderSurfaces()
{
    delete Surface(GetBackBufferColorSurface());
    delete Surface(GetBackBufferDepthSurface());
    SetBackBufferColorSurface(SurfaceHandle());
    SetBackBufferDepthSurface(SurfaceHandle());
    // GL names can be deleted only with a context current. Without one the calls are left out.
    if (gGL.glDeleteFramebuffersEXT != nullptr && GetCurrentGraphicsContext() != nullptr)
    {
        if (m_RenderTextureFramebuffer != 0)
            gGL.glDeleteFramebuffersEXT(1, &m_RenderTextureFramebuffer);
        if (m_AuxFramebuffer != 0)
            gGL.glDeleteFramebuffersEXT(1, &m_AuxFramebuffer);
    }
    // Cleared in either case, so EnsureFramebuffers generates new names if the device is started
    // again.
    m_RenderTextureFramebuffer = m_AuxFramebuffer = 0;
}

// Creates the two framebuffer objects on first need and is cheap to repeat. One carries the
// current render textures; the auxiliary one is the far side of blits, so that a resolve or grab
// has a second framebuffer to bind.
void GfxDeviceGL::EnsureFramebuffers()
{
    if (!HasFramebufferObjects())
        return;
    if (m_RenderTextureFramebuffer == 0)
        gGL.glGenFramebuffersEXT(1, &m_RenderTextureFramebuffer);
    if (m_AuxFramebuffer == 0)
        gGL.glGenFramebuffersEXT(1, &m_AuxFramebuffer);
}

// The size check and the record every colour and depth surface starts from; null (with the error
// logged) for a size the driver cannot render.
static GLRenderSurface* NewGLRenderSurface(const GraphicsCaps& caps, TextureID texture, int32_t width, int32_t height,
                                           int32_t samples, uint32_t flags, int32_t format)
{
    // Checked before the allocation, so a rejected size leaves nothing to free. The caller owns
    // the returned record until it passes it on in a handle.
    if (width < 1 || height < 1 || width > caps.renderTextureSizeLimit || height > caps.renderTextureSizeLimit)
    {
        ErrorStringFormat("RenderTexture size %dx%d is out of range", width, height);
        return nullptr;
    }
    GLRenderSurface* surface = new GLRenderSurface();
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    surface->samples = samples;
    surface->flags = flags;
    surface->format = format;
    return surface;
}

// The storage depends on the arguments: depth formats get at most a dummy colour renderbuffer, a
// 2D surface without a texture gets a renderbuffer, and the rest allocate texture levels. An empty
// handle means failure, and only a bad size is logged.
SurfaceHandle GfxDeviceGL::CreateRenderColorSurface(TextureID texture, int32_t width, int32_t height, int32_t samples,
                                                    int32_t volumeDepth, int32_t dimension, int32_t format,
                                                    uint32_t flags)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The range test must come before the table lookup, because format indexes the array of
    // supported formats.
    if (!HasFramebufferObjects() || format < 0 || format >= kGraphicsCapsRenderTextureFormatCount ||
        !caps.renderTextureFormatSupported[format])
        return SurfaceHandle();
    GLRenderSurface* surface = NewGLRenderSurface(caps, texture, width, height, samples, flags, format);
    if (surface == nullptr)
        return SurfaceHandle();
    // Done after the checks that can fail, so a refused surface creates no framebuffer objects.
    EnsureFramebuffers();
    surface->colorSurface = true;
    surface->dimension = dimension;
    GLuint name = texture != 0 ? GetOrCreateGLTextureName(texture) : 0;

    // Formats 1 and 3 hold depth, so no colour texture image is allocated. SetRenderTargets tests
    // the same two values to switch colour writes off.
    if (format == 1 || format == 3)
    {
        // Depth-only targets: some drivers still want a colour attachment.
        if (caps.depthRTNeedsColourBuffer)
        {
            gGL.glGenRenderbuffersEXT(1, &surface->renderbuffer);
            gGL.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, surface->renderbuffer);
            gGL.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, width, height);
        }
        return SurfaceHandle(surface);
    }

    GLenum internalFormat = 0, pixelFormat = 0, type = 0;
    // No pixels are uploaded, so the pixel format and type only have to form a pair that GL
    // accepts with the internal format; the internal format decides the storage.
    switch (format)
    {
        case 0: internalFormat = (flags & kSurfaceCreateSRGB) ? GL_SRGB8_ALPHA8_EXT : GL_RGBA; pixelFormat = GL_BGRA; type = GL_UNSIGNED_BYTE; break;
        case 2: internalFormat = GL_RGBA16F_ARB; pixelFormat = GL_BGRA; type = GL_HALF_FLOAT_ARB; break;
        case 4: internalFormat = GL_RGB5; pixelFormat = GL_RGB; type = GL_UNSIGNED_SHORT_5_6_5; break;
        case 5: internalFormat = GL_RGBA4; pixelFormat = GL_BGRA; type = GL_UNSIGNED_SHORT_4_4_4_4; break;
        case 6: internalFormat = GL_RGB5_A1; pixelFormat = GL_BGRA; type = GL_UNSIGNED_SHORT_5_5_5_1; break;
        case 11: internalFormat = GL_RGBA32F_ARB; pixelFormat = GL_BGRA; type = GL_FLOAT; break;
        case 12: internalFormat = GL_RG32F; pixelFormat = GL_RG; type = GL_FLOAT; break;
        case 13: internalFormat = GL_RG16F; pixelFormat = GL_RG; type = GL_HALF_FLOAT_ARB; break;
        case 14: internalFormat = GL_R32F; pixelFormat = GL_RED; type = GL_FLOAT; break;
        case 15: internalFormat = GL_R16F; pixelFormat = GL_RED; type = GL_HALF_FLOAT_ARB; break;
        case 16: internalFormat = GL_R8; pixelFormat = GL_RED; type = GL_UNSIGNED_BYTE; break;
        default: break;
    }

    const GLenum target = dimension == kTexDimensionCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    // Without a texture the surface cannot be sampled, so it can live in a renderbuffer, which may
    // be multisampled. ResolveColorSurface later copies such a surface into a texture.
    if (dimension != kTexDimensionCube && texture == 0)
    {
        CreateRenderbufferStorage(*surface, internalFormat, samples);
        return SurfaceHandle(surface);
    }
    {
        // The guard's scope ends before the memory is counted, so the texture stays bound only for
        // the allocation.
        const TextureBindingGuard bound = BindTextureForUpload(target, name);
        // A cube map needs all six faces at the same size and format before it is complete.
        if (dimension == kTexDimensionCube)
            for (int face = 0; face < 6; ++face)
                gGL.glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, (GLint)internalFormat, width, height, 0,
                                 pixelFormat, type, nullptr);
        else
            gGL.glTexImage2D(GL_TEXTURE_2D, 0, (GLint)internalFormat, width, height, 0, pixelFormat, type, nullptr);
        // Run on empty storage, this allocates the lower levels, so that SetRenderTargets can
        // attach a mip level above 0.
        if ((flags & kSurfaceCreateMipmap) && gGL.glGenerateMipmapEXT != nullptr)
            gGL.glGenerateMipmapEXT(target);
    }
    // Render textures count against the memory later uploads may use.
    const uint64_t bytesPerPixel = format == 2 ? 8 : format == 11 ? 16 : format == 12 ? 8 : format == 13 || format == 14 ? 4
                                 : format == 4 || format == 5 || format == 6 || format == 15 ? 2 : format == 16 ? 1 : 4;
    // A 256x256 cube map in format 2 counts 65536 * 8 * 6 = 3145728 bytes.
    uint64_t bytes = (uint64_t)width * (uint64_t)height * bytesPerPixel * (dimension == kTexDimensionCube ? 6u : 1u);
    // The lower levels add a quarter, a sixteenth and so on, about a third in all: 262144 bytes
    // become 349525.
    if (flags & kSurfaceCreateMipmap)
        bytes += bytes / 3;
    RememberTextureMemory(texture, bytes);
    return SurfaceHandle(surface);
}

// A depth surface with a texture can be sampled afterwards; one without gets a renderbuffer, or no
// storage at all when depthFormat is 0. In that last case the handle is still valid and attaches
// nothing.
SurfaceHandle GfxDeviceGL::CreateRenderDepthSurface(TextureID texture, int32_t width, int32_t height, int32_t samples,
                                                    int32_t dimension, int32_t depthFormat, uint32_t flags)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!HasFramebufferObjects())
        return SurfaceHandle();
    GLRenderSurface* surface = NewGLRenderSurface(caps, texture, width, height, samples, flags, depthFormat);
    if (surface == nullptr)
        return SurfaceHandle();
    EnsureFramebuffers();
    const GLuint name = texture != 0 ? GetOrCreateGLTextureName(texture) : 0;

    // These defaults also serve format 2 on a driver without packed depth and stencil, which then
    // has 24-bit depth and no stencil.
    GLenum internalFormat = GL_DEPTH_COMPONENT24, pixelFormat = GL_DEPTH_COMPONENT, type = GL_UNSIGNED_BYTE;
    if (depthFormat == 1)
        internalFormat = caps.depth16UsesDepth24 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16;
    else if (depthFormat == 2 && caps.supportsPackedDepthStencil)
    {
        internalFormat = GL_DEPTH24_STENCIL8_EXT;
        pixelFormat = GL_DEPTH_STENCIL_EXT;
        type = GL_UNSIGNED_INT_24_8_EXT;
    }

    if (texture != 0)
    {
        const TextureBindingGuard bound = BindTextureForUpload(GL_TEXTURE_2D, name);
        // On drivers with this fault the texture holds depth alone. The renderbuffer path below
        // keeps the packed format.
        if (caps.packedDepthStencilFaulty && internalFormat == GL_DEPTH24_STENCIL8_EXT)
        {
            internalFormat = GL_DEPTH_COMPONENT24;
            pixelFormat = GL_DEPTH_COMPONENT;
            type = GL_UNSIGNED_BYTE;
        }
        gGL.glTexImage2D(GL_TEXTURE_2D, 0, (GLint)internalFormat, width, height, 0, pixelFormat, type, nullptr);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // With comparison on, sampling returns the result of testing the reference against the
        // stored depth, as shadow lookups expect, and not the depth itself.
        if (flags & kSurfaceCreateShadowCompare)
        {
            gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
            gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
        // Depth is counted at 4 bytes a pixel whatever its format, so 1024x1024 adds 4194304
        // bytes.
        RememberTextureMemory(texture, (uint64_t)width * (uint64_t)height * 4);
    }
    else if (depthFormat != 0)
        CreateRenderbufferStorage(*surface, internalFormat, samples);
    return SurfaceHandle(surface);
}

// Mip level 0 and face -1 are the values the back buffer is remembered with, so a repeated call is
// recognised as no change.
void GfxDeviceGL::BindRenderTargetsToBackBuffer()
{
    SurfaceHandle color = GetBackBufferColorSurface();
    SetRenderTargets(1, &color, GetBackBufferDepthSurface(), 0, -1);
}

// Frees the texture or renderbuffer with the record and empties the caller's handle. Copies of the
// handle held elsewhere are left dangling. A null or back-buffer handle is left as it is.
void GfxDeviceGL::DestroyRenderSurface(SurfaceHandle& handle)
{
    GLRenderSurface* surface = Surface(handle);
    if (surface == nullptr || surface->backBuffer)
        return;
    if (surface->textureID != 0)
        DeleteTexture(surface->textureID);
    bool active = false;
    // Depth and colour are checked separately because a surface may be active as either one.
    if (m_ActiveDepth == handle)
    {
        ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
        active = true;
    }
    for (int32_t i = 0; i < m_ActiveColorCount; ++i)
    {
        if (m_ActiveColors[i] == handle)
        {
            ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
            active = true;
        }
    }
    // The switch must come before the record is deleted: SetRenderTargets still reads the flags
    // and texture of the outgoing first colour surface.
    if (active)
        BindRenderTargetsToBackBuffer();
    if (surface->renderbuffer != 0)
        gGL.glDeleteRenderbuffersEXT(1, &surface->renderbuffer);
    delete surface;
    handle = SurfaceHandle();
}

// Binds a set of surfaces, or the screen when the first colour surface is a back buffer. True
// means that the target changed; false covers both a bad request, which is logged, and a request
// for what is already bound.
bool GfxDeviceGL::SetRenderTargets(int32_t count, const SurfaceHandle* colors, SurfaceHandle depth, int32_t mipLevel,
                                   int32_t cubeFace)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t limit = caps.supportedRenderTargetCount < (int)kMaxActiveColorSurfaces ? caps.supportedRenderTargetCount
                                                                                          : (int)kMaxActiveColorSurfaces;
    // A driver that reports 0 targets still accepts one, because the upper bound is raised to at
    // least 1. Only the first colour surface is compulsory; later entries may be empty.
    if (count < 1 || count > (limit < 1 ? 1 : limit) || colors == nullptr || !colors[0].IsValid())
    {
        ErrorStringFormat("SetRenderTargets with %d colour surfaces (1 to %d)", count, limit);
        return false;
    }
    // Mip level and face belong to the comparison, since rendering to another face of the same
    // cube map needs new attachments. The resolves set the remembered level to -1 to make this
    // test fail.
    bool same = count == m_ActiveColorCount && depth == m_ActiveDepth && mipLevel == m_ActiveMipLevel &&
                cubeFace == m_ActiveCubeFace;
    for (int32_t i = 0; same && i < count; ++i)
        same = colors[i] == m_ActiveColors[i];
    if (same)
        return false;
    if (m_Stats.collecting)
        ++m_Stats.counters.renderTargetChanges;

    const GLRenderSurface* first = Surface(colors[0]);
    const bool wasBackBuffer = m_ActiveColorCount == 0 || Surface(m_ActiveColors[0])->backBuffer;
    // The screen's size is saved on leaving it, before SetCurrentTargetSize replaces it, because
    // the back-buffer records are not given the window's size here. Going from an 800x600 window
    // to a 256x256 texture and back restores 800x600.
    if (wasBackBuffer)
    {
        m_ScreenTargetWidth = m_TargetWidth;
        m_ScreenTargetHeight = m_TargetHeight;
    }
    if (first->backBuffer)
    {
        // Draw and read buffer choices belong to each framebuffer object, so those made for render
        // textures do not carry over to the screen.
        gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, GetCurrentScreenFramebuffer());
        SetCurrentTargetSize(m_ScreenTargetWidth, m_ScreenTargetHeight);
    }
    else
    {
        EnsureFramebuffers();
        gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_RenderTextureFramebuffer);
        GLenum drawBuffers[kMaxActiveColorSurfaces] = {};
        bool firstEmpty = false;
        for (int32_t i = 0; i < count; ++i)
        {
            const GLRenderSurface* s = Surface(colors[i]);
            const GLenum attachment = GL_COLOR_ATTACHMENT0_EXT + i;
            drawBuffers[i] = attachment;
            // A missing surface, or a texture without a GL name, gives 0 and falls through to the
            // renderbuffer and then to the empty case.
            const GLuint name = s != nullptr && s->textureID != 0 ? (GLuint)GetNativeTextureID(s->textureID) : 0;
            if (name != 0)
            {
                const GLenum target = s->dimension == kTexDimensionCube ? CubeFaceTarget(cubeFace) : GL_TEXTURE_2D;
                gGL.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, attachment, GL_RENDERBUFFER_EXT, 0);
                gGL.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, target, name, mipLevel);
            }
            else if (s != nullptr && s->renderbuffer != 0)
            {
                gGL.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, GL_TEXTURE_2D, 0, 0);
                gGL.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, attachment, GL_RENDERBUFFER_EXT, s->renderbuffer);
            }
            else
            {
                gGL.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, GL_TEXTURE_2D, 0, 0);
                gGL.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, attachment, GL_RENDERBUFFER_EXT, 0);
                // An empty slot must not stay in the draw buffer list, or the framebuffer could be
                // incomplete. The slot keeps its index, so later outputs still reach their own
                // attachments.
                drawBuffers[i] = GL_NONE;
                if (i == 0)
                    firstEmpty = true;
            }
        }
        // One framebuffer object serves all render textures, so attachments of a wider set remain
        // on it. After three targets, a switch to one detaches slots 1 and 2.
        for (int32_t i = count; i < m_LastAttachmentCount; ++i)
        {
            gGL.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT + i, GL_TEXTURE_2D, 0, 0);
            gGL.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT + i, GL_RENDERBUFFER_EXT, 0);
        }
        m_LastAttachmentCount = count;
        // A single target uses the plain glDrawBuffer, which needs no extension.
        if (count > 1 && caps.supportedRenderTargetCount > 1 && gGL.glDrawBuffersARB != nullptr)
            gGL.glDrawBuffersARB(count, drawBuffers);
        else
            gGL.glDrawBuffer(drawBuffers[0]);
        // A depth-only target without a colour attachment must not name one as its read buffer,
        // because that too would make it incomplete.
        gGL.glReadBuffer(firstEmpty ? GL_NONE : GL_COLOR_ATTACHMENT0_EXT);

        const GLRenderSurface* d = Surface(depth);
        const bool packed = caps.supportsPackedDepthStencil && d != nullptr && d->format == 2;
        if (d == nullptr || d->textureID == 0 ||
            (caps.packedDepthStencilFaulty && first->textureID != 0 && d->format == 2))
        {
            // With no depth surface this is 0, which detaches what the previous target left. A
            // packed renderbuffer goes on both the depth and the stencil point.
            const GLuint renderbuffer = d != nullptr ? d->renderbuffer : 0;
            gGL.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, 0, 0);
            gGL.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_TEXTURE_2D, 0, 0);
            gGL.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, renderbuffer);
            gGL.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                             packed ? renderbuffer : 0);
        }
        else
        {
            // The renderbuffers are detached first and the texture is then attached; stencil gets
            // the same texture only when its storage really is packed.
            const GLuint name = (GLuint)GetNativeTextureID(d->textureID);
            gGL.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
            gGL.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
            gGL.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, name, 0);
            gGL.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_TEXTURE_2D,
                                          packed && !caps.packedDepthStencilFaulty ? name : 0, 0);
        }
        // The size of the chosen level, at least 1 each way: width 256 at level 3 gives 32, width
        // 4 at level 3 gives 0 and so becomes 1.
        const int32_t w = first->width >> mipLevel, h = first->height >> mipLevel;
        SetCurrentTargetSize(w > 0 ? w : 1, h > 0 ? h : 1);
    }

    // The previous target's mip chain is refreshed when rendering to it ends.
    if (m_ActiveColorCount > 0)
    {
        // Runs after the new framebuffer is bound and before m_ActiveColors is overwritten, since
        // it needs the outgoing surface. Both flags are required: a chain that exists, and a
        // request to refresh it.
        const GLRenderSurface* previous = Surface(m_ActiveColors[0]);
        if ((previous->flags & kSurfaceCreateMipmap) && (previous->flags & kSurfaceCreateAutoGenMips) &&
            previous->textureID != 0 && gGL.glGenerateMipmapEXT != nullptr)
        {
            const GLenum target = previous->dimension == kTexDimensionCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
            const TextureBindingGuard bound = BindTextureForUpload(target, (GLuint)GetNativeTextureID(previous->textureID));
            gGL.glGenerateMipmapEXT(target);
        }
    }
    // Unused slots are emptied as well, so no handle from a wider set stays behind.
    for (int32_t i = 0; i < kMaxActiveColorSurfaces; ++i)
        m_ActiveColors[i] = i < count ? colors[i] : SurfaceHandle();
    m_ActiveColorCount = count;
    m_ActiveDepth = depth;
    m_ActiveMipLevel = mipLevel;
    m_ActiveCubeFace = cubeFace;
    // The render states are context state and survive the switch; only the colour mask depends on
    // the target: a depth-format colour surface takes no colour writes.
    const bool depthFormatColor = first->colorSurface && !first->backBuffer && (first->format == 1 || first->format == 3);
    // Goes through the state mirror and not straight to GL, so later blend states and clears keep
    // respecting the target.
    m_RenderStatesGL.SetColorWritesAllowed(!depthFormatColor);
    return true;
}

// A count of 0 means that SetRenderTargets has not succeeded yet, when the back buffer is the
// implied target at index 0. Other indices out of range give an empty handle.
SurfaceHandle GfxDeviceGL::GetActiveRenderColorSurface(int32_t index)
{
    if (m_ActiveColorCount == 0)
        return index == 0 ? GetBackBufferColorSurface() : SurfaceHandle();
    return index >= 0 && index < m_ActiveColorCount ? m_ActiveColors[index] : SurfaceHandle();
}

SurfaceHandle GfxDeviceGL::GetActiveRenderDepthSurface()
{
    return m_ActiveColorCount == 0 ? GetBackBufferDepthSurface() : m_ActiveDepth;
}

// Copies a renderbuffer surface, which may be multisampled, into the texture of another surface by
// a framebuffer blit. It works on the two shared framebuffer objects and leaves the render-texture
// one bound, so call SetRenderTargets before drawing again.
void GfxDeviceGL::ResolveColorSurface(SurfaceHandle source, SurfaceHandle destination)
{
    GLRenderSurface* src = Surface(source);
    GLRenderSurface* dst = Surface(destination);
    if (src == nullptr || dst == nullptr || !src->colorSurface || !dst->colorSurface)
    {
        WarningString("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    // Only renderbuffer to texture is handled; there is no fallback without the blit extension.
    if (src->renderbuffer == 0 || dst->textureID == 0 || !GetGraphicsCaps().supportsFramebufferBlit ||
        gGL.glBlitFramebufferEXT == nullptr)
    {
        WarningString("RenderTexture: Resolving NULL buffers.");
        return;
    }
    EnsureFramebuffers();
    const GLuint name = GetOrCreateGLTextureName(dst->textureID);
    // GL_FRAMEBUFFER_EXT binds for reading and drawing together, so each object is prepared in
    // turn and the two roles are split afterwards.
    gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_RenderTextureFramebuffer);
    gGL.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
    gGL.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, src->renderbuffer);
    gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_AuxFramebuffer);
    gGL.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, name, 0);
    gGL.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, m_RenderTextureFramebuffer);
    gGL.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, m_AuxFramebuffer);
    // Both must be set each time: a depth-only target leaves GL_NONE as the read buffer of the
    // first object, and ResolveDepthIntoTexture leaves GL_NONE as the draw buffer of the auxiliary
    // one.
    gGL.glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
    gGL.glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
    // The scissor test clips blits. The device's own record is used here, which avoids a query to
    // the driver.
    const bool scissor = m_State.scissorEnabled == 1;
    if (scissor)
        gGL.glDisable(GL_SCISSOR_TEST);
    gGL.glBlitFramebufferEXT(0, 0, src->width, src->height, 0, 0, dst->width, dst->height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (scissor)
        gGL.glEnable(GL_SCISSOR_TEST);
    // Detached so that the auxiliary framebuffer does not hold on to the destination texture after
    // the resolve.
    gGL.glFramebufferTexture2DEXT(GL_DRAW_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
    gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_RenderTextureFramebuffer);
    // The render-texture framebuffer's attachments changed: the next SetRenderTargets must rebuild
    // them, so the remembered mip level no longer matches any request.
    m_ActiveMipLevel = -1;
}

// Fills the depth texture from the framebuffer that was rendered to. The blit reads the depth
// attached to m_RenderTextureFramebuffer, so call it while that target's attachments are still in
// place.
void GfxDeviceGL::ResolveDepthIntoTexture(SurfaceHandle color, SurfaceHandle depth)
{
    GLRenderSurface* c = Surface(color);
    GLRenderSurface* d = Surface(depth);
    if (c == nullptr || d == nullptr || d->textureID == 0)
        return;
    const GLuint depthName = GetOrCreateGLTextureName(d->textureID);
    if (!GetGraphicsCaps().supportsFramebufferBlit || gGL.glBlitFramebufferEXT == nullptr)
    {
        // Without blit the texture is copied from the currently bound read framebuffer. GL takes
        // depth values here because the texture has a depth format.
        const TextureBindingGuard bound = BindTextureForUpload(GL_TEXTURE_2D, depthName);
        gGL.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, d->width, d->height);
        return;
    }
    EnsureFramebuffers();
    gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_AuxFramebuffer);
    if (c->textureID == 0)
        gGL.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, c->renderbuffer);
    gGL.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, depthName, 0);
    // Only depth moves, so both colour buffers are switched off; the auxiliary framebuffer need
    // not have a colour attachment then.
    gGL.glDrawBuffer(GL_NONE);
    gGL.glReadBuffer(GL_NONE);
    gGL.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    gGL.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, m_RenderTextureFramebuffer);
    gGL.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, m_AuxFramebuffer);
    gGL.glBlitFramebufferEXT(0, 0, d->width, d->height, 0, 0, d->width, d->height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_AuxFramebuffer);
    // The auxiliary framebuffer is emptied again, so that the next blit does not meet a depth
    // attachment of another size.
    gGL.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, 0, 0);
    gGL.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, 0);
    gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_RenderTextureFramebuffer);
    // The framebuffer now bound may not be that of the active target, for example when the screen
    // was active. The level -1 makes the next SetRenderTargets bind its target again.
    m_ActiveMipLevel = -1;
}

// Copies a rectangle of the current target into a surface's texture, by blit when the screen's
// offscreen framebuffer is bound and by a texture copy otherwise. A surface without a texture is
// ignored without an error.
void GfxDeviceGL::GrabPixelsToSurface(SurfaceHandle color, SurfaceHandle depth, int32_t x, int32_t y, int32_t width,
                                      int32_t height)
{
    GLRenderSurface* surface = Surface(color);
    if (surface == nullptr || surface->textureID == 0)
        return;
    // The rectangle must lie within both the current target and the surface.
    if (x < 0 || y < 0 || width < 1 || height < 1 || (int64_t)x + width > m_TargetWidth ||
        (int64_t)y + height > m_TargetHeight || width > surface->width || height > surface->height)
    {
        ErrorStringFormat("Grab of (%d, %d, %d x %d) does not fit the %dx%d target or the %dx%d surface", x, y, width,
                          height, m_TargetWidth, m_TargetHeight, surface->width, surface->height);
        return;
    }
    const GLuint name = GetOrCreateGLTextureName(surface->textureID);
    GLint bound = 0;
    gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    const GLuint offscreen = GetCurrentScreenFramebuffer();
    // The offscreen framebuffer may be multisampled, and glCopyTexSubImage2D cannot read such
    // storage; the blit resolves it on the way.
    if (offscreen != 0 && (GLuint)bound == offscreen && GetGraphicsCaps().supportsFramebufferBlit &&
        gGL.glBlitFramebufferEXT != nullptr)
    {
        EnsureFramebuffers();
        gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_AuxFramebuffer);
        gGL.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, name, 0);
        gGL.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, offscreen);
        gGL.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, m_AuxFramebuffer);
        // These apply to the offscreen framebuffer for reading and the auxiliary one for drawing,
        // whose draw buffer a depth resolve may have left at GL_NONE.
        gGL.glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
        gGL.glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
        const bool scissor = m_State.scissorEnabled == 1;
        if (scissor)
            gGL.glDisable(GL_SCISSOR_TEST);
        gGL.glBlitFramebufferEXT(x, y, x + width, y + height, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        if (scissor)
            gGL.glEnable(GL_SCISSOR_TEST);
        gGL.glFramebufferTexture2DEXT(GL_DRAW_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
        // Unlike the resolves, this restores the framebuffer that was bound, so the active target
        // stays valid and rendering can go on.
        gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, (GLuint)bound);
        return;
    }
    const TextureBindingGuard textureBinding = BindTextureForUpload(GL_TEXTURE_2D, name);
    gGL.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gGL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gGL.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
}

// Reads part of the current target into a caller's image at (destX, destY). The rectangle is
// checked against both target and image here; ReadPixelsResolved then checks the bytes again and
// picks the direct or the resolving path.
bool GfxDeviceGL::ReadPixelsToImage(const GfxImageTarget& image, int32_t left, int32_t bottom, int32_t width,
                                    int32_t height, int32_t destX, int32_t destY)
{
    int32_t bpp = 0;
    GLenum format = 0, type = 0;
    switch (image.format)
    {
        case kTexFormatAlpha8: bpp = 1; format = GL_ALPHA; type = GL_UNSIGNED_BYTE; break;
        case kTexFormatRGB24: bpp = 3; format = GL_RGB; type = GL_UNSIGNED_BYTE; break;
        // The packed type puts blue in the highest byte and alpha in the lowest, so on a
        // little-endian machine memory holds A, R, G, B.
        case kTexFormatARGB32: bpp = 4; format = GL_BGRA; type = GL_UNSIGNED_INT_8_8_8_8; break;
        default:
            gGL.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
            return false;
    }
    // The caller's image and rectangle are checked before a pixel is written.
    if (image.data == nullptr || image.width < 1 || image.height < 1 || (int64_t)image.rowBytes < (int64_t)image.width * bpp ||
        image.rowBytes % bpp != 0 || destX < 0 || destY < 0 || width < 1 || height < 1 ||
        (int64_t)destX + width > image.width || (int64_t)destY + height > image.height || left < 0 || bottom < 0 ||
        (int64_t)left + width > m_TargetWidth || (int64_t)bottom + height > m_TargetHeight)
    {
        ErrorStringFormat("Trying to read pixels out of bounds (%d, %d, %d x %d into %d, %d of a %dx%d image)", left,
                          bottom, width, height, destX, destY, image.width, image.height);
        return false;
    }
    // Makes GL step by the image's full row, so a rectangle narrower than the image leaves the
    // pixels beside it alone.
    gGL.glPixelStorei(GL_PACK_ROW_LENGTH, image.rowBytes / bpp);
    gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const size_t offset = (size_t)destY * image.rowBytes + (size_t)destX * bpp;
    // The bytes from the first pixel to the image's end. A 64x64 ARGB32 image with 256-byte rows
    // and destination (8, 2) has offset 544 and 15840 bytes left; a 56x62 rectangle needs 256 * 61
    // + 224 = 15840, an exact fit.
    const size_t available = (size_t)image.rowBytes * image.height - offset;
    const bool ok = ReadPixelsResolved(GetCurrentScreenFramebuffer(), GetGraphicsCaps().supportsFramebufferBlit, left,
                                       bottom, width, height, format, type, image.data + offset, available);
    // Reset on success and failure alike, because a row length left behind would change the layout
    // of later reads.
    gGL.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    return ok;
}
