/*
 * Implements the shared half of the graphics device: bookkeeping that needs no GPU call, plus the
 * globals that say which device is in use and which thread owns it. Record calls that carry
 * references are evaluated at once and forwarded to the plain setters, which the concrete device
 * provides. Native texture names live in one process-wide map behind a mutex, so all devices share
 * them. Drawing code reaches the main device through GetGfxDevice, while GetRealGfxDevice prefers
 * a separately registered device and falls back to the main one. Frame counters grow only between
 * BeginFrameStats and EndFrameStats, and light vectors are derived from the view matrix stored
 * beside them.
 */
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/ShaderValueLookups.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include <sparsehash/dense_hash_map>

#include "Platform/Linux/TimeSinceStartup.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GfxDeviceNull.h"
#include "Runtime/Gfx/GraphicsCaps.h"

BuiltinShaderValues::BuiltinShaderValues()
{
    for (Vector4f& v : vectors)
        v = Vector4f(0, 0, 0, 0);
    for (Matrix4x4f& m : matrices)
        m.SetZero();
    // Must follow the zeroing loop above, which would wipe these values. Each vertex light's
    // position starts as (1, 0, 0, 0) until a light is set.
    for (int i = 0; i < kMaxSupportedVertexLights; ++i)
        vectors[kBuiltinVectorLightPosition0 + i].x = 1.0f;
    scale = Vector4f(0, 0, 0, 0);
}

int64_t DeviceFrameStats::ScreenParams::GetMemorySize() const
{
    // Colour and depth are stored per sample, the front buffer once per pixel, and a sample count
    // of 0 counts as 1. With 4 samples and 4 bytes for each buffer, a pixel takes 4 * (4 + 4) + 4
    // = 36 bytes. The casts keep the products in 64 bits.
    const int64_t perPixel = (int64_t)std::max(samples, 1) * ((int64_t)backColorBytes + depthBytes) + frontBytes;
    return (int64_t)width * height * perPixel;
}

// A negative argument leaves its field as it was, while 0 is stored. For example, (800, 600, -1,
// -1, -1, 4) changes the size and the sample count and keeps the three byte sizes.
void DeviceFrameStats::SetScreenParams(int w, int h, int front, int backColor, int depth, int samplesCount)
{
    if (w >= 0)
        screen.width = w;
    if (h >= 0)
        screen.height = h;
    if (front >= 0)
        screen.frontBytes = front;
    if (backColor >= 0)
        screen.backColorBytes = backColor;
    if (depth >= 0)
        screen.depthBytes = depth;
    if (samplesCount >= 0)
        screen.samples = samplesCount;
}

void DeviceFrameStats::AddDraw(int triangles, int vertices)
{
    // Draws issued outside a begin/end pair of the frame statistics are not counted.
    if (!collecting)
        return;
    ++counters.drawCalls;
    counters.triangles += triangles;
    counters.trianglesCopy += triangles;
    counters.vertices += vertices;
}

namespace
{
// Robert Jenkins' 32-bit integer hash.
struct TextureIDHash
{
    size_t operator()(TextureID key) const
    {
        uint32_t a = key;
        a = (a + 0x7ed55d16) + (a << 12);
        a = (a ^ 0xc761c23c) ^ (a >> 19);
        a = (a + 0x165667b1) + (a << 5);
        a = (a + 0xd3a2646c) ^ (a << 9);
        a = (a + 0xfd7046c5) + (a << 3);
        a = (a ^ 0xb55a4f09) ^ (a >> 16);
        return a;
    }
};
typedef google::dense_hash_map<TextureID, intptr_t, TextureIDHash> NativeTextureMap;

std::mutex s_NativeTextureLock;
NativeTextureMap* s_NativeTextures = nullptr;

// The caller must hold s_NativeTextureLock, since the first call configures the map and publishes
// the pointer. Later calls only return it.
NativeTextureMap& GetNativeTextureMap()
{
    if (s_NativeTextures == nullptr)
    {
        // Lives until exit, like the IDs it maps.
        static NativeTextureMap map(32);
        // dense_hash_map needs its empty key before the first insertion and its deleted key before
        // the first erase. Neither value can then serve as a texture ID in the map.
        map.set_empty_key((TextureID)-1);
        map.set_deleted_key((TextureID)-2);
        map.min_load_factor(0.2f);
        map.max_load_factor(0.5f);
        s_NativeTextures = &map;
    }
    return *s_NativeTextures;
}

// Both counters hold the last ID given out, so the first texture ID is 11 and the first compute
// buffer ID is 1.
std::atomic<uint32_t> s_TextureIDCounter{10};
std::atomic<int32_t> s_ComputeBufferIDCounter{0};

GfxDevice* s_MainDevice = nullptr;
std::atomic<GfxDevice*> s_RealDevice{nullptr};
std::mutex s_RealThreadLock;
pthread_t s_RealDeviceThread {};
int32_t s_DeviceMode = 0;
GfxPluginEventDispatcher* s_PluginEventDispatcher = nullptr;
} // namespace

GfxDeviceReloadHooks& GetGfxDeviceReloadHooks()
{
    static GfxDeviceReloadHooks s_Hooks;
    return s_Hooks;
}

// Flags combine, and the order of the tests is fixed whatever the caller passes: flags 5 reloads
// the textures, then releases the render textures, and leaves the shaders alone.
void ReloadDeviceResources(uint32_t flags)
{
    const GfxDeviceReloadHooks& hooks = GetGfxDeviceReloadHooks();
    if ((flags & kReloadDeviceTextures) && hooks.reloadAllTextures != nullptr)
        hooks.reloadAllTextures(true, true);
    if ((flags & kReloadDeviceShaderPrograms) && hooks.reloadAllShaders != nullptr)
        hooks.reloadAllShaders();
    if ((flags & kReloadDeviceRenderTextures) && hooks.releaseAllRenderTextures != nullptr)
        hooks.releaseAllRenderTextures();
}

void SetGfxPluginEventDispatcher(GfxPluginEventDispatcher* dispatcher)
{
    s_PluginEventDispatcher = dispatcher;
}

// Without a dispatcher the event is dropped silently.
void GfxDevice::IssuePluginEvent(int32_t eventID)
{
    if (s_PluginEventDispatcher != nullptr)
        s_PluginEventDispatcher(eventID);
}

void GfxDevice::BeginSkinning(int32_t maxCount)
{
    m_SkinningJobs.Begin(maxCount);
}

bool GfxDevice::SkinMesh(const SkinningJob& job, VBO* vbo)
{
    return m_SkinningJobs.Add(job, vbo);
}

void GfxDevice::EndSkinning()
{
    m_SkinningJobs.End();
}

GfxDevice::GfxDevice()
{
    m_ViewProjection.SetIdentity();
    // Sets the map up along with the first device, under the lock that every access to it takes.
    std::lock_guard<std::mutex> lock(s_NativeTextureLock);
    GetNativeTextureMap();
}

GfxDevice::~GfxDevice()
{
    // Replacing the slots with null runs the stored destroy function on the ones still held.
    SetBuiltinTextureSlots(nullptr, nullptr);
}

// The device takes ownership of the slots. The previous set is destroyed first, so the new pointer
// must not be the one already held. A null destroy function means the slots are dropped without
// being freed.
void GfxDevice::SetBuiltinTextureSlots(void* slots, void (*destroy)(void* slots))
{
    if (m_BuiltinTextureSlots != nullptr && m_DestroyBuiltinTextureSlots != nullptr)
        m_DestroyBuiltinTextureSlots(m_BuiltinTextureSlots);
    m_BuiltinTextureSlots = slots;
    m_DestroyBuiltinTextureSlots = destroy;
}

// Works record by record: usable ones are queued even when others are refused, so a false result
// does not mean that nothing was taken. Queued values stay pending until ApplyPerDrawParams clears
// them.
bool GfxDevice::SetMaterialProperties(const MaterialPropertyRecord* records, uint32_t recordCount,
                                      const float* values, uint32_t valueCount)
{
    if (recordCount != 0 && (records == nullptr || (valueCount != 0 && values == nullptr)))
        return false;
    bool allTaken = true;
    for (uint32_t i = 0; i < recordCount; ++i)
    {
        const MaterialPropertyRecord& r = records[i];
        const uint64_t count = MaterialPropertyValueCount(r);
        // Accepted shapes are a single row of 1 to 4 floats, a 4x4 matrix, or a 1x1 texture entry.
        // Arrays are refused.
        const bool shaped = r.arraySize == 1 && r.cols >= 1 && r.cols <= 4 &&
                            (r.rows == 1 || (r.rows == 4 && r.cols == 4 && r.texDim == 0)) &&
                            (r.texDim == 0 || (r.rows == 1 && r.cols == 1));
        // The sign is tested before the cast, and the sum is made in 64 bits so that it cannot
        // wrap. With offset 6, count 4 and valueCount 8, the end would be 10 and the record is
        // skipped.
        if (!shaped || r.offset < 0 || (uint64_t)r.offset + count > valueCount)
        {
            allTaken = false;
            continue;
        }
        PendingMaterialValue v;
        v.name = r.nameIndex;
        v.rows = r.rows;
        v.cols = r.cols;
        v.textureDimension = r.texDim;
        // A texture record carries the bits of its ID in a float slot. Copying the bytes keeps
        // them exact, where a numeric conversion would change the ID.
        if (r.texDim != 0)
            memcpy(&v.texture, &values[r.offset], sizeof(TextureID));
        else
            memcpy(v.values, &values[r.offset], (size_t)count * sizeof(float));
        m_PendingMaterialValues.push_back(v);
    }
    return allTaken;
}

void GfxDevice::RecordSetBlendState()
{
    ErrorString("GfxDevice does not support recording");
}

void GfxDevice::RecordSetMaterial()
{
    ErrorString("GfxDevice does not support recording");
}

void GfxDevice::RecordSetColor()
{
    ErrorString("GfxDevice does not support recording");
}

void GfxDevice::RecordEnableFog()
{
    ErrorString("GfxDevice does not support recording");
}

// The references are read from the sheet during the call, so later changes to the sheet do not
// affect the state set here.
void GfxDevice::RecordSetBlendState(const DeviceBlendState* state, const ShaderLang::ValueRef& alphaRef,
                                    const ShaderLang::PropertySheet* sheet)
{
    SetBlendState(state, ShaderLang::EvaluateValueRef(alphaRef, sheet));
}

void GfxDevice::RecordSetMaterial(const ShaderLang::VectorRef& ambient, const ShaderLang::VectorRef& diffuse,
                                  const ShaderLang::VectorRef& specular, const ShaderLang::VectorRef& emissive,
                                  const ShaderLang::ValueRef& shininess, const ShaderLang::PropertySheet* sheet)
{
    float a[4], d[4], s[4], e[4];
    ShaderLang::EvaluateVectorRef(ambient, sheet, a);
    ShaderLang::EvaluateVectorRef(diffuse, sheet, d);
    ShaderLang::EvaluateVectorRef(specular, sheet, s);
    ShaderLang::EvaluateVectorRef(emissive, sheet, e);
    SetMaterial(a, d, s, e, ShaderLang::EvaluateValueRef(shininess, sheet));
}

void GfxDevice::RecordSetColor(const ShaderLang::VectorRef& color, const ShaderLang::PropertySheet* sheet)
{
    float c[4];
    ShaderLang::EvaluateVectorRef(color, sheet, c);
    SetColor(c);
}

void GfxDevice::RecordSetFog(int32_t mode, const ShaderLang::ValueRef& start, const ShaderLang::ValueRef& end,
                             const ShaderLang::ValueRef& density, const ShaderLang::VectorRef& color,
                             const ShaderLang::PropertySheet* sheet)
{
    const GfxFogParams fog = ShaderLang::EvaluateFogParams(mode, start, end, density, color, sheet);
    EnableFog(fog);
}

void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, int32_t transformType)
{
    SetWorldMatrix(matrix);
    // Type 6 is binary 110: the low two bits give mode 2 and bit 2 gives true for the mirrored
    // winding.
    SetNormalizationBackface(transformType & 3, ((transformType >> 2) & 1) != 0);
}

void GfxDevice::SetScaleParam(float invScale)
{
    m_BuiltinParamValues.scale = Vector4f(0, 0, 0, invScale);
}

RectInt GfxDevice::GetViewport() const
{
    int32_t v[4];
    GetViewport(v);
    return RectInt(v[0], v[1], v[2], v[3]);
}

bool GfxDevice::IsRenderTargetSizeValid(int32_t width, int32_t height)
{
    const int32_t limit = GetGraphicsCaps().renderTextureSizeLimit;
    return width <= limit && height <= limit;
}

TextureID GfxDevice::CreateTextureID()
{
    // fetch_add returns the value before the addition, so adding 1 yields the caller's own new ID
    // even when several threads ask at once.
    return s_TextureIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

void GfxDevice::RegisterNativeTexture(TextureID texture, intptr_t nativeName)
{
    std::lock_guard<std::mutex> lock(s_NativeTextureLock);
    // Registering an ID again replaces its native name.
    GetNativeTextureMap()[texture] = nativeName;
}

// Returns 0 for an unknown ID, which a caller cannot tell apart from a registered name of 0.
intptr_t GfxDevice::GetNativeTextureID(TextureID texture)
{
    std::lock_guard<std::mutex> lock(s_NativeTextureLock);
    NativeTextureMap& map = GetNativeTextureMap();
    if (texture == (TextureID)-1 || texture == (TextureID)-2)
        return 0; // the map's reserved keys are never registered
    NativeTextureMap::const_iterator it = map.find(texture);
    return it != map.end() ? it->second : 0;
}

void GfxDevice::UnregisterNativeTexture(TextureID texture)
{
    std::lock_guard<std::mutex> lock(s_NativeTextureLock);
    // The reserved keys must not reach the map's erase. An ID that was never registered is simply
    // ignored there.
    if (texture == (TextureID)-1 || texture == (TextureID)-2)
        return;
    GetNativeTextureMap().erase(texture);
}

void GfxDevice::UnregisterAllNativeTextures()
{
    std::lock_guard<std::mutex> lock(s_NativeTextureLock);
    GetNativeTextureMap().clear();
}

int32_t GfxDevice::CreateComputeBufferID()
{
    return s_ComputeBufferIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

void GfxDevice::ResetFrameStats()
{
    // Clears only the counters. The accumulated frame times and the screen parameters stay.
    m_Stats.counters = DeviceFrameStats::Counters();
}

void GfxDevice::BeginFrameStats()
{
    m_Stats.collecting = true;
    m_Stats.frameStart = GetTimeSinceStartup();
}

void GfxDevice::EndFrameStats()
{
    m_Stats.collecting = false;
    // Adds to the total instead of replacing it, so several begin/end pairs sum up.
    m_Stats.deviceFrameTime += (float)(GetTimeSinceStartup() - m_Stats.frameStart);
}

// Copies the counters and the two times only. The collecting flag, the start time and the screen
// parameters are left out, so a restore does not disturb a measurement that is running.
void GfxDevice::SaveStats()
{
    m_SavedStats.counters = m_Stats.counters;
    m_SavedStats.deviceFrameTime = m_Stats.deviceFrameTime;
    m_SavedStats.workerFrameTime = m_Stats.workerFrameTime;
}

void GfxDevice::RestoreStats()
{
    m_Stats.counters = m_SavedStats.counters;
    m_Stats.deviceFrameTime = m_SavedStats.deviceFrameTime;
    m_Stats.workerFrameTime = m_SavedStats.workerFrameTime;
}

void GfxDevice::AddBatchingStats(int32_t batchedTriangles, int32_t batchedVertices, int32_t batchedCalls)
{
    if (!m_Stats.collecting)
        return;
    // Each call counts as one batch however many draws it merged: batchedCalls 5 adds 1 to batches
    // and 5 to batchedDrawCalls.
    m_Stats.counters.batches += 1;
    m_Stats.counters.batchedDrawCalls += batchedCalls;
    m_Stats.counters.batchedTriangles += batchedTriangles;
    m_Stats.counters.batchedVertices += batchedVertices;
}

void GfxDevice::SetCurrentTargetSize(int32_t width, int32_t height)
{
    // Negative sizes are stored as 0.
    m_TargetWidth = width > 0 ? width : 0;
    m_TargetHeight = height > 0 ? height : 0;
}

GfxDevice& GetGfxDevice()
{
    // Built on the first call, even if a main device is already installed, and kept until exit.
    // Callers therefore get a usable reference at any time.
    static GfxNullDevice s_NullDevice;
    return s_MainDevice != nullptr ? *s_MainDevice : s_NullDevice;
}

bool IsGfxDevice()
{
    return s_MainDevice != nullptr;
}

void SetGfxDevice(GfxDevice* device)
{
    s_MainDevice = device;
}

GfxDevice& GetRealGfxDevice()
{
    // The acquire load pairs with the release store in SetRealGfxDevice, so a thread that sees the
    // pointer also sees the writes made before it was published.
    GfxDevice* real = s_RealDevice.load(std::memory_order_acquire);
    return real != nullptr ? *real : GetGfxDevice();
}

void SetRealGfxDevice(GfxDevice* device)
{
    // Pointer and owner change under one lock. A thread in IsRealGfxDeviceThread that already sees
    // the new pointer waits here for the lock, and so compares against the new owner.
    std::lock_guard<std::mutex> lock(s_RealThreadLock);
    s_RealDevice.store(device, std::memory_order_release);
    s_RealDeviceThread = pthread_self();
}

// Moves ownership to the calling thread without changing the device, so it has to be called on the
// thread that takes over.
void SetRealGfxDeviceThread()
{
    std::lock_guard<std::mutex> lock(s_RealThreadLock);
    s_RealDeviceThread = pthread_self();
}

bool IsRealGfxDeviceThread()
{
    if (s_RealDevice.load(std::memory_order_acquire) == nullptr)
        return true;
    std::lock_guard<std::mutex> lock(s_RealThreadLock);
    return pthread_equal(s_RealDeviceThread, pthread_self()) != 0;
}

int32_t GetGfxDeviceMode()
{
    return s_DeviceMode;
}

void SetGfxDeviceMode(int32_t mode)
{
    s_DeviceMode = mode;
}

float SanitizeSpotAngle(float degrees)
{
    // Not-a-number fails the comparison and counts as no spot, like 0 and negative angles.
    if (!(degrees > 0.0f))
        return -1.0f;
    return degrees > 180.0f ? 180.0f : degrees;
}

// Reads the view matrix out of values, so that must be current before the call, and a light has to
// be computed again after the view changes. An index out of range changes nothing.
void ComputeVertexLightParams(BuiltinShaderValues& values, int32_t index, const VertexLightDesc& light)
{
    if (index < 0 || index >= kMaxSupportedVertexLights)
        return;
    const Matrix4x4f& view = values.matrices[kBuiltinMatrixView];
    const float* v = view.GetPtr(); // column-major
    const float px = light.position[0], py = light.position[1], pz = light.position[2];

    values.vectors[kBuiltinVectorLightColor0 + index] =
        Vector4f(light.color[0], light.color[1], light.color[2], light.color[3]);

    Vector4f& position = values.vectors[kBuiltinVectorLightPosition0 + index];
    // Type 1 treats position as a direction: it is rotated without translation, negated, and given
    // w = 0. With an identity view, (0, -1, 0) becomes (0, 1, 0, 0). Other types are transformed
    // as points with w = 1.
    if (light.type == 1)
    {
        position = Vector4f(-(v[0] * px + v[4] * py + v[8] * pz), -(v[1] * px + v[5] * py + v[9] * pz),
                            -(v[2] * px + v[6] * py + v[10] * pz), 0.0f);
    }
    else
    {
        position = Vector4f(v[0] * px + v[4] * py + v[8] * pz + v[12], v[1] * px + v[5] * py + v[9] * pz + v[13],
                            v[2] * px + v[6] * py + v[10] * pz + v[14], 1.0f);
    }

    const float range2 = light.range * light.range;
    const float angle = SanitizeSpotAngle(light.spotAngle);
    if (angle > 0.0f)
    {
        const float dx = light.spotDirection[0], dy = light.spotDirection[1], dz = light.spotDirection[2];
        values.vectors[kBuiltinVectorSpotDirection0 + index] =
            Vector4f(-(v[0] * dx + v[4] * dy + v[8] * dz), -(v[1] * dx + v[5] * dy + v[9] * dz),
                     -(v[2] * dx + v[6] * dy + v[10] * dz), 0.0f);
        // The attenuation holds the cosine of the half angle and the inverse of the cosine
        // difference between quarter and half angle. For 90 degrees, c is 0.707, the quarter-angle
        // cosine 0.924, d about 0.217 and 1 / d about 4.61. For tiny angles both cosines round to
        // the same value, and the test on d avoids dividing by zero.
        const float radians = angle / 360.0f * 2.0f * 3.1415927f;
        const float c = std::cos(0.5f * radians);
        const float d = std::cos(0.25f * radians) - c;
        values.vectors[kBuiltinVectorLightAttenuation0 + index] =
            Vector4f(c, d != 0.0f ? 1.0f / d : 1.0f, light.attenuationFactor, range2);
    }
    else
    {
        // Both vectors are written for lights without a spot too, or the slot would keep the cone
        // of the light that used it before. A cosine of -1 is the lowest possible, so no direction
        // falls below it.
        values.vectors[kBuiltinVectorSpotDirection0 + index] = Vector4f(0, 0, 1, 0);
        values.vectors[kBuiltinVectorLightAttenuation0 + index] = Vector4f(-1.0f, 1.0f, light.attenuationFactor, range2);
    }
}
