// The base bodies on the device that draws nothing: uploads and surfaces are no-ops with null
// answers, and dynamic batching still writes the transformed vertices into the dynamic buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Gfx/GfxDeviceBatching.h"
#include "Runtime/Gfx/GfxDeviceNull.h"

namespace
{
TEST(NullDevice, TexturesAndSurfacesAreNoOps)
{
    GfxNullDevice device;
    const uint8_t pixels[16] = {};
    device.UploadTexture2D(20, kTexDimension2D, pixels, sizeof(pixels), 2, 2, 4, 1, 1, 0, 0, 0);
    EXPECT_EQ(device.GetNativeTexturePointer(20), 0);
    EXPECT_FALSE(device.CreateRenderColorSurface(21, 8, 8, 1, 0, 2, 0, 0).IsValid());
    EXPECT_FALSE(device.CreateRenderDepthSurface(0, 8, 8, 1, 2, 2, 0).IsValid());
    SurfaceHandle none;
    EXPECT_FALSE(device.SetRenderTargets(1, &none, none, 0, -1));
    GfxImageTarget image;
    EXPECT_FALSE(device.ReadPixelsToImage(image, 0, 0, 1, 1, 0, 0));
}

// Positions through the matrix, normals and tangents through its rotation rescaled by the first
// column's length, colours and texture coordinates copied; indices rebased after the batch's vertices.
TEST(NullDevice, DynamicBatchWritesTransformedVertices)
{
    struct Source
    {
        float position[3];
        float normal[3];
        uint8_t color[4];
        float uv[2];
        float tangent[4];
    };
    const Source vertices[3] = {{{1, 0, 0}, {0, 1, 0}, {10, 20, 30, 40}, {0.25f, 0.5f}, {1, 0, 0, -1}},
                                {{0, 1, 0}, {1, 0, 0}, {1, 2, 3, 4}, {1, 1}, {0, 1, 0, 1}},
                                {{0, 0, 1}, {0, 0, 1}, {5, 6, 7, 8}, {0, 0}, {0, 0, 1, 1}}};
    VertexUploadData upload;
    upload.channels[kVertexChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    upload.channels[kVertexChannelNormal] = ChannelInfo{0, 12, kChannelFormatFloat, 3};
    upload.channels[kVertexChannelColor] = ChannelInfo{0, 24, kChannelFormatColor, 1};
    upload.channels[kVertexChannelTexCoord0] = ChannelInfo{0, 28, kChannelFormatFloat, 2};
    upload.channels[kVertexChannelTangent] = ChannelInfo{0, 36, kChannelFormatFloat, 4};
    upload.streams[0].channelMask = 0x2F;
    upload.streams[0].stride = sizeof(Source);
    upload.buffer = reinterpret_cast<const uint8_t*>(vertices);
    upload.bufferSize = sizeof(vertices);
    upload.vertexCount = 3;
    const uint16_t indices[3] = {0, 1, 2};
    const IndexUploadData indexData{indices, 3, 1};

    // Scale 2, a quarter turn about z, then a move by (5, 0, 0).
    Matrix4x4f m;
    m.SetZero();
    m.Get(0, 1) = -2.0f;
    m.Get(1, 0) = 2.0f;
    m.Get(2, 2) = 2.0f;
    m.Get(3, 3) = 1.0f;
    m.Get(0, 3) = 5.0f;

    GfxNullDevice device;
    VertexChannelBindings bindings;
    bindings.Bind(kVertexChannelVertex, kVertexTargetVertex);
    // Everything but the second texture coordinate: 12 + 12 + 4 + 8 + 16 bytes.
    const uint32_t mask = 0x2F;
    ASSERT_TRUE(device.BeginDynamicBatching(bindings, mask, 6, 6, kPrimitiveKindTriangles));
    EXPECT_EQ(device.DynamicBatchMesh(m, upload, 0, 3, indexData, 0, 3), 3);
    EXPECT_EQ(device.DynamicBatchMesh(m, upload, 0, 3, indexData, 0, 3), 3);
    device.EndDynamicBatching(0);
    const DynamicVBO& vbo = device.GetDynamicVBO();
    ASSERT_EQ(vbo.GetStride(), 52u);
    ASSERT_EQ(vbo.GetVertexCount(), 6u);
    ASSERT_EQ(vbo.GetIndexCount(), 6u);
    EXPECT_EQ(vbo.GetIndexMemory()[3], 3);
    EXPECT_EQ(vbo.GetIndexMemory()[5], 5);

    const uint8_t* v = vbo.GetVertexMemory();
    float f[13];
    std::memcpy(f, v, 12);
    EXPECT_FLOAT_EQ(f[0], 5.0f); // (1, 0, 0) turned to (0, 2, 0), moved by 5
    EXPECT_FLOAT_EQ(f[1], 2.0f);
    std::memcpy(f, v + 12, 12);
    EXPECT_NEAR(f[0], -1.0f, 1e-6); // (0, 1, 0) turned, unscaled
    EXPECT_NEAR(f[1], 0.0f, 1e-6);
    EXPECT_EQ(v[24], 10);
    EXPECT_EQ(v[27], 40);
    std::memcpy(f, v + 28, 8);
    EXPECT_FLOAT_EQ(f[0], 0.25f);
    EXPECT_FLOAT_EQ(f[1], 0.5f);
    std::memcpy(f, v + 36, 16);
    EXPECT_NEAR(f[0], 0.0f, 1e-6);
    EXPECT_NEAR(f[1], 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(f[3], -1.0f); // the tangent's sign is copied
    // The second copy of the mesh lies after the first.
    std::memcpy(f, v + 52 * 5, 12);
    EXPECT_FLOAT_EQ(f[0], 5.0f);
    EXPECT_FLOAT_EQ(f[2], 2.0f);
}
} // namespace
