/*
 * Fills the four state descriptions with their defaults over zeroed bytes and gives the base
 * device its state handling: a create call looks the description up in m_RenderStates, and a set
 * call only stores the pointer there and applies nothing.
 */
#include "Runtime/Gfx/GfxDeviceStates.h"

#include "Runtime/Gfx/GfxDevice.h"

BlendStateDesc::BlendStateDesc()
{
    // Clears the padding bytes too: leftovers there would make two equal descriptions different
    // map keys and give two objects for one state.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    srcBlend = kBlendOne;
    dstBlend = kBlendZero;
    srcBlendAlpha = kBlendOne;
    dstBlendAlpha = kBlendZero;
    blendOp = kBlendOpAdd;
    blendOpAlpha = kBlendOpAdd;
    renderTargetWriteMask = kColorWriteAll;
    alphaTest = kFuncDisabled;
}

DepthStateDesc::DepthStateDesc()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    depthWrite = 1;
    depthFunc = kFuncLess;
}

StencilStateDesc::StencilStateDesc()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    readMask = 255;
    writeMask = 255;
    front = StencilFaceDesc{kFuncAlways, kStencilOpKeep, kStencilOpKeep, kStencilOpKeep};
    back = front;
}

RasterStateDesc::RasterStateDesc()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    cullMode = kCullBack;
}

const DeviceBlendState* GfxDevice::CreateBlendState(const BlendStateDesc& desc)
{
    return m_RenderStates.CreateBlendState(desc);
}

const DeviceDepthState* GfxDevice::CreateDepthState(const DepthStateDesc& desc)
{
    return m_RenderStates.CreateDepthState(desc);
}

const DeviceStencilState* GfxDevice::CreateStencilState(const StencilStateDesc& desc)
{
    return m_RenderStates.CreateStencilState(desc);
}

const DeviceRasterState* GfxDevice::CreateRasterState(const RasterStateDesc& desc)
{
    return m_RenderStates.CreateRasterState(desc);
}

// The reference value is kept beside the state and not in its description, so one blend object
// serves any alphaRef.
void GfxDevice::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    m_RenderStates.currentBlend = state;
    m_RenderStates.currentAlphaRef = alphaRef;
}

void GfxDevice::SetRasterState(const DeviceRasterState* state)
{
    m_RenderStates.currentRaster = state;
}

void GfxDevice::SetDepthState(const DeviceDepthState* state)
{
    m_RenderStates.currentDepth = state;
}

// As with alphaRef, a changed stencilRef needs no new state object.
void GfxDevice::SetStencilState(const DeviceStencilState* state, int32_t stencilRef)
{
    m_RenderStates.currentStencil = state;
    m_RenderStates.currentStencilRef = stencilRef;
}
