/*
 * Turns a filled-in GraphicsCaps into a pass-or-message verdict and into a few derived capability
 * flags. Each public function is an overload pair: the short form fetches the renderer kind,
 * extension test or memory size and forwards it to the long form, which decides from its arguments
 * and the caps. The flag functions overwrite fields of the caps they are given.
 */
#include "Runtime/Gfx/GPUSupportCheck.h"

#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Gfx/GL/GLCaps.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Gfx/GraphicsCaps.h"

namespace
{
// Render-texture format codes the flags below read.
enum
{
    kDepthRenderTextureFormat = 1,
    kShadowMapRenderTextureFormat = 3,
};

std::string Missing(const char* what, const GraphicsCaps& caps)
{
    return FormatString("OpenGL %s support is required. Your GPU (%s) does not support it", what,
                  caps.graphicsDeviceName.c_str());
}
} // namespace

std::string CheckGPUSupported(const GraphicsCaps& caps)
{
    return CheckGPUSupported(caps, GetGfxDeviceRenderer(), &HasGLExtension);
}

// The first failed test decides the message. For another renderer hasExtension is not called; for
// OpenGL it must be a valid function.
std::string CheckGPUSupported(const GraphicsCaps& caps, int32_t rendererKind, GLExtensionTest* hasExtension)
{
    if (rendererKind != kGfxRendererOpenGL)
        return std::string();
    // The version is ten times the major number plus the minor: 11 is OpenGL 1.1, printed through
    // 11 / 10 and 11 % 10.
    const int v = caps.glVersionNumber;
    if (v <= 11)
        return FormatString("OpenGL 1.2 is required. Your GPU (%s) only supports OpenGL %i.%i",
                      caps.graphicsDeviceName.c_str(), v / 10, v % 10);
    if (!caps.supportsGLSL)
        return Missing("GLSL", caps);
    // Asked at every version, since these assembly-program extensions never became core OpenGL.
    if (!hasExtension("GL_ARB_vertex_program") || !hasExtension("GL_ARB_fragment_program"))
        return Missing("vertex/fragment program", caps);
    // Buffer objects are core from 1.5 and the three features below from 1.3, so newer drivers
    // need not list the extensions.
    if (v < 15 && !hasExtension("GL_ARB_vertex_buffer_object"))
        return Missing("vertex buffer", caps);
    if (v < 13 && !hasExtension("GL_ARB_multitexture"))
        return Missing("multitexture", caps);
    if (v < 13 && !hasExtension("GL_ARB_texture_cube_map"))
        return Missing("cubemap", caps);
    if (v < 13 && !hasExtension("GL_ARB_texture_env_dot3"))
        return Missing("dot3 combiner", caps);
    return std::string();
}

void ComputeDeferredLightingSupport(GraphicsCaps& caps)
{
    ComputeDeferredLightingSupport(caps, GetSystemMemorySizeMB());
}

void ComputeDeferredLightingSupport(GraphicsCaps& caps, int systemMemoryMB)
{
    caps.supportsDeferredLighting = caps.graphicsShaderLevel >= 30 && caps.supportsRenderTextures &&
                                    caps.renderTextureFormatSupported[kDepthRenderTextureFormat] &&
                                    caps.supportsPackedDepthStencil && caps.glVersionNumber >= 20 &&
                                    (systemMemoryMB >= 450 || systemMemoryMB == 0);
}

void RestoreNativeShadowMapCaps(GraphicsCaps& caps)
{
    RestoreNativeShadowMapCaps(caps, GetGfxDeviceRenderer());
}

void RestoreNativeShadowMapCaps(GraphicsCaps& caps, int32_t rendererKind)
{
    if (rendererKind != kGfxRendererOpenGL)
        return;
    // Assigned outright, so a failed probe also clears flags set earlier.
    caps.supportsShadowCompare = caps.shadowCompareProbed;
    caps.renderTextureFormatSupported[kShadowMapRenderTextureFormat] = caps.shadowCompareProbed;
}
