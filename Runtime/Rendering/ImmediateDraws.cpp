/*
 * Sends meshes, sprites and procedural geometry to the device immediately, under the pass that is
 * already set. Both DrawMeshNow overloads meet in DrawMeshWithMatrix, which swaps the device's
 * matrices for the draw and puts them back. Sprites are written into a chunk of the dynamic vertex
 * buffer with one colour for all vertices. The procedural calls check device support first, log an
 * error if it is lacking, and add to the frame statistics after drawing.
 */
#include "Runtime/Rendering/ImmediateDraws.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/DynamicVBO.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderingHelpers.h"
#include "Runtime/Textures/Sprite.h"

namespace
{
void DrawMeshWithMatrix(const VertexChannelBindings& bindings, Mesh& mesh, const Matrix4x4f& matrix,
                        int32_t transformType, int32_t subMeshIndex)
{
    GfxDevice& device = GetGfxDevice();
    // Taken before the view and object matrices are changed below, since both are written back at
    // the end.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    if (RenderManager* manager = GetRenderManagerPtr())
        if (Camera* camera = manager->GetCurrentCamera())
            device.SetViewMatrix(camera->GetWorldToCameraMatrix());
    ApplyObjectMatrix(matrix, transformType);
    if (subMeshIndex == -1)
    {
        for (uint32_t i = 0, count = mesh.GetSubMeshCount(); i < count; ++i)
            DrawMeshRaw(bindings, mesh, (int32_t)i);
    }
    else
        DrawMeshRaw(bindings, mesh, subMeshIndex);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

uint8_t ColorByte(float value)
{
    // The comparisons are ordered so that negative values fall to 0 and values of 1 or more become
    // 1.
    const float c = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f; // NaN counts as 0
    // Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    return (uint8_t)(c * 255.0f + 0.5f);
}

int32_t ClampedProduct(int64_t a, int64_t b)
{
    // The product is formed in 64 bits: 100000 x 50000 is 5000000000, which becomes 2147483647
    // instead of wrapping.
    return (int32_t)std::clamp<int64_t>(a * b, INT32_MIN, INT32_MAX);
}
} // namespace

void DrawMeshNow(const VertexChannelBindings& bindings, Mesh& mesh, const Matrix4x4f& matrix, int32_t subMeshIndex)
{
    DrawMeshWithMatrix(bindings, mesh, matrix, 1, subMeshIndex);
}

void DrawMeshNow(const VertexChannelBindings& bindings, Mesh& mesh, const Vector3f& position, const Quaternionf& rotation,
                 int32_t subMeshIndex)
{
    Matrix4x4f matrix;
    QuaternionToMatrix4x4(rotation, matrix);
    // Comes after the conversion, which writes the matrix from the rotation.
    matrix.SetPosition(position);
    DrawMeshWithMatrix(bindings, mesh, matrix, 0, subMeshIndex);
}

// With the swap, (1, 0.5, 0, 1) becomes the bytes 0, 128, 255, 255. The return value holds these
// bytes in memory order, so as a number it depends on the machine's byte order.
uint32_t SpriteColorBytes(const ColorRGBAf& color, bool swapRedBlue, uint8_t out[4])
{
    out[0] = ColorByte(swapRedBlue ? color.b : color.r);
    out[1] = ColorByte(color.g);
    out[2] = ColorByte(swapRedBlue ? color.r : color.b);
    out[3] = ColorByte(color.a);
    uint32_t packed;
    std::memcpy(&packed, out, 4);
    return packed;
}

void DrawSpriteRaw(const VertexChannelBindings& bindings, const Sprite& sprite, const ColorRGBAf& color)
{
    // Stored meshes were checked at load; a sprite whose indices name missing vertices has none.
    const SpriteRenderData data = sprite.GetDeviceRenderData();
    if (data.indexCount == 0)
        return;
    constexpr uint32_t kSpriteChannels =
        (1u << kVertexChannelVertex) | (1u << kVertexChannelColor) | (1u << kVertexChannelTexCoord0);
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    // A chunk that cannot be reserved means the sprite is not drawn; nothing has been written by
    // then.
    if (!vbo.ReserveChunk(kSpriteChannels, data.vertexCount, data.indexCount, kDrawIndexedTriangles, &vertices, &indices) ||
        vertices == nullptr || indices == nullptr)
        return;
    uint8_t bytes[4];
    SpriteColorBytes(color, GetGraphicsCaps().swapVertexColorRedBlue, bytes);
    ColorRGBA32 packed;
    // Copied as raw bytes, so a red and blue swap made above survives whatever the field names
    // say.
    std::memcpy(&packed, bytes, 4);
    data.TransformVertices(static_cast<uint8_t*>(vertices), static_cast<uint16_t*>(indices), nullptr, packed);
    // Vertices and indices must be complete before the commit, and the commit must precede the
    // draw.
    vbo.CommitChunk(data.vertexCount, data.indexCount);
    vbo.DrawChunk(bindings);
}

void DrawProcedural(int32_t topology, int32_t vertexCount, int32_t instanceCount)
{
    // Counts below 2 need no instancing, so they pass on devices without it.
    if (instanceCount >= 2 && !GetGraphicsCaps().supportsInstancing)
    {
        ErrorString("Can't do instanced Graphics.DrawProcedural");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    device.DrawProcedural(topology, vertexCount, instanceCount);
    // The total of all instances, held to the int32 range for the statistics alone; the device
    // received the separate counts.
    const int32_t count = ClampedProduct(vertexCount, instanceCount);
    device.GetFrameStats().AddDraw(count, count);
}

void DrawProceduralIndirect(int32_t topology, int32_t bufferHandle, uint32_t argsOffset)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Both abilities are required, and they are tested before the buffer handle, so an unsupported
    // device reports that error first.
    if (!caps.supportsInstancing || !caps.supportsComputeShaders)
    {
        ErrorString("Can't do indirect Graphics.DrawProcedural");
        return;
    }
    if (bufferHandle == 0)
    {
        ErrorString("Graphics.DrawProcedural with invalid buffer");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    device.DrawProceduralIndirect(topology, bufferHandle, argsOffset);
    // The real sizes live in the buffer, on the device's side.
    device.GetFrameStats().AddDraw(1, 1);
}
