#pragma once
// The OpenGL device: device operations as fixed-function OpenGL calls on the compatibility
// profile, with a mirror of the GL state so that a setter skips calls that would change nothing.
// It assumes its context is current on the thread that uses it.
#include <string>
#include <vector>

#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GL/RenderStatesGL.h"
#include "Runtime/Gfx/GL/VBOGL.h"

struct GLLightMirror
{
    int32_t enabled = -1;
    float attenuation = -1.0f;
    float spotAngle = -1000.0f;
};

// The fixed-function state outside the render state objects; depth, blending, alpha test, colour
// mask, stencil, culling and depth bias are mirrored once, in RenderStatesGL.
struct GLStateCache
{
    bool mirroredWinding = false; // from the world matrix
    bool flipFrontFace = false;   // the user's
    bool wireframe = false;
    int32_t normalization = -1;
    int32_t scissorEnabled = -1;
    int32_t lighting = -1;
    float diffuse[4], ambient[4], specular[4], emission[4], lightModelAmbient[4];
    float shininess = -1.0f;
    int32_t colorMaterial = -1;
    int32_t separateSpecular = -1;
    GLLightMirror lights[kMaxSupportedVertexLights];
    int32_t viewport[4] = {0, 0, 0, 0};
    int32_t scissor[4] = {0, 0, 0, 0};
    int32_t immediatePrimitive = -1;
    int32_t immediateVertices = 0;
    bool insideImmediate = false;
    // GL's current colour as last set by SetColor; valid only with colorKnown and while the colour
    // array stays off (see VertexArrayStateGL::GetColorArrayChanges).
    float color[4] = {0, 0, 0, 0};
    bool colorKnown = false;
    uint32_t colorArrayChanges = 0;
    Matrix4x4f world;

    void Invalidate();
};

class GfxDeviceGL : public GfxWorkerCapableDevice
{
public:
    GfxDeviceGL();
    ~GfxDeviceGL() override;

    using GfxDevice::GetViewport;
    using GfxDevice::SetViewport;

    void InvalidateState() override;
    void Clear(uint32_t flags, const float color[4], float depth, int32_t stencil) override;
    void SetProjectionFlip(bool flip) override {}
    bool GetProjectionFlip() const override { return false; }
    const DeviceBlendState* CreateBlendState(const BlendStateDesc& desc) override;
    const DeviceDepthState* CreateDepthState(const DepthStateDesc& desc) override;
    const DeviceStencilState* CreateStencilState(const StencilStateDesc& desc) override;
    const DeviceRasterState* CreateRasterState(const RasterStateDesc& desc) override;
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int32_t stencilRef) override;
    RenderStatesGL& GetRenderStatesGL() { return m_RenderStatesGL; }

    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO& GetDynamicVBO() override;
    VertexArrayStateGL& GetVertexArrayState() { return m_VertexArrays; }

    void SetSRGBWrite(bool on) override;
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetFlipFrontFace(bool flip) override;
    void SetWireframe(bool on) override;
    bool GetWireframe() const override { return m_State.wireframe; }

    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void GetWorldViewMatrix(Matrix4x4f& out) const override;
    const Matrix4x4f& GetWorldMatrix() const override { return m_State.world; }
    const Matrix4x4f& GetViewMatrix() const override { return m_View; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_Projection; }
    const Matrix4x4f& GetAppliedProjectionMatrix() const override { return m_Projection; }

    void SetNormalizationBackface(int32_t mode, bool backface) override;
    void SetFFLighting(bool on, bool separateSpecular, int32_t colorMaterialMode) override;
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emissive[4],
                     float shininess) override;
    void SetColor(const float color[4]) override;

    void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void GetViewport(int32_t out[4]) const override;
    void SetScissorRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_State.scissorEnabled == 1; }
    void GetScissorRect(int32_t out[4]) const override;

    void DisableLights(int32_t firstLight) override;
    void SetLight(int32_t index, const VertexLightDesc& light) override;
    void SetAmbient(const float color[4]) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;

    int32_t GetPresentMode() override { return 0; }
    void BeginFrame() override { m_InsideFrame = true; }
    void EndFrame() override { m_InsideFrame = false; }
    void PresentFrame() override;
    bool IsValidState() override { return true; }
    void FinishRendering() override;

    void ImmediateBegin(GfxPrimitiveType type) override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(const ColorRGBAf& color) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int32_t unit, float u, float v) override;
    void ImmediateEnd() override;

    bool CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba) override;

    void SetActiveContext(void* context) override;
    void ResetContextState() override;
    void AcquireWorkerContext(int32_t flags) override;
    // Behind a device client: the calling thread takes or gives up the current context.
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    bool IsCombineModeSupported(uint32_t combineMode) override;

    const GLStateCache& GetStateCache() const { return m_State; }

    // ---- Textures and render surfaces (TexturesGL.cpp, RenderSurfacesGL.cpp).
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
    void DeleteTexture(TextureID texture) override;
    intptr_t GetNativeTexturePointer(TextureID texture) override;
    // The GL name of a texture ID, made (and registered) when it has none.
    uint32_t GetOrCreateGLTextureName(TextureID texture);
    // Bytes of texture storage the device has uploaded and not deleted.
    uint64_t GetTextureMemoryBytes() const override { return m_TextureBytesTotal; }
    // Level uploads that allocated storage and those that updated storage in place.
    uint32_t GetFullTextureUploadCount() const { return m_FullTextureUploads; }
    uint32_t GetSubTextureUploadCount() const { return m_SubTextureUploads; }

    SurfaceHandle CreateRenderColorSurface(TextureID texture, int32_t width, int32_t height, int32_t samples,
                                           int32_t volumeDepth, int32_t dimension, int32_t format,
                                           uint32_t flags) override;
    SurfaceHandle CreateRenderDepthSurface(TextureID texture, int32_t width, int32_t height, int32_t samples,
                                           int32_t dimension, int32_t depthFormat, uint32_t flags) override;
    void DestroyRenderSurface(SurfaceHandle& surface) override;
    bool SetRenderTargets(int32_t count, const SurfaceHandle* colors, SurfaceHandle depth, int32_t mipLevel,
                          int32_t cubeFace) override;
    void ResolveColorSurface(SurfaceHandle source, SurfaceHandle destination) override;
    void ResolveDepthIntoTexture(SurfaceHandle color, SurfaceHandle depth) override;
    SurfaceHandle GetActiveRenderColorSurface(int32_t index) override;
    SurfaceHandle GetActiveRenderDepthSurface() override;
    void GrabPixelsToSurface(SurfaceHandle color, SurfaceHandle depth, int32_t x, int32_t y, int32_t width,
                             int32_t height) override;
    bool ReadPixelsToImage(const GfxImageTarget& image, int32_t left, int32_t bottom, int32_t width, int32_t height,
                           int32_t destX, int32_t destY) override;
    // The renderbuffer behind a surface (0 when none), for the tests.
    static uint32_t GetSurfaceRenderbuffer(SurfaceHandle surface);

private:
    void InitializeRenderSurfaces();
    void ShutdownRenderSurfaces();
    // Binds a texture on unit 0 for an upload or a copy; the binding it replaced comes back when the
    // returned guard ends, so the texture units' mirror stays true.
    class TextureBindingGuard
    {
    public:
        TextureBindingGuard() = default;
        TextureBindingGuard(TextureBindingGuard&& other) noexcept { *this = static_cast<TextureBindingGuard&&>(other); }
        TextureBindingGuard& operator=(TextureBindingGuard&& other) noexcept;
        ~TextureBindingGuard();

    private:
        friend class GfxDeviceGL;
        uint32_t m_Target = 0;
        uint32_t m_Previous = 0;
        int32_t m_PreviousUnit = -1;
    };
    [[nodiscard]] TextureBindingGuard BindTextureForUpload(uint32_t target, uint32_t name);
    void ForgetTextureMemory(TextureID texture);
    void RememberTextureMemory(TextureID texture, uint64_t bytes);
    void EnsureFramebuffers();
    void BindRenderTargetsToBackBuffer();

    struct TextureMemoryEntry
    {
        TextureID texture;
        uint64_t bytes;
    };
    std::vector<TextureMemoryEntry> m_TextureBytes; // sorted by texture
    uint64_t m_TextureBytesTotal = 0;
    uint32_t m_FullTextureUploads = 0;
    uint32_t m_SubTextureUploads = 0;
    uint32_t m_RenderTextureFramebuffer = 0;
    uint32_t m_AuxFramebuffer = 0;
    enum { kMaxActiveColorSurfaces = 6 };
    SurfaceHandle m_ActiveColors[kMaxActiveColorSurfaces];
    int32_t m_ActiveColorCount = 0;
    SurfaceHandle m_ActiveDepth;
    int32_t m_ActiveMipLevel = 0;
    int32_t m_ActiveCubeFace = -1;
    int32_t m_LastAttachmentCount = 0;
    int32_t m_ScreenTargetWidth = 0;
    int32_t m_ScreenTargetHeight = 0;

    // ---- programs, texture units and combiners (GfxDeviceGLPrograms.cpp, GLCombiners.cpp) ----
public:
    GpuProgram* CreateGpuProgram(const std::string& source, GpuProgramCreationResult& output) override;
    void SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                              GpuProgramParamTable* const params[kShaderTypeCount],
                              const uint8_t* const buffers[kShaderTypeCount]) override;
    GpuProgramParamTable* CreateShaderParameters(ShaderLang::SubProgram* subProgram, int32_t fogMode) override;
    bool IsShaderActive(int32_t shaderType) const override;
    void DestroySubProgram(ShaderLang::SubProgram* subProgram) override;
    void ApplyPerDrawParams() override;
    // Makes the next bind of the type's program reach GL again.
    void ForgetBoundProgram(int32_t shaderType);
    TextureCombiners* CreateTextureCombiners(int32_t count, const ShaderLang::TextureStage* stages,
                                             const ShaderLang::PropertySheet* properties) override;
    bool AreCombinerTexturesSupported(int32_t count, const ShaderLang::TextureStage* stages,
                                      const ShaderLang::PropertySheet* properties) const override;
    void SetTextureCombiners(TextureCombiners* combiners, const ShaderLang::PropertySheet* properties) override;
    void SetTextureCombinersThreadable(TextureCombiners* combiners, const TexEnvBinding* bindings,
                                       const float* constantColors) override;
    void SetTextureByID(int32_t shaderType, int32_t unit, TextureID texture, int32_t dimension, float bias) override;
    void SetTextureParams(TextureID texture, int32_t dimension, int32_t filterMode, int32_t wrapMode,
                          int32_t anisoLevel, bool hasMipMaps, int32_t colorSpace) override;
    void SetTextureTransform(int32_t unit, int32_t dimension, int32_t texGenMode, bool identity,
                             const float matrix[16]) override;
    // The GL name of a texture ID (0: none).
    uint32_t TextureIDToGLName(TextureID texture);
    // Switches a fixed-function unit's texturing off.
    void DisableTextureUnit(int32_t unit);
    struct TextureUnitMirror
    {
        int32_t texture = -1;
        int32_t target = -1; // a texture dimension; -1 unknown, 0 none
        int64_t rgbCombine = -1;
        int64_t alphaCombine = -1;
        float color[4] = {-1, -1, -1, -1};
        int32_t texGen = -1;
        float bias = 1000000.0f;
        int8_t identityMatrix = -1; // -1 unknown, 1 the texture matrix is the identity
        // The combiner's texture-environment values (mode, operations, sources, operands, scales); -1 unknown.
        int32_t env[21] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    };
    struct ProgramBinding
    {
        GpuProgram* program = nullptr;
        const GpuProgramParamTable* params = nullptr;
        int32_t kind = -1;
        int64_t object = -1;
    };
    const TextureUnitMirror& GetTextureUnitMirror(int unit) const { return m_TextureUnits[unit & 15]; }
    const ProgramBinding& GetProgramBinding(int type) const { return m_ProgramBindings[type % kShaderTypeCount]; }
    // A fragment program, or a GLSL program (which always has both stages): the fixed-function
    // texture targets are then not read, so they are left as they are.
    bool FragmentStageProgrammed() const
    {
        return IsShaderActive(kShaderFragment) || m_ProgramBindings[kShaderVertex].kind == kGpuProgramGLSL;
    }

private:
    void InvalidateProgramsAndUnits();
    void SelectTextureUnit(int32_t unit);
    void ApplyCombinerWords(TextureUnitMirror& mirror, uint32_t rgb, uint32_t alpha);
    void BindProgram(int32_t type, GpuProgram* program, int32_t fogMode, GpuProgramParamTable* params);
    TextureUnitMirror m_TextureUnits[16];
    ProgramBinding m_ProgramBindings[kShaderTypeCount];
    // The active texture unit as this device last selected it; -1 unknown.
    int32_t m_ActiveTextureUnit = -1;

private:
    void ApplyFrontFace();
    // The render-state and vertex-buffer parts' share of construction (capabilities they use).
    void InitializeStatesAndBuffers();

    GLStateCache m_State;
    RenderStatesGL m_RenderStatesGL;
    VertexArrayStateGL m_VertexArrays;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
    bool m_SRGBWrite = false;
    bool m_HasVertexPrograms = false;
    bool m_HasFragmentPrograms = false;
};

// Diagnostic aid: reports every pending GL error as an assertion ("prefix: description"), at most
// 10 per call; returns how many were reported.
int CheckGLErrors(const char* prefix, const char* file, int line);
// The GLU-style text of a GL error code, or "unknown error 0x%x".
std::string GLErrorString(uint32_t code);

// Creates the device on the master context (created now if needed), after loading the entry
// points and probing the capabilities; null when there is no master context or the driver lacks
// a basic entry point.
GfxDeviceGL* CreateOpenGLDevice();
