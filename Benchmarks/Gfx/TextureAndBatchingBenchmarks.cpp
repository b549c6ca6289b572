// Textures and batching on the OpenGL device (surfaceless llvmpipe context):
// - a 2048 x 2048 RGBA32 upload through the device against the same glTexImage2D made directly
//   (the device adds its checks, the memory fit and the name mapping; goal: at most 1.2 times);
// - 2,000 small meshes drawn one by one from a vertex buffer against the same meshes in dynamic
//   batches (transformed on the CPU into the dynamic buffer, one draw per batch).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Gfx/GL/GLContext.h"
#include "Runtime/Gfx/GL/GLEntryPoints.h"
#include "Runtime/Gfx/GL/GfxDeviceGL.h"
#include "Runtime/Gfx/GL/TextureFormatsGL.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GfxDeviceBatching.h"
#include "Runtime/Gfx/GraphicsCaps.h"

namespace
{
// Measures two things on one shared device, created on first use and remembered even when creation
// fails: uploading a large texture, and drawing many small meshes. Each is done two ways on the
// same data: uploads through the device or by direct GL calls, meshes by one draw each or gathered
// into dynamic batches. Pixels, buffers and matrices are built before timing starts, so the loops
// cover the upload or the drawing alone. Each iteration waits for or finishes the rendering before
// it ends, so work does not pile up across iterations.
GfxDeviceGL* GetTextureBenchDevice()
{
    static GfxDeviceGL* s_Device = [] {
        GfxDeviceGL* device = CreateOpenGLDevice();
        if (device != nullptr)
            SetGfxDevice(device);
        return device;
    }();
    return s_Device;
}

constexpr int kTextureSize = 2048;

// Built on first use and kept, so both upload benchmarks send the same 2048 * 2048 * 4 =
// 16,777,216 bytes.
const std::vector<uint8_t>& TexturePixels()
{
    static const std::vector<uint8_t> pixels = [] {
        std::vector<uint8_t> p((size_t)kTextureSize * kTextureSize * 4);
        // The cast keeps the low 8 bits: byte 37 gets 259, stored as 3. As 7 is odd, all 256
        // values appear before the pattern repeats.
        for (size_t i = 0; i < p.size(); ++i)
            p[i] = (uint8_t)(i * 7);
        return p;
    }();
    return pixels;
}

void BM_TextureUploadThroughTheDevice(benchmark::State& state)
{
    GfxDeviceGL* device = GetTextureBenchDevice();
    if (device == nullptr)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    // Room for the texture in the memory the fit allows.
    GetGraphicsCaps().graphicsMemorySize = 1024.0f;
    const std::vector<uint8_t>& pixels = TexturePixels();
    // One id serves the whole run, so iterations after the first upload again to the same texture.
    const TextureID id = device->CreateTextureID();
    for (auto _ : state)
    {
        device->UploadTexture2D(id, kTexDimension2D, pixels.data(), pixels.size(), kTextureSize, kTextureSize,
                                kTexFormatRGBA32, 1, 1, 0, 0, 0);
        // Same wait as in the direct version; without it on both sides, one could be timed for
        // queueing and the other for the whole transfer.
        gGL.glFinish();
    }
    device->DeleteTexture(id);
    state.SetBytesProcessed(state.iterations() * (int64_t)pixels.size());
}
BENCHMARK(BM_TextureUploadThroughTheDevice)->Unit(benchmark::kMillisecond);

void BM_TextureUploadWithDirectGLCalls(benchmark::State& state)
{
    if (GetTextureBenchDevice() == nullptr)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    const std::vector<uint8_t>& pixels = TexturePixels();
    GLuint name = 0;
    gGL.glGenTextures(1, &name);
    for (auto _ : state)
    {
        gGL.glActiveTextureARB(GL_TEXTURE0_ARB);
        gGL.glBindTexture(GL_TEXTURE_2D, name);
        // Pixel store settings persist in the context, so both are set before the upload: row
        // length 0 means rows are as wide as the image, and alignment 1 means no padding between
        // them.
        gGL.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        gGL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gGL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTextureSize, kTextureSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        gGL.glFinish();
    }
    gGL.glDeleteTextures(1, &name);
    state.SetBytesProcessed(state.iterations() * (int64_t)pixels.size());
}
BENCHMARK(BM_TextureUploadWithDirectGLCalls)->Unit(benchmark::kMillisecond);

constexpr int kMeshCount = 2000;

// The layout is described by hand in SmallMeshes: position at byte 0, colour at byte 12 after
// three floats. Moving or adding a field means changing those offsets as well.
struct Vertex
{
    float x, y, z;
    uint8_t r, g, b, a;
};

// 2,000 quads of a few pixels each in one buffer, each with its own world matrix.
struct SmallMeshes
{
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<Matrix4x4f> worlds;
    // Both descriptions point into the vectors above instead of owning data. The vectors must not
    // grow after the constructor, and a copy of this struct would still point at the original's
    // storage.
    VertexUploadData upload;
    IndexUploadData indexData;
    VertexChannelBindings bindings;

    SmallMeshes()
    {
        // Every mesh names its own 4 vertices; 16-bit indices hold 16,384 vertices, so the meshes
        // share 64 vertex blocks (mesh i uses block i % 64).
        for (int block = 0; block < 64; ++block)
        {
            const float c[4][2] = {{0, 0}, {0.01f, 0}, {0.01f, 0.01f}, {0, 0.01f}};
            for (const auto& p : c)
                vertices.push_back(Vertex{p[0], p[1], 0, (uint8_t)(block * 4), 128, 200, 255});
            // Indices are absolute within the shared buffer: block 63 starts at vertex 252 and
            // ends at 255. The same product is used as the red value, which still fits in a byte.
            const uint16_t base = (uint16_t)(block * 4);
            // Two triangles sharing the diagonal from corner 0 to corner 2.
            for (uint16_t k : {0, 1, 2, 0, 2, 3})
                indices.push_back((uint16_t)(base + k));
        }
        for (int i = 0; i < kMeshCount; ++i)
        {
            Matrix4x4f world;
            world.SetIdentity();
            // Lays the meshes out in rows of 48. Mesh 100 is column 4 of row 2, at x = -0.79, y =
            // -0.86; the last row is 41, at y = 0.895, so all stay inside the -1 to 1 view.
            world.Get(0, 3) = -0.95f + 0.04f * (float)(i % 48);
            world.Get(1, 3) = -0.95f + 0.045f * (float)(i / 48);
            worlds.push_back(world);
        }
        upload.channels[kVertexChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        upload.channels[kVertexChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 1};
        upload.streams[0].channelMask = (1u << kVertexChannelVertex) | (1u << kVertexChannelColor);
        upload.streams[0].stride = sizeof(Vertex);
        // Taken only after the loops have filled the vectors, because push_back may move their
        // storage.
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

void PrepareBatchFrame(GfxDeviceGL& device)
{
    device.InvalidateState();
    device.SetViewport(0, 0, device.GetCurrentTargetWidth(), device.GetCurrentTargetHeight());
    Matrix4x4f identity;
    identity.SetIdentity();
    // With identity projection and view, the world translations are directly clip space positions.
    device.SetProjectionMatrix(identity);
    device.SetViewMatrix(identity);
    const float clear[4] = {0, 0, 0, 1};
    device.Clear(kGfxClearColor, clear, 1.0f, 0);
}

void BM_SmallMeshesOneByOne(benchmark::State& state)
{
    GfxDeviceGL* device = GetTextureBenchDevice();
    if (device == nullptr)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    SmallMeshes meshes;
    VBO* vbo = device->CreateVBO();
    // Uploaded once before timing; the loop only draws from the buffer, while the batching version
    // hands over its vertices again every iteration.
    vbo->UpdateVertexData(meshes.upload);
    vbo->UpdateIndexData(meshes.indexData);
    PrepareBatchFrame(*device);
    for (auto _ : state)
    {
        for (int i = 0; i < kMeshCount; ++i)
        {
            const int block = i % 64;
            device->SetWorldMatrix(meshes.worlds[i]);
            // The index start is in bytes: 6 indices of 2 bytes make 12 per block. Mesh 70 uses
            // block 6, so it starts at byte 72 and its vertices at 24.
            vbo->DrawVBO(meshes.bindings, (uint32_t)block * 12, 6, kPrimitiveKindTriangles, (uint32_t)block * 4, 4);
        }
        device->FinishRendering();
    }
    device->DeleteVBO(vbo);
    state.SetItemsProcessed(state.iterations() * kMeshCount);
}
BENCHMARK(BM_SmallMeshesOneByOne)->Unit(benchmark::kMillisecond);

void BM_SmallMeshesDynamicBatching(benchmark::State& state)
{
    GfxDeviceGL* device = GetTextureBenchDevice();
    if (device == nullptr)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    SmallMeshes meshes;
    PrepareBatchFrame(*device);
    const uint32_t mask = meshes.upload.streams[0].channelMask;
    // As the mesh batch renderer does: a batch closes before it would pass the index limit.
    const int perBatch = (int)(GetDynamicBatchingMaxIndices() / 6);
    for (auto _ : state)
    {
        for (int first = 0; first < kMeshCount; first += perBatch)
        {
            // The last batch takes what is left: with 900 per batch the counts would be 900, 900
            // and 200.
            const int count = kMeshCount - first < perBatch ? kMeshCount - first : perBatch;
            // The totals asked for must match what the inner loop adds, 4 vertices and 6 indices
            // per mesh.
            if (!device->BeginDynamicBatching(meshes.bindings, mask, (uint32_t)count * 4, (uint32_t)count * 6,
                                              kPrimitiveKindTriangles))
            {
                state.SkipWithError("the dynamic buffer refused the batch");
                // SkipWithError does not leave the loop by itself, so the function has to return.
                return;
            }
            for (int i = first; i < first + count; ++i)
            {
                // i counts over all meshes, not within the batch, so each mesh keeps the same
                // block and matrix as in the one-by-one version.
                const int block = i % 64;
                device->DynamicBatchMesh(meshes.worlds[i], meshes.upload, (uint32_t)block * 4, 4, meshes.indexData,
                                         (uint32_t)block * 12, 6);
            }
            device->EndDynamicBatching(0);
        }
        device->FinishRendering();
    }
    // Counts meshes, not batches, so the rate compares directly with the one-by-one benchmark.
    state.SetItemsProcessed(state.iterations() * kMeshCount);
}
BENCHMARK(BM_SmallMeshesDynamicBatching)->Unit(benchmark::kMillisecond);
} // namespace
