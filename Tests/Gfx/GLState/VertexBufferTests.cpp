/*
 * Checks vertex channel bindings, index chunking and the GL vertex buffers, mostly by drawing.
 * MakeTriangle builds vertex data for a Layout, BindingsFor gives the matching bindings, and the
 * fixture sets a neutral device state, so that two pixels read back tell whether the triangle was
 * drawn and in which colour. Other tests look at buffer names, sizes, frame statistics and counts
 * of logged errors. Two tests swap an entry point in the global GL table for a counting one and
 * must put the real one back. The CPU-side copy is tested through a stub class that draws nothing.
 */
#include "Gfx/GL/GLTestSupport.h"

#include <cstring>
#include <vector>

#include "Runtime/Gfx/GL/VBOGL.h"
#include "Runtime/Gfx/GfxDeviceStates.h"
#include "Runtime/Gfx/VBO.h"
#include "Runtime/Gfx/VertexChannels.h"
#include "Support/LogCapture.h"

namespace
{
// Binding uv1 to its own unit keeps the canonical wiring, uv0 there breaks it, unbinding mends it.
TEST(VertexChannelBindings, DirectMappingFollowsTheBoundPairs)
{
    VertexChannelBindings bindings;
    // Nothing bound counts as canonical; 255 in sourceForTarget marks a target without a source.
    EXPECT_TRUE(bindings.directMapping);
    EXPECT_EQ(bindings.targetMask, 0u);
    EXPECT_EQ(bindings.sourceForTarget[kVertexTargetVertex], 255);
    bindings.Bind(kVertexChannelVertex, kVertexTargetVertex);
    bindings.Bind(kVertexChannelTexCoord1, kVertexTargetTexCoord0 + 1);
    EXPECT_TRUE(bindings.directMapping);
    // The tangent on texture unit 2 belongs to the canonical wiring as well.
    bindings.Bind(kVertexChannelTangent, kVertexTargetTexCoord0 + 2);
    EXPECT_TRUE(bindings.directMapping);
    // uv0 takes the place of uv1 on unit 1. The source mask only gains bits here: uv1 stays in it
    // although no target reads it any more.
    bindings.Bind(kVertexChannelTexCoord0, kVertexTargetTexCoord0 + 1);
    EXPECT_FALSE(bindings.directMapping);
    EXPECT_EQ(bindings.sourceMask, (1u << kVertexChannelVertex) | (1u << kVertexChannelTexCoord1) |
                                       (1u << kVertexChannelTangent) | (1u << kVertexChannelTexCoord0));
    // Unbinding clears the target's side only, so sourceMask can name more channels than the
    // targets really use.
    bindings.Unbind(kVertexTargetTexCoord0 + 1);
    EXPECT_TRUE(bindings.directMapping);
    EXPECT_EQ(bindings.targetMask & (1u << (kVertexTargetTexCoord0 + 1)), 0u);
    EXPECT_NE(bindings.sourceMask & (1u << kVertexChannelTexCoord0), 0u); // the channel's bit stays
    EXPECT_EQ(bindings.sourceForTarget[kVertexTargetTexCoord0 + 1], 255);
    // A numbered attribute is never canonical.
    bindings.Bind(kVertexChannelNormal, kVertexTargetAttrib0 + 2);
    // After the unbind the mapping was direct again, so the numbered attribute alone turns it off.
    EXPECT_FALSE(bindings.directMapping);
}

// Names match in any case but only as a whole: "normal" gives 1, while the prefix "tex", the
// longer "VERTEXX", an empty name and null give -1.
TEST(VertexChannels, NamesSizesAndPrimitiveCounts)
{
    const struct
    {
        const char* name;
        int channel;
    } names[] = {{"VERTEX", 0}, {"normal", 1}, {"Color", 2}, {"TEXCOORD", 3}, {"texcoord1", 4}, {"TANGENT", 5},
                 {"TEXCOORD2", -1}, {"", -1}, {"VERTEXX", -1}, {"tex", -1}};
    for (const auto& n : names)
        EXPECT_EQ(GetVertexChannelFromName(n.name), n.channel) << n.name;
    EXPECT_EQ(GetVertexChannelFromName(nullptr), -1);
    // In channel order: position, normal, colour, uv0, uv1, tangent. A colour is one packed
    // element of 4 bytes, hence dimension 1; the others are floats of 4 bytes each.
    const int sizes[] = {12, 12, 4, 8, 8, 16}, dimensions[] = {3, 3, 1, 2, 2, 4};
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        EXPECT_EQ(GetDefaultVertexChannelSize(c), sizes[c]);
        EXPECT_EQ(GetDefaultVertexChannelDimension(c), dimensions[c]);
    }
    // Leftover indices make no primitive: 7 indices are 2 triangles and 9 are 2 quads. A strip of
    // n has n - 2 triangles or n - 1 lines, and one too short must give 0, not wrap below zero in
    // the unsigned count.
    const struct
    {
        int kind;
        uint32_t indices, primitives;
    } counts[] = {{kPrimitiveKindTriangles, 7, 2}, {kPrimitiveKindTriangleStrip, 5, 3}, {kPrimitiveKindTriangleStrip, 1, 0},
                  {kPrimitiveKindQuads, 9, 2},     {kPrimitiveKindLines, 5, 2},         {kPrimitiveKindLineStrip, 5, 4},
                  {kPrimitiveKindLineStrip, 0, 0}, {kPrimitiveKindPoints, 5, 5}};
    for (const auto& c : counts)
        EXPECT_EQ(CountPrimitives(c.kind, c.indices), c.primitives) << c.kind << " " << c.indices;
}

// Long draws are split into driver-sized chunks; strips continue where they left off.
TEST(VertexBufferGL, IndexedDrawsSplitIntoChunks)
{
    // A chunk holds at most 63000 indices. A triangle strip repeats the last two of the chunk
    // before, so the second starts at 62998 and the third at 125996 with 126001 - 125996 = 5 left;
    // the even step keeps the winding. A line strip repeats one index. Separate triangles repeat
    // none, as 63000 divides by 3.
    const struct
    {
        int kind;
        uint32_t count;
        std::vector<uint32_t> firsts, counts;
    } cases[] = {
        {kPrimitiveKindTriangleStrip, 126001, {0, 62998, 125996}, {63000, 63000, 5}},
        {kPrimitiveKindTriangles, 126001, {0, 63000, 126000}, {63000, 63000, 1}},
        {kPrimitiveKindLineStrip, 63001, {0, 62999}, {63000, 2}},
        {kPrimitiveKindTriangles, 63000, {0}, {63000}},
        {kPrimitiveKindPoints, 3, {0}, {3}},
    };
    for (const auto& c : cases)
    {
        uint32_t firsts[8], counts[8];
        const uint32_t n = VBOGL::SplitIndexedDraw(c.kind, c.count, firsts, counts, 8);
        // The count has to match before the loop reads that many entries of the expected lists.
        ASSERT_EQ(n, c.firsts.size()) << c.kind << " " << c.count;
        for (uint32_t i = 0; i < n; ++i)
        {
            EXPECT_EQ(firsts[i], c.firsts[i]);
            EXPECT_EQ(counts[i], c.counts[i]);
        }
    }
}

// One vertex layout: how positions and colours are stored.
struct Layout
{
    const char* name;
    bool twoStreams;      // colours in stream 1
    bool halfPositions;   // positions as float16
    bool positionAttrib;  // positions through numbered attribute 0 instead of the vertex array
    bool colorAsTexCoord; // an unused uv0 channel rides along
};

// Moves the sign to bit 15, changes the exponent bias from 127 to 15 and cuts the mantissa to its
// top 10 bits without rounding. It works for zero and for values whose new exponent lies in 1 to
// 30, which covers the -1, 0 and 1 used here. For -1.0f the sign is 0x8000 and the exponent 15,
// giving 0xBC00.
uint16_t FloatToHalf(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    const uint32_t sign = (bits >> 16) & 0x8000;
    const int32_t exponent = (int32_t)((bits >> 23) & 0xFF) - 127 + 15;
    const uint32_t mantissa = (bits >> 13) & 0x3FF;
    // Zero has exponent bits 0, which the new bias would turn into -112, so it returns early with
    // just its sign.
    if ((bits & 0x7FFFFFFF) == 0)
        return (uint16_t)sign;
    return (uint16_t)(sign | ((uint32_t)exponent << 10) | mantissa);
}

// Vertex data of a triangle over the lower left half of the screen in the given layout.
struct TriangleData
{
    // Owns the vertex bytes; upload.buffer points into them, so the object must outlive each use
    // of its upload. Moving it keeps the pointer valid, but a copy's upload would still point at
    // the bytes of the original.
    std::vector<uint8_t> bytes;
    VertexUploadData upload;
};

// Fills stream 0 with position, then colour, then uv0, as far as the layout has them, and puts
// separate colours into stream 1 behind it. The plain layout has a stride of 12 + 4 = 16 and 48
// bytes in all.
TriangleData MakeTriangle(const Layout& layout, uint8_t r, uint8_t g, uint8_t b)
{
    // With the fixture's identity matrices these are clip coordinates: the right angle sits in the
    // lower left corner of the screen and the long side runs from upper left to lower right.
    const float positions[3][3] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}};
    TriangleData out;
    VertexUploadData& up = out.upload;
    up.vertexCount = 3;
    const uint8_t positionSize = layout.halfPositions ? 6 : 12;
    ChannelInfo& position = up.channels[kVertexChannelVertex];
    position = ChannelInfo{0, 0, (uint8_t)(layout.halfPositions ? kChannelFormatFloat16 : kChannelFormatFloat), 3};
    ChannelInfo& color = up.channels[kVertexChannelColor];
    // Grows as channels are added, so at each step it is the offset of the next channel.
    uint8_t stride0 = positionSize;
    if (!layout.twoStreams)
    {
        // With half-float positions the colour starts at byte 6, directly behind them; padding
        // comes only at the end of the vertex, 6 + 4 = 10 becoming 12.
        color = ChannelInfo{0, stride0, kChannelFormatColor, 1};
        stride0 += 4;
    }
    if (layout.colorAsTexCoord)
    {
        up.channels[kVertexChannelTexCoord0] = ChannelInfo{0, stride0, kChannelFormatFloat, 2};
        stride0 += 8;
    }
    // Half-float positions get padded to four-byte strides.
    stride0 = (uint8_t)((stride0 + 3) & ~3);
    up.streams[0].stride = stride0;
    // The mask has to name exactly the channels stored in the stream: a channel that points to a
    // stream without its bit is refused at upload, as BadSizesAreRefusedBeforeUpload shows.
    up.streams[0].channelMask = (1u << kVertexChannelVertex) | (layout.twoStreams ? 0u : 1u << kVertexChannelColor) |
                                (layout.colorAsTexCoord ? 1u << kVertexChannelTexCoord0 : 0u);
    uint32_t size = stride0 * 3u;
    if (layout.twoStreams)
    {
        color = ChannelInfo{1, 0, kChannelFormatColor, 1};
        // The second stream starts at the next multiple of 16: 3 positions of 12 bytes end at 36,
        // so colours start at 48 and the total is 48 + 12 = 60.
        up.streams[1].offset = (size + 15) & ~15u;
        up.streams[1].stride = 4;
        up.streams[1].channelMask = 1u << kVertexChannelColor;
        size = up.streams[1].offset + 12;
    }
    // The loop writes positions and colours only, so uv0 and the padding keep these zeros.
    out.bytes.assign(size, 0);
    for (int v = 0; v < 3; ++v)
    {
        uint8_t* vertex = out.bytes.data() + v * stride0;
        if (layout.halfPositions)
            for (int k = 0; k < 3; ++k)
            {
                const uint16_t h = FloatToHalf(positions[v][k]);
                std::memcpy(vertex + k * 2, &h, 2);
            }
        else
            std::memcpy(vertex, positions[v], 12);
        // Colours lie either packed by 4 bytes in stream 1 or inside the vertex at the offset
        // recorded above.
        uint8_t* c = layout.twoStreams ? out.bytes.data() + up.streams[1].offset + v * 4 : vertex + color.offset;
        c[0] = r;
        c[1] = g;
        c[2] = b;
        c[3] = 255;
    }
    // Taken only now that the vector has its final size, since resizing could move the bytes.
    up.buffer = out.bytes.data();
    up.bufferSize = size;
    return out;
}

// With positions on attribute 0 the colour channel stays unbound although the data contain it, so
// such a draw is painted in the device's current colour.
VertexChannelBindings BindingsFor(const Layout& layout)
{
    VertexChannelBindings bindings;
    bindings.Bind(kVertexChannelVertex, layout.positionAttrib ? kVertexTargetAttrib0 : kVertexTargetVertex);
    if (!layout.positionAttrib)
        bindings.Bind(kVertexChannelColor, kVertexTargetColor);
    if (layout.colorAsTexCoord)
        bindings.Bind(kVertexChannelTexCoord0, kVertexTargetTexCoord0);
    return bindings;
}

// Sets the device up so that vertex colours reach the screen unchanged: matrices are identity,
// lighting is off, and neither depth nor culling can drop a triangle. Tests rely on this when they
// draw several times at the same depth and with reversed indices.
class VertexBufferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GfxDeviceGL& device = TestGLDevice();
        // Earlier tests may have changed GL directly; after this the states set below are really
        // sent instead of being taken as already current.
        device.InvalidateState();
        device.DisableScissor();
        device.SetViewport(0, 0, device.GetCurrentTargetWidth(), device.GetCurrentTargetHeight());
        const float clear[4] = {0, 0, 0, 1};
        device.Clear(kGfxClearAll, clear, 1.0f, 0);
        device.SetBlendState(device.CreateBlendState(BlendStateDesc()), 0.0f);
        // The triangles lie at z = 0, and tests redraw after clearing colour only, so a depth test
        // could reject the second draw.
        DepthStateDesc noDepth;
        noDepth.depthFunc = kFuncDisabled;
        device.SetDepthState(device.CreateDepthState(noDepth));
        // The reversed indices 2, 1, 0 in the shared buffer test turn the triangle around; it must
        // still show.
        RasterStateDesc noCull;
        noCull.cullMode = kCullOff;
        device.SetRasterState(device.CreateRasterState(noCull));
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetProjectionMatrix(identity);
        device.SetViewMatrix(identity);
        device.SetWorldMatrix(identity);
        device.SetFFLighting(false, false, 0);
    }
    // Inside the triangle (lower left) and outside it (upper right).
    void ExpectTriangle(int r, int g, int b)
    {
        // The far pixel must stay black in any case, which catches a draw that spills over the
        // diagonal. Called with 0, 0, 0, this checks that nothing was drawn at all.
        GfxDeviceGL& device = TestGLDevice();
        EXPECT_TRUE(PixelNear(ReadPixel(2, 2), r, g, b, 255));
        EXPECT_TRUE(PixelNear(ReadPixel(device.GetCurrentTargetWidth() - 3, device.GetCurrentTargetHeight() - 3), 0, 0, 0, 255));
    }
};

// Each layout draws a triangle whose pixels match, from the buffer's indices and from client ones.
TEST_F(VertexBufferTest, EveryChannelLayoutDrawsItsTriangle)
{
    const Layout layouts[] = {
        {"interleaved float positions and colours", false, false, false, false},
        {"colours in a second stream", true, false, false, false},
        {"half-float positions", false, true, false, false},
        {"with an unused texture coordinate", false, false, false, true},
        {"positions through attribute 0", false, false, true, false},
    };
    GfxDeviceGL& device = TestGLDevice();
    const uint16_t indices[3] = {0, 1, 2};
    for (const Layout& layout : layouts)
    {
        SCOPED_TRACE(layout.name);
        // The two-stream case has a green of its own, 40 instead of 100, so its pixels differ from
        // those of the other layouts.
        const uint8_t r = 200, g = layout.twoStreams ? 40 : 100, b = 30;
        TriangleData data = MakeTriangle(layout, r, g, b);
        VBO* vbo = device.CreateVBO();
        vbo->UpdateVertexData(data.upload);
        IndexUploadData index;
        index.indices = indices;
        index.indexCount = 3;
        vbo->UpdateIndexData(index);
        const VertexChannelBindings bindings = BindingsFor(layout);
        // Without a colour array the current colour paints the triangle; with one the current
        // colour (white) must not show.
        const float triangleColor[4] = {r / 255.0f, g / 255.0f, b / 255.0f, 1};
        const float white[4] = {1, 1, 1, 1};
        device.SetColor(layout.positionAttrib ? triangleColor : white);

        const float clear[4] = {0, 0, 0, 1};
        // Cleared before both draws, so the second cannot pass on pixels left by the first.
        device.Clear(kGfxClearColor, clear, 1.0f, 0);
        // The arguments after the bindings are the first index as a byte offset, the index count,
        // the kind, the first vertex and the vertex count.
        vbo->DrawVBO(bindings, 0, 3, kPrimitiveKindTriangles, 0, 3);
        ExpectTriangle(r, g, b);

        device.Clear(kGfxClearColor, clear, 1.0f, 0);
        // Takes the indices from the pointer instead of the buffer's own index data; the picture
        // must be the same.
        vbo->DrawWithClientIndices(bindings, indices, 3, kPrimitiveKindTriangles, 0, 3, 3);
        ExpectTriangle(r, g, b);
        device.DeleteVBO(vbo);
    }
}

// Statistics count uploads and draws while they are collected.
TEST_F(VertexBufferTest, UploadsAndDrawsAreCounted)
{
    GfxDeviceGL& device = TestGLDevice();
    TriangleData data = MakeTriangle(Layout{"", false, false, false, false}, 255, 255, 255);
    const uint16_t indices[5] = {0, 1, 2, 1, 2};
    // A reference to the device's own statistics, so the checks below read what was counted in
    // between.
    DeviceFrameStats& stats = device.GetFrameStats();
    device.ResetFrameStats();
    device.BeginFrameStats();
    VBO* vbo = device.CreateVBO();
    vbo->UpdateVertexData(data.upload);
    IndexUploadData index;
    index.indices = indices;
    index.indexCount = 5;
    vbo->UpdateIndexData(index);
    // A strip of 5 indices gives 4 lines, which go into the triangles counter. The vertices
    // counter takes the vertex count passed here, 3, and not the 5 indices, whose upload is 5 * 2
    // = 10 bytes.
    vbo->DrawVBO(BindingsFor(Layout{"", false, false, false, false}), 0, 5, kPrimitiveKindLineStrip, 0, 3);
    device.EndFrameStats();
    EXPECT_EQ(stats.counters.vboUploads, 1);
    EXPECT_EQ(stats.counters.vboUploadBytes, (int32_t)data.upload.bufferSize);
    EXPECT_EQ(stats.counters.ibUploads, 1);
    EXPECT_EQ(stats.counters.ibUploadBytes, 10);
    EXPECT_EQ(stats.counters.drawCalls, 1);
    EXPECT_EQ(stats.counters.triangles, 4);
    EXPECT_EQ(stats.counters.vertices, 3);
    device.DeleteVBO(vbo);
}

// Vertices written through a mapped stream are drawn.
TEST_F(VertexBufferTest, MappedStreamIsDrawn)
{
    GfxDeviceGL& device = TestGLDevice();
    const Layout layout{"", false, false, false, false};
    TriangleData data = MakeTriangle(layout, 10, 20, 30);
    VBO* vbo = device.CreateVBO();
    // The usage is set before the upload, so the buffer is filled as a dynamic one from the start.
    vbo->SetStreamUsage(0, kStreamModeDynamic);
    vbo->UpdateVertexData(data.upload);
    const uint16_t indices[3] = {0, 1, 2};
    IndexUploadData index;
    index.indices = indices;
    index.indexCount = 3;
    vbo->UpdateIndexData(index);

    VertexStreamMapping mapping;
    // ASSERT, because the copy below writes through mapping.buffer.
    ASSERT_TRUE(vbo->MapVertexStream(mapping, 0));
    EXPECT_TRUE(vbo->IsVertexStreamMapped(0));
    EXPECT_EQ(mapping.stride, data.upload.streams[0].stride);
    EXPECT_EQ(mapping.vertexCount, 3u);
    TriangleData green = MakeTriangle(layout, 0, 250, 0);
    // The layout has one stream, so its 3 * 16 = 48 bytes are the whole of the data and replace
    // the first triangle completely.
    std::memcpy(mapping.buffer, green.bytes.data(), green.bytes.size());
    // GL does not draw from a buffer that is still mapped in this way, so the unmap has to come
    // before the draw.
    vbo->UnmapVertexStream(0);
    EXPECT_FALSE(vbo->IsVertexStreamMapped(0));
    // Green instead of the uploaded 10, 20, 30 shows that the mapped bytes reached the buffer.
    vbo->DrawVBO(BindingsFor(layout), 0, 3, kPrimitiveKindTriangles, 0, 3);
    ExpectTriangle(0, 250, 0);
    device.DeleteVBO(vbo);
}

// Sizes are checked before the driver sees them: a layout that reaches past its bytes and a draw
// past the index data are refused, logged, and change nothing.
TEST_F(VertexBufferTest, BadSizesAreRefusedBeforeUpload)
{
    GfxDeviceGL& device = TestGLDevice();
    const Layout layout{"", false, false, false, false};
    const TriangleData good = MakeTriangle(layout, 1, 2, 3);
    struct Case
    {
        const char* name;
        // Changes a copy of a good description in one place, so the one logged error comes from
        // that change.
        void (*spoil)(VertexUploadData&);
    };
    // Some values are picked to wrap in 32 bits: offset 0xFFFFFFF0 plus 48 bytes becomes 32, and
    // 0x40000000 vertices of 16 bytes become 0. Either would seem to fit a sum done in 32 bits.
    // The stride of 200 is plainly too long, as two steps already pass the 48 bytes.
    const Case cases[] = {
        {"stride past the end", [](VertexUploadData& d) { d.streams[0].stride = 200; }},
        {"offset past the end", [](VertexUploadData& d) { d.streams[0].offset = 0xFFFFFFF0u; }},
        {"more vertices than bytes", [](VertexUploadData& d) { d.vertexCount = 0x40000000; }},
        {"channel in a stream that lacks it", [](VertexUploadData& d) { d.channels[kVertexChannelColor].stream = 2; }},
        {"stream number out of range", [](VertexUploadData& d) { d.channels[kVertexChannelColor].stream = 9; }},
        {"size without data", [](VertexUploadData& d) { d.buffer = nullptr; }},
        {"unknown format", [](VertexUploadData& d) { d.channels[kVertexChannelColor].format = 7; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Only the description is copied; its buffer pointer still leads to the bytes that good
        // owns.
        VertexUploadData bad = good.upload;
        c.spoil(bad);
        VBOGL* vbo = static_cast<VBOGL*>(device.CreateVBO());
        LogCapture log(LogCapture::kQuietConsole);
        vbo->UpdateVertexData(bad);
        EXPECT_EQ(log.Count(LogType::Error), 1);
        // Name 0 means that no driver buffer was left behind by the refused upload.
        EXPECT_EQ(vbo->GetVertexBufferName(), 0u);
        EXPECT_EQ(vbo->GetVertexDataSize(), 0u);
        device.DeleteVBO(vbo);
    }

    VBOGL* vbo = static_cast<VBOGL*>(device.CreateVBO());
    vbo->UpdateVertexData(good.upload);
    const uint16_t indices[3] = {0, 1, 2};
    IndexUploadData index;
    index.indices = indices;
    index.indexCount = 3;
    vbo->UpdateIndexData(index);
    const float clear[4] = {0, 0, 0, 1};
    device.Clear(kGfxClearColor, clear, 1.0f, 0);
    {
        LogCapture log(LogCapture::kQuietConsole);
        // Three 16-bit indices from byte 2 end at byte 8, but the index data have 6. The next draw
        // asks for 0x80000000 indices, whose byte size wraps to 0 in 32 bits.
        vbo->DrawVBO(BindingsFor(layout), 2, 3, kPrimitiveKindTriangles, 0, 3);
        vbo->DrawVBO(BindingsFor(layout), 0, 0x80000000u, kPrimitiveKindTriangles, 0, 3);
        EXPECT_EQ(log.Count(LogType::Error), 2);
    }
    ExpectTriangle(0, 0, 0);
    // Indices that name vertices the buffer lacks are never drawn, from either source.
    {
        // Three vertices are numbered 0 to 2, so index 3 reaches past the end although the vertex
        // range passed to the draw looks right.
        const uint16_t beyond[3] = {0, 1, 3};
        index.indices = beyond;
        vbo->UpdateIndexData(index);
        LogCapture log(LogCapture::kQuietConsole);
        vbo->DrawVBO(BindingsFor(layout), 0, 3, kPrimitiveKindTriangles, 0, 3);
        vbo->DrawWithClientIndices(BindingsFor(layout), beyond, 3, kPrimitiveKindTriangles, 0, 3, 3);
        EXPECT_EQ(log.Count(LogType::Error), 1); // reported once
        ExpectTriangle(0, 0, 0);
    }
    // No index pointer: the index data become empty, the element buffer stays.
    const uint32_t elementBuffer = vbo->GetIndexBufferName();
    vbo->UpdateIndexData(IndexUploadData());
    EXPECT_EQ(vbo->GetIndexDataSize(), 0u);
    EXPECT_EQ(vbo->GetIndexBufferName(), elementBuffer);
    device.DeleteVBO(vbo);
}

// State of the counting hook: s_SharedName is the buffer to look for, and s_RealDeleteBuffers must
// be set before the hook goes into the GL table.
int s_SharedDeletes = 0;
GLuint s_SharedName = 0;
decltype(GLEntryPoints::glDeleteBuffersARB) s_RealDeleteBuffers = nullptr;
// Counts how often the watched name is deleted, also inside a longer list, then passes the call on
// so that the buffers really go away.
void CountingDeleteBuffers(GLsizei count, const GLuint* names)
{
    for (GLsizei i = 0; i < count; ++i)
        s_SharedDeletes += names[i] == s_SharedName ? 1 : 0;
    s_RealDeleteBuffers(count, names);
}

// A static buffer's first upload of both keeps them in one driver buffer, the indices behind the
// vertices on a 16-byte boundary; draws read the indices there, the checks hold, a later upload of
// either part (or a map that drops the old vertices) moves that part to a buffer of its own while
// the other keeps drawing, and the shared buffer is deleted once.
TEST_F(VertexBufferTest, AFirstUploadOfBothSharesOneBuffer)
{
    GfxDeviceGL& device = TestGLDevice();
    const Layout layout{"", false, false, false, false};
    const TriangleData red = MakeTriangle(layout, 250, 0, 0);
    const TriangleData green = MakeTriangle(layout, 0, 250, 0);
    // The second triangle (from byte 6) names the same vertices in another order.
    const uint16_t indices[6] = {0, 1, 2, 2, 0, 1};
    IndexUploadData index;
    index.indices = indices;
    index.indexCount = 6;
    const float clear[4] = {0, 0, 0, 1};
    // What happens to the buffer after the shared upload, before the second draw.
    enum Later
    {
        kNothing,
        kNewIndices,
        kNewVertices,
        kMappedStream
    };
    // drawnFromByte picks the triangle for the second draw. Byte 6 is the second one; new indices
    // bring only 6 bytes, so that case has to start at 0.
    const struct
    {
        const char* name;
        Later later;
        int drawnFromByte;
    } cases[] = {{"kept", kNothing, 6}, {"new indices", kNewIndices, 0}, {"new vertices", kNewVertices, 6},
                 {"mapped stream", kMappedStream, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        DeviceFrameStats& stats = device.GetFrameStats();
        device.ResetFrameStats();
        device.BeginFrameStats();
        VBOGL* vbo = static_cast<VBOGL*>(device.CreateVBO());
        vbo->UpdateVertexAndIndexData(red.upload, index);
        device.EndFrameStats();
        // The statistics count one upload of each part with its own size, even though both went
        // into one driver buffer.
        EXPECT_EQ(stats.counters.vboUploads, 1);
        EXPECT_EQ(stats.counters.vboUploadBytes, (int32_t)red.upload.bufferSize);
        EXPECT_EQ(stats.counters.ibUploads, 1);
        EXPECT_EQ(stats.counters.ibUploadBytes, 12);
        const uint32_t shared = vbo->GetVertexBufferName();
        ASSERT_NE(shared, 0u);
        EXPECT_EQ(vbo->GetIndexBufferName(), shared);
        // The vertices take 48 bytes, already a multiple of 16, so the 12 index bytes can follow
        // at once and the buffer reports 48 + 12 = 60 bytes.
        EXPECT_GE(vbo->GetIndexDataOffset(), red.upload.bufferSize);
        EXPECT_EQ(vbo->GetIndexDataOffset() % 16, 0u);
        EXPECT_EQ(vbo->GetIndexDataSize(), 12u);
        EXPECT_EQ(vbo->GetRuntimeMemorySize(), (int32_t)(red.upload.bufferSize + 12));
        device.Clear(kGfxClearColor, clear, 1.0f, 0);
        // The offset counts from the start of the index data, not of the shared buffer: with
        // indices at 48, byte 6 is byte 54 for GL.
        vbo->DrawVBO(BindingsFor(layout), 6, 3, kPrimitiveKindTriangles, 0, 3);
        ExpectTriangle(250, 0, 0);
        {
            // Past the index data, as with separate buffers.
            LogCapture log(LogCapture::kQuietConsole);
            // Three indices from byte 8 end at 14, past the 12 bytes of index data.
            vbo->DrawVBO(BindingsFor(layout), 8, 3, kPrimitiveKindTriangles, 0, 3);
            EXPECT_EQ(log.Count(LogType::Error), 1);
        }

        const uint16_t reversed[3] = {2, 1, 0};
        int r = 250, g = 0;
        if (c.later == kNewIndices)
        {
            IndexUploadData again;
            again.indices = reversed;
            again.indexCount = 3;
            vbo->UpdateIndexData(again);
            // The new indices have a buffer of their own and start at its beginning, while the
            // vertices stay where they were.
            EXPECT_EQ(vbo->GetIndexDataOffset(), 0u);
            EXPECT_EQ(vbo->GetIndexDataSize(), 6u);
        }
        else if (c.later == kNewVertices)
        {
            // The indices stay in the old shared buffer, so the draw from byte 6 below must still
            // find them there.
            vbo->UpdateVertexData(green.upload);
            g = 250;
            r = 0;
        }
        else if (c.later == kMappedStream)
        {
            VertexStreamMapping mapping;
            ASSERT_TRUE(vbo->MapVertexStream(mapping, 0));
            // Mapping may drop the old vertices, so the whole stream is written again and nothing
            // of the red triangle is relied on.
            std::memcpy(mapping.buffer, green.bytes.data(), green.bytes.size());
            vbo->UnmapVertexStream(0);
            g = 250;
            r = 0;
        }
        if (c.later != kNothing)
        {
            // Only one part moves: the names now differ, and one of them is still the shared name.
            // The old buffer must live on for the part that stayed.
            EXPECT_NE(vbo->GetVertexBufferName(), vbo->GetIndexBufferName());
            EXPECT_TRUE(vbo->GetVertexBufferName() == shared || vbo->GetIndexBufferName() == shared);
        }
        device.Clear(kGfxClearColor, clear, 1.0f, 0);
        vbo->DrawVBO(BindingsFor(layout), (uint32_t)c.drawnFromByte, 3, kPrimitiveKindTriangles, 0, 3);
        ExpectTriangle(r, g, 0);

        // The hook is in place only around the delete. A count of 1 shows that the shared buffer
        // was still alive until now and, where both parts use it, that it is not deleted twice.
        s_SharedName = shared;
        s_SharedDeletes = 0;
        s_RealDeleteBuffers = gGL.glDeleteBuffersARB;
        gGL.glDeleteBuffersARB = CountingDeleteBuffers;
        device.DeleteVBO(vbo);
        gGL.glDeleteBuffersARB = s_RealDeleteBuffers;
        EXPECT_EQ(s_SharedDeletes, 1);
    }
}

// Buffers that are rewritten often, a bad vertex upload and indices naming missing vertices go as
// the separate calls do.
TEST_F(VertexBufferTest, SharingOnlyForAFreshStaticBufferOfGoodData)
{
    GfxDeviceGL& device = TestGLDevice();
    const Layout layout{"", false, false, false, false};
    const TriangleData blue = MakeTriangle(layout, 0, 0, 250);
    const uint16_t indices[3] = {0, 1, 2};
    IndexUploadData index;
    index.indices = indices;
    index.indexCount = 3;
    const float clear[4] = {0, 0, 0, 1};
    // Each round breaks one condition for sharing: 0 has a dynamic vertex stream, 1 has dynamic
    // indices and 2 already holds vertices from an earlier upload.
    for (int kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(kind);
        VBOGL* vbo = static_cast<VBOGL*>(device.CreateVBO());
        if (kind == 0)
            vbo->SetStreamUsage(0, kStreamModeDynamic);
        else if (kind == 1)
            vbo->SetIndexUsageDynamic(true);
        else
            vbo->UpdateVertexData(blue.upload);
        vbo->UpdateVertexAndIndexData(blue.upload, index);
        EXPECT_NE(vbo->GetVertexBufferName(), 0u);
        EXPECT_NE(vbo->GetIndexBufferName(), 0u);
        // Two names and an index offset of 0 are the signs of separate buffers; the triangle must
        // come out the same.
        EXPECT_NE(vbo->GetVertexBufferName(), vbo->GetIndexBufferName());
        EXPECT_EQ(vbo->GetIndexDataOffset(), 0u);
        device.Clear(kGfxClearColor, clear, 1.0f, 0);
        vbo->DrawVBO(BindingsFor(layout), 0, 3, kPrimitiveKindTriangles, 0, 3);
        ExpectTriangle(0, 0, 250);
        device.DeleteVBO(vbo);
    }
    {
        VertexUploadData bad = blue.upload;
        bad.streams[0].stride = 200;
        VBOGL* vbo = static_cast<VBOGL*>(device.CreateVBO());
        LogCapture log(LogCapture::kQuietConsole);
        vbo->UpdateVertexAndIndexData(bad, index);
        // The bad stride stops the vertex part only, with a single error. The indices are still
        // uploaded, 3 * 2 = 6 bytes into a buffer of their own.
        EXPECT_EQ(log.Count(LogType::Error), 1);
        EXPECT_EQ(vbo->GetVertexBufferName(), 0u);
        EXPECT_NE(vbo->GetIndexBufferName(), 0u);
        EXPECT_EQ(vbo->GetIndexDataSize(), 6u);
        device.DeleteVBO(vbo);
    }
    {
        const uint16_t beyond[3] = {0, 1, 3};
        IndexUploadData far;
        far.indices = beyond;
        far.indexCount = 3;
        VBOGL* vbo = static_cast<VBOGL*>(device.CreateVBO());
        vbo->UpdateVertexAndIndexData(blue.upload, far);
        // An index beyond the vertices does not prevent sharing; it is the draw that refuses it,
        // with one error and a black screen.
        EXPECT_EQ(vbo->GetVertexBufferName(), vbo->GetIndexBufferName());
        device.Clear(kGfxClearColor, clear, 1.0f, 0);
        LogCapture log(LogCapture::kQuietConsole);
        vbo->DrawVBO(BindingsFor(layout), 0, 3, kPrimitiveKindTriangles, 0, 3);
        EXPECT_EQ(log.Count(LogType::Error), 1);
        ExpectTriangle(0, 0, 0);
        device.DeleteVBO(vbo);
    }
}

// The device keeps every buffer it made in its list until the buffer is deleted.
TEST_F(VertexBufferTest, DeviceListsLiveBuffers)
{
    GfxDeviceGL& device = TestGLDevice();
    // Other buffers may be alive already, so the test compares with this count and not with zero.
    const int before = device.GetVBOList().Count();
    VBO* a = device.CreateVBO();
    VBO* b = device.CreateVBO();
    EXPECT_EQ(device.GetVBOList().Count(), before + 2);
    EXPECT_TRUE(device.GetVBOList().Contains(a));
    device.DeleteVBO(a);
    // The pointer is only compared here, never followed, as the buffer is gone.
    EXPECT_FALSE(device.GetVBOList().Contains(a));
    EXPECT_TRUE(device.GetVBOList().Contains(b));
    device.DeleteVBO(b);
    EXPECT_EQ(device.GetVBOList().Count(), before);
}

// Gives the drawing and loss functions empty bodies, so the base class's handling of the CPU copy
// and of mapping can run without any GL calls.
class TestBufferedVBO : public BufferedVBO
{
public:
    void UpdateIndexData(const IndexUploadData&) override {}
    void DrawVBO(const VertexChannelBindings&, uint32_t, uint32_t, int32_t, uint32_t, uint32_t) override {}
    void DrawWithClientIndices(const VertexChannelBindings&, const uint16_t*, uint32_t, int32_t, uint32_t, uint32_t,
                               uint32_t) override {}
    bool VertexDataLost() const override { return false; }
    void FlagDynamicBuffersLost() override {}
    void FlagBuffersLost() override {}
};

// The CPU copy keeps only streams a client writes again, packed at 16-byte steps.
TEST(BufferedVertexBuffer, KeepsWritableStreamsOnly)
{
    // Positions are in stream 0 and colours in stream 1 at byte 48, so either stream can be kept
    // without the other.
    const Layout layout{"", true, false, false, false};
    TriangleData data = MakeTriangle(layout, 9, 8, 7);
    TestBufferedVBO vbo;
    vbo.UpdateVertexData(data.upload);
    EXPECT_EQ(vbo.GetCopySize(), 0u); // both streams static
    // The data are uploaded again after each change of usage, since the copy is filled from what
    // the client passes in.
    vbo.SetStreamUsage(1, kStreamModeDynamic);
    vbo.UpdateVertexData(data.upload);
    // A static stream drops out of the copy: its mask is empty, and the colours move from byte 48
    // to byte 0.
    EXPECT_EQ(vbo.GetStream(0).channelMask, 0u);
    EXPECT_EQ(vbo.GetStream(1).offset, 0u);
    EXPECT_EQ(vbo.GetCopySize(), 16u); // 3 colours of 4 bytes, rounded up
    EXPECT_EQ(vbo.GetRuntimeMemorySize(), 32);
    EXPECT_EQ(std::memcmp(vbo.GetCopy(), data.bytes.data() + data.upload.streams[1].offset, 12), 0);
    VertexStreamMapping mapping;
    // Stream 0 is not in the copy, so there is nothing to map.
    EXPECT_FALSE(vbo.MapVertexStream(mapping, 0));
    ASSERT_TRUE(vbo.MapVertexStream(mapping, 1));
    // The mapping points straight into the copy, so writes through it need no transfer.
    EXPECT_EQ(mapping.buffer, vbo.GetCopy());
    EXPECT_EQ(mapping.stride, 4u);
    vbo.UnmapVertexStream(1);
    // This mode counts as writable too, so now both streams are kept. The 3 * 12 = 36 bytes of
    // positions are rounded up to 48, and 16 for the colours make 64.
    vbo.SetStreamUsage(0, kStreamModeWritePersist);
    vbo.UpdateVertexData(data.upload);
    EXPECT_EQ(vbo.GetStream(1).offset, 48u); // 3 x 16 bytes, already a multiple of 16
    EXPECT_EQ(vbo.GetCopySize(), 64u);
    vbo.FreeCpuCopy();
    EXPECT_EQ(vbo.GetCopy(), nullptr);
}
} // namespace

namespace
{
// State of the counting hook for glColor4fv; the real function has to be stored before the hook is
// installed.
int s_ColorCalls = 0;
decltype(GLEntryPoints::glColor4fv) s_RealColor = nullptr;
void CountingColor(const GLfloat* v)
{
    ++s_ColorCalls;
    s_RealColor(v);
}

// Asks GL itself and not the device's record, so it shows whether skipping a call left the wrong
// colour behind. The bytes are compared exactly, which suits the plain 0 and 1 used here.
bool CurrentColorIs(const float expected[4])
{
    float c[4];
    gGL.glGetFloatv(GL_CURRENT_COLOR, c);
    return std::memcmp(c, expected, sizeof(c)) == 0;
}
} // namespace

// A repeated colour is sent once while GL certainly keeps it; a draw with a colour array, an
// immediate colour and an invalidation each make the next one reach GL again.
TEST_F(VertexBufferTest, RepeatedColourIsSentOnlyWhileGLKeepsIt)
{
    GfxDeviceGL& device = TestGLDevice();
    const float red[4] = {1, 0, 0, 1};
    s_RealColor = gGL.glColor4fv;
    gGL.glColor4fv = CountingColor;
    s_ColorCalls = 0;
    // The first call reaches GL because SetUp invalidated the device's state; the second repeats
    // the colour and is skipped, so the count is 1.
    device.SetColor(red);
    device.SetColor(red);
    // The counts are kept in locals and checked at the end, when the real entry point is back in
    // the table.
    const int twice = s_ColorCalls;

    const Layout layout{"", false, false, false, false};
    TriangleData green = MakeTriangle(layout, 0, 255, 0);
    VBO* vbo = device.CreateVBO();
    vbo->UpdateVertexData(green.upload);
    const uint16_t indices[3] = {0, 1, 2};
    IndexUploadData index;
    index.indices = indices;
    index.indexCount = 3;
    vbo->UpdateIndexData(index);
    // After a draw with a colour array GL's current colour is undefined, so the red sent before
    // can no longer be assumed and the next SetColor must send it again.
    vbo->DrawVBO(BindingsFor(layout), 0, 3, kPrimitiveKindTriangles, 0, 3);
    device.SetColor(red);
    const int afterArrayDraw = s_ColorCalls;
    const bool redAfterArrayDraw = CurrentColorIs(red);

    // Changes GL's colour without passing through the counted function: the count goes from 2 to
    // 3, and that one call is the red sent after it.
    device.ImmediateColor(ColorRGBAf(0, 0, 1, 1));
    device.SetColor(red);
    const int afterImmediate = s_ColorCalls;
    const bool redAfterImmediate = CurrentColorIs(red);

    // The device forgets what GL holds, so of the next two equal colours the first is sent and the
    // second skipped, making 4.
    device.InvalidateState();
    device.SetColor(red);
    device.SetColor(red);
    const int afterInvalidate = s_ColorCalls;
    // The real function goes back before the checks, so later tests do not run through the hook.
    gGL.glColor4fv = s_RealColor;
    device.DeleteVBO(vbo);

    EXPECT_EQ(twice, 1);
    EXPECT_EQ(afterArrayDraw, 2);
    EXPECT_TRUE(redAfterArrayDraw);
    EXPECT_EQ(afterImmediate, 3);
    EXPECT_TRUE(redAfterImmediate);
    EXPECT_EQ(afterInvalidate, 4);
    EXPECT_TRUE(CurrentColorIs(red));
}
