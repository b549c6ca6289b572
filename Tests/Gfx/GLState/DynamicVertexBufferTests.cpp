/*
 * Tests the reserve, fill, commit, draw cycle of a device's dynamic vertex buffer. ReserveChunk
 * hands out memory for vertices and indices, the caller writes into it, and CommitChunk fixes the
 * counts and decides whether there is anything to draw. The first test checks these rules on a
 * null device by counts, capacities and logged errors. The fixture then puts the shared GL device
 * into a plain state, so that the second test can commit one chunk per render mode, draw it and
 * check both the frame counters and the pixels.
 */
#include "Gfx/GL/GLTestSupport.h"

#include <cstring>

#include "Runtime/Gfx/DynamicVBO.h"
#include "Runtime/Gfx/GfxDeviceNull.h"
#include "Support/LogCapture.h"

namespace
{
// One bit per channel, shifted by the channel's number; ReserveChunk derives the vertex stride
// from this mask.
const uint32_t kPositionAndColor = (1u << kVertexChannelVertex) | (1u << kVertexChannelColor);

// The default layout of position and colour.
struct ColoredVertex
{
    // Position alone takes 12 bytes, the stride expected below when only that channel is reserved;
    // the four colour bytes bring it to 16.
    float x, y, z;
    uint8_t r, g, b, a;
};
static_assert(sizeof(ColoredVertex) == 16, "position and colour at their default sizes");

// Reservation rules on the buffer every device has.
TEST(DynamicVertexBuffer, ReservesGrowsAndCommits)
{
    GfxNullDevice device;
    DynamicVBO& vbo = device.GetDynamicVBO();
    EXPECT_EQ(&vbo, &device.GetDynamicVBO());
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(vbo.ReserveChunk(kPositionAndColor, 0, 6, kDrawIndexedTriangles, &vertices, &indices));
    EXPECT_EQ(vbo.GetStride(), 16u);
    EXPECT_EQ(vbo.GetVertexCapacity(), 8u * 16); // no vertex count: room for 8
    EXPECT_NE(vertices, nullptr);
    EXPECT_NE(indices, nullptr);
    EXPECT_TRUE(vbo.IsChunkOpen());
    // An open chunk is not drawable yet: only a commit can make it so.
    EXPECT_FALSE(vbo.HasDrawableChunk());
    vbo.CommitChunk(3, 0); // indexed without indices: nothing to draw
    EXPECT_FALSE(vbo.HasDrawableChunk());

    // Unindexed modes reserve no indices; memory never shrinks.
    ASSERT_TRUE(vbo.ReserveChunk(1u << kVertexChannelVertex, 4, 6, kDrawQuads, &vertices, &indices));
    EXPECT_EQ(indices, nullptr);
    EXPECT_EQ(vbo.GetStride(), 12u);
    // Four vertices of 12 bytes need just 48, so the 128 bytes from the first reservation stay.
    EXPECT_EQ(vbo.GetVertexCapacity(), 8u * 16);
    vbo.CommitChunk(4, 0);
    EXPECT_TRUE(vbo.HasDrawableChunk());
    ASSERT_TRUE(vbo.ReserveChunk(kPositionAndColor, 100, 0, kDrawTriangleStrip, &vertices, &indices));
    // 100 * 16 = 1600 bytes exceed the 128 held, so this reservation grows the buffer.
    EXPECT_EQ(vbo.GetVertexCapacity(), 100u * 16);
    vbo.CommitChunk(0, 0);
    EXPECT_FALSE(vbo.HasDrawableChunk());

    // Counts past the reservation are cut; an index past the vertices drops the chunk.
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_TRUE(vbo.ReserveChunk(kPositionAndColor, 3, 3, kDrawIndexedTriangles, &vertices, &indices));
    const uint16_t bad[3] = {0, 1, 3};
    // The indices have to be in place before the commit, which checks them: with three vertices
    // the highest valid index is 2, so the 3 here drops the chunk.
    std::memcpy(indices, bad, sizeof(bad));
    vbo.CommitChunk(3, 3);
    EXPECT_FALSE(vbo.HasDrawableChunk());
    ASSERT_TRUE(vbo.ReserveChunk(kPositionAndColor, 3, 3, kDrawIndexedTriangles, &vertices, &indices));
    const uint16_t good[3] = {0, 1, 2};
    std::memcpy(indices, good, sizeof(good));
    vbo.CommitChunk(5, 9);
    EXPECT_EQ(vbo.GetVertexCount(), 3u);
    EXPECT_EQ(vbo.GetIndexCount(), 3u);
    EXPECT_TRUE(vbo.HasDrawableChunk());
    // The count covers both commits above, the dropped one and the cut one.
    EXPECT_EQ(log.Count(LogType::Error), 2);
    // A chunk beyond any geometry is refused.
    EXPECT_FALSE(vbo.ReserveChunk(kPositionAndColor | (1u << kVertexChannelTangent), 0xFFFFFFFFu, 0,
                                  kDrawTriangleStrip, &vertices, &indices));
    // The log keeps counting, so the refusal adds one to the earlier two. At 16 bytes or more per
    // vertex, the requested count would not fit a 32-bit byte size.
    EXPECT_EQ(log.Count(LogType::Error), 3);
}

class DynamicVertexBufferGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GfxDeviceGL& device = TestGLDevice();
        // Forgets the cached state first, so the settings below reach GL whatever an earlier test
        // left there.
        device.InvalidateState();
        device.DisableScissor();
        device.SetViewport(0, 0, device.GetCurrentTargetWidth(), device.GetCurrentTargetHeight());
        const float clear[4] = {0, 0, 0, 1};
        device.Clear(kGfxClearAll, clear, 1.0f, 0);
        device.SetBlendState(device.CreateBlendState(BlendStateDesc()), 0.0f);
        DepthStateDesc noDepth;
        // The cases all draw at depth 0 and clear only colour between them; with the default less
        // test, depth left by one case would reject the next.
        noDepth.depthFunc = kFuncDisabled;
        device.SetDepthState(device.CreateDepthState(noDepth));
        RasterStateDesc noCull;
        // The corners run counter-clockwise, which is a back face under the default winding, so
        // default culling would drop them.
        noCull.cullMode = kCullOff;
        device.SetRasterState(device.CreateRasterState(noCull));
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetProjectionMatrix(identity);
        device.SetViewMatrix(identity);
        device.SetWorldMatrix(identity);
        device.SetFFLighting(false, false, 0);
        const float white[4] = {1, 1, 1, 1};
        device.SetColor(white);
    }
};

// Every render mode draws its chunk from client memory and counts its primitives.
TEST_F(DynamicVertexBufferGLTest, RenderModesDrawTheirChunks)
{
    // Counter-clockwise from the lower left, in clip space because the matrices are identity. One
    // shared colour keeps interpolation from changing the expected pixel.
    const ColoredVertex corners[4] = {{-1, -1, 0, 30, 160, 90, 255}, {1, -1, 0, 30, 160, 90, 255},
                                      {1, 1, 0, 30, 160, 90, 255},   {-1, 1, 0, 30, 160, 90, 255}};
    struct Case
    {
        int32_t mode;
        // Picks corners in the order they are written to the chunk. The indices then count within
        // the chunk: in the first case index 2 means corner 3.
        std::vector<int> vertexOrder;
        std::vector<uint16_t> indices;
        int primitives;
        bool fillsScreen;
    };
    // Strips use the order 0, 1, 3, 2 so that triangles 0-1-3 and 1-3-2 tile the screen; 0, 1, 2,
    // 3 would overlap and leave a gap. A strip of four gives 4 - 2 = 2 triangles, and so does one
    // quad.
    const Case cases[] = {
        {kDrawIndexedTriangles, {0, 1, 3}, {0, 1, 2}, 1, false},
        {kDrawTriangleStrip, {0, 1, 3, 2}, {}, 2, true},
        {kDrawQuads, {0, 1, 2, 3}, {}, 2, true},
        {kDrawIndexedTriangleStrip, {0, 1, 3, 2}, {0, 1, 2, 3}, 2, true},
        {6, {0, 1, 2, 3}, {0, 1, 2, 0, 2, 3}, 2, true},
    };
    GfxDeviceGL& device = TestGLDevice();
    VertexChannelBindings bindings;
    bindings.Bind(kVertexChannelVertex, kVertexTargetVertex);
    bindings.Bind(kVertexChannelColor, kVertexTargetColor);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode);
        const float clear[4] = {0, 0, 0, 1};
        device.Clear(kGfxClearColor, clear, 1.0f, 0);
        DynamicVBO& vbo = device.GetDynamicVBO();
        void* vertices = nullptr;
        void* indices = nullptr;
        ASSERT_TRUE(vbo.ReserveChunk(kPositionAndColor, (uint32_t)c.vertexOrder.size(), (uint32_t)c.indices.size(), c.mode,
                                     &vertices, &indices));
        ColoredVertex* out = static_cast<ColoredVertex*>(vertices);
        for (size_t i = 0; i < c.vertexOrder.size(); ++i)
            out[i] = corners[c.vertexOrder[i]];
        // Unindexed modes get a null index pointer, so there is nothing to copy to.
        if (!c.indices.empty())
            std::memcpy(indices, c.indices.data(), c.indices.size() * 2);
        vbo.CommitChunk((uint32_t)c.vertexOrder.size(), (uint32_t)c.indices.size());
        // Counting starts after the clear and the commit, so the counters hold DrawChunk's work
        // alone.
        device.ResetFrameStats();
        device.BeginFrameStats();
        vbo.DrawChunk(bindings);
        device.EndFrameStats();
        EXPECT_EQ(device.GetFrameStats().counters.drawCalls, 1);
        EXPECT_EQ(device.GetFrameStats().counters.triangles, c.primitives);
        EXPECT_TRUE(PixelNear(ReadPixel(2, 2), 30, 160, 90, 255));
        // This pixel lies by corner 2, opposite the first one read. The single triangle 0-1-3
        // covers only the half around corner 0, so here it must leave the clear colour.
        const Pixel far = ReadPixel(device.GetCurrentTargetWidth() - 3, device.GetCurrentTargetHeight() - 3);
        EXPECT_TRUE(c.fillsScreen ? PixelNear(far, 30, 160, 90, 255) : PixelNear(far, 0, 0, 0, 255));
    }
}
} // namespace
