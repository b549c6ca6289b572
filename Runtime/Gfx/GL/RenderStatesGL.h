#pragma once
// The OpenGL side of the render state objects: the objects with their translated GL enumerations,
// the four description maps, and the device's only mirror of the GL state they set (depth, blending,
// alpha test, colour mask, stencil, culling, depth bias), so that setting an unchanged value issues
// no GL call. Clears and render-target switches go through it too, so the mirror stays true.
#include <cstdint>

#include "Runtime/Gfx/GfxDeviceStates.h"

struct DeviceBlendStateGL : DeviceBlendState
{
    uint32_t alphaFunc = 0; // GL comparison of the alpha test
    explicit DeviceBlendStateGL(const BlendStateDesc& desc) : DeviceBlendState(desc) {}
};
struct DeviceDepthStateGL : DeviceDepthState
{
    uint32_t depthFunc = 0;
    explicit DeviceDepthStateGL(const DepthStateDesc& desc) : DeviceDepthState(desc) {}
};
struct DeviceStencilStateGL : DeviceStencilState
{
    uint32_t stencilFuncFront = 0, stencilFailOpFront = 0, depthFailOpFront = 0, depthPassOpFront = 0;
    uint32_t stencilFuncBack = 0, stencilFailOpBack = 0, depthFailOpBack = 0, depthPassOpBack = 0;
    explicit DeviceStencilStateGL(const StencilStateDesc& desc) : DeviceStencilState(desc) {}
};
struct DeviceRasterStateGL : DeviceRasterState
{
    explicit DeviceRasterStateGL(const RasterStateDesc& desc) : DeviceRasterState(desc) {}
};

// The GL enumerations of the engine's encodings (0 for a value out of range).
uint32_t GetGLCompareFunction(int32_t func);
uint32_t GetGLBlendFactor(int32_t mode);
uint32_t GetGLBlendOp(int32_t op);
uint32_t GetGLStencilOp(int32_t op);

// What the state code needs of the driver.
struct RenderStateCapsGL
{
    bool hasSeparateBlend = true;   // glBlendFuncSeparateEXT, glBlendEquationSeparateEXT
    bool hasBlendSubtract = true;   // subtract and reverse subtract
    bool hasBlendMinMax = true;     // min and max
    bool hasTwoSidedStencil = true; // glStencilFuncSeparate, glStencilOpSeparate
};

// GL calls issued, for the tests and the state-cache benchmark.
struct RenderStateCallCounts
{
    uint32_t blend = 0;
    uint32_t alphaTest = 0;
    uint32_t colorMask = 0;
    uint32_t depth = 0;
    uint32_t stencil = 0;
    uint32_t raster = 0;
};

class RenderStatesGL
{
public:
    RenderStatesGL() { Invalidate(); }

    void SetCaps(const RenderStateCapsGL& caps) { m_Caps = caps; }

    const DeviceBlendState* CreateBlendState(const BlendStateDesc& desc);
    const DeviceDepthState* CreateDepthState(const DepthStateDesc& desc);
    const DeviceStencilState* CreateStencilState(const StencilStateDesc& desc);
    const DeviceRasterState* CreateRasterState(const RasterStateDesc& desc);

    // A null state is only remembered.
    void SetBlendState(const DeviceBlendState* state, float alphaRef);
    void SetDepthState(const DeviceDepthState* state);
    void SetStencilState(const DeviceStencilState* state, int32_t stencilRef);
    void SetRasterState(const DeviceRasterState* state);

    // glClear of the GL buffer bits with the writes they need: the colour mask open for colour,
    // depth writes on for depth, the stencil write mask full for stencil. The masks are put back
    // afterwards, so the current objects still hold and the next draw writes what they say.
    void ClearBuffers(uint32_t glBufferBits);
    // After a render-target switch: false while the colour target is a depth-format render surface,
    // whose colour mask is then 0 whatever the blend object says. A change applies at once.
    void SetColorWritesAllowed(bool allowed);
    bool AreColorWritesAllowed() const { return m_ColorWritesAllowed; }
    // Every mirrored value unknown, no current objects; the objects stay, and so does what the
    // active target allows.
    void Invalidate();

    const DeviceBlendState* GetCurrentBlendState() const { return m_CurrentBlend; }
    const DeviceDepthState* GetCurrentDepthState() const { return m_CurrentDepth; }
    const DeviceStencilState* GetCurrentStencilState() const { return m_CurrentStencil; }
    const DeviceRasterState* GetCurrentRasterState() const { return m_CurrentRaster; }
    size_t GetBlendStateCount() const { return m_BlendStates.Size(); }
    size_t GetDepthStateCount() const { return m_DepthStates.Size(); }
    size_t GetStencilStateCount() const { return m_StencilStates.Size(); }
    size_t GetRasterStateCount() const { return m_RasterStates.Size(); }
    const RenderStateCallCounts& GetCallCounts() const { return m_Calls; }
    void ResetCallCounts() { m_Calls = RenderStateCallCounts(); }

private:
    // Each sent only when the mirror holds another value.
    void ApplyColorMask(int32_t mask);
    void ApplyDepthWrite(int32_t write);

    RenderStateCapsGL m_Caps;
    RenderStateMap<BlendStateDesc, DeviceBlendStateGL> m_BlendStates;
    RenderStateMap<DepthStateDesc, DeviceDepthStateGL> m_DepthStates;
    RenderStateMap<StencilStateDesc, DeviceStencilStateGL> m_StencilStates;
    RenderStateMap<RasterStateDesc, DeviceRasterStateGL> m_RasterStates;

    const DeviceBlendState* m_CurrentBlend = nullptr;
    const DeviceDepthState* m_CurrentDepth = nullptr;
    const DeviceStencilState* m_CurrentStencil = nullptr;
    const DeviceRasterState* m_CurrentRaster = nullptr;
    int32_t m_CurrentStencilRef = 0;
    bool m_ColorWritesAllowed = true;

    // The mirror; -1 (or -1000 for the polygon offset) is unknown.
    int32_t m_DepthFunc = -1;
    int32_t m_DepthWrite = -1;
    int32_t m_Blending = -1;
    int32_t m_SrcBlend = -1, m_DstBlend = -1, m_SrcBlendAlpha = -1, m_DstBlendAlpha = -1;
    int32_t m_BlendOp = -1, m_BlendOpAlpha = -1;
    int32_t m_AlphaFunc = -1;
    float m_AlphaValue = -1.0f;
    int32_t m_Culling = -1;
    float m_OffsetFactor = -1000.0f, m_OffsetUnits = -1000.0f;
    int32_t m_ColorWriteMask = -1;

    RenderStateCallCounts m_Calls;
};
