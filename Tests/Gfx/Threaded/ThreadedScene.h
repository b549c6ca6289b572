#pragma once
// One scene of device operations used by every arrangement of the device: states, transforms,
// fixed-function state, immediate shapes, a vertex buffer (upload, draw, stream refill), the dynamic
// buffer, compute buffers, a display list, a frame with its present, and a read-back.
#include <cstring>
#include <vector>

#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GL/TextureFormatsGL.h"
#include "Runtime/Gfx/ThreadedDisplayList.h"

// How a test reaches the device: directly, through the client without a worker thread, or through
// the threaded client.
enum Arrangement
{
    kDirect,
    kClientNoThread,
    kClientThreaded,
};

struct SceneVertex
{
    float x, y, z;
    uint8_t r, g, b, a;
};
static_assert(sizeof(SceneVertex) == 16, "position and colour");

inline VertexChannelBindings ScenePositionAndColorBindings()
{
    VertexChannelBindings b;
    b.Bind(kVertexChannelVertex, kVertexTargetVertex);
    b.Bind(kVertexChannelColor, kVertexTargetColor);
    return b;
}

inline VertexUploadData SceneUpload(const std::vector<SceneVertex>& vertices)
{
    VertexUploadData data;
    data.channels[kVertexChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    data.channels[kVertexChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 1};
    data.streams[0].channelMask = (1u << kVertexChannelVertex) | (1u << kVertexChannelColor);
    data.streams[0].stride = 16;
    data.buffer = reinterpret_cast<const uint8_t*>(vertices.data());
    data.bufferSize = (uint32_t)(vertices.size() * sizeof(SceneVertex));
    data.vertexCount = (uint32_t)vertices.size();
    return data;
}

// The read-back result of the scene (a 4x4 block at 8, 8), for the pixel comparison.
inline std::vector<uint8_t> RunThreadedTestScene(GfxDevice& d)
{
    BlendStateDesc blendDesc;
    blendDesc.srcBlend = kBlendSrcAlpha;
    blendDesc.dstBlend = kBlendOneMinusSrcAlpha;
    const DeviceBlendState* blend = d.CreateBlendState(blendDesc);
    d.CreateBlendState(blendDesc); // the same object, no second creation
    const DeviceBlendState* opaque = d.CreateBlendState(BlendStateDesc());
    DepthStateDesc depthDesc;
    depthDesc.depthFunc = kFuncAlways;
    const DeviceDepthState* depth = d.CreateDepthState(depthDesc);
    const DeviceStencilState* stencil = d.CreateStencilState(StencilStateDesc());
    RasterStateDesc rasterDesc;
    rasterDesc.cullMode = kCullOff;
    const DeviceRasterState* raster = d.CreateRasterState(rasterDesc);

    d.BeginFrame();
    d.SetViewport(0, 0, 64, 64);
    d.SetScissorRect(1, 2, 30, 40);
    d.DisableScissor();
    const float clear[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    d.Clear(kGfxClearAll, clear, 1.0f, 0);
    Matrix4x4f identity;
    identity.SetIdentity();
    d.SetProjectionMatrix(identity);
    d.SetViewMatrix(identity);
    d.SetWorldMatrix(identity);
    d.SetBlendState(opaque, 0.0f);
    d.SetDepthState(depth);
    d.SetStencilState(stencil, 3);
    d.SetRasterState(raster);
    d.SetNormalizationBackface(1, false);
    d.SetFFLighting(false, false, 0);
    const float ambient[4] = {0.1f, 0.2f, 0.3f, 1}, diffuse[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 0};
    d.SetMaterial(ambient, diffuse, black, black, 8.0f);
    VertexLightDesc light;
    light.color[1] = 0.5f;
    light.range = 10.0f;
    light.type = 1;
    d.SetLight(0, light);
    d.SetAmbient(ambient);
    d.DisableLights(0);
    GfxFogParams fog;
    fog.mode = kFogLinear;
    fog.start = 1;
    fog.end = 100;
    d.EnableFog(fog);
    d.DisableFog();
    d.SetTextureName(12, "brick");
    d.SetTextureParams(12, 2, 1, 0, 4, true, 0);
    d.SetTextureTransform(0, 2, 0, true, identity.GetPtr());
    d.DeleteTexture(12);
    d.SetScaleParam(0.5f);
    d.SetSRGBWrite(false);
    d.SetFlipFrontFace(false);
    d.SetWireframe(true);
    d.SetWireframe(false);
    d.IssuePluginEvent(7);

    // Immediate shapes: a red quad on the left half.
    d.ImmediateBegin(kPrimitiveQuads);
    d.ImmediateColor(ColorRGBAf(1, 0, 0, 1));
    d.ImmediateNormal(0, 0, 1);
    d.ImmediateTexCoord(0, 0.5f, 0.5f);
    d.ImmediateVertex(-1, -1, 0);
    d.ImmediateVertex(0, -1, 0);
    d.ImmediateVertex(0, 1, 0);
    d.ImmediateVertex(-1, 1, 0);
    d.ImmediateEnd();

    // A vertex buffer: a green triangle in the top right, then its colour refilled to blue through
    // a mapped stream and drawn again with client indices.
    VBO* vbo = d.CreateVBO();
    vbo->SetStreamUsage(0, kStreamModeDynamic);
    std::vector<SceneVertex> vertices = {{0.1f, 0.1f, 0, 0, 255, 0, 255}, {0.9f, 0.1f, 0, 0, 255, 0, 255},
                                         {0.5f, 0.9f, 0, 0, 255, 0, 255}};
    vbo->UpdateVertexData(SceneUpload(vertices));
    const uint16_t indices[3] = {0, 1, 2};
    IndexUploadData indexData;
    indexData.indices = indices;
    indexData.indexCount = 3;
    indexData.primitiveKindMask = 1u << kPrimitiveKindTriangles;
    vbo->UpdateIndexData(indexData);
    const VertexChannelBindings bindings = ScenePositionAndColorBindings();
    vbo->DrawVBO(bindings, 0, 3, kPrimitiveKindTriangles, 0, 3);
    VertexStreamMapping mapping;
    if (vbo->MapVertexStream(mapping, 0))
    {
        for (uint32_t i = 0; i < mapping.vertexCount; ++i)
        {
            SceneVertex* v = reinterpret_cast<SceneVertex*>(mapping.buffer + i * mapping.stride);
            v->g = 0;
            v->b = 255;
            v->y -= 1.0f;
        }
        vbo->UnmapVertexStream(0);
    }
    vbo->DrawWithClientIndices(bindings, indices, 3, kPrimitiveKindTriangles, 0, 3, 3);
    d.DeleteVBO(vbo);

    // The dynamic buffer: a white strip along the bottom right.
    DynamicVBO& dynamic = d.GetDynamicVBO();
    void* chunkVertices = nullptr;
    void* chunkIndices = nullptr;
    const uint32_t mask = (1u << kVertexChannelVertex) | (1u << kVertexChannelColor);
    if (dynamic.ReserveChunk(mask, 4, 6, kDrawIndexedTriangles, &chunkVertices, &chunkIndices))
    {
        const SceneVertex quad[4] = {{0.1f, -0.9f, 0, 255, 255, 255, 255}, {0.9f, -0.9f, 0, 255, 255, 255, 255},
                                     {0.9f, -0.7f, 0, 255, 255, 255, 255}, {0.1f, -0.7f, 0, 255, 255, 255, 255}};
        const uint16_t quadIndices[6] = {0, 1, 2, 0, 2, 3};
        memcpy(chunkVertices, quad, sizeof(quad));
        memcpy(chunkIndices, quadIndices, sizeof(quadIndices));
        dynamic.CommitChunk(4, 6);
        dynamic.DrawChunk(bindings);
    }

    // A dynamic batch: the buffer's triangle moved to the top left, transformed on the way.
    Matrix4x4f moveLeft = identity;
    moveLeft.GetPtr()[12] = -1.0f;
    if (d.BeginDynamicBatching(bindings, mask, 3, 3, kPrimitiveKindTriangles))
    {
        d.DynamicBatchMesh(moveLeft, SceneUpload(vertices), 0, 3, indexData, 0, 3);
        d.EndDynamicBatching(0);
    }

    // Compute constant buffers (nothing on the OpenGL device).
    const uint32_t sizes[2] = {16, 32};
    intptr_t buffers[2] = {};
    d.CreateComputeParamBuffers(2, sizes, buffers);
    const uint32_t offsets[2] = {0, 16};
    const int32_t bindPoints[2] = {1, 2};
    const uint8_t constants[48] = {1, 2, 3};
    d.UploadComputeParamBuffers(2, buffers, 3, sizeof(constants), constants, sizes, offsets, bindPoints);
    d.DestroyComputeParamBuffers(2, buffers);

    // A display list of a transform and a half-transparent yellow quad, played twice: recorded where
    // the device records, else the same calls made twice.
    void* list = nullptr;
    for (int pass = 0; pass < 2; ++pass)
    {
        const bool recording = pass == 0 && d.BeginRecording();
        if (pass == 1 && list != nullptr)
        {
            static_cast<ThreadedDisplayList*>(list)->Call();
            continue;
        }
        d.SetBlendState(blend, 0.0f);
        Matrix4x4f shift = identity;
        shift.GetPtr()[13] = -0.5f;
        d.SetWorldMatrix(shift);
        d.ImmediateBegin(kPrimitiveQuads);
        d.ImmediateColor(ColorRGBAf(1, 1, 0, 0.5f));
        d.ImmediateVertex(-0.5f, -0.25f, 0);
        d.ImmediateVertex(0.5f, -0.25f, 0);
        d.ImmediateVertex(0.5f, 0.25f, 0);
        d.ImmediateVertex(-0.5f, 0.25f, 0);
        d.ImmediateEnd();
        d.SetWorldMatrix(identity);
        d.SetBlendState(opaque, 0.0f);
        if (recording)
            d.EndRecording(&list);
    }
    if (list != nullptr)
        static_cast<ThreadedDisplayList*>(list)->Release();

    // A render texture cleared to magenta and read back into an image, then the back buffer again.
    const SurfaceHandle rtColor = d.CreateRenderColorSurface(500, 16, 16, 1, 0, 2, kTexFormatARGB32, 0);
    const SurfaceHandle rtDepth = d.CreateRenderDepthSurface(0, 16, 16, 1, 2, 2, 0);
    d.SetRenderTargets(1, &rtColor, rtDepth, 0, -1);
    d.SetViewport(0, 0, 16, 16);
    const float magenta[4] = {1, 0, 1, 1};
    d.Clear(kGfxClearAll, magenta, 1.0f, 0);
    std::vector<uint8_t> rtPixels(16 * 16 * 4);
    GfxImageTarget image;
    image.data = rtPixels.data();
    image.width = image.height = 16;
    image.rowBytes = 64;
    image.format = kTexFormatARGB32;
    d.ReadPixelsToImage(image, 0, 0, 16, 16, 0, 0);
    const SurfaceHandle back = d.GetBackBufferColorSurface();
    d.SetRenderTargets(1, &back, d.GetBackBufferDepthSurface(), 0, -1);
    d.SetViewport(0, 0, 64, 64);
    SurfaceHandle destroyColor = rtColor, destroyDepth = rtDepth;
    d.DestroyRenderSurface(destroyColor);
    d.DestroyRenderSurface(destroyDepth);

    d.EndFrame();
    std::vector<uint8_t> pixels(64 * 64 * 4);
    d.CaptureScreenshot(0, 0, 64, 64, pixels.data());
    pixels.insert(pixels.end(), rtPixels.begin(), rtPixels.end());
    // A texture upload, bound and unbound, and no programs.
    std::vector<uint8_t> texels(4 * 4 * 4);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = (uint8_t)(i * 13);
    d.UploadTexture2D(501, 2, texels.data(), texels.size(), 4, 4, kTexFormatARGB32, 1, 1, 0, 0, 0);
    d.SetTextureByID(kShaderFragment, 0, 501, 2, 0.0f);
    d.DeleteTexture(501);
    GpuProgram* noPrograms[kShaderTypeCount] = {};
    GpuProgramParamTable* noParams[kShaderTypeCount] = {};
    const uint8_t* noBuffers[kShaderTypeCount] = {};
    d.SetShadersThreadable(noPrograms, noParams, noBuffers);
    d.PresentFrame();
    d.BeginFrame();
    d.EndFrame();
    return pixels;
}
