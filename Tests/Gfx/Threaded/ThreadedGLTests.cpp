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
