/*
 * Draws the committed chunk straight from the base class's memory. DrawChunk works out where each
 * channel lies inside a vertex, hands those pointers to the shared array state, applies the
 * per-draw parameters, issues the call for the render mode and adds the draw to the statistics.
 */
#include "Runtime/Gfx/GL/DynamicVBOGL.h"

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GL/GLEntryPoints.h"
#include "Runtime/Gfx/GfxDeviceTypes.h"

namespace
{
// The default layout: GL type and component count per source channel.
const GLenum kDefaultChannelTypes[kVertexChannelCount] = {GL_FLOAT, GL_FLOAT, GL_UNSIGNED_BYTE, GL_FLOAT, GL_FLOAT, GL_FLOAT};
// Type and count must agree with GetDefaultVertexChannelSize, which sets the offsets and stride:
// three floats take 12 bytes, four unsigned bytes take 4.
const GLint kDefaultChannelComponents[kVertexChannelCount] = {3, 3, 4, 2, 2, 4};
} // namespace

void DynamicVBOGL::DrawChunk(const VertexChannelBindings& bindings)
{
    if (!HasDrawableChunk())
        return;
    VertexArrayStateGL& arrays = *m_Context.arrays;
    // With a buffer bound, OpenGL would read the pointers below as offsets into that buffer, not
    // as addresses in client memory.
    arrays.BindArrayBuffer(0);
    arrays.BindElementBuffer(0);

    // Channel offsets inside one interleaved vertex.
    uint32_t offsets[kVertexChannelCount] = {};
    uint32_t offset = 0;
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
    {
        // Recorded before the channel's own size is added. With channels 0 and 2 present, channel
        // 0 starts at 0 and channel 2 at 12.
        offsets[channel] = offset;
        if ((m_ChannelMask & (1u << channel)) != 0)
            offset += (uint32_t)GetDefaultVertexChannelSize(channel);
    }

    ChannelPointerGL channels[kVertexChannelCount];
    const uint8_t* base = GetVertexMemory();
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
    {
        if ((m_ChannelMask & (1u << channel)) == 0)
            continue;
        channels[channel].type = kDefaultChannelTypes[channel];
        channels[channel].size = kDefaultChannelComponents[channel];
        channels[channel].stride = (int32_t)m_Stride;
        channels[channel].pointer = base + offsets[channel];
    }
    // The arrays in the returned mask still have to be applied, which the next call does before
    // anything is drawn.
    const uint32_t pending = SetupVertexPointersGL(arrays, bindings, channels);
    arrays.ApplyTargetMask(pending);
    if (m_Context.applyPerDrawParams != nullptr)
        m_Context.applyPerDrawParams(m_Context.device);

    uint32_t primitives = 0;
    switch (m_RenderMode)
    {
        case kDrawTriangleStrip:
            gGL.glDrawArrays(GL_TRIANGLE_STRIP, 0, (GLsizei)m_VertexCount);
            primitives = CountPrimitives(kPrimitiveKindTriangleStrip, m_VertexCount);
            break;
        case kDrawQuads:
            gGL.glDrawArrays(GL_QUADS, 0, (GLsizei)m_VertexCount);
            // A quad counts as two triangles, so 8 vertices are 2 quads and 4 primitives.
            primitives = m_VertexCount / 2;
            break;
        case kDrawIndexedTriangleStrip:
            gGL.glDrawElements(GL_TRIANGLE_STRIP, (GLsizei)m_IndexCount, GL_UNSIGNED_SHORT, GetIndexMemory());
            primitives = CountPrimitives(kPrimitiveKindTriangleStrip, m_IndexCount);
            break;
        case kDrawIndexedLines:
            gGL.glDrawElements(GL_LINES, (GLsizei)m_IndexCount, GL_UNSIGNED_SHORT, GetIndexMemory());
            primitives = CountPrimitives(kPrimitiveKindLines, m_IndexCount);
            break;
        case kDrawIndexedPoints:
            gGL.glDrawElements(GL_POINTS, (GLsizei)m_IndexCount, GL_UNSIGNED_SHORT, GetIndexMemory());
            primitives = m_IndexCount;
            break;
        // Also takes render modes that have no case of their own, in line with IsIndexedMode,
        // which treats them as indexed.
        default:
            gGL.glDrawElements(GL_TRIANGLES, (GLsizei)m_IndexCount, GL_UNSIGNED_SHORT, GetIndexMemory());
            primitives = CountPrimitives(kPrimitiveKindTriangles, m_IndexCount);
            break;
    }
    if (m_Context.stats != nullptr)
        m_Context.stats->AddDraw((int)primitives, (int)m_VertexCount);
}
