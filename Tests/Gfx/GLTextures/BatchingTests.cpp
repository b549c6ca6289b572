/*
 * Draws coloured quads, sprites and simple shapes through the test GL device into a 64 by 64 pixel
 * viewport and checks pixels, index lists and frame counters. The batching tests share a fixture
 * that uploads a 4 by 4 grid of quads to one vertex buffer and can draw it mesh by mesh as the
 * reference image. A batch runs as begin, add meshes, end, and the counters are read after the end
 * call. Each frame starts with a helper that resets the device, clears the target and restarts the
 * counters, so results do not carry over from one frame to the next.
 */
#include "Gfx/GLTextures/TextureTestSupport.h"

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Gfx/GfxDeviceBatching.h"
#include "Runtime/Gfx/VBO.h"

namespace
{
// One bit per channel; the same mask describes the vertex stream in the upload and the channels a
// dynamic batch is asked to hold.
const uint32_t kPositionAndColor = (1u << kVertexChannelVertex) | (1u << kVertexChannelColor);
enum { kGrid = 4, kMeshes = kGrid * kGrid };

// Tightly laid out as 12 bytes of position and 4 bytes of colour, which the channel offsets in
// QuadMeshes depend on.
struct Vertex
{
    float x, y, z;
    uint8_t r, g, b, a;
};

// kMeshes unit quads (two triangles each, vertices at +-0.5), each its own colour, in one vertex
// array; mesh i owns vertices 4i..4i+3 and indices 6i..6i+5 (which name its own vertices).
struct QuadMeshes
{
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<Matrix4x4f> worlds;
    // upload and indexData hold raw pointers into the vectors above. Editing elements in place is
    // fine, but growing a vector or copying the struct would leave them pointing at other or freed
    // storage.
    VertexUploadData upload;
    IndexUploadData indexData;
    VertexChannelBindings bindings;

    QuadMeshes()
    {
        for (int i = 0; i < kMeshes; ++i)
        {
            // With i up to 15 the channels stay within a byte: red ends at 235, green at 35 and
            // blue at 240, so no two meshes share a colour.
            const uint8_t r = (uint8_t)(40 + i * 13), g = (uint8_t)(200 - i * 11), b = (uint8_t)(i * 16);
            const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
            // Indices are absolute within the shared array: mesh 2 has base 8 and gets 8, 9, 10,
            // 8, 10, 11.
            const uint16_t base = (uint16_t)vertices.size();
            for (const auto& c : corners)
                vertices.push_back(Vertex{c[0], c[1], 0, r, g, b, 255});
            for (uint16_t k : {0, 1, 2, 0, 2, 3})
                indices.push_back((uint16_t)(base + k));
            // Quarter-size quads on a grid; every coordinate is an exact binary fraction, so the
            // CPU and the GPU transform them to the same pixels.
            Matrix4x4f world;
            world.SetIdentity();
            world.Get(0, 0) = world.Get(1, 1) = 0.25f;
            // Centres fall at -0.75, -0.25, 0.25 and 0.75. In 64 pixels the first is at pixel 8
            // and, with a half size of 0.125 or 4 pixels, covers 4 to 11, leaving a gap of 8
            // pixels before the next quad.
            world.Get(0, 3) = -0.75f + 0.5f * (float)(i % kGrid);
            world.Get(1, 3) = -0.75f + 0.5f * (float)(i / kGrid);
            worlds.push_back(world);
        }
        // The colour starts at byte 12, after three floats, and counts as one element of a packed
        // colour format.
        upload.channels[kVertexChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        upload.channels[kVertexChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 1};
        upload.streams[0].channelMask = kPositionAndColor;
        upload.streams[0].stride = sizeof(Vertex);
        // Taken only after the loop, because push_back may move the storage while the vectors
        // grow.
        upload.buffer = reinterpret_cast<const uint8_t*>(vertices.data());
        upload.bufferSize = (uint32_t)(vertices.size() * sizeof(Vertex));
        upload.vertexCount = (uint32_t)vertices.size();
        indexData.indices = indices.data();
        indexData.indexCount = (uint32_t)indices.size();
        indexData.primitiveKindMask = 1u << kPrimitiveKindTriangles;
        bindings.Bind(kVertexChannelVertex, kVertexTargetVertex);
        bindings.Bind(kVertexChannelColor, kVertexTargetColor);
    }
};

std::vector<uint8_t> Screen64()
{
    std::vector<uint8_t> pixels(64 * 64 * 4);
    // A non-fatal check, since gtest's ASSERT macros cannot be used in a function that returns a
    // value. A failed capture is reported and the caller still gets a buffer of full size.
    EXPECT_TRUE(TestGLDevice().CaptureScreenshot(0, 0, 64, 64, pixels.data()));
    return pixels;
}

void BeginFrame64()
{
    GfxDeviceGL& device = TestGLDevice();
    ResetTestDeviceState();
    device.SetViewport(0, 0, 64, 64);
    device.Clear(kGfxClearColor, kBlack, 1.0f, 0);
    // Restarting the counters after the clear makes them cover just the draws that the test issues
    // next.
    device.ResetFrameStats();
    device.BeginFrameStats();
}

class Batching : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_VBO = TestGLDevice().CreateVBO();
        m_VBO->UpdateVertexData(m_Meshes.upload);
        m_VBO->UpdateIndexData(m_Meshes.indexData);
    }
    void TearDown() override
    {
        // Ends the frame for tests that leave it open, including those that stop early on a failed
        // ASSERT.
        TestGLDevice().EndFrameStats();
        TestGLDevice().DeleteVBO(m_VBO);
        ResetTestDeviceState();
        // Checked last so that GL errors raised by the clean-up above also fail the test.
        EXPECT_EQ(gGL.glGetError(), (GLenum)GL_NO_ERROR);
    }
    // Every mesh with its own matrix and draw call.
    std::vector<uint8_t> DrawOneByOne(int32_t& drawCalls)
    {
        GfxDeviceGL& device = TestGLDevice();
        BeginFrame64();
        for (int i = 0; i < kMeshes; ++i)
        {
            device.SetWorldMatrix(m_Meshes.worlds[i]);
            // The index offset is in bytes, the other numbers are counts: mesh 3 starts at byte 36
            // (18 indices of 2 bytes) and uses 4 vertices from vertex 12.
            m_VBO->DrawVBO(m_Meshes.bindings, (uint32_t)i * 12, 6, kPrimitiveKindTriangles, (uint32_t)i * 4, 4);
        }
        drawCalls = device.GetFrameStats().counters.drawCalls;
        device.EndFrameStats();
        return Screen64();
    }

    QuadMeshes m_Meshes;
    VBO* m_VBO = nullptr;
};

// Small meshes batched into the dynamic buffer show the same pixels as drawn one by one, with one
// draw call instead of one per mesh.
TEST_F(Batching, DynamicBatchDrawsTheSamePixelsWithOneCall)
{
    GfxDeviceGL& device = TestGLDevice();
    int32_t separateCalls = 0;
    const std::vector<uint8_t> separate = DrawOneByOne(separateCalls);
    EXPECT_EQ(separateCalls, kMeshes);

    BeginFrame64();
    // Reserves exactly the room that all 16 meshes need, 64 vertices and 96 indices, so the last
    // mesh must still fit.
    ASSERT_TRUE(device.BeginDynamicBatching(m_Meshes.bindings, kPositionAndColor, kMeshes * 4, kMeshes * 6,
                                            kPrimitiveKindTriangles));
    for (int i = 0; i < kMeshes; ++i)
        EXPECT_EQ(device.DynamicBatchMesh(m_Meshes.worlds[i], m_Meshes.upload, (uint32_t)i * 4, 4, m_Meshes.indexData,
                                          (uint32_t)i * 12, 6), 4);
    device.EndDynamicBatching(0);
    const DeviceFrameStats::Counters counters = device.GetFrameStats().counters;
    device.EndFrameStats();
    EXPECT_EQ(counters.drawCalls, 1);
    EXPECT_EQ(counters.batches, 1);
    EXPECT_EQ(counters.batchedDrawCalls, kMeshes);
    EXPECT_EQ(counters.batchedTriangles, kMeshes * 2);
    EXPECT_EQ(counters.batchedVertices, kMeshes * 4);
    const std::vector<uint8_t> batched = Screen64();
    // An exact comparison with no tolerance; it relies on the binary fractions chosen in
    // QuadMeshes.
    EXPECT_TRUE(batched == separate);
    // The pattern is really there: a quad's centre in its colour, the gaps black.
    const size_t centre = ((size_t)8 * 64 + 8) * 4;
    EXPECT_EQ(batched[centre], 40);
    EXPECT_EQ(batched[centre + 1], 200);
    EXPECT_EQ(batched[0], 0);
}

// Sub-meshes of one buffer drawn with one index list show the same pixels.
TEST_F(Batching, StaticBatchDrawsTheSamePixelsWithOneCall)
{
    GfxDeviceGL& device = TestGLDevice();
    // Static batches share one matrix: the meshes are placed in the vertex data itself.
    QuadMeshes placed;
    for (int i = 0; i < kMeshes; ++i)
        for (int k = 0; k < 4; ++k)
        {
            Vertex& v = placed.vertices[(size_t)i * 4 + k];
            // Moves the corners in place, so placed.upload still points at valid data and needs no
            // update.
            const Vector3f p = placed.worlds[i].MultiplyPoint3(Vector3f(v.x, v.y, v.z));
            v.x = p.x, v.y = p.y, v.z = p.z;
        }
    // Only the vertices are replaced; the indices uploaded in SetUp still match because both
    // QuadMeshes build the same list.
    m_VBO->UpdateVertexData(placed.upload);
    Matrix4x4f identity;
    identity.SetIdentity();
    // DrawOneByOne reads these matrices. Left as they were, they would apply the grid placement a
    // second time to vertices that already contain it.
    for (Matrix4x4f& w : m_Meshes.worlds)
        w = identity;
    int32_t separateCalls = 0;
    const std::vector<uint8_t> separate = DrawOneByOne(separateCalls);

    BeginFrame64();
    device.BeginStaticBatching(placed.bindings, kPrimitiveKindTriangles);
    for (int i = 0; i < kMeshes; ++i)
        device.StaticBatchMesh((uint32_t)i * 4, 4, placed.indexData, (uint32_t)i * 12, 6);
    // The buffer and the single matrix are given only here, so the calls above just collect index
    // ranges.
    device.EndStaticBatching(*m_VBO, identity, 0);
    const DeviceFrameStats::Counters counters = device.GetFrameStats().counters;
    device.EndFrameStats();
    EXPECT_EQ(counters.drawCalls, 1);
    EXPECT_EQ(counters.batchedDrawCalls, kMeshes);
    EXPECT_TRUE(Screen64() == separate);
    EXPECT_EQ(separateCalls, kMeshes);
}

// Index lists: strips are stitched with degenerate triangles, quads become two triangles each, an
// empty batch draws nothing, and meshes outside their data or the reserved room are refused.
TEST_F(Batching, IndexRulesAndRefusedMeshes)
{
    uint16_t list[16] = {};
    const uint16_t a[3] = {0, 1, 2}, b[4] = {3, 4, 5, 6};
    uint32_t count = AppendStripIndices(list, 0, a, 3, true, 0);
    count = AppendStripIndices(list, count, b, 4, true, 0);
    EXPECT_EQ(count, 10u);
    // The first strip's 2 and the second's 3 are repeated to join them. As the first strip has an
    // odd length, one more 2 is added, so the second strip starts at position 6, an even one, and
    // keeps its winding.
    const uint16_t expected[10] = {0, 1, 2, 2, 2, 3, 3, 4, 5, 6};
    EXPECT_EQ(std::vector<uint16_t>(list, list + 10), std::vector<uint16_t>(expected, expected + 10));

    GfxDeviceGL& device = TestGLDevice();
    // A quad mesh of 8 indices contributes 12.
    std::vector<uint16_t> quads = {0, 1, 2, 3, 4, 5, 6, 7};
    IndexUploadData quadIndices{quads.data(), 8, 1u << kPrimitiveKindQuads};
    Matrix4x4f identity;
    identity.SetIdentity();
    BeginFrame64();
    // The room of 8 indices is enough for a mesh that ends up as 12, so for quads it is counted in
    // source indices.
    ASSERT_TRUE(device.BeginDynamicBatching(m_Meshes.bindings, kPositionAndColor, 8, 8, kPrimitiveKindQuads));
    EXPECT_EQ(device.DynamicBatchMesh(identity, m_Meshes.upload, 0, 8, quadIndices, 0, 8), 8);
    device.EndDynamicBatching(0);
    EXPECT_EQ(device.GetDynamicVBO().GetIndexCount(), 12u);
    EXPECT_EQ(device.GetFrameStats().counters.batchedTriangles, 4);

    // Strips in a dynamic batch are stitched and rebased after the batch's vertices.
    const uint16_t strips[7] = {0, 1, 2, 4, 5, 6, 7};
    IndexUploadData stripIndices{strips, 7, 1u << kPrimitiveKindTriangleStrip};
    ASSERT_TRUE(device.BeginDynamicBatching(m_Meshes.bindings, kPositionAndColor, 8, 16, kPrimitiveKindTriangleStrip));
    EXPECT_EQ(device.DynamicBatchMesh(identity, m_Meshes.upload, 0, 3, stripIndices, 0, 3), 3);
    // Byte offset 6 skips the first three indices. Source vertex 4 becomes 4 - 4 + 3 = 3, since
    // the batch already holds three vertices; the room of 16 indices also covers the three
    // stitching ones.
    EXPECT_EQ(device.DynamicBatchMesh(identity, m_Meshes.upload, 4, 4, stripIndices, 6, 4), 4);
    device.EndDynamicBatching(0);
    ASSERT_EQ(device.GetDynamicVBO().GetIndexCount(), 10u);
    const uint16_t* stitched = device.GetDynamicVBO().GetIndexMemory();
    EXPECT_EQ(std::vector<uint16_t>(stitched, stitched + 10), (std::vector<uint16_t>{0, 1, 2, 2, 2, 3, 3, 4, 5, 6}));
    EXPECT_EQ(device.GetDynamicVBO().GetRenderMode(), (int32_t)kDrawIndexedTriangleStrip);

    // Nothing added: an empty chunk, no draw.
    const int32_t calls = device.GetFrameStats().counters.drawCalls;
    ASSERT_TRUE(device.BeginDynamicBatching(m_Meshes.bindings, kPositionAndColor, 8, 12, kPrimitiveKindTriangles));
    device.EndDynamicBatching(0);
    EXPECT_EQ(device.GetFrameStats().counters.drawCalls, calls);

    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_TRUE(device.BeginDynamicBatching(m_Meshes.bindings, kPositionAndColor, 8, 12, kPrimitiveKindTriangles));
    // Vertices 62 to 65 run past the 64 in the upload.
    EXPECT_EQ(device.DynamicBatchMesh(identity, m_Meshes.upload, kMeshes * 4 - 2, 4, m_Meshes.indexData, 0, 6), 0);
    // The index data is 192 bytes long; six indices from byte 186 would end at 198.
    EXPECT_EQ(device.DynamicBatchMesh(identity, m_Meshes.upload, 0, 4, m_Meshes.indexData, kMeshes * 12 - 6, 6), 0);
    EXPECT_EQ(device.DynamicBatchMesh(identity, m_Meshes.upload, 4, 4, m_Meshes.indexData, 0, 6), 0); // indices name vertices 0-3
    EXPECT_EQ(device.DynamicBatchMesh(identity, m_Meshes.upload, 0, 4, m_Meshes.indexData, 0, 6), 4);
    EXPECT_EQ(device.DynamicBatchMesh(identity, m_Meshes.upload, 4, 4, m_Meshes.indexData, 12, 6), 4);
    EXPECT_EQ(device.DynamicBatchMesh(identity, m_Meshes.upload, 8, 4, m_Meshes.indexData, 24, 6), 0); // full
    device.EndDynamicBatching(0);
    // One message for each of the four refused meshes. The totals below show that a refusal adds
    // nothing and leaves the batch usable for later meshes.
    EXPECT_EQ(log.Texts().size(), 4u);
    EXPECT_EQ(device.GetDynamicVBO().GetVertexCount(), 8u);
    EXPECT_EQ(device.GetDynamicVBO().GetIndexCount(), 12u);
}

// Sprites: position, colour and uv from the sprite, indices rebased after the batch's vertices.
TEST_F(Batching, SpritesJoinADynamicBatch)
{
    GfxDeviceGL& device = TestGLDevice();
    const SpriteVertex corners[4] = {{-1, -1, 0, 0, 0}, {0, -1, 0, 1, 0}, {0, 0, 0, 1, 1}, {-1, 0, 0, 0, 1}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    SpriteRenderData sprite;
    sprite.vertices = corners;
    sprite.vertexCount = 4;
    sprite.indices = indices;
    sprite.indexCount = 6;
    VertexChannelBindings bindings;
    bindings.Bind(kVertexChannelVertex, kVertexTargetVertex);
    bindings.Bind(kVertexChannelColor, kVertexTargetColor);
    // The mask also asks for texture coordinates, while the bindings cover only position and
    // colour.
    const uint32_t mask = kPositionAndColor | (1u << kVertexChannelTexCoord0);
    Matrix4x4f shift;
    shift.SetIdentity();
    shift.Get(0, 3) = 1.0f;
    shift.Get(1, 3) = 1.0f;
    BeginFrame64();
    ASSERT_TRUE(device.BeginDynamicBatching(bindings, mask, 8, 12, kPrimitiveKindTriangles));
    // With a null matrix the corners are used as they are, filling clip space from -1 to 0, or
    // pixels 0 to 31; the shift moves the second sprite to pixels 32 to 63.
    device.DynamicBatchSprite(nullptr, &sprite, ColorRGBA32(255, 0, 0, 255));
    device.DynamicBatchSprite(&shift, &sprite, ColorRGBA32(0, 255, 0, 255));
    device.EndDynamicBatching(0);
    EXPECT_EQ(device.GetFrameStats().counters.drawCalls, 1);
    // The seventh index is the second sprite's first one: 0 plus the 4 vertices of the first
    // sprite.
    EXPECT_EQ(device.GetDynamicVBO().GetIndexMemory()[6], 4);
    EXPECT_TRUE(PixelNear(ReadPixel(16, 16), 255, 0, 0, 255));
    EXPECT_TRUE(PixelNear(ReadPixel(48, 48), 0, 255, 0, 255));
    EXPECT_TRUE(PixelNear(ReadPixel(48, 16), 0, 0, 0, 255));
}

// The immediate shapes: a cube of half edge scale, a dodecahedron around a sphere of radius
// scale, and an unknown shape that draws nothing.
TEST(ImmediateShape, CubeBallAndUnknownShape)
{
    GfxDeviceGL& device = TestGLDevice();
    EXPECT_EQ(GetImmediateShapeTriangleCount(0), 12);
    EXPECT_EQ(GetImmediateShapeTriangleCount(1), 36);
    const struct
    {
        int shape;
        int triangles;
        // The cube's edge is at column 32 + 16 = 48, between 46 and 49. The dodecahedron encloses
        // the sphere, so 46 is inside; its corners reach about 1.26 times the radius, roughly
        // column 52, so 54 is outside.
        int insideX, outsideX; // pixel columns on the middle row
    } shapes[] = {{0, 12, 46, 49}, {1, 36, 46, 54}};
    for (const auto& s : shapes)
    {
        SCOPED_TRACE(s.shape);
        BeginFrame64();
        // The shape call takes no colour, so the expected yellow comes from GL's current colour
        // set here, after the frame's reset.
        gGL.glColor4f(1, 1, 0, 1);
        device.ImmediateShape(0, 0, 0, 0.5f, s.shape); // 0.5 of clip space: 16 pixels
        EXPECT_EQ(device.GetFrameStats().counters.triangles, s.triangles);
        device.EndFrameStats();
        EXPECT_TRUE(PixelNear(ReadPixel(32, 32), 255, 255, 0, 255));
        EXPECT_TRUE(PixelNear(ReadPixel(s.insideX, 32), 255, 255, 0, 255));
        EXPECT_TRUE(PixelNear(ReadPixel(s.outsideX, 32), 0, 0, 0, 255));
    }
    BeginFrame64();
    LogCapture log(LogCapture::kQuietConsole);
    device.ImmediateShape(0, 0, 0, 0.5f, 2);
    EXPECT_EQ(device.GetFrameStats().counters.drawCalls, 0);
    device.EndFrameStats();
    // Fatal on purpose: reading the first text below needs at least one entry.
    ASSERT_EQ(log.Texts().size(), 1u);
    EXPECT_EQ(log.Texts()[0], "Unknown ImmediateShape");
    EXPECT_TRUE(PixelNear(ReadPixel(32, 32), 0, 0, 0, 255));
}
} // namespace
