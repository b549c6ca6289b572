// Batches drawn through the threaded device client: the mesh renderer stores the device's CPU fence
// in every mesh of a static or dynamic batch, and a change to such a mesh right after the batch
// waits until the worker has passed that fence. The batched pixels are those of the direct device.
#include <gtest/gtest.h>

#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GL/GLContext.h"
#include "Runtime/Gfx/GfxDeviceClient.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Gfx/GfxDeviceWorker.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Rendering/DrawCallBatcher.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Support/LogCapture.h"

namespace
{
constexpr int kSize = 32;

// A square of half edge 0.25 around the origin in clip space, as two triangles; with two
// sub-meshes (one triangle each) when asked.
Mesh* MakeSquare(bool twoSubMeshes)
{
    Mesh* mesh = NewObject<Mesh>();
    const Vector3f corners[4] = {Vector3f(-0.25f, -0.25f, 0), Vector3f(0.25f, -0.25f, 0), Vector3f(0.25f, 0.25f, 0),
                                 Vector3f(-0.25f, 0.25f, 0)};
    EXPECT_TRUE(mesh->SetVertices(corners, 4));
    const uint32_t first[3] = {0, 1, 2}, second[3] = {0, 2, 3}, both[6] = {0, 1, 2, 0, 2, 3};
    if (twoSubMeshes)
    {
        mesh->SetSubMeshCount(2);
        EXPECT_TRUE(mesh->SetIndices(first, 3, 0, kMeshTopologyTriangles));
        EXPECT_TRUE(mesh->SetIndices(second, 3, 1, kMeshTopologyTriangles));
    }
    else
        EXPECT_TRUE(mesh->SetIndices(both, 6, 0, kMeshTopologyTriangles));
    return mesh;
}

struct Result
{
    std::vector<uint8_t> pixels;
    bool dynamicFenced = false, dynamicWaited = false;
    bool staticFenced = false, staticWaited = false;
};

// Two renderers of one small mesh (a dynamic batch) moved left, two halves of one combined mesh (a
// static batch) moved right; after each batch the mesh is changed at once.
Result DrawBatches(uint32_t flags)
{
    Result result;
    GfxDevice* device = CreateGfxDevice(kGfxRendererOpenGL, flags, 0, nullptr);
    EXPECT_NE(device, nullptr) << flags;
    if (device == nullptr)
        return result;
    SetGfxDevice(device);
    GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(device);
    const bool threaded = client != nullptr && (flags & kGfxCreateThreaded) != 0;
    device->BeginFrame();
    device->SetViewport(0, 0, kSize, kSize);
    Matrix4x4f identity;
    identity.SetIdentity();
    device->SetProjectionMatrix(identity);
    device->SetViewMatrix(identity);
    const float clear[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    device->Clear(kGfxClearAll, clear, 1.0f, 0);
    device->SetColor(white);
    VertexChannelBindings bindings;
    bindings.Bind(kVertexChannelVertex, kVertexTargetVertex);

    Mesh* small = MakeSquare(false);
    Mesh* combined = MakeSquare(true);
    MeshRenderer* renderers[4];
    for (int i = 0; i < 4; ++i)
    {
        renderers[i] = NewObject<MeshRenderer>(kMemRenderer);
        renderers[i]->SetSharedMesh(i < 2 ? small : combined);
        renderers[i]->SetMaterialCount(1);
    }
    renderers[2]->SetSubsetIndex(0, 0);
    renderers[3]->SetSubsetIndex(0, 1);
    Matrix4x4f left = identity, right = identity;
    left.Get(0, 3) = -0.5f;
    right.Get(0, 3) = 0.5f;
    {
        DrawCallBatcher batcher;
        batcher.Add(*renderers[0], 0, &bindings, left, 0);
        batcher.Add(*renderers[1], 0, &bindings, left, 0);
        batcher.Flush();
    }
    result.dynamicFenced = small->IsWaitingOnCPUFence() &&
                           (!threaded || small->GetCurrentCPUFence() == client->GetFenceCount());
    const uint32_t dynamicFence = small->GetCurrentCPUFence();
    const Vector3f moved[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
    small->SetVertices(moved, 4);
    result.dynamicWaited = !small->IsWaitingOnCPUFence() &&
                           (!threaded || client->GetWorker().GetCompletedFenceCount() >= dynamicFence);
    {
        DrawCallBatcher batcher;
        batcher.Add(*renderers[2], 0, &bindings, right, 0);
        batcher.Add(*renderers[3], 1, &bindings, right, 0);
        batcher.Flush();
    }
    result.staticFenced = combined->IsWaitingOnCPUFence() &&
                          (!threaded || combined->GetCurrentCPUFence() == client->GetFenceCount());
    const uint32_t staticFence = combined->GetCurrentCPUFence();
    combined->Clear(false);
    result.staticWaited = !combined->IsWaitingOnCPUFence() &&
                          (!threaded || client->GetWorker().GetCompletedFenceCount() >= staticFence);

    device->EndFrame();
    result.pixels.resize(kSize * kSize * 4);
    EXPECT_TRUE(device->CaptureScreenshot(0, 0, kSize, kSize, result.pixels.data())) << flags;
    for (MeshRenderer* renderer : renderers)
        DeleteObjectInternal(renderer);
    DeleteObjectInternal(small);
    DeleteObjectInternal(combined);
    SetGfxDevice(nullptr);
    KAVRA_DELETE(device, kMemGfxDevice);
    SetGfxDeviceMode(0);
    ShaderLang::CleanupShaderLang();
    return result;
}

int Red(const std::vector<uint8_t>& pixels, int x, int y)
{
    return pixels[(size_t)(y * kSize + x) * 4];
}
} // namespace

TEST(ThreadedMeshBatches, ChangesRightAfterABatchWaitOnItsFence)
{
    LogCapture log(LogCapture::kQuietConsole);
    const Result direct = DrawBatches(kGfxCreateDirect);
    ASSERT_EQ(direct.pixels.size(), (size_t)kSize * kSize * 4);
    // Both squares, each 8 x 8 pixels around a quarter of the width from either side.
    EXPECT_EQ(255, Red(direct.pixels, kSize / 4, kSize / 2));
    EXPECT_EQ(255, Red(direct.pixels, kSize * 3 / 4, kSize / 2));
    EXPECT_EQ(0, Red(direct.pixels, kSize / 2, kSize / 2));

    const Result threaded = DrawBatches(kGfxCreateThreaded);
    EXPECT_TRUE(threaded.dynamicFenced);
    EXPECT_TRUE(threaded.dynamicWaited);
    EXPECT_TRUE(threaded.staticFenced);
    EXPECT_TRUE(threaded.staticWaited);
    EXPECT_EQ(threaded.pixels, direct.pixels);
    EXPECT_EQ(log.Count(LogType::Error), 0) << log.Text();
    ResetToMasterGraphicsContext();
    DestroyMasterGraphicsContext();
}
