// The same scene on the OpenGL device (llvmpipe, surfaceless EGL) directly, through the client
// without a worker thread and through the threaded client: the read-back pixels are identical, and
// the threaded device hands its context back and forth between the threads.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Gfx/Threaded/ThreadedScene.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GL/GLContext.h"
#include "Runtime/Gfx/GL/VBOGL.h"
#include "Runtime/Gfx/GfxDeviceClient.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Support/LogCapture.h"

namespace
{
struct PixelAt
{
    int x, y;
    uint8_t r, g, b;
};

std::vector<uint8_t> RunOnGL(uint32_t flags, int32_t ringSize)
{
    GfxDevice* device = CreateGfxDevice(kGfxRendererOpenGL, flags, ringSize, nullptr);
    EXPECT_NE(device, nullptr) << flags;
    if (device == nullptr)
        return {};
    SetGfxDevice(device);
    std::vector<uint8_t> pixels = RunThreadedTestScene(*device);
    // Work that needs the context on this thread (a context switch): ownership moves over and back.
    EXPECT_TRUE(ActivateGraphicsContext(GetMasterGraphicsContext(), true, kGLContextKeepState)) << flags;
    std::vector<uint8_t> again(4);
    EXPECT_TRUE(device->CaptureScreenshot(40, 40, 1, 1, again.data()));
    EXPECT_EQ(again[0], pixels[(40 * 64 + 40) * 4]);
    SetGfxDevice(nullptr);
    KAVRA_DELETE(device, kMemGfxDevice);
    SetGfxDeviceMode(0);
    return pixels;
}
} // namespace

TEST(ThreadedGLDevice, EveryArrangementDrawsTheSamePixels)
{
    LogCapture log(LogCapture::kQuietConsole);
    const std::vector<uint8_t> direct = RunOnGL(kGfxCreateDirect, 0);
    ASSERT_EQ(direct.size(), 64u * 64 * 4 + 16 * 16 * 4);
    // The scene's shapes where they were drawn (rows bottom to top).
    const PixelAt expected[] = {
        {5, 5, 255, 0, 0},       // the immediate quad, left half
        {48, 40, 0, 255, 0},     // the buffer's triangle, top right
        {48, 20, 0, 0, 255},     // the same triangle refilled and moved down
        {48, 4, 255, 255, 255},  // the dynamic chunk
        {16, 40, 0, 255, 0},     // the dynamic batch: the triangle moved left
        {60, 31, 64, 128, 191},  // the clear colour
    };
    for (const PixelAt& p : expected)
    {
        const uint8_t* px = &direct[(p.y * 64 + p.x) * 4];
        EXPECT_NEAR(px[0], p.r, 2) << p.x << "," << p.y;
        EXPECT_NEAR(px[1], p.g, 2) << p.x << "," << p.y;
        EXPECT_NEAR(px[2], p.b, 2) << p.x << "," << p.y;
    }
    // The render texture's magenta, read back as ARGB.
    const uint8_t* rt = &direct[64 * 64 * 4 + (8 * 16 + 8) * 4];
    EXPECT_EQ(rt[0], 255);
    EXPECT_EQ(rt[1], 255);
    EXPECT_EQ(rt[2], 0);
    EXPECT_EQ(rt[3], 255);
    // The display list's yellow, blended twice over the red and green.
    const uint8_t* blended = &direct[(16 * 64 + 28) * 4];
    EXPECT_GT(blended[0], 200);
    EXPECT_GT(blended[1], 100);
    EXPECT_EQ(RunOnGL(0, 0), direct);
    EXPECT_EQ(RunOnGL(kGfxCreateThreaded, 0), direct);
    EXPECT_EQ(RunOnGL(kGfxCreateThreaded, 4096), direct);
    EXPECT_FALSE(log.Contains("Gfx command"));
    EXPECT_EQ(log.Count(LogType::Error), 0);
    ResetToMasterGraphicsContext();
    DestroyMasterGraphicsContext();
}

// A static buffer that gets its vertices and indices at once draws from the indices' place in
// every arrangement, the direct device's buffer holding both in one driver buffer.
TEST(ThreadedGLDevice, AStaticBufferUploadedWholeDrawsEverywhere)
{
    LogCapture log(LogCapture::kQuietConsole);
    const std::vector<SceneVertex> vertices = {{-1, -1, 0, 250, 0, 0, 255}, {1, -1, 0, 250, 0, 0, 255}, {-1, 1, 0, 250, 0, 0, 255}};
    // The second triangle (from byte 6) names the same vertices in another order.
    const uint16_t indices[6] = {0, 1, 2, 2, 0, 1};
    for (uint32_t flags : {(uint32_t)kGfxCreateDirect, 0u, (uint32_t)kGfxCreateThreaded})
    {
        SCOPED_TRACE(flags);
        GfxDevice* device = CreateGfxDevice(kGfxRendererOpenGL, flags, 0, nullptr);
        ASSERT_NE(device, nullptr);
        SetGfxDevice(device);
        GfxDevice& d = *device;
        d.BeginFrame();
        d.SetViewport(0, 0, 64, 64);
        d.DisableScissor();
        const float black[4] = {0, 0, 0, 1};
        d.Clear(kGfxClearAll, black, 1.0f, 0);
        Matrix4x4f identity;
        identity.SetIdentity();
        d.SetProjectionMatrix(identity);
        d.SetViewMatrix(identity);
        d.SetWorldMatrix(identity);
        d.SetBlendState(d.CreateBlendState(BlendStateDesc()), 0.0f);
        DepthStateDesc depthDesc;
        depthDesc.depthFunc = kFuncAlways;
        d.SetDepthState(d.CreateDepthState(depthDesc));
        RasterStateDesc rasterDesc;
        rasterDesc.cullMode = kCullOff;
        d.SetRasterState(d.CreateRasterState(rasterDesc));
        d.SetFFLighting(false, false, 0);
        VBO* vbo = d.CreateVBO();
        IndexUploadData indexData;
        indexData.indices = indices;
        indexData.indexCount = 6;
        indexData.primitiveKindMask = 1u << kPrimitiveKindTriangles;
        vbo->UpdateVertexAndIndexData(SceneUpload(vertices), indexData);
        EXPECT_EQ(vbo->GetRuntimeMemorySize(), (int32_t)(vertices.size() * sizeof(SceneVertex) + 12));
        if (flags == kGfxCreateDirect)
        {
            const VBOGL* gl = static_cast<const VBOGL*>(vbo);
            EXPECT_EQ(gl->GetVertexBufferName(), gl->GetIndexBufferName());
        }
        vbo->DrawVBO(ScenePositionAndColorBindings(), 6, 3, kPrimitiveKindTriangles, 0, 3);
        uint8_t inside[4] = {}, outside[4] = {};
        EXPECT_TRUE(d.CaptureScreenshot(4, 4, 1, 1, inside));
        EXPECT_TRUE(d.CaptureScreenshot(60, 60, 1, 1, outside));
        EXPECT_NEAR(inside[0], 250, 2);
        EXPECT_EQ(inside[1], 0);
        EXPECT_EQ(outside[0], 0);
        d.DeleteVBO(vbo);
        d.EndFrame();
        SetGfxDevice(nullptr);
        KAVRA_DELETE(device, kMemGfxDevice);
        SetGfxDeviceMode(0);
    }
    EXPECT_FALSE(log.Contains("Gfx command"));
    EXPECT_EQ(log.Count(LogType::Error), 0);
    ResetToMasterGraphicsContext();
    DestroyMasterGraphicsContext();
}

// A device texture's levels read back byte for byte in every arrangement (the threaded client
// waits for the worker and reads on the calling thread); a level the device does not hold as
// asked, or a format it converted for upload, reads nothing.
TEST(ThreadedGLDevice, TextureLevelsReadBackInEveryArrangement)
{
    LogCapture log(LogCapture::kQuietConsole);
    // 4 x 4 RGBA32 with its chain (4x4, 2x2, 1x1), texel bytes numbered.
    std::vector<uint8_t> chain((16 + 4 + 1) * 4);
    for (size_t i = 0; i < chain.size(); ++i)
        chain[i] = (uint8_t)(i * 7 + 3);
    std::vector<uint8_t> faces(6 * 16 * 4);
    for (size_t i = 0; i < faces.size(); ++i)
        faces[i] = (uint8_t)(i * 5 + 1);
    for (uint32_t flags : {(uint32_t)kGfxCreateDirect, 0u, (uint32_t)kGfxCreateThreaded})
    {
        SCOPED_TRACE(flags);
        GfxDevice* device = CreateGfxDevice(kGfxRendererOpenGL, flags, 0, nullptr);
        ASSERT_NE(device, nullptr);
        SetGfxDevice(device);
        GfxDevice& d = *device;
        const TextureID flat = d.CreateTextureID();
        d.UploadTexture2D(flat, kTexDimension2D, chain.data(), chain.size(), 4, 4, kTexFormatRGBA32, 3, 1, 0, 0, 0);
        const TextureID cube = d.CreateTextureID();
        d.UploadTextureCube(cube, faces.data(), faces.size(), 16 * 4, 4, kTexFormatRGBA32, 1, 1, 0);
        const size_t offsets[3] = {0, 64, 80}, sizes[3] = {64, 16, 4};
        for (int level = 0; level < 3; ++level)
        {
            std::vector<uint8_t> out(sizes[level], 0xEE);
            EXPECT_TRUE(d.ReadbackTextureLevel(flat, kTexDimension2D, 0, level, 4 >> level, 4 >> level,
                                               kTexFormatRGBA32, out.data(), out.size()))
                << level;
            EXPECT_TRUE(std::equal(out.begin(), out.end(), chain.begin() + offsets[level])) << level;
        }
        for (int face = 0; face < 6; ++face)
        {
            std::vector<uint8_t> out(64, 0xEE);
            EXPECT_TRUE(d.ReadbackTextureLevel(cube, kTexDimensionCube, face, 0, 4, 4, kTexFormatRGBA32, out.data(),
                                               out.size()));
            EXPECT_TRUE(std::equal(out.begin(), out.end(), faces.begin() + face * 64)) << face;
        }
        std::vector<uint8_t> out(256, 0xEE);
        // Not the size, not the format, not there, too small a buffer.
        EXPECT_FALSE(d.ReadbackTextureLevel(flat, kTexDimension2D, 0, 0, 8, 8, kTexFormatRGBA32, out.data(), 256));
        EXPECT_FALSE(d.ReadbackTextureLevel(flat, kTexDimension2D, 0, 0, 4, 4, kTexFormatAlpha8, out.data(), 256));
        EXPECT_FALSE(d.ReadbackTextureLevel(flat, kTexDimension2D, 0, 5, 4, 4, kTexFormatRGBA32, out.data(), 256));
        EXPECT_FALSE(d.ReadbackTextureLevel(flat, kTexDimension2D, 0, 0, 4, 4, kTexFormatRGBA32, out.data(), 63));
        EXPECT_FALSE(d.ReadbackTextureLevel(d.CreateTextureID(), kTexDimension2D, 0, 0, 4, 4, kTexFormatRGBA32,
                                            out.data(), 256));
        d.DeleteTexture(flat);
        d.DeleteTexture(cube);
        d.FinishRendering();
        SetGfxDevice(nullptr);
        KAVRA_DELETE(device, kMemGfxDevice);
        SetGfxDeviceMode(0);
    }
    EXPECT_EQ(log.Count(LogType::Error), 0);
    ResetToMasterGraphicsContext();
}
