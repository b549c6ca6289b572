/*
 * Asks the OpenGL driver what it can do and records the answers in GraphicsCaps. ProbeGLCaps reads
 * the version, names and extension list, derives limits and feature flags from them, tests some
 * render texture formats on a real framebuffer, and then lets ApplyGLDriverWorkarounds override
 * what is known to misbehave. The extension list is kept for later HasGLExtension calls. A current
 * context with loaded entry points is needed, and the memory size setting has to be made before
 * the probe to have an effect on it.
 */
#include "Runtime/Gfx/GL/GLCaps.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GL/GLEntryPoints.h"
#include "Runtime/Gfx/GraphicsCaps.h"

namespace
{
// Filled by ProbeGLCaps. HasGLExtension searches this copy and not the driver, so its answers
// belong to the context that was probed last.
std::string s_Extensions;
float s_GraphicsMemorySetting = 64.0f;

// Pending errors are dropped before a query whose failure is checked; bounded, since a lost
// context may keep answering with an error.
void DrainGLErrors()
{
    for (int i = 0; i < 32 && gGL.glGetError() != GL_NO_ERROR; ++i)
    {
    }
}

const char* GLText(GLenum name)
{
    // glGetString returns null on an error, and a std::string must not be built from null, hence
    // the substitute text.
    const GLubyte* text = gGL.glGetString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

int GetInt(GLenum name, int fallback)
{
    GLint value = fallback;
    // An error left over from an earlier call would otherwise be taken for a failure of this query
    // and discard a good value.
    DrainGLErrors();
    gGL.glGetIntegerv(name, &value);
    return gGL.glGetError() == GL_NO_ERROR ? (int)value : fallback;
}

int GetProgramLimit(GLenum target, GLenum name)
{
    // The entry point is missing where the driver has no ARB programs, so the limit reads as 0 and
    // no call is made through a null pointer.
    if (gGL.glGetProgramivARB == nullptr)
        return 0;
    GLint value = 0;
    DrainGLErrors();
    gGL.glGetProgramivARB(target, name, &value);
    return gGL.glGetError() == GL_NO_ERROR ? (int)value : 0;
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    // compare cuts the range to the text's length, so a text shorter than the prefix compares
    // unequal and does not read past its end.
    return text.compare(0, strlen(prefix), prefix) == 0;
}

// Whether a colour texture of the format can be rendered to with a depth renderbuffer.
bool TestFramebufferFormat(GLuint texture, GLuint depth, GLenum internalFormat, GLenum format, GLenum type)
{
    gGL.glBindTexture(GL_TEXTURE_2D, texture);
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The texture gets level 0 alone, and limiting the range to it keeps the missing smaller
    // levels from making the texture incomplete.
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gGL.glTexImage2D(GL_TEXTURE_2D, 0, (GLint)internalFormat, 8, 8, 0, format, type, nullptr);
    gGL.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
    gGL.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depth);
    const bool complete = gGL.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
    gGL.glBindTexture(GL_TEXTURE_2D, 0);
    return complete;
}

void ProbeFramebufferFormats(GraphicsCaps& caps)
{
    // The caller's framebuffer is remembered because the tests bind their own. One 8 by 8 depth
    // buffer and one texture serve the three formats, as each test defines the texture's image
    // anew.
    GLint previousFramebuffer = 0;
    gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &previousFramebuffer);
    GLuint framebuffer = 0, depth = 0, texture = 0;
    gGL.glGenFramebuffersEXT(1, &framebuffer);
    gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    gGL.glGenRenderbuffersEXT(1, &depth);
    gGL.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depth);
    gGL.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT, 8, 8);
    gGL.glGenTextures(1, &texture);
    caps.renderTextureFormatSupported[4] =
        TestFramebufferFormat(texture, depth, GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
    caps.renderTextureFormatSupported[5] =
        TestFramebufferFormat(texture, depth, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4);
    caps.renderTextureFormatSupported[6] =
        TestFramebufferFormat(texture, depth, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_5_5_5_1);
    // The attachments are removed while the test framebuffer is still bound, since these calls act
    // on the bound one. The caller's framebuffer then comes back before the test one is deleted,
    // as deleting a bound framebuffer would reset the binding to 0. The renderbuffer and 2D
    // texture bindings end at 0.
    gGL.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
    gGL.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
    gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, (GLuint)previousFramebuffer);
    gGL.glDeleteFramebuffersEXT(1, &framebuffer);
    gGL.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    gGL.glDeleteRenderbuffersEXT(1, &depth);
    gGL.glDeleteTextures(1, &texture);
}
} // namespace

bool FindGLExtension(const char* extensions, const char* name)
{
    // A name with a space in it could match across two neighbouring entries of the space-separated
    // list, so it is refused.
    if (extensions == nullptr || name == nullptr || name[0] == '\0' || strchr(name, ' ') != nullptr)
        return false;
    const size_t length = strlen(name);
    // Whole entries must match: GL_EXT_texture is not found in GL_EXT_texture3D, where a 3 follows
    // it. After a failed match the search can skip the name's full length, because the name holds
    // no space and so no new entry can begin inside the matched part.
    for (const char* p = extensions; (p = strstr(p, name)) != nullptr; p += length)
    {
        // The first comparison guards the second, which would read before the start of the list.
        const bool starts = p == extensions || p[-1] == ' ';
        const bool ends = p[length] == '\0' || p[length] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}

bool HasGLExtension(const char* name)
{
    return FindGLExtension(s_Extensions.c_str(), name);
}

void ParseGLVersion(const char* text, int& major, int& minor)
{
    major = 0;
    minor = 0;
    if (text == nullptr)
        return;
    // The text must begin with the number: "2.1 ATI-1.5.28" gives 2 and 1, while text that begins
    // with a letter leaves both at 0.
    const char* p = text;
    while (*p >= '0' && *p <= '9')
    {
        major = major * 10 + (*p - '0');
        // A version number of absurd length stops growing rather than overflowing.
        if (major > 100000)
            return;
        ++p;
    }
    if (*p != '.')
        return;
    ++p;
    // One digit is taken, so that major * 10 + minor keeps versions in order; "3.10" gives a minor
    // of 1.
    if (*p >= '0' && *p <= '9')
        minor = *p - '0';
}

bool AreGraphicsDriverWorkaroundsDisabled()
{
    const char* value = getenv("KAVRA_DISABLE_GRAPHICS_DRIVER_WORKAROUNDS");
    return value != nullptr && strcasecmp(value, "yes") == 0;
}

void FixReportedGLVersion(GraphicsCaps& caps, int& major, int& minor, bool workaroundsDisabled)
{
    if (workaroundsDisabled)
        return;
    // These SiS adapters are set back to 1.1 when they report 2.0 or later. The separate numbers
    // change along with the combined one because ProbeGLCaps builds the displayed version from
    // them. The call must come after the vendor and renderer names are read and before any feature
    // is decided by version number.
    if (StartsWith(caps.graphicsDeviceVendor, "SiS") &&
        (Contains(caps.graphicsDeviceName, "Compatible VGA") || Contains(caps.graphicsDeviceName, "630/730")) &&
        caps.glVersionNumber >= 20)
    {
        ConsolePrintf("GL: Wrong GL version reported, treating as GL 1.1\n");
        caps.glVersionNumber = 11;
        major = 1;
        minor = 1;
    }
}

void ApplyGLDriverWorkarounds(GraphicsCaps& caps, const char* extensions)
{
    // Each flag gets its plain value before the early return below, so a run with workarounds
    // disabled still leaves them defined and not left over from an earlier probe.
    caps.legacyNVProgramWorkaround = false;
    caps.atiFragmentEnvParams = false;
    caps.depthRTNeedsColourBuffer = false;
    caps.depth16UsesDepth24 = false;
    caps.packedDepthStencilFaulty = false;
    caps.disableSoftShadows = false;
    caps.collectsShadowsInScreenSpace = true;
    caps.noStencilInDepthRT = false;
    caps.oldSystemVersion = false;

    const std::string& vendor = caps.graphicsDeviceVendor;
    const std::string& renderer = caps.graphicsDeviceName;
    const bool nvidia = Contains(vendor, "NVIDIA") || Contains(vendor, "Nvidia");
    const bool radeon = Contains(renderer, "RADEON") || Contains(renderer, "Radeon");
    if (AreGraphicsDriverWorkaroundsDisabled())
    {
        ConsolePrintf("GL: disabling graphics workarounds\n");
        return;
    }
    // The rules keyed on old operating-system releases never apply on this system.
    if (nvidia && caps.supportsGLSL)
        caps.supportsTimerQuery = false;
    if (renderer == "NVIDIA GeForce 8600M GT OpenGL Engine")
    {
        ConsolePrintf("GL: disabling mip map calculation on Render Textures due to memory leak on NVIDIA GeForce "
                      "8600 graphics drivers.\n");
        caps.supportsMipGenerationOnRenderTextures = false;
    }
    // Support stays reported here and is marked faulty, unlike the NVIDIA rule below, which
    // withdraws it.
    if (radeon && caps.supportsPackedDepthStencil)
    {
        ConsolePrintf("GL: buggy packed depth stencil; Deferred rendering will use slower rendering path\n");
        caps.packedDepthStencilFaulty = true;
        caps.noStencilInDepthRT = true;
    }
    if (radeon)
        caps.supportsHalfFloatVertex = false;
    // A limit of 4096 falls under this rule and 8192 does not. It has to run before the GeForce GT
    // 650M rule lowers that card's limit to 4096, or the card would be caught here as well.
    if (nvidia && caps.maxTextureSize <= 8191 && caps.supportsPackedDepthStencil)
    {
        ConsolePrintf("GL: disabling deferred lighting (buggy packed depth stencil on pre-DX10 GeForce cards)\n");
        caps.supportsPackedDepthStencil = false;
        caps.noStencilInDepthRT = true;
        caps.depth16UsesDepth24 = true;
    }
    if (Contains(renderer, "ATI Radeon X1"))
    {
        int build = 0;
        // The result is 1 when the driver text matches up to the build number and a number was
        // read, so build is not trusted otherwise. Builds 28 and 29 are reported in the log; no
        // capability changes.
        if (sscanf(caps.driverVersionText.c_str(), "2.0 ATI-1.5.%i", &build) == 1 && (build == 28 || build == 29))
            ErrorString("GL: broken Radeon X1xxx driver, shadows and render textures might behave funny. Wait for "
                        "Apple to fix it...");
    }
    // Set for each adapter that gets this far, so the false above remains just when workarounds
    // are disabled.
    caps.depthRTNeedsColourBuffer = true;
    if (renderer == "NVIDIA GeForce GT 650M OpenGL Engine")
        caps.maxTextureSize = 4096;
    if (Contains(renderer, "NVIDIA NV34MAP OpenGL Engine") || Contains(renderer, "NVIDIA GeForce FX 5200"))
        caps.legacyNVProgramWorkaround = true;
    if (renderer == "Intel GMA 950 OpenGL Engine")
    {
        ConsolePrintf("GL: Disabling soft shadows because of GMA950 driver bugs\n");
        caps.disableSoftShadows = true;
        ConsolePrintf("GL: disabling mip map calculation on Render Textures due to GMA950 driver bugs\n");
        caps.supportsMipGenerationOnRenderTextures = false;
        caps.supportsPackedDepthStencil = false;
        caps.noStencilInDepthRT = true;
    }
    if (Contains(vendor, "ATI Technologies"))
        caps.atiFragmentEnvParams = true;
    // ProbeGLCaps accepts 3D textures from version 1.2 on without looking for the extension. For
    // this vendor the extension must be listed too, whatever the version says.
    if (StartsWith(vendor, "S3 ") && !FindGLExtension(extensions, "GL_EXT_texture3D"))
    {
        ConsolePrintf("GL: Disabling 3D textures because the card does not actually have them\n");
        caps.supports3DTextures = false;
    }
    // Raises a small setting: 16 becomes 32. With workarounds disabled the function has already
    // returned and 16 stays.
    if (caps.graphicsMemorySize < 32.0f)
    {
        ConsolePrintf("GL: VRAM amount suspiciously low (less than 32MB for fragment program card)\n");
        caps.graphicsMemorySize = 32.0f;
    }
}

void SetGraphicsMemorySizeSetting(float megabytes)
{
    // Zero, negative and NaN settings fail the comparison and fall back to 64.
    s_GraphicsMemorySetting = megabytes > 0.0f ? megabytes : 64.0f;
}

float GetGraphicsMemorySizeSetting()
{
    return s_GraphicsMemorySetting;
}

void ProbeGLCaps(GraphicsCaps& caps)
{
    caps.driverVersionText = GLText(GL_VERSION);
    int major = 0, minor = 0;
    ParseGLVersion(caps.driverVersionText.c_str(), major, minor);
    // Version 2.1 becomes 21, the form in which the version tests below compare it.
    caps.glVersionNumber = major * 10 + minor;
    caps.graphicsDeviceName = GLText(GL_RENDERER);
    caps.graphicsDeviceVendor = GLText(GL_VENDOR);
    FixReportedGLVersion(caps, major, minor, AreGraphicsDriverWorkaroundsDisabled());
    char version[200];
    // Driver text that is too long is cut to fit the buffer and still ends in a terminator.
    snprintf(version, sizeof(version), "OpenGL %d.%d [%s]", major, minor, caps.driverVersionText.c_str());
    caps.graphicsDeviceVersion = version;
    s_Extensions = GLText(GL_EXTENSIONS);
    // Points into s_Extensions, which must not be reassigned before the workarounds have used this
    // pointer.
    const char* ext = s_Extensions.c_str();

    // The driver tells neither the adapter's IDs nor its memory here: the IDs stay 0 and the
    // memory is the setting.
    caps.graphicsDeviceVendorID = 0;
    caps.graphicsDeviceID = 0;
    caps.graphicsMemorySize = s_GraphicsMemorySetting > 0.0f ? s_GraphicsMemorySetting : 64.0f;

    caps.driverText = "n/a";
    ConsolePrintf("OpenGL:\n");
    ConsolePrintf("    Version:  %s\n", caps.graphicsDeviceVersion.c_str());
    ConsolePrintf("    Renderer: %s\n", caps.graphicsDeviceName.c_str());
    ConsolePrintf("    Vendor:   %s\n", caps.graphicsDeviceVendor.c_str());
    caps.driverText = caps.driverVersionText;
    ConsolePrintf("    VRAM:     %i MB\n", (int)caps.graphicsMemorySize);
    ConsolePrintf("    Extensions: %s\n", ext);

    const bool vertexProgram = HasGLExtension("GL_ARB_vertex_program");
    const bool fragmentProgram = HasGLExtension("GL_ARB_fragment_program");
    caps.maxSwapInterval = 4;
    caps.supportsHalfFloatVertex = HasGLExtension("GL_ARB_half_float_vertex");
    caps.swapVertexColorRedBlue = false;
    // The fallback stands in when the query fails, and the clamp bounds what a driver reports, so
    // 16 lights become 8.
    caps.lightCountLimit = std::clamp(GetInt(GL_MAX_LIGHTS, 8), 0, 8);
    caps.maxTextureSize = GetInt(GL_MAX_TEXTURE_SIZE, 256);
    caps.cubemapSizeLimit = GetInt(GL_MAX_CUBE_MAP_TEXTURE_SIZE, 64);
    caps.renderTextureSizeLimit = caps.maxTextureSize;
    caps.supportsBlendSquare = HasGLExtension("GL_NV_blend_square");
    caps.supportsSeparateBlend = HasGLExtension("GL_EXT_blend_func_separate");
    const bool equationSeparate = HasGLExtension("GL_EXT_blend_equation_separate");
    // Where colour and alpha can have separate blend factors, separate equations are required too;
    // otherwise the equation extension is enough by itself. The next flag follows the same rule.
    caps.supportsBlendSubtract =
        HasGLExtension("GL_EXT_blend_subtract") && (!caps.supportsSeparateBlend || equationSeparate);
    caps.supportsBlendMinMax =
        HasGLExtension("GL_EXT_blend_minmax") && (!caps.supportsSeparateBlend || equationSeparate);

    caps.supportsGLSL = HasGLExtension("GL_ARB_shader_objects") && HasGLExtension("GL_ARB_vertex_shader") &&
                        HasGLExtension("GL_ARB_fragment_shader");
    // The limits start at 0 and stay there when the program extensions are missing. The
    // power-of-two choice and the shader level further down rely on that.
    caps.vpMaxAttribs = 0;
    caps.vpMaxInstructions = 0;
    caps.fpMaxInstructions = caps.fpMaxTexInstructions = caps.fpMaxAluInstructions = caps.fpMaxTemporaries = 0;
    if (vertexProgram)
    {
        caps.vpMaxAttribs = std::min(GetProgramLimit(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_ATTRIBS_ARB), 16);
        caps.vpMaxInstructions = GetProgramLimit(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB);
    }
    if (fragmentProgram)
    {
        caps.fpMaxInstructions = GetProgramLimit(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB);
        caps.fpMaxTexInstructions =
            GetProgramLimit(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_TEX_INSTRUCTIONS_ARB);
        caps.fpMaxAluInstructions =
            GetProgramLimit(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_ALU_INSTRUCTIONS_ARB);
        caps.fpMaxTemporaries = GetProgramLimit(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_TEMPORARIES_ARB);
    }

    caps.supportsCombine3ATI = HasGLExtension("GL_ATI_texture_env_combine3");
    caps.supportsCombine4NV = HasGLExtension("GL_NV_texture_env_combine4");
    // At least one unit is reported even if the query fails or returns 0, and the upper bounds
    // limit what the rest of the engine is told.
    caps.maxTextureUnits = std::clamp(GetInt(GL_MAX_TEXTURE_UNITS_ARB, 1), 1, 16);
    caps.maxTextureImageUnits = std::clamp(GetInt(GL_MAX_TEXTURE_IMAGE_UNITS_ARB, 1), 1, 16);
    caps.maxTexCoordSets = std::clamp(GetInt(GL_MAX_TEXTURE_COORDS_ARB, 1), 1, 8);

    caps.supportsAnisotropy = HasGLExtension("GL_EXT_texture_filter_anisotropic");
    caps.maxAnisotropy = caps.supportsAnisotropy ? GetInt(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, 1) : 1;
    caps.supportsLodBias = caps.glVersionNumber >= 14 || HasGLExtension("GL_EXT_texture_lod_bias");
    caps.supportsDXT = false;
    if (HasGLExtension("GL_EXT_texture_compression_s3tc"))
    {
        const int count = GetInt(GL_NUM_COMPRESSED_TEXTURE_FORMATS, 0);
        // The count comes from the driver and sizes the vector, so zero, negative and very large
        // values are refused. The query after it writes that many entries, which is why the vector
        // is sized first.
        if (count > 0 && count < 4096)
        {
            std::vector<GLint> formats((size_t)count);
            gGL.glGetIntegerv(GL_COMPRESSED_TEXTURE_FORMATS, formats.data());
            auto has = [&](GLint f) { return std::find(formats.begin(), formats.end(), f) != formats.end(); };
            // Each of the three formats must be listed; the extension alone does not turn the flag
            // on.
            caps.supportsDXT = has(0x83F0) && has(0x83F2) && has(0x83F3);
        }
    }

    caps.supportsMapBufferRange = HasGLExtension("GL_ARB_map_buffer_range");
    caps.supportsAppleFence = HasGLExtension("GL_APPLE_fence");
    caps.supportsAppleFlushBufferRange = HasGLExtension("GL_APPLE_flush_buffer_range");
    caps.supports3DTextures = caps.glVersionNumber >= 12 || HasGLExtension("GL_EXT_texture3D");
    if (HasGLExtension("GL_ARB_texture_non_power_of_two"))
        caps.npotSupport = caps.fpMaxInstructions <= 4095 ? 1 : 2;
    else
        caps.npotSupport = 0;
    caps.npotRenderTextureSupport = caps.npotSupport;
    caps.supportsTimerQuery = HasGLExtension("GL_EXT_timer_query");
    caps.supportsAntiAliasing = HasGLExtension("GL_ARB_multisample") && HasGLExtension("GL_EXT_framebuffer_multisample");
    caps.maxAntiAliasingSamples = caps.supportsAntiAliasing ? GetInt(GL_MAX_SAMPLES_EXT, 1) : 1;
    caps.supportsSRGB = HasGLExtension("GL_EXT_texture_sRGB") && HasGLExtension("GL_EXT_framebuffer_sRGB");
    const bool fbo = HasGLExtension("GL_EXT_framebuffer_object");
    caps.supportsRenderTextures = fbo;
    caps.supportsRenderToCubemap = fbo;
    caps.supportsPackedDepthStencil = HasGLExtension("GL_EXT_packed_depth_stencil");
    const int drawBuffers = HasGLExtension("GL_ARB_draw_buffers") ? GetInt(GL_MAX_DRAW_BUFFERS_ARB, 0) : 0;
    // A driver with 8 draw buffers is recorded as 4, and one without the extension, or with a
    // failed query, as 1.
    caps.supportedRenderTargetCount = drawBuffers > 0 ? std::min(drawBuffers, 4) : 1;

    caps.supportsStencil = true;
    caps.supportsTwoSidedStencil = caps.glVersionNumber >= 20;
    caps.supportsNativeDepthTexture = true;
    caps.supportsDepthStencilRenderTexture = true;
    for (int i = 0; i <= 13; ++i)
        caps.textureFormatSupported[i] = true;
    caps.renderTextureFormatSupported[0] = caps.supportsRenderTextures;
    caps.renderTextureFormatSupported[7] = caps.supportsRenderTextures;
    caps.renderTextureFormatSupported[1] = HasGLExtension("GL_ARB_depth_texture");
    caps.renderTextureFormatSupported[8] = false;
    caps.renderTextureFormatSupported[10] = false;
    // The probe calls framebuffer entry points, so it runs when the extension is there; otherwise
    // the three formats it would fill are set to false.
    if (fbo)
        ProbeFramebufferFormats(caps);
    else
        caps.renderTextureFormatSupported[4] = caps.renderTextureFormatSupported[5] =
            caps.renderTextureFormatSupported[6] = false;

    const bool textureFloat = HasGLExtension("GL_ARB_texture_float");
    const bool halfPixels = textureFloat && HasGLExtension("GL_ARB_half_float_pixel");
    const bool floatBuffers =
        textureFloat && (HasGLExtension("GL_ARB_color_buffer_float") || HasGLExtension("GL_APPLE_float_pixels"));
    const bool rg = HasGLExtension("GL_ARB_texture_rg");
    // These formats are decided from extensions and not by a framebuffer test. Each needs
    // framebuffer objects plus the extensions for its pixel type or channel layout, so one missing
    // extension turns off the group that depends on it.
    caps.renderTextureFormatSupported[2] = halfPixels && fbo;
    caps.renderTextureFormatSupported[11] = floatBuffers && fbo;
    caps.renderTextureFormatSupported[16] = fbo && rg;
    caps.renderTextureFormatSupported[12] = caps.renderTextureFormatSupported[14] = floatBuffers && fbo && rg;
    caps.renderTextureFormatSupported[13] = caps.renderTextureFormatSupported[15] = halfPixels && fbo && rg;

    caps.supportsShadowCompare =
        HasGLExtension("GL_ARB_depth_texture") && HasGLExtension("GL_ARB_fragment_program_shadow");
    caps.shadowCompareProbed = caps.supportsShadowCompare;
    caps.renderTextureFormatSupported[3] = caps.supportsShadowCompare;
    // Needs both depth comparison in fragment programs and a render texture to draw the depth
    // into.
    caps.supportsShadows = caps.supportsShadowCompare && caps.supportsRenderTextures;
    caps.deferredLightingDepthTexture = true;

    caps.supportsFramebufferBlit = HasGLExtension("GL_EXT_framebuffer_blit");
    caps.supportsMipGenerationOnRenderTextures = caps.glVersionNumber >= 14 || HasGLExtension("GL_SGIS_generate_mipmap");

    // Runs once the fields it reads and overrides are filled. Any of those assignments moved below
    // this call would undo a workaround.
    ApplyGLDriverWorkarounds(caps, ext);

    // One limit short is enough for the lower level: 31 temporaries give 20 even if the other
    // three pass. Without fragment programs the limits are 0, which also gives 20.
    caps.graphicsShaderLevel = caps.fpMaxInstructions >= 1024 && caps.fpMaxTexInstructions >= 512 &&
                                       caps.fpMaxAluInstructions >= 512 && caps.fpMaxTemporaries >= 32
                                   ? 30
                                   : 20;
}
