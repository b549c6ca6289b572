#pragma once
// Whether the GPU is good enough to run the player at all, and the capability flags derived from
// the others once the device probe has run.
#include <cstdint>
#include <string>

struct GraphicsCaps;

// Empty when the GPU will do, else the reason (names the renderer). Only the OpenGL device is
// checked; extensions through the device's cached extension list.
std::string CheckGPUSupported(const GraphicsCaps& caps);
// The same for a renderer kind and an extension test of the caller's.
typedef bool GLExtensionTest(const char* name);
std::string CheckGPUSupported(const GraphicsCaps& caps, int32_t rendererKind, GLExtensionTest* hasExtension);

// Deferred lighting needs shader level 30, render textures with the depth format, packed
// depth-stencil, OpenGL 2.0 and at least 450 MB of physical memory (an unknown size, 0, passes).
void ComputeDeferredLightingSupport(GraphicsCaps& caps);
void ComputeDeferredLightingSupport(GraphicsCaps& caps, int systemMemoryMB);

// On the OpenGL device: native shadow maps and the shadow-map render-texture format back to what
// the probe found.
void RestoreNativeShadowMapCaps(GraphicsCaps& caps);
void RestoreNativeShadowMapCaps(GraphicsCaps& caps, int32_t rendererKind);
