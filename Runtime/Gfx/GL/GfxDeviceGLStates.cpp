// The OpenGL device's render state objects and vertex buffers.
#include "Runtime/Gfx/GL/GfxDeviceGL.h"
#include "Runtime/Gfx/GraphicsCaps.h"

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
    // Depth-format colour targets (which mask colour writes off) arrive with render textures.
    m_RenderStatesGL.SetBlendState(state, alphaRef, true);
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

VBO* GfxDeviceGL::CreateVBO()
{
    VertexBufferContextGL context;
    context.arrays = &m_VertexArrays;
    context.stats = &m_Stats;
    context.hasFlushBufferRange = GetGraphicsCaps().supportsAppleFlushBufferRange;
    VBO* vbo = new VBOGL(context);
    m_VBOList.Add(vbo);
    return vbo;
}

void GfxDeviceGL::DeleteVBO(VBO* vbo)
{
    if (vbo == nullptr)
        return;
    VBOList::Remove(vbo);
    delete vbo;
}
