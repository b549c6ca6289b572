// Meshes drawn through their device buffer on the OpenGL device (llvmpipe), read back pixel by pixel.
#include <gtest/gtest.h>

#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Support/TestGameObjects.h"

namespace
{
constexpr int kMeshWidth = 640, kMeshHeight = 480;

// A camera at the origin looking along +z (camera space looks down -z) under a 60-degree projection.
void SetUpCamera()
{
    GfxDeviceGL& device = TestGLDevice();
    ResetTestDeviceState();
    device.SetViewport(0, 0, kMeshWidth, kMeshHeight);
    Matrix4x4f projection, view;
    projection.SetPerspective(60.0f, (float)kMeshWidth / kMeshHeight, 0.3f, 1000.0f);
    view.SetScale(Vector3f(1, 1, -1));
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    const float black[4] = {0, 0, 0, 1};
    device.Clear(kGfxClearAll, black, 1.0f, 0);
    const float white[4] = {1, 1, 1, 1};
    device.SetColor(white); // the unlit pass: the current colour, no lighting
}

std::vector<uint8_t> Screen()
{
    std::vector<uint8_t> rgba((size_t)kMeshWidth * kMeshHeight * 4);
    EXPECT_TRUE(TestGLDevice().CaptureScreenshot(0, 0, kMeshWidth, kMeshHeight, rgba.data()));
    return rgba;
}

// Every pixel white inside the rectangle (inclusive) and black outside.
void ExpectRectangle(const std::vector<uint8_t>& rgba, int left, int right, int bottom, int top)
{
    int wrong = 0;
    for (int y = 0; y < kMeshHeight; ++y)
    {
        for (int x = 0; x < kMeshWidth; ++x)
        {
            const bool inside = x >= left && x <= right && y >= bottom && y <= top;
            const uint8_t value = rgba[((size_t)y * kMeshWidth + x) * 4];
            if (value != (inside ? 255 : 0) && wrong++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << (int)value;
        }
    }
    EXPECT_EQ(0, wrong);
}
} // namespace

TEST(MeshDrawing, AUnitQuadAtDistanceFiveCoversTheComputedPixels)
{
    GfxDeviceGL& device = TestGLDevice();
    ASSERT_GE(device.GetCurrentTargetWidth(), kMeshWidth);
    ASSERT_GE(device.GetCurrentTargetHeight(), kMeshHeight);
    Mesh* mesh = NewObject<Mesh>();
    const Vector3f corners[] = {Vector3f(-0.5f, -0.5f, 5), Vector3f(0.5f, -0.5f, 5), Vector3f(0.5f, 0.5f, 5),
                                Vector3f(-0.5f, 0.5f, 5)};
    ASSERT_TRUE(mesh->SetVertices(corners, 4));
    const uint32_t triangles[] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(mesh->SetIndices(triangles, 6, 0, kMeshTopologyTriangles));
    VertexChannelBindings bindings;
    bindings.Bind(kVertexChannelVertex, kVertexTargetVertex);

    SetUpCamera();
    DrawMeshRaw(bindings, *mesh, 0);
    // Half-size 0.5 at distance 5 under tan(30 degrees): 41.57 pixels each side of the centre.
    ExpectRectangle(Screen(), 278, 361, 198, 281);

    // The same mesh, not readable: drawn from its buffer after its CPU copies are gone.
    mesh->SetReadable(false);
    mesh->PostLoad(kPostLoadReadOnMainThread);
    ASSERT_EQ(nullptr, mesh->GetVertexData().GetDataPtr());
    SetUpCamera();
    DrawMeshRaw(bindings, *mesh, 5); // a sub-mesh index past the end draws the last one
    ExpectRectangle(Screen(), 278, 361, 198, 281);

    // After a device reset the buffer is gone; a mesh that is still readable is uploaded again.
    Mesh* readable = NewObject<Mesh>();
    ASSERT_TRUE(readable->SetVertices(corners, 4));
    ASSERT_TRUE(readable->SetIndices(triangles, 6, 0, kMeshTopologyTriangles));
    SetUpCamera();
    DrawMeshRaw(bindings, *readable, 0);
    readable->ReleaseDeviceBuffer();
    readable->RestoreAfterDeviceReset();
    SetUpCamera();
    DrawMeshRaw(bindings, *readable, 0);
    ExpectRectangle(Screen(), 278, 361, 198, 281);
    DeleteObjectInternal(readable);
    DeleteObjectInternal(mesh);
}
