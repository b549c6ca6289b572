#pragma once
// Plain data that every graphics device shares: built-in shader values, frame statistics, lights,
// fog and surface handles.
#include <cstdint>

#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector4f.h"

typedef uint32_t TextureID;

// A colour or depth render surface: a device surface or, behind a client, a client-side record.
struct RenderSurfaceBase;
struct SurfaceHandle
{
    RenderSurfaceBase* object = nullptr;
    SurfaceHandle() = default;
    explicit SurfaceHandle(RenderSurfaceBase* o) : object(o) {}
    bool IsValid() const { return object != nullptr; }
    bool operator==(const SurfaceHandle& o) const { return object == o.object; }
};

enum GfxClearFlags : uint32_t
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
    kGfxClearAll = 7,
};

enum FogMode : int32_t
{
    kFogUnknown = -1,
    kFogDisabled = 0,
    kFogLinear = 1,
    kFogExp = 2,
    kFogExp2 = 3,
};

struct GfxFogParams
{
    int32_t mode = kFogDisabled;
    float color[4] = {0, 0, 0, 0};
    float start = 0.0f;
    float end = 0.0f;
    float density = 0.0f;
};

// One light as the lighting code hands it to the device.
struct VertexLightDesc
{
    float position[4] = {0, 0, 0, 1};
    float spotDirection[4] = {0, 0, 1, 0};
    float color[4] = {0, 0, 0, 0};
    float range = 0.0f;
    float attenuationFactor = 0.0f;
    float spotAngle = -1.0f; // degrees; 0 or less: not a spot light
    int32_t type = 0;        // 1: directional
};

enum BuiltinVectorIndex
{
    kBuiltinVectorLightColor0 = 0,
    kBuiltinVectorLightPosition0 = 8,
    kBuiltinVectorSpotDirection0 = 16,
    kBuiltinVectorLightAttenuation0 = 24,
    kBuiltinVectorCount = 101,
};
enum { kBuiltinMatrixView = 0, kBuiltinMatrixCount = 15, kMaxSupportedVertexLights = 8 };

struct BuiltinShaderValues
{
    Vector4f vectors[kBuiltinVectorCount];
    Matrix4x4f matrices[kBuiltinMatrixCount];
    Vector4f scale; // kavra_Scale

    BuiltinShaderValues();
    const Vector4f& GetVector(int index) const { return vectors[index]; }
    Vector4f& GetVector(int index) { return vectors[index]; }
};

// Per-frame drawing statistics; the device holds the current record and a saved copy.
struct DeviceFrameStats
{
    struct Counters
    {
        int32_t reserved0 = 0;
        int32_t vboUploads = 0;
        int32_t vboUploadBytes = 0;
        int32_t ibUploads = 0;
        int32_t ibUploadBytes = 0;
        int32_t drawCalls = 0;
        int32_t triangles = 0;
        int32_t trianglesCopy = 0;
        int32_t vertices = 0;
        int32_t batches = 0;
        int32_t batchedDrawCalls = 0;
        int32_t batchedTriangles = 0;
        int32_t batchedVertices = 0;
        int32_t renderTargetChanges = 0; // SetRenderTargets calls that changed the targets
        int32_t shadowCasters = 0;       // caster draws recorded into shadow maps
        int32_t reserved2 = 0;
        int64_t batchingTicks = 0;
    };
    struct ScreenParams
    {
        int32_t width = 64;
        int32_t height = 64;
        int32_t frontBytes = 4;
        int32_t backColorBytes = 4;
        int32_t depthBytes = 4;
        int32_t samples = 0;
        // width * height * (max(samples, 1) * (colour + depth) + front), in 64-bit arithmetic.
        int64_t GetMemorySize() const;
    };

    Counters counters;
    ScreenParams screen;
    double frameStart = 0.0;
    float deviceFrameTime = 0.0f;
    float workerFrameTime = 0.0f;
    bool collecting = false;

    // A negative value leaves that field as it is.
    void SetScreenParams(int width, int height, int frontBytes, int backColorBytes, int depthBytes, int samples);
    void AddDraw(int triangles, int vertices);
};
