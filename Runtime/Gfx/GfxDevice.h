#pragma once
// The graphics device: the one interface every rendering subsystem draws through. The shared part
// (built-in shader values, fog, frame statistics, back-buffer surfaces, texture IDs) lives here;
// two implementations exist: the OpenGL device (Runtime/Gfx/GL) and the null device, which keeps
// all state and draws nothing (GfxDeviceNull.h).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Gfx/DynamicVBO.h"
#include "Runtime/Gfx/GfxDeviceStates.h"
#include "Runtime/Gfx/GfxDeviceTypes.h"
#include "Runtime/Gfx/GfxSkinning.h"
#include "Runtime/Gfx/GfxTextureTypes.h"
#include "Runtime/Gfx/GpuProgram.h"
#include "Runtime/Gfx/MaterialPropertyRecord.h"
#include "Runtime/Gfx/ShaderValueRef.h"
#include "Runtime/Gfx/VBO.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/RectInt.h"

class Texture;

enum GfxPrimitiveType : int32_t
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip,
    kPrimitiveQuads,
    kPrimitiveLines,
    kPrimitiveLineStrip,
};

enum GfxDeviceRenderer : int32_t
{
    kGfxRendererOpenGL = 0,
    kGfxRendererNull = 4,
};

class GfxDevice
{
public:
    GfxDevice();
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // Forgets every cached state so that the next set call reaches the GPU.
    virtual void InvalidateState() = 0;
    virtual void SetMaxQueuedFrames(int32_t frames) { m_MaxQueuedFrames = frames; }
    int32_t GetMaxQueuedFrames() const { return m_MaxQueuedFrames; }

    // Clears the current render target; flags from GfxClearFlags.
    virtual void Clear(uint32_t flags, const float color[4], float depth, int32_t stencil) = 0;
    virtual void SetProjectionFlip(bool flip) = 0;
    virtual bool GetProjectionFlip() const = 0;

    // Display-list recording forms: a device that cannot record reports it.
    virtual void RecordSetBlendState();
    virtual void RecordSetMaterial();
    virtual void RecordSetColor();
    virtual void RecordEnableFog();
    // The recording forms of the pass state helpers: unevaluated references and the sheet they are
    // read from. A device that does not record evaluates them now and calls the plain form.
    virtual void RecordSetBlendState(const DeviceBlendState* state, const ShaderLang::ValueRef& alphaRef,
                                     const ShaderLang::PropertySheet* sheet);
    virtual void RecordSetMaterial(const ShaderLang::VectorRef& ambient, const ShaderLang::VectorRef& diffuse,
                                   const ShaderLang::VectorRef& specular, const ShaderLang::VectorRef& emissive,
                                   const ShaderLang::ValueRef& shininess, const ShaderLang::PropertySheet* sheet);
    virtual void RecordSetColor(const ShaderLang::VectorRef& color, const ShaderLang::PropertySheet* sheet);
    virtual void RecordSetFog(int32_t mode, const ShaderLang::ValueRef& start, const ShaderLang::ValueRef& end,
                              const ShaderLang::ValueRef& density, const ShaderLang::VectorRef& color,
                              const ShaderLang::PropertySheet* sheet);

    // Render state objects: one immutable, device-owned object per distinct description, never
    // null. The base keeps them without applying them anywhere (the null device).
    virtual const DeviceBlendState* CreateBlendState(const BlendStateDesc& desc);
    virtual const DeviceDepthState* CreateDepthState(const DepthStateDesc& desc);
    virtual const DeviceStencilState* CreateStencilState(const StencilStateDesc& desc);
    virtual const DeviceRasterState* CreateRasterState(const RasterStateDesc& desc);
    // Setting the current object again does nothing; null forgets the current object only.
    virtual void SetBlendState(const DeviceBlendState* state, float alphaRef);
    virtual void SetRasterState(const DeviceRasterState* state);
    virtual void SetDepthState(const DeviceDepthState* state);
    virtual void SetStencilState(const DeviceStencilState* state, int32_t stencilRef);

    virtual void SetSRGBWrite(bool on) = 0;
    virtual bool GetSRGBWrite() = 0;
    virtual void SetFlipFrontFace(bool flip) = 0;
    virtual void SetWireframe(bool on) = 0;
    virtual bool GetWireframe() const = 0;

    // Bits 0-1 of the transform type choose the normal treatment (0 none, 1 rescale, 2 normalize),
    // bit 2 mirrored winding.
    virtual void SetWorldMatrixAndType(const Matrix4x4f& matrix, int32_t transformType);
    virtual void SetWorldMatrix(const Matrix4x4f& matrix) = 0;
    virtual void SetViewMatrix(const Matrix4x4f& matrix) = 0;
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix) = 0;
    virtual void GetWorldViewMatrix(Matrix4x4f& out) const = 0;
    virtual const Matrix4x4f& GetWorldMatrix() const = 0;
    virtual const Matrix4x4f& GetViewMatrix() const = 0;
    virtual const Matrix4x4f& GetProjectionMatrix() const = 0;
    virtual const Matrix4x4f& GetAppliedProjectionMatrix() const = 0;
    // projection x view, kept by every device.
    const Matrix4x4f& GetViewProjectionMatrix() const { return m_ViewProjection; }

    virtual void SetScaleParam(float invScale);
    virtual void SetNormalizationBackface(int32_t mode, bool backface) = 0;
    virtual void SetFFLighting(bool on, bool separateSpecular, int32_t colorMaterialMode) = 0;
    virtual void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                             const float emissive[4], float shininess) = 0;
    virtual void SetColor(const float color[4]) = 0;

    virtual void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void GetViewport(int32_t out[4]) const = 0;
    // The rectangle forms of the two.
    void SetViewport(const RectInt& rect) { SetViewport(rect.x, rect.y, rect.width, rect.height); }
    RectInt GetViewport() const;

    virtual void SetScissorRect(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual void GetScissorRect(int32_t out[4]) const = 0;

    virtual void SetTextureName(TextureID texture, const char* name) {}

    // Lights 0-7 from firstLight on are switched off.
    virtual void DisableLights(int32_t firstLight) = 0;
    virtual void SetLight(int32_t index, const VertexLightDesc& light) = 0;
    virtual void SetAmbient(const float color[4]) = 0;
    virtual void EnableFog(const GfxFogParams& fog) = 0;
    virtual void DisableFog() = 0;
    const GfxFogParams& GetFogParams() const { return m_Fog; }

    // Vertex buffers: a new buffer is linked into the device's list of live buffers until
    // DeleteVBO. The base makes buffers that keep their layout and draw nothing.
    virtual VBO* CreateVBO();
    virtual void DeleteVBO(VBO* vbo);
    const VBOList& GetVBOList() const { return m_VBOList; }
    // The device's one buffer for geometry rebuilt every frame, made on first request.
    virtual DynamicVBO& GetDynamicVBO();

    virtual SurfaceHandle GetBackBufferColorSurface() { return m_BackBufferColor; }
    virtual SurfaceHandle GetBackBufferDepthSurface() { return m_BackBufferDepth; }
    virtual void SetBackBufferColorSurface(SurfaceHandle surface) { m_BackBufferColor = surface; }
    virtual void SetBackBufferDepthSurface(SurfaceHandle surface) { m_BackBufferDepth = surface; }
    // Both sizes within the largest render-texture size of the capabilities.
    virtual bool IsRenderTargetSizeValid(int32_t width, int32_t height);

    // IDs handed out atomically from any thread; the first texture ID is 11.
    virtual TextureID CreateTextureID();
    virtual void FreeTextureID(TextureID texture) {}
    virtual intptr_t GetTextureNativeName(intptr_t name) { return name; }
    virtual void RegisterNativeTexture(TextureID texture, intptr_t nativeName);
    virtual intptr_t GetNativeTextureID(TextureID texture);
    // Binds a native texture made outside the engine to the ID.
    void UpdateExternalTexture(TextureID texture, intptr_t nativeTexture) { RegisterNativeTexture(texture, nativeTexture); }
    // Whether the current target is a render texture the device does not flip by itself; the
    // devices here flip every render texture themselves.
    virtual bool GetRenderTargetFlipped() const { return false; }
    virtual int32_t CreateComputeBufferID();
    virtual void FreeComputeBufferID(int32_t id) {}

    // The frame. 0: a finished frame is presented at the start of the next player-loop pass; 1: at its end.
    virtual int32_t GetPresentMode() = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void PresentFrame() = 0;
    // False while the device is lost.
    virtual bool IsValidState() = 0;
    virtual bool TryRecoverDevice() { return true; }
    bool IsInsideFrame() const { return m_InsideFrame; }

    // Waits until the GPU has finished.
    virtual void FinishRendering() = 0;
    virtual uint32_t InsertCpuFence() { return 0; }
    virtual uint32_t GetNextCpuFence() { return 0; }
    virtual void WaitOnCpuFence(uint32_t fence) {}
    virtual void AcquireThreadOwnership() {}
    virtual void ReleaseThreadOwnership() {}

    // Immediate-mode geometry: Begin, then per vertex the attributes followed by its position, End.
    virtual void ImmediateBegin(GfxPrimitiveType type) = 0;
    virtual void ImmediateVertex(float x, float y, float z) = 0;
    virtual void ImmediateNormal(float x, float y, float z) {}
    virtual void ImmediateColor(const ColorRGBAf& color) = 0;
    virtual void ImmediateTexCoordAll(float x, float y, float z) {}
    virtual void ImmediateTexCoord(int32_t unit, float u, float v) = 0;
    virtual void ImmediateEnd() = 0;

    virtual bool BeginRecording() { return false; }
    virtual bool EndRecording(void** displayList) { return false; }

    // RGBA bytes of the rectangle of the current render target, rows bottom to top; false (and
    // nothing written) when the rectangle does not lie within the target.
    virtual bool CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba) = 0;

    // Makes a graphics context current for the device (the context layer's handle).
    virtual void SetActiveContext(void* context) {}
    // After a context switch: texture units, programs and vertex arrays back to a known state.
    virtual void ResetContextState() {}

    virtual void ResetFrameStats();
    virtual void BeginFrameStats();
    virtual void EndFrameStats();
    virtual void SaveStats();
    virtual void RestoreStats();
    virtual void AddBatchingStats(int32_t batchedTriangles, int32_t batchedVertices, int32_t batchedCalls);
    DeviceFrameStats& GetFrameStats() { return m_Stats; }
    const DeviceFrameStats& GetSavedFrameStats() const { return m_SavedStats; }

    // Texture state of the fixed-function units and the texture objects; their device side arrives
    // with textures.
    virtual void SetTextureParams(TextureID texture, int32_t dimension, int32_t filterMode, int32_t wrapMode,
                                  int32_t anisoLevel, bool hasMipMaps, int32_t colorSpace) {}
    virtual void SetTextureTransform(int32_t unit, int32_t dimension, int32_t texGenMode, bool identity,
                                     const float matrix[16]) {}
    virtual void DeleteTexture(TextureID texture) {}

    // Render surfaces: the active ones (the back buffer's until render textures exist) and the
    // hints a client keeps per surface.
    virtual SurfaceHandle GetActiveRenderColorSurface(int32_t index) { return index == 0 ? m_BackBufferColor : SurfaceHandle(); }
    virtual SurfaceHandle GetActiveRenderDepthSurface() { return m_BackBufferDepth; }
    virtual void DiscardContents(SurfaceHandle& surface) {}
    virtual void ExpectRestoreOfActiveSurfaces() {}
    virtual void ExpectSurfaceRestore(SurfaceHandle surface) {}
    virtual void SetSurfaceFlags(SurfaceHandle surface, uint32_t flags, uint32_t keepMask) {}

    // CPU skinning on the job scheduler's workers: Begin opens a pass for at most maxCount jobs,
    // SkinMesh maps stream 0 of the buffer (when one is given) as the job's destination and queues
    // the job (false, job released, when the buffer cannot be mapped), End waits for every job,
    // unmaps the buffers and releases the jobs.
    virtual void BeginSkinning(int32_t maxCount);
    virtual bool SkinMesh(const SkinningJob& job, VBO* vbo);
    virtual void EndSkinning();

    // Skinning on the GPU: not offered (null, and false from the others), so skinned meshes are
    // skinned on the CPU.
    virtual GpuSkinningData* CreateGpuSkinningData() { return nullptr; }
    virtual void DeleteGpuSkinningData(GpuSkinningData* data) {}
    virtual bool RunGpuSkinning(GpuSkinningData* data, bool last) { return false; }
    // The source vertices (stream 0) and influences of the object; the caller may reuse them once
    // the call returns.
    virtual bool UpdateGpuSkinSource(GpuSkinningData* data, const void* vertices, const void* influences, bool dirty)
    {
        return false;
    }
    virtual bool UpdateGpuSkinBones(GpuSkinningData* data, int32_t boneCount, const Matrix4x4f* poses) { return false; }

    // Hands a render event to the native plug-ins' dispatcher (installed by the player).
    virtual void IssuePluginEvent(int32_t eventID);

    // Compute and procedural drawing: nothing in this player.
    virtual void SetComputeBufferData(int32_t id, const void* data, size_t size) {}
    virtual void GetComputeBufferData(int32_t id, void* dest, size_t size) {}
    virtual void CopyComputeBufferCount(int32_t source, int32_t destination, uint32_t offset) {}
    virtual void SetRandomWriteTargetTexture(int32_t index, TextureID texture) {}
    virtual void SetRandomWriteTargetBuffer(int32_t index, int32_t id) {}
    virtual void ClearRandomWriteTargets() {}
    virtual void* CreateComputeProgram(const uint8_t* code, size_t size) { return nullptr; }
    virtual void DestroyComputeProgram(void*& program) { program = nullptr; }
    virtual void CreateComputeBuffer(int32_t id, size_t count, size_t stride, uint32_t flags) {}
    virtual void DestroyComputeBuffer(int32_t id) {}
    // Constant buffers of compute programs, at most 16 per call; a handle is what the device made.
    virtual void CreateComputeParamBuffers(uint32_t count, const uint32_t* sizes, intptr_t* outBuffers)
    {
        for (uint32_t i = 0; i < count && i < 16; ++i)
            outBuffers[i] = 0;
    }
    virtual void DestroyComputeParamBuffers(uint32_t count, intptr_t* buffers) {}
    virtual void UploadComputeParamBuffers(uint32_t count, const intptr_t* buffers, uint32_t dirtyMask, size_t dataSize,
                                           const void* data, const uint32_t* sizes, const uint32_t* offsets,
                                           const int32_t* bindPoints) {}
    // A kernel's resources before its dispatch, each list at most 16: textures with their bind
    // points, built-in samplers (sampler << 16 | bind point), input buffers with their bind points,
    // output slots (buffer, texture, bind point with bit 31 set when the slot holds the texture).
    virtual void BindComputeResources(uint32_t textureCount, const TextureID* textures, const int32_t* textureBindPoints,
                                      uint32_t samplerCount, const uint32_t* samplers, uint32_t inBufferCount,
                                      const int32_t* inBuffers, const int32_t* inBufferBindPoints,
                                      uint32_t outBufferCount, const int32_t* outBuffers, const TextureID* outTextures,
                                      const uint32_t* outBindPoints) {}
    virtual void DispatchCompute(void* program, int32_t x, int32_t y, int32_t z) {}
    virtual void DrawProcedural(int32_t primitive, int32_t vertexCount, int32_t instanceCount) {}
    virtual void DrawProceduralIndirect(int32_t primitive, int32_t id, uint32_t argsOffset) {}

    // ---- GPU programs, texture units and fixed-function combiners ----
    // A program from its text (the prefix names the language); null when this device cannot run
    // it, with the reason in the output's errors for texts in no known language.
    virtual GpuProgram* CreateGpuProgram(const std::string& source, GpuProgramCreationResult& output);
    // Binds the programs of the shader types (vertex 1, fragment 2; null unbinds) and uploads their
    // gathered parameter values; the parameter tables become the active ones.
    virtual void SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                                      GpuProgramParamTable* const params[kShaderTypeCount],
                                      const uint8_t* const buffers[kShaderTypeCount]);
    // Binds the selected variants of the shader types (null unbinds) with their values gathered from
    // the sheet now, for the current fog mode.
    virtual void SetShadersMainThread(ShaderLang::SubProgram* const subPrograms[kShaderTypeCount],
                                      const ShaderLang::PropertySheet* properties);
    // The parameter table of a sub-program's program for one fog mode, built on first request.
    virtual GpuProgramParamTable* CreateShaderParameters(ShaderLang::SubProgram* subProgram, int32_t fogMode);
    virtual bool IsShaderActive(int32_t shaderType) const { return false; }
    // Unbinds every use of the sub-program's program, then deletes the sub-program.
    virtual void DestroySubProgram(ShaderLang::SubProgram* subProgram);
    // The per-draw built-ins and pending material values to the bound programs (before each draw).
    virtual void ApplyPerDrawParams() { m_PendingMaterialValues.clear(); }
    // A material property block's values for the next draw's programs.
    void SetPendingMaterialValue(const PendingMaterialValue& value) { m_PendingMaterialValues.push_back(value); }
    const std::vector<PendingMaterialValue>& GetPendingMaterialValues() const { return m_PendingMaterialValues; }
    // A property block, handed over after the pass is set: its values override the pass's for the
    // next draw. The arrays are read during the call only. Records that reach outside the values or
    // have no shape a program can take are skipped (false when any was).
    virtual bool SetMaterialProperties(const MaterialPropertyRecord* records, uint32_t recordCount,
                                       const float* values, uint32_t valueCount);
    const GpuProgramParamTable* GetActiveParams(int32_t shaderType) const;

    // Fixed-function stages: null when the hardware cannot do them.
    virtual TextureCombiners* CreateTextureCombiners(int32_t count, const ShaderLang::TextureStage* stages,
                                                     const ShaderLang::PropertySheet* properties);
    // Whether the textures the stages read through the sheet can be sampled here. Reads only the
    // caps and the sheet, so the device client asks on the sheet's thread before it queues a creation.
    virtual bool AreCombinerTexturesSupported(int32_t count, const ShaderLang::TextureStage* stages,
                                              const ShaderLang::PropertySheet* properties) const
    {
        return true;
    }
    virtual void DeleteTextureCombiners(TextureCombiners*& combiners);
    virtual void SetTextureCombiners(TextureCombiners* combiners, const ShaderLang::PropertySheet* properties) {}
    virtual void SetTextureCombinersThreadable(TextureCombiners* combiners, const TexEnvBinding* bindings,
                                               const float* constantColors) {}
    // Binds a texture by ID on a unit; bias +infinity keeps the unit's bias.
    virtual void SetTextureByID(int32_t shaderType, int32_t unit, TextureID texture, int32_t dimension, float bias) {}
    // One texture of a combiner or program: the texture, then (units 0-7) its transform.
    void ApplyTexEnvToDevice(int32_t stage, int32_t unit, const TexEnvBinding& binding);

    virtual int32_t GetDefaultRenderTextureFormat() { return 0; }
    virtual int32_t GetDefaultHDRRenderTextureFormat() { return 2; }
    virtual void* GetNativeDevicePointer() { return nullptr; }
    virtual intptr_t GetNativeTexturePointer(TextureID texture) { return 0; }

    // ---- Textures and render surfaces: uploads, surfaces on framebuffers, grabs and read-back.
    // Every size, mip count and data length a caller passes is checked against the format before
    // anything reaches the driver (bad input is logged and nothing is uploaded). The base keeps
    // nothing and answers null surfaces.
    // uploadFlags bit 0: reallocate the storage. skipMipLevels: levels left out from the top.
    // usageMode 2: RGBM-encoded lightmap. colorSpace 1 or 2: sRGB storage.
    virtual void UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, size_t dataSize,
                                 int32_t width, int32_t height, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                                 int32_t skipMipLevels, int32_t usageMode, int32_t colorSpace) {}
    virtual void UploadTextureRegion2D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t mipLevel,
                                       int32_t x, int32_t y, int32_t width, int32_t height, int32_t format,
                                       int32_t colorSpace) {}
    // Six faces (+X, -X, +Y, -Y, +Z, -Z), each faceDataSize bytes holding its mip chain.
    virtual void UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize,
                                   int32_t faceSize, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                                   int32_t colorSpace) {}
    virtual void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t width,
                                 int32_t height, int32_t depth, int32_t format, int32_t mipCount, uint32_t uploadFlags) {}
    // One level of one face (0 for 2D textures) of a device texture copied into dest in the format it
    // was uploaded in, before a re-creation takes the device away; synchronous. False when the
    // device does not hold that level at that size in that format, or reads nothing back.
    virtual bool ReadbackTextureLevel(TextureID texture, int32_t dimension, int32_t face, int32_t level, int32_t width,
                                      int32_t height, int32_t format, uint8_t* dest, size_t destSize)
    {
        return false;
    }
    // flags: 0x2 mip maps, 0x4 sRGB, 0x8 depth comparison, 0x80 automatic mip generation.
    virtual SurfaceHandle CreateRenderColorSurface(TextureID texture, int32_t width, int32_t height, int32_t samples,
                                                   int32_t volumeDepth, int32_t dimension, int32_t format,
                                                   uint32_t flags) { return SurfaceHandle(); }
    // depthFormat: 0 none, 1 16-bit, 2 24-bit with stencil.
    virtual SurfaceHandle CreateRenderDepthSurface(TextureID texture, int32_t width, int32_t height, int32_t samples,
                                                   int32_t dimension, int32_t depthFormat, uint32_t flags) { return SurfaceHandle(); }
    // Nulls the handle; back-buffer surfaces are kept.
    virtual void DestroyRenderSurface(SurfaceHandle& surface) {}
    // False when the targets are already the active ones (nothing changes). cubeFace -1: none.
    virtual bool SetRenderTargets(int32_t count, const SurfaceHandle* colors, SurfaceHandle depth, int32_t mipLevel,
                                  int32_t cubeFace) { return false; }
    virtual void SetRenderTargetsWithFlags(int32_t count, const SurfaceHandle* colors, SurfaceHandle depth,
                                           int32_t mipLevel, int32_t cubeFace, uint32_t flags)
    {
        SetRenderTargets(count, colors, depth, mipLevel, cubeFace);
    }
    virtual void ResolveColorSurface(SurfaceHandle source, SurfaceHandle destination) {}
    virtual void ResolveDepthIntoTexture(SurfaceHandle color, SurfaceHandle depth) {}
    // Copies (x, y, width, height) of the current target into level 0 of the surface's texture.
    virtual void GrabPixelsToSurface(SurfaceHandle color, SurfaceHandle depth, int32_t x, int32_t y, int32_t width,
                                     int32_t height) {}
    // Reads (left, bottom, width, height) of the current target into the image at (destX, destY);
    // formats Alpha8, RGB24 and ARGB32 only. False when nothing was read.
    virtual bool ReadPixelsToImage(const GfxImageTarget& image, int32_t left, int32_t bottom, int32_t width,
                                   int32_t height, int32_t destX, int32_t destY) { return false; }

    // Forgets a texture's native name (the device deleted the texture).
    static void UnregisterNativeTexture(TextureID texture);
    // Forgets every native name: they belonged to a device that is gone, and a new device's names
    // would collide with them.
    static void UnregisterAllNativeTextures();

    // ---- Batching and immediate shapes: base bodies every device uses (GfxDeviceBatching.cpp).
    // Static batching draws sub-meshes of one buffer with one index list; dynamic batching writes
    // transformed vertices into the dynamic buffer and draws them with one call. One batch at a time.
    virtual void BeginStaticBatching(const VertexChannelBindings& bindings, PrimitiveKind primitive);
    virtual void StaticBatchMesh(uint32_t firstVertex, uint32_t vertexCount, const IndexUploadData& indices,
                                 uint32_t firstIndexByte, uint32_t indexCount);
    virtual void EndStaticBatching(VBO& vbo, const Matrix4x4f& matrix, int32_t transformType);
    // False when the dynamic buffer refuses the chunk: the caller then draws one by one.
    virtual bool BeginDynamicBatching(const VertexChannelBindings& bindings, uint32_t channelMask,
                                      uint32_t maxVertices, uint32_t maxIndices, PrimitiveKind primitive);
    // Vertices written (0 when the mesh is refused: out of its data or past the reserved room).
    virtual int32_t DynamicBatchMesh(const Matrix4x4f& matrix, const VertexUploadData& vertices, uint32_t firstVertex,
                                     uint32_t vertexCount, const IndexUploadData& indices, uint32_t firstIndexByte,
                                     uint32_t indexCount);
    virtual void DynamicBatchSprite(const Matrix4x4f* matrix, const SpriteRenderData* sprite, ColorRGBA32 color);
    virtual void EndDynamicBatching(int32_t transformType);
    // shape 0 a cube with half edge scale, 1 a dodecahedron whose inscribed sphere has radius scale.
    virtual void ImmediateShape(float x, float y, float z, float scale, int32_t shape);

    // The shared data.
    BuiltinShaderValues& GetBuiltinParamValues() { return m_BuiltinParamValues; }
    const BuiltinShaderValues& GetBuiltinParamValues() const { return m_BuiltinParamValues; }
    GfxDeviceRenderer GetRenderer() const { return m_Renderer; }
    bool IsThreadable() const { return m_IsThreadable; }
    bool IsRecording() const { return m_IsRecording; }
    bool UsesViewportOriginBottomLeft() const { return m_ViewportOriginBottomLeft; }
    bool UsesHalfPixelOffset() const { return m_HalfPixelOffset; }
    int32_t GetMaxBufferedFrames() const { return m_MaxBufferedFrames; }
    void SetMaxBufferedFrames(int32_t frames) { m_MaxBufferedFrames = frames; }
    int32_t GetBackBufferDepthFormat() const { return m_BackBufferDepthFormat; }
    // The built-in texture slots, kept for the shader layer, which makes them on first use (opaque
    // here); the device frees them with the function given when it goes.
    void* GetBuiltinTextureSlots() const { return m_BuiltinTextureSlots; }
    void SetBuiltinTextureSlots(void* slots, void (*destroy)(void* slots));

    // Size of the current render target in pixels (the screen unless a render texture is active);
    // the window layer sets it when the back buffer changes.
    int32_t GetCurrentTargetWidth() const { return m_TargetWidth; }
    int32_t GetCurrentTargetHeight() const { return m_TargetHeight; }
    void SetCurrentTargetSize(int32_t width, int32_t height);

    // The render texture made current last (null: the back buffer), kept here for the texture
    // layer, and the bytes all render textures' surfaces take, counted by that layer.
    Texture* GetActiveRenderTexture() const { return m_ActiveRenderTexture; }
    void SetActiveRenderTexture(Texture* texture) { m_ActiveRenderTexture = texture; }
    int64_t GetRenderTextureBytes() const { return m_RenderTextureBytes; }
    void AddRenderTextureBytes(int64_t delta) { m_RenderTextureBytes += delta; }
    // Bytes of the device textures uploaded so far; devices that do not count them answer 0 (the
    // threaded client too: the count lives on the worker's device).
    virtual uint64_t GetTextureMemoryBytes() const { return 0; }

protected:
    SkinningJobTable m_SkinningJobs;
    BuiltinShaderValues m_BuiltinParamValues;
    GfxFogParams m_Fog;
    DeviceFrameStats m_Stats;
    DeviceFrameStats m_SavedStats;
    bool m_InsideFrame = false;
    bool m_IsRecording = false;
    bool m_IsThreadable = false;
    GfxDeviceRenderer m_Renderer = kGfxRendererNull;
    bool m_ViewportOriginBottomLeft = true;
    bool m_HalfPixelOffset = false;
    int32_t m_MaxBufferedFrames = -1;
    int32_t m_BackBufferDepthFormat = 2;
    void* m_BuiltinTextureSlots = nullptr;
    void (*m_DestroyBuiltinTextureSlots)(void* slots) = nullptr;
    int32_t m_MaxQueuedFrames = -1;
    SurfaceHandle m_BackBufferColor;
    SurfaceHandle m_BackBufferDepth;
    Matrix4x4f m_ViewProjection;
    RenderStateCache m_RenderStates;
    VBOList m_VBOList;
    std::unique_ptr<DynamicVBO> m_DynamicVBO;
    int32_t m_TargetWidth = 0;
    int32_t m_TargetHeight = 0;
    Texture* m_ActiveRenderTexture = nullptr;
    int64_t m_RenderTextureBytes = 0;
    // Programs: the active parameter table per shader type and the pending material values.
    const GpuProgramParamTable* m_ActiveParams[kShaderTypeCount] = {};
    std::vector<uint8_t> m_MainThreadShaderValues[kShaderTypeCount];
    std::vector<PendingMaterialValue> m_PendingMaterialValues;
};

// The device base that a worker thread can drive: operations on plain data.
class GfxWorkerCapableDevice : public GfxDevice
{
public:
    // Makes the device's context current on the calling thread.
    virtual void AcquireWorkerContext(int32_t flags) {}
    virtual bool IsCombineModeSupported(uint32_t combineMode) = 0;
    // Set when a worker thread drives the device: taking and giving up thread ownership then really
    // moves the device's context between threads.
    void SetRunsBehindClient(bool behind) { m_RunsBehindClient = behind; }
    bool RunsBehindClient() const { return m_RunsBehindClient; }

protected:
    bool m_RunsBehindClient = false;
};

// The device the engine draws with. Until a device is installed this is a built-in null device.
GfxDevice& GetGfxDevice();
// Whether a main device is installed.
bool IsGfxDevice();
// Installs the main device (null goes back to the built-in null device); the caller keeps ownership.
void SetGfxDevice(GfxDevice* device);
// The device that really talks to the GPU: the registered real device, else the main device.
GfxDevice& GetRealGfxDevice();
// Registers the real device and records the calling thread as its owner.
void SetRealGfxDevice(GfxDevice* device);
// Records the calling thread as the real device's owner.
void SetRealGfxDeviceThread();
// True when no real device is registered, else whether the calling thread owns it.
bool IsRealGfxDeviceThread();

// Where IssuePluginEvent sends render events (null: nowhere).
typedef void GfxPluginEventDispatcher(int32_t eventID);
void SetGfxPluginEventDispatcher(GfxPluginEventDispatcher* dispatcher);

// What ReloadDeviceResources does after a lost device, in the order 4, 2, 1.
enum : uint32_t
{
    kReloadDeviceRenderTextures = 1, // release the render textures' surfaces (made again on use)
    kReloadDeviceShaderPrograms = 2, // re-create the GPU programs of every shader
    kReloadDeviceTextures = 4,       // unload and upload every texture again
};
// The layers above the device do the work; a hook left null is skipped.
struct GfxDeviceReloadHooks
{
    void (*reloadAllTextures)(bool unload, bool upload) = nullptr;
    void (*reloadAllShaders)() = nullptr;
    void (*releaseAllRenderTextures)() = nullptr;
};
GfxDeviceReloadHooks& GetGfxDeviceReloadHooks();
void ReloadDeviceResources(uint32_t flags);

// 0 direct device, 1 threaded client, 2 client without a worker thread.
int32_t GetGfxDeviceMode();
void SetGfxDeviceMode(int32_t mode);

// The built-in light vectors of light index (0-7) from the light and the view matrix held as
// built-in matrix 0.
void ComputeVertexLightParams(BuiltinShaderValues& values, int32_t index, const VertexLightDesc& light);
// A spot angle as the device uses it: at most 180 degrees; 0, less or not a number mean no spot.
float SanitizeSpotAngle(float degrees);
