#pragma once
// The device the main thread talks to when the device is not direct: each operation either goes
// at once to the real device or is written as a command that the device worker replays, on its
// thread ("force-gfx-mt") or, recorded into a display list, on the calling thread ("force-gfx-st").
// Everything a caller reads back (matrices, viewport, scissor, flags) is kept here, so getters never
// wait for the worker; the client waits only for synchronous commands, a pending present at the
// start of a frame, CPU fences and a full command ring.
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "Runtime/Foundation/ThreadedCommandBuffer.h"
#include "Runtime/Gfx/GfxCommands.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/ThreadedDisplayList.h"

class GfxDeviceWorker;

// Client-side state objects: the caller's handle is the record; the device object arrives later.
struct ClientBlendState : DeviceBlendState
{
    const DeviceBlendState* device = nullptr;
    explicit ClientBlendState(const BlendStateDesc& d) : DeviceBlendState(d) {}
};
struct ClientDepthState : DeviceDepthState
{
    const DeviceDepthState* device = nullptr;
    explicit ClientDepthState(const DepthStateDesc& d) : DeviceDepthState(d) {}
};
struct ClientStencilState : DeviceStencilState
{
    const DeviceStencilState* device = nullptr;
    explicit ClientStencilState(const StencilStateDesc& d) : DeviceStencilState(d) {}
};
struct ClientRasterState : DeviceRasterState
{
    const DeviceRasterState* device = nullptr;
    explicit ClientRasterState(const RasterStateDesc& d) : DeviceRasterState(d) {}
};

// A compute constant buffer as the client hands it out: the device buffer arrives later.
struct ClientComputeParamBuffer
{
    intptr_t device = 0;
    uint32_t size = 0;
};

struct ClientCommandContext
{
    ThreadedCommandBuffer buffer;
    std::vector<DisplayListPatch> patches[kPatchKindCount];
    bool notReplayable = false;
    bool shaderStateKnown = false;
    bool shaderActive[6] = {};
    int32_t fogOffset = -1;
    // Lists called inside this recording: the list made from it keeps them alive.
    std::vector<ThreadedDisplayList*> heldLists;

    void ResetRecording();
};

class GfxDeviceClient : public GfxDevice
{
public:
    GfxDeviceClient(bool threaded, int32_t streamSize);
    ~GfxDeviceClient() override;

    // Creates the real device on the worker and hands it over as device creation does; false when
    // there is none (the client must then be deleted).
    bool AttachRealDevice(int32_t rendererKind);
    bool AttachRealDevice(GfxWorkerCapableDevice* device);

    using GfxDevice::GetViewport;
    using GfxDevice::SetViewport;

    void InvalidateState() override;
    void SetMaxQueuedFrames(int32_t frames) override;
    void Clear(uint32_t flags, const float color[4], float depth, int32_t stencil) override;
    void SetProjectionFlip(bool flip) override;
    bool GetProjectionFlip() const override { return m_InvertProjection; }

    void RecordSetBlendState() override;
    void RecordSetMaterial() override;
    void RecordSetColor() override;
    void RecordEnableFog() override;
    // The recording forms with patched values: the value current now is written, and each call of
    // the list rewrites it from source (or the property's current value when source is null).
    void RecordSetBlendState(const DeviceBlendState* state, float alphaRef, int32_t alphaRefProperty,
                             const float* alphaRefSource);
    void RecordSetColor(const float color[4], int32_t property, const float* source);
    void RecordSetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                           const float emissive[4], float shininess, const int32_t properties[5],
                           const void* const sources[5]);
    void RecordEnableFog(const GfxFogParams& fog, int32_t densityProperty, const float* densitySource);
    // The reference forms: the value current now is written; a whole property (not a literal or a
    // per-component reference) is patched from the sheet at each call of the list.
    void RecordSetBlendState(const DeviceBlendState* state, const ShaderLang::ValueRef& alphaRef,
                             const ShaderLang::PropertySheet* sheet) override;
    void RecordSetMaterial(const ShaderLang::VectorRef& ambient, const ShaderLang::VectorRef& diffuse,
                           const ShaderLang::VectorRef& specular, const ShaderLang::VectorRef& emissive,
                           const ShaderLang::ValueRef& shininess, const ShaderLang::PropertySheet* sheet) override;
    void RecordSetColor(const ShaderLang::VectorRef& color, const ShaderLang::PropertySheet* sheet) override;
    void RecordSetFog(int32_t mode, const ShaderLang::ValueRef& start, const ShaderLang::ValueRef& end,
                      const ShaderLang::ValueRef& density, const ShaderLang::VectorRef& color,
                      const ShaderLang::PropertySheet* sheet) override;

    const DeviceBlendState* CreateBlendState(const BlendStateDesc& desc) override;
    const DeviceDepthState* CreateDepthState(const DepthStateDesc& desc) override;
    const DeviceStencilState* CreateStencilState(const StencilStateDesc& desc) override;
    const DeviceRasterState* CreateRasterState(const RasterStateDesc& desc) override;
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int32_t stencilRef) override;

    void SetSRGBWrite(bool on) override;
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetFlipFrontFace(bool flip) override;
    void SetWireframe(bool on) override;
    bool GetWireframe() const override { return m_Wireframe; }

    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void GetWorldViewMatrix(Matrix4x4f& out) const override;
    const Matrix4x4f& GetWorldMatrix() const override { return m_World; }
    const Matrix4x4f& GetViewMatrix() const override { return m_View; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_Projection; }
    const Matrix4x4f& GetAppliedProjectionMatrix() const override { return m_Projection; }

    void SetScaleParam(float invScale) override;
    void SetNormalizationBackface(int32_t mode, bool backface) override;
    void SetFFLighting(bool on, bool separateSpecular, int32_t colorMaterialMode) override;
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emissive[4],
                     float shininess) override;
    void SetColor(const float color[4]) override;

    void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void GetViewport(int32_t out[4]) const override;
    void SetScissorRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorState == 1; }
    void GetScissorRect(int32_t out[4]) const override;

    void SetTextureName(TextureID texture, const char* name) override;

    void DisableLights(int32_t firstLight) override;
    void SetLight(int32_t index, const VertexLightDesc& light) override;
    void SetAmbient(const float color[4]) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;

    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO& GetDynamicVBO() override;

    bool IsRenderTargetSizeValid(int32_t width, int32_t height) override;
    intptr_t GetTextureNativeName(intptr_t name) override;
    void RegisterNativeTexture(TextureID texture, intptr_t nativeName) override;
    intptr_t GetNativeTextureID(TextureID texture) override;

    int32_t GetPresentMode() override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    bool IsValidState() override;
    bool TryRecoverDevice() override;

    void FinishRendering() override;
    uint32_t InsertCpuFence() override;
    uint32_t GetNextCpuFence() override;
    void WaitOnCpuFence(uint32_t fence) override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;

    void ImmediateBegin(GfxPrimitiveType type) override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(const ColorRGBAf& color) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int32_t unit, float u, float v) override;
    void ImmediateEnd() override;

    bool BeginRecording() override;
    bool EndRecording(void** displayList) override;

    bool CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba) override;
    void SetActiveContext(void* context) override;

    void ResetFrameStats() override;
    void BeginFrameStats() override;
    void EndFrameStats() override;
    void SaveStats() override;
    void RestoreStats() override;
    void AddBatchingStats(int32_t batchedTriangles, int32_t batchedVertices, int32_t batchedCalls) override;
    // The worker's statistics into the client's record; asks the worker to refresh its copy.
    void UpdateFrameStatsFromWorker();

    void SetTextureParams(TextureID texture, int32_t dimension, int32_t filterMode, int32_t wrapMode,
                          int32_t anisoLevel, bool hasMipMaps, int32_t colorSpace) override;
    void SetTextureTransform(int32_t unit, int32_t dimension, int32_t texGenMode, bool identity,
                             const float matrix[16]) override;
    void DeleteTexture(TextureID texture) override;

    void DiscardContents(SurfaceHandle& surface) override;
    void SetSurfaceFlags(SurfaceHandle surface, uint32_t flags, uint32_t keepMask) override;

    void BeginSkinning(int32_t maxCount) override;
    bool SkinMesh(const SkinningJob& job, VBO* vbo) override;
    void EndSkinning() override;
    GpuSkinningData* CreateGpuSkinningData() override;
    void DeleteGpuSkinningData(GpuSkinningData* data) override;
    bool RunGpuSkinning(GpuSkinningData* data, bool last) override;
    bool UpdateGpuSkinSource(GpuSkinningData* data, const void* vertices, const void* influences, bool dirty) override;
    bool UpdateGpuSkinBones(GpuSkinningData* data, int32_t boneCount, const Matrix4x4f* poses) override;

    void IssuePluginEvent(int32_t eventID) override;

    void SetComputeBufferData(int32_t id, const void* data, size_t size) override;
    void GetComputeBufferData(int32_t id, void* dest, size_t size) override;
    void CopyComputeBufferCount(int32_t source, int32_t destination, uint32_t offset) override;
    void SetRandomWriteTargetTexture(int32_t index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int32_t index, int32_t id) override;
    void ClearRandomWriteTargets() override;
    void* CreateComputeProgram(const uint8_t* code, size_t size) override;
    void DestroyComputeProgram(void*& program) override;
    void CreateComputeBuffer(int32_t id, size_t count, size_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(int32_t id) override;
    void CreateComputeParamBuffers(uint32_t count, const uint32_t* sizes, intptr_t* outBuffers) override;
    void DestroyComputeParamBuffers(uint32_t count, intptr_t* buffers) override;
    void UploadComputeParamBuffers(uint32_t count, const intptr_t* buffers, uint32_t dirtyMask, size_t dataSize,
                                   const void* data, const uint32_t* sizes, const uint32_t* offsets,
                                   const int32_t* bindPoints) override;
    void BindComputeResources(uint32_t textureCount, const TextureID* textures, const int32_t* textureBindPoints,
                              uint32_t samplerCount, const uint32_t* samplers, uint32_t inBufferCount,
                              const int32_t* inBuffers, const int32_t* inBufferBindPoints, uint32_t outBufferCount,
                              const int32_t* outBuffers, const TextureID* outTextures,
                              const uint32_t* outBindPoints) override;
    void DispatchCompute(void* program, int32_t x, int32_t y, int32_t z) override;
    void DrawProcedural(int32_t primitive, int32_t vertexCount, int32_t instanceCount) override;
    void DrawProceduralIndirect(int32_t primitive, int32_t id, uint32_t argsOffset) override;

    int32_t GetDefaultRenderTextureFormat() override;
    int32_t GetDefaultHDRRenderTextureFormat() override;
    void* GetNativeDevicePointer() override;
    intptr_t GetNativeTexturePointer(TextureID texture) override;

    // The pending material values go to the device ahead of the draw.
    void ApplyPerDrawParams() override;
    bool SetMaterialProperties(const MaterialPropertyRecord* records, uint32_t recordCount, const float* values,
                               uint32_t valueCount) override;

    // Programs and combiners.
    GpuProgram* CreateGpuProgram(const std::string& source, GpuProgramCreationResult& output) override;
    void SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                              GpuProgramParamTable* const params[kShaderTypeCount],
                              const uint8_t* const buffers[kShaderTypeCount]) override;
    GpuProgramParamTable* CreateShaderParameters(ShaderLang::SubProgram* subProgram, int32_t fogMode) override;
    void DestroySubProgram(ShaderLang::SubProgram* subProgram) override;
    TextureCombiners* CreateTextureCombiners(int32_t count, const ShaderLang::TextureStage* stages,
                                             const ShaderLang::PropertySheet* properties) override;
    void DeleteTextureCombiners(TextureCombiners*& combiners) override;
    void SetTextureCombiners(TextureCombiners* combiners, const ShaderLang::PropertySheet* properties) override;
    void SetTextureCombinersThreadable(TextureCombiners* combiners, const TexEnvBinding* bindings,
                                       const float* constantColors) override;
    void SetTextureByID(int32_t shaderType, int32_t unit, TextureID texture, int32_t dimension, float bias) override;

    // Textures and render surfaces.
    void UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, size_t dataSize, int32_t width,
                         int32_t height, int32_t format, int32_t mipCount, uint32_t uploadFlags, int32_t skipMipLevels,
                         int32_t usageMode, int32_t colorSpace) override;
    void UploadTextureRegion2D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t mipLevel, int32_t x,
                               int32_t y, int32_t width, int32_t height, int32_t format, int32_t colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize,
                           int32_t faceSize, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                           int32_t colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t width, int32_t height,
                         int32_t depth, int32_t format, int32_t mipCount, uint32_t uploadFlags) override;
    bool ReadbackTextureLevel(TextureID texture, int32_t dimension, int32_t face, int32_t level, int32_t width,
                              int32_t height, int32_t format, uint8_t* dest, size_t destSize) override;
    SurfaceHandle CreateRenderColorSurface(TextureID texture, int32_t width, int32_t height, int32_t samples,
                                           int32_t volumeDepth, int32_t dimension, int32_t format,
                                           uint32_t flags) override;
    SurfaceHandle CreateRenderDepthSurface(TextureID texture, int32_t width, int32_t height, int32_t samples,
                                           int32_t dimension, int32_t depthFormat, uint32_t flags) override;
    void DestroyRenderSurface(SurfaceHandle& surface) override;
    bool SetRenderTargets(int32_t count, const SurfaceHandle* colors, SurfaceHandle depth, int32_t mipLevel,
                          int32_t cubeFace) override;
    void SetRenderTargetsWithFlags(int32_t count, const SurfaceHandle* colors, SurfaceHandle depth, int32_t mipLevel,
                                   int32_t cubeFace, uint32_t flags) override;
    void ResolveColorSurface(SurfaceHandle source, SurfaceHandle destination) override;
    void ResolveDepthIntoTexture(SurfaceHandle color, SurfaceHandle depth) override;
    void GrabPixelsToSurface(SurfaceHandle color, SurfaceHandle depth, int32_t x, int32_t y, int32_t width,
                             int32_t height) override;
    bool ReadPixelsToImage(const GfxImageTarget& image, int32_t left, int32_t bottom, int32_t width, int32_t height,
                           int32_t destX, int32_t destY) override;
    SurfaceHandle GetActiveRenderColorSurface(int32_t index) override;
    SurfaceHandle GetActiveRenderDepthSurface() override;

    // For the display lists and vertex buffers that write into the stream.
    bool IsThreaded() const { return m_Threaded; }
    bool IsSerializing() const { return m_Serializing; }
    ThreadedCommandBuffer& GetCurrentBuffer() { return *m_CurrentBuffer; }
    GfxDeviceWorker& GetWorker() { return *m_Worker; }
    GfxWorkerCapableDevice* GetRealDevice() const { return m_RealDevice; }
    void WriteCommand(GfxCommand code);
    template <class T> void WriteItem(const T& value);
    void WritePointer(const void* pointer);
    void WriteRaw(const void* data, uint32_t size);
    // The data block of an upload: streamed when larger than half the ring outside a recording.
    void WriteBufferData(const void* data, uint32_t size);
    void Submit();
    // Commands that must not go into a recording (buffer creation and deletion) go to the main
    // stream: the previous buffer is handed back for EndMainStream.
    ThreadedCommandBuffer* BeginMainStream()
    {
        ThreadedCommandBuffer* previous = m_CurrentBuffer;
        m_CurrentBuffer = &m_Contexts[0].buffer;
        return previous;
    }
    void EndMainStream(ThreadedCommandBuffer* previous) { m_CurrentBuffer = previous; }
    // After a display list ran: the client's copies of what it left on the device.
    void SetRecordedShaderState(const bool active[6]);
    void SetRecordedFogParams(const GfxFogParams& fog);
    void ClearRecordedFog();
    // A list called while recording: its reference belongs to the list being recorded.
    void HoldInRecording(ThreadedDisplayList* list);
    bool IsShaderActive(int32_t type) const override;
    uint32_t GetPresentCount() const { return m_PresentCount; }
    uint32_t GetFenceCount() const { return m_FenceCount; }
    int32_t GetRecordingDepth() const { return m_RecordingDepth; }
    // Display lists handed out by EndRecording so far.
    uint32_t GetRecordedListCount() const { return m_RecordedListCount; }

private:
    template <class Record, class Desc, class Map, class CreateFn>
    const Record* CreateState(Map& map, const Desc& desc, GfxCommand code, CreateFn create);
    void AddPatch(int32_t kind, int32_t property, const void* source, const void* valueInBuffer);
    void WaitForWorkerReply();

    GfxDeviceWorker* m_Worker = nullptr;
    GfxWorkerCapableDevice* m_RealDevice = nullptr;
    bool m_Threaded;
    bool m_Serializing;
    int32_t m_RecordingDepth = 0;
    uint32_t m_RecordedListCount = 0;
    ThreadedCommandBuffer* m_CurrentBuffer = nullptr;
    ClientCommandContext m_Contexts[2];
    ClientCommandContext* m_CurrentContext = nullptr;
    ForwardingDynamicVBO* m_DynamicVBOClient = nullptr;
    bool m_InvertProjection = false;
    std::map<BlendStateDesc, ClientBlendState, StateDescLess<BlendStateDesc>> m_BlendStates;
    std::map<DepthStateDesc, ClientDepthState, StateDescLess<DepthStateDesc>> m_DepthStates;
    std::map<StencilStateDesc, ClientStencilState, StateDescLess<StencilStateDesc>> m_StencilStates;
    std::map<RasterStateDesc, ClientRasterState, StateDescLess<RasterStateDesc>> m_RasterStates;
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
    mutable Matrix4x4f m_WorldView;
    mutable uint32_t m_DirtyBits = 7;
    int32_t m_Viewport[4] = {0, 0, 0, 0};
    int32_t m_Scissor[4] = {0, 0, 0, 0};
    int32_t m_ScissorState = -1;
    int32_t m_OwnershipDepth = 0;
    uint32_t m_FenceCount = 0;
    uint32_t m_PresentCount = 0;
    bool m_PresentPending = false;
    double m_WriterWaitAtFrameStart = 0.0;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;
    // Render targets as last set (client surface records).
    SurfaceHandle m_ActiveColors[kGfxMaxRenderTargets];
    int32_t m_ActiveColorCount = 1;
    SurfaceHandle m_ActiveDepth;
    int32_t m_ActiveMipLevel = 0;
    int32_t m_ActiveCubeFace = -1;
    bool m_TargetsKnown = false;
    bool SetRenderTargetsCommon(int32_t count, const SurfaceHandle* colors, SurfaceHandle depth, int32_t mipLevel,
                                int32_t cubeFace, uint32_t flags, bool withFlags);
};

// The client's record behind a render surface handle: the device surface arrives later.
struct ClientRenderSurface : RenderSurfaceBase
{
    SurfaceHandle device;
    int32_t depthFormat = 0;
    int32_t restoreState = 0;
};

// The client's wrapper of a device GPU-skinning object. The destination buffer is the client's
// buffer and stays here (the worker hands the device its buffer before each run); the other words
// go on to the device object as well.
class ClientGpuSkinningData : public GpuSkinningData
{
public:
    explicit ClientGpuSkinningData(GpuSkinningData* device) : m_Device(device) {}
    void SetVertexCount(int32_t count) override
    {
        GpuSkinningData::SetVertexCount(count);
        m_Device->SetVertexCount(count);
    }
    void SetChannelMask(uint32_t mask) override
    {
        GpuSkinningData::SetChannelMask(mask);
        m_Device->SetChannelMask(mask);
    }
    void SetStride(int32_t stride) override
    {
        GpuSkinningData::SetStride(stride);
        m_Device->SetStride(stride);
    }
    void SetBonesPerVertex(int32_t bones) override
    {
        GpuSkinningData::SetBonesPerVertex(bones);
        m_Device->SetBonesPerVertex(bones);
    }
    GpuSkinningData* GetDeviceObject() const { return m_Device; }

private:
    GpuSkinningData* m_Device;
};

// The client's record behind a combiner handle.
struct ClientTextureCombiners : TextureCombiners
{
    TextureCombiners* device = nullptr;
};

template <class T> inline void GfxDeviceClient::WriteItem(const T& value)
{
    void* dest = m_CurrentBuffer->GetWriteDataPointer((uint32_t)sizeof(T), 4);
    if (dest != nullptr)
        memcpy(dest, &value, sizeof(T));
}
