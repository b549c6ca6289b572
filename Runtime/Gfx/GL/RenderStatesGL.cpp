/*
 * Translates render state descriptions into GL enumerations and applies the resulting objects to
 * the context. Each Set method first compares the object with the current one, then compares
 * single values with the mirror and sends the groups that differ; stencil has no such values and
 * is sent whole. The Set methods downcast to the GL types, so they accept only objects made by the
 * Create methods here. Clears and target switches share ApplyColorMask and ApplyDepthWrite with
 * the state objects, which keeps one record of both masks. Code that changes these GL states by
 * another route must call Invalidate and then set the states again.
 */
#include "Runtime/Gfx/GL/RenderStatesGL.h"

#include "Runtime/Gfx/GL/GLEntryPoints.h"

namespace
{
// These tables are indexed directly by the engine's values, so the order of entries must match the
// engine's enumerations.
const GLenum kCompareFunctions[kFuncCount] = {GL_NEVER, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER,
                                              GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const GLenum kBlendFactors[kBlendModeCount] = {GL_ZERO, GL_ONE, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR,
                                               GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA,
                                               GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_SRC_ALPHA};
const GLenum kBlendOps[kBlendOpCount] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
const GLenum kStencilOps[kStencilOpCount] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP,
                                             GL_DECR_WRAP};

// The array size is deduced, so the range check follows the table. A result of 0 is not proof of a
// bad index for factors and stencil operations, because GL_ZERO is itself 0.
template <size_t N>
GLenum Lookup(const GLenum (&table)[N], int32_t index)
{
    return index >= 0 && (size_t)index < N ? table[index] : 0;
}

void EnableIf(GLenum capability, bool on)
{
    if (on)
        gGL.glEnable(capability);
    else
        gGL.glDisable(capability);
}
} // namespace

uint32_t GetGLCompareFunction(int32_t func) { return Lookup(kCompareFunctions, func); }
uint32_t GetGLBlendFactor(int32_t mode) { return Lookup(kBlendFactors, mode); }
uint32_t GetGLBlendOp(int32_t op) { return Lookup(kBlendOps, op); }
uint32_t GetGLStencilOp(int32_t op) { return Lookup(kStencilOps, op); }

const DeviceBlendState* RenderStatesGL::CreateBlendState(const BlendStateDesc& desc)
{
    // The lambda fills in the GL comparison from the object's own description. Factors and
    // equations are translated later, when SetBlendState sends them.
    return m_BlendStates.FindOrCreate(desc, [](DeviceBlendStateGL& state) {
        state.alphaFunc = GetGLCompareFunction(state.sourceState.alphaTest);
    });
}

const DeviceDepthState* RenderStatesGL::CreateDepthState(const DepthStateDesc& desc)
{
    return m_DepthStates.FindOrCreate(desc, [](DeviceDepthStateGL& state) {
        state.depthFunc = GetGLCompareFunction(state.sourceState.depthFunc);
    });
}

const DeviceStencilState* RenderStatesGL::CreateStencilState(const StencilStateDesc& desc)
{
    return m_StencilStates.FindOrCreate(desc, [](DeviceStencilStateGL& state) {
        const StencilStateDesc& d = state.sourceState;
        state.stencilFuncFront = GetGLCompareFunction(d.front.func);
        state.stencilFailOpFront = GetGLStencilOp(d.front.failOp);
        state.depthFailOpFront = GetGLStencilOp(d.front.zFailOp);
        state.depthPassOpFront = GetGLStencilOp(d.front.passOp);
        state.stencilFuncBack = GetGLCompareFunction(d.back.func);
        state.stencilFailOpBack = GetGLStencilOp(d.back.failOp);
        state.depthFailOpBack = GetGLStencilOp(d.back.zFailOp);
        state.depthPassOpBack = GetGLStencilOp(d.back.passOp);
    });
}

const DeviceRasterState* RenderStatesGL::CreateRasterState(const RasterStateDesc& desc)
{
    return m_RasterStates.FindOrCreate(desc);
}

void RenderStatesGL::ApplyColorMask(int32_t mask)
{
    // The unknown value -1 equals no real mask, so the first call after Invalidate reaches GL.
    if (mask == m_ColorWriteMask)
        return;
    gGL.glColorMask((mask & kColorWriteR) != 0, (mask & kColorWriteG) != 0, (mask & kColorWriteB) != 0,
                    (mask & kColorWriteA) != 0);
    m_ColorWriteMask = mask;
    ++m_Calls.colorMask;
}

void RenderStatesGL::ApplyDepthWrite(int32_t write)
{
    if (write == m_DepthWrite)
        return;
    gGL.glDepthMask(write != 0 ? GL_TRUE : GL_FALSE);
    m_DepthWrite = write;
    ++m_Calls.depth;
}

void RenderStatesGL::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    // The reference is part of the test because it is not stored in the object. The same object
    // with 0.5 and then 0.3 gets past this line, and only the alpha test is sent again.
    if (state == m_CurrentBlend && alphaRef == m_AlphaValue)
        return;
    // Recorded even when null, so that setting the earlier object again is not skipped here; the
    // value mirror still holds back what GL already has.
    m_CurrentBlend = state;
    if (state == nullptr)
        return;
    const BlendStateDesc& desc = state->sourceState;
    const DeviceBlendStateGL& gl = static_cast<const DeviceBlendStateGL&>(*state);

    // A target that takes no colour forces the mask to 0. The object's own mask is not lost:
    // SetColorWritesAllowed reads it from m_CurrentBlend when colour is allowed again.
    ApplyColorMask(m_ColorWritesAllowed ? (int32_t)(desc.renderTargetWriteMask & kColorWriteAll) : 0);

    // With blending off, the factors and equations in GL and in the mirror stay as they were, so
    // returning to the same ones costs a single glEnable.
    if (!desc.IsBlendingOff())
    {
        if (desc.srcBlend != m_SrcBlend || desc.dstBlend != m_DstBlend || desc.srcBlendAlpha != m_SrcBlendAlpha ||
            desc.dstBlendAlpha != m_DstBlendAlpha)
        {
            // Without separate blending the colour factors serve alpha as well. All four are still
            // remembered, so the same description does not send them twice.
            if (m_Caps.hasSeparateBlend && gGL.glBlendFuncSeparateEXT != nullptr)
                gGL.glBlendFuncSeparateEXT(GetGLBlendFactor(desc.srcBlend), GetGLBlendFactor(desc.dstBlend),
                                           GetGLBlendFactor(desc.srcBlendAlpha), GetGLBlendFactor(desc.dstBlendAlpha));
            else
                gGL.glBlendFunc(GetGLBlendFactor(desc.srcBlend), GetGLBlendFactor(desc.dstBlend));
            m_SrcBlend = desc.srcBlend;
            m_DstBlend = desc.dstBlend;
            m_SrcBlendAlpha = desc.srcBlendAlpha;
            m_DstBlendAlpha = desc.dstBlendAlpha;
            ++m_Calls.blend;
        }
        if (desc.blendOp != m_BlendOp || desc.blendOpAlpha != m_BlendOpAlpha)
        {
            // Colour and alpha equations stand or fall together: subtract for colour with min for
            // alpha needs both capabilities, and if one is absent neither equation changes.
            auto supported = [this](int32_t op) {
                if (op == kBlendOpSub || op == kBlendOpRevSub)
                    return m_Caps.hasBlendSubtract;
                if (op == kBlendOpMin || op == kBlendOpMax)
                    return m_Caps.hasBlendMinMax;
                return op == kBlendOpAdd;
            };
            // An equation the driver lacks is dropped; the mirror keeps the one in effect.
            if (supported(desc.blendOp) && supported(desc.blendOpAlpha))
            {
                if (m_Caps.hasSeparateBlend && gGL.glBlendEquationSeparateEXT != nullptr)
                    gGL.glBlendEquationSeparateEXT(GetGLBlendOp(desc.blendOp), GetGLBlendOp(desc.blendOpAlpha));
                else if (gGL.glBlendEquation != nullptr)
                    gGL.glBlendEquation(GetGLBlendOp(desc.blendOp));
                m_BlendOp = desc.blendOp;
                m_BlendOpAlpha = desc.blendOpAlpha;
                ++m_Calls.blend;
            }
        }
        if (m_Blending != 1)
        {
            gGL.glEnable(GL_BLEND);
            m_Blending = 1;
            ++m_Calls.blend;
        }
    }
    else if (m_Blending != 0)
    {
        gGL.glDisable(GL_BLEND);
        m_Blending = 0;
        ++m_Calls.blend;
    }

    // The reference counts even while the test is disabled: m_AlphaValue must follow it, or the
    // early return at the top would fail for the same object and reference.
    if (desc.alphaTest == m_AlphaFunc && alphaRef == m_AlphaValue)
        return;
    if (desc.alphaTest == kFuncDisabled)
        gGL.glDisable(GL_ALPHA_TEST);
    else
    {
        gGL.glAlphaFunc(gl.alphaFunc, alphaRef);
        gGL.glEnable(GL_ALPHA_TEST);
    }
    m_AlphaFunc = desc.alphaTest;
    m_AlphaValue = alphaRef;
    ++m_Calls.alphaTest;
}

void RenderStatesGL::SetDepthState(const DeviceDepthState* state)
{
    if (state == m_CurrentDepth)
        return;
    m_CurrentDepth = state;
    if (state == nullptr)
        return;
    const DepthStateDesc& desc = state->sourceState;
    if (desc.depthFunc != m_DepthFunc)
    {
        // Disabling the depth test in GL also stops depth writes, whatever the depth mask says.
        if (desc.depthFunc == kFuncDisabled)
            gGL.glDisable(GL_DEPTH_TEST);
        else
        {
            gGL.glDepthFunc(static_cast<const DeviceDepthStateGL&>(*state).depthFunc);
            gGL.glEnable(GL_DEPTH_TEST);
        }
        m_DepthFunc = desc.depthFunc;
        ++m_Calls.depth;
    }
    // Reduced to 0 or 1 because the mirror compares integers; a raw 2 would look like a change
    // from 1.
    ApplyDepthWrite(desc.depthWrite != 0 ? 1 : 0);
}

void RenderStatesGL::SetStencilState(const DeviceStencilState* state, int32_t stencilRef)
{
    // Object and reference together decide; there is no mirror of the single stencil values, so a
    // difference in either sends everything below.
    if (state == m_CurrentStencil && stencilRef == m_CurrentStencilRef)
        return;
    m_CurrentStencil = state;
    m_CurrentStencilRef = stencilRef;
    if (state == nullptr)
        return;
    const StencilStateDesc& desc = state->sourceState;
    const DeviceStencilStateGL& gl = static_cast<const DeviceStencilStateGL&>(*state);
    EnableIf(GL_STENCIL_TEST, desc.stencilEnable != 0);
    // Both entry points must exist as well as the capability, since functions and operations are
    // set per face as a pair.
    if (m_Caps.hasTwoSidedStencil && gGL.glStencilFuncSeparate != nullptr && gGL.glStencilOpSeparate != nullptr)
    {
        gGL.glStencilFuncSeparate(GL_FRONT, gl.stencilFuncFront, stencilRef, desc.readMask);
        gGL.glStencilOpSeparate(GL_FRONT, gl.stencilFailOpFront, gl.depthFailOpFront, gl.depthPassOpFront);
        gGL.glStencilFuncSeparate(GL_BACK, gl.stencilFuncBack, stencilRef, desc.readMask);
        gGL.glStencilOpSeparate(GL_BACK, gl.stencilFailOpBack, gl.depthFailOpBack, gl.depthPassOpBack);
    }
    else
    {
        // One set of values covers both faces here, taken from the front; the back description has
        // no effect on such a driver.
        gGL.glStencilFunc(gl.stencilFuncFront, stencilRef, desc.readMask);
        gGL.glStencilOp(gl.stencilFailOpFront, gl.depthFailOpFront, gl.depthPassOpFront);
    }
    // ClearBuffers takes the current write mask from m_CurrentStencil, so this must be sent for
    // each object that becomes current, even one with the stencil test off.
    gGL.glStencilMask(desc.writeMask);
    ++m_Calls.stencil;
}

void RenderStatesGL::SetRasterState(const DeviceRasterState* state)
{
    if (state == m_CurrentRaster)
        return;
    m_CurrentRaster = state;
    if (state == nullptr)
        return;
    const RasterStateDesc& desc = state->sourceState;
    if (desc.cullMode != m_Culling)
    {
        // A mode other than front or back turns culling off and leaves the last glCullFace in
        // place, which is why a later front or back mode sets the face again.
        if (desc.cullMode == kCullFront || desc.cullMode == kCullBack)
        {
            gGL.glCullFace(desc.cullMode == kCullFront ? GL_FRONT : GL_BACK);
            gGL.glEnable(GL_CULL_FACE);
        }
        else
            gGL.glDisable(GL_CULL_FACE);
        m_Culling = desc.cullMode;
        ++m_Calls.raster;
    }
    // glPolygonOffset takes both values, so a change in one sends both. The offset is enabled when
    // either is non-zero: going from (1, 1) to (0, 0) switches it off.
    if (desc.slopeScaledDepthBias != m_OffsetFactor || desc.depthBias != m_OffsetUnits)
    {
        gGL.glPolygonOffset(desc.slopeScaledDepthBias, desc.depthBias);
        EnableIf(GL_POLYGON_OFFSET_FILL, desc.slopeScaledDepthBias != 0.0f || desc.depthBias != 0.0f);
        m_OffsetFactor = desc.slopeScaledDepthBias;
        m_OffsetUnits = desc.depthBias;
        ++m_Calls.raster;
    }
}

void RenderStatesGL::ClearBuffers(uint32_t glBufferBits)
{
    // A depth-format colour target takes no colour.
    if (!m_ColorWritesAllowed)
        glBufferBits &= ~(uint32_t)GL_COLOR_BUFFER_BIT;
    if (glBufferBits == 0)
        return;
    const bool color = (glBufferBits & GL_COLOR_BUFFER_BIT) != 0;
    const bool depth = (glBufferBits & GL_DEPTH_BUFFER_BIT) != 0;
    const bool stencil = (glBufferBits & GL_STENCIL_BUFFER_BIT) != 0;
    // What GL holds now (-1 unknown: the forced value then stays and becomes known). The stencil
    // write mask is known through the current stencil object only.
    const int32_t colorMask = m_ColorWriteMask;
    const int32_t depthWrite = m_DepthWrite;
    // The mask is widened to a signed integer so that -1 can mean unknown beside the real masks.
    const int32_t stencilMask = m_CurrentStencil != nullptr ? (int32_t)m_CurrentStencil->sourceState.writeMask : -1;
    // glClear obeys the write masks. If the blend object masks out alpha, clearing under that mask
    // would leave the old alpha in place.
    if (color)
        ApplyColorMask(kColorWriteAll);
    if (depth)
        ApplyDepthWrite(1);
    // With a write mask of 0x0F the sequence is 0xFF, clear, 0x0F. With no current object 0xFF
    // stays, and the next SetStencilState sends its own mask.
    const bool openStencil = stencil && stencilMask != 0xFF;
    if (openStencil)
    {
        gGL.glStencilMask(0xFF);
        ++m_Calls.stencil;
    }
    gGL.glClear(glBufferBits);
    if (color && colorMask >= 0)
        ApplyColorMask(colorMask);
    if (depth && depthWrite >= 0)
        ApplyDepthWrite(depthWrite);
    if (openStencil && stencilMask >= 0)
    {
        gGL.glStencilMask((GLuint)stencilMask);
        ++m_Calls.stencil;
    }
}

// Applied at once because the current blend object may be set again after the switch, and
// SetBlendState would return early without touching the mask.
void RenderStatesGL::SetColorWritesAllowed(bool allowed)
{
    if (allowed == m_ColorWritesAllowed)
        return;
    m_ColorWritesAllowed = allowed;
    if (!allowed)
        ApplyColorMask(0);
    else if (m_CurrentBlend != nullptr)
        ApplyColorMask((int32_t)(m_CurrentBlend->sourceState.renderTargetWriteMask & kColorWriteAll));
    else
        ApplyColorMask(kColorWriteAll); // no object asks for less
}

// Sends nothing to GL. The null objects make the next Set calls go past their pointer checks, and
// the impossible mirror values then make them send each group they use.
void RenderStatesGL::Invalidate()
{
    m_CurrentBlend = nullptr;
    m_CurrentDepth = nullptr;
    m_CurrentStencil = nullptr;
    m_CurrentRaster = nullptr;
    m_CurrentStencilRef = 0;
    m_DepthFunc = m_DepthWrite = m_Blending = -1;
    m_SrcBlend = m_DstBlend = m_SrcBlendAlpha = m_DstBlendAlpha = -1;
    m_BlendOp = m_BlendOpAlpha = -1;
    m_AlphaFunc = -1;
    m_AlphaValue = -1.0f;
    m_Culling = -1;
    m_OffsetFactor = m_OffsetUnits = -1000.0f;
    m_ColorWriteMask = -1;
}
