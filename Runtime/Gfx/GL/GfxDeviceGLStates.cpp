// The OpenGL device's render state objects and vertex buffers.
#include "Runtime/Gfx/GL/GfxDeviceGL.h"
#include "Runtime/Gfx/GL/DynamicVBOGL.h"
#include "Runtime/Gfx/GraphicsCaps.h"

// Copies the driver's capabilities into the state cache and the vertex arrays. Call it before the
// first state is applied: until then RenderStatesGL keeps its default caps, which claim all four
// features. The caps are copied, so a later change in GraphicsCaps needs another call.
void GfxDeviceGL::InitializeStatesAndBuffers()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    RenderStateCapsGL stateCaps;
    stateCaps.hasSeparateBlend = caps.supportsSeparateBlend;
    stateCaps.hasBlendSubtract = caps.supportsBlendSubtract;
    stateCaps.hasBlendMinMax = caps.supportsBlendMinMax;
    stateCaps.hasTwoSidedStencil = caps.supportsTwoSidedStencil;
    m_RenderStatesGL.SetCaps(stateCaps);
    m_VertexArrays.SetTexCoordUnitCount(caps.maxTextureUnits);
}

const DeviceBlendState* GfxDeviceGL::CreateBlendState(const BlendStateDesc& desc)
{
    return m_RenderStatesGL.CreateBlendState(desc);
}

const DeviceDepthState* GfxDeviceGL::CreateDepthState(const DepthStateDesc& desc)
{
    return m_RenderStatesGL.CreateDepthState(desc);
}

const DeviceStencilState* GfxDeviceGL::CreateStencilState(const StencilStateDesc& desc)
{
    return m_RenderStatesGL.CreateStencilState(desc);
}

const DeviceRasterState* GfxDeviceGL::CreateRasterState(const RasterStateDesc& desc)
{
    return m_RenderStatesGL.CreateRasterState(desc);
}

void GfxDeviceGL::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    m_RenderStatesGL.SetBlendState(state, alphaRef);
}

void GfxDeviceGL::SetRasterState(const DeviceRasterState* state)
{
    m_RenderStatesGL.SetRasterState(state);
}

void GfxDeviceGL::SetDepthState(const DeviceDepthState* state)
{
    m_RenderStatesGL.SetDepthState(state);
}

void GfxDeviceGL::SetStencilState(const DeviceStencilState* state, int32_t stencilRef)
{
    m_RenderStatesGL.SetStencilState(state, stencilRef);
}

namespace
{
// The context carries plain pointers to the device, its vertex arrays and its statistics, so a
// buffer that keeps it must be gone before the device is.
VertexBufferContextGL MakeBufferContext(VertexArrayStateGL& arrays, DeviceFrameStats& stats, GfxDeviceGL* device)
{
    VertexBufferContextGL context;
    context.device = device;
    context.applyPerDrawParams = [](void* d) { static_cast<GfxDeviceGL*>(d)->ApplyPerDrawParams(); };
    context.arrays = &arrays;
    context.stats = &stats;
    context.hasFlushBufferRange = GetGraphicsCaps().supportsAppleFlushBufferRange;
    return context;
}
} // namespace

// Built on first use and then reused; the device owns the buffer, so callers must not delete it.
DynamicVBO& GfxDeviceGL::GetDynamicVBO()
{
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO.reset(new DynamicVBOGL(MakeBufferContext(m_VertexArrays, m_Stats, this)));
    return *m_DynamicVBO;
}

// Each new buffer is also entered in m_VBOList, so release it through DeleteVBO, which undoes both
// steps.
VBO* GfxDeviceGL::CreateVBO()
{
    VBO* vbo = new VBOGL(MakeBufferContext(m_VertexArrays, m_Stats, this));
    m_VBOList.Add(vbo);
    return vbo;
}

void GfxDeviceGL::DeleteVBO(VBO* vbo)
{
    if (vbo == nullptr)
        return;
    // Unlinked before the delete, otherwise the list would keep a pointer to freed memory.
    VBOList::Remove(vbo);
    delete vbo;
}
