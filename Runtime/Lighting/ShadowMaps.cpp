/*
 * Renders the shadow map of one light for one camera and passes the map, its matrices and its
 * cascade data to the lighting render loop through the function pointers that
 * InstallShadowMapHooks fills in. RenderShadowMap is the main path: it chooses the cascades, sizes
 * a temporary target to the memory budget, culls and collects casters, then draws them once per
 * cube face, once for a spot, or once per cascade tile of an atlas. A directional light is first
 * fitted cascade by cascade, because the caster masks need all the fits before the first tile is
 * drawn. State passes through the global graphics device, its built-in shader parameters and the
 * global property sheet, so camera, bias and projection parameters must be set before the casters
 * of that pass are drawn.
 */
#include "Runtime/Lighting/ShadowMaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/ShaderPropertyNames.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/Scene.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/PolygonClipping.h"
#include "Runtime/Math/Sphere.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Rendering/ActiveLights.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/DrawCallBatcher.h"
#include "Runtime/Rendering/RenderLoopLighting.h"
#include "Runtime/Rendering/RendererBase.h"
#include "Runtime/Rendering/SceneNode.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TemporaryRenderTexturePool.h"

namespace
{
// Null when there are no quality settings or no levels in them; the callers then use their own
// defaults.
const QualitySetting* CurrentQuality()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && quality->GetQualityLevelCount() > 0 ? &quality->GetCurrent() : nullptr;
}

// FitCascade reads 0 as a tight fit to the visible receivers, 1 as the stable sphere fit, and
// other values as a fit to the whole frustum slice. Without quality settings the tight fit is
// used.
int32_t QualityShadowProjection()
{
    const QualitySetting* q = CurrentQuality();
    return q != nullptr ? q->shadowProjection : 0;
}

// A setting of 3 gives 2 cascades, and zero or negative settings give 1.
int32_t QualityShadowCascades()
{
    const QualitySetting* q = CurrentQuality();
    const int32_t count = q != nullptr ? q->shadowCascades : 1;
    // Only the atlas layouts exist.
    return count >= 4 ? 4 : count >= 2 ? 2 : 1;
}

// Writes straight into the device's built-in parameter array. A name that is not a built-in
// vector, or whose index falls outside the array, is ignored without an error, so a misspelt name
// shows up only as a shader value that does not change.
void SetBuiltinVector(const char* name, const Vector4f& value)
{
    int number = -1;
    if (IsBuiltinVectorParam(name, number) && number >= 0 && number < kBuiltinVectorCount)
        GetGfxDevice().GetBuiltinParamValues().GetVector(number) = value;
}

void SetBuiltinMatrix(const char* name, const Matrix4x4f& value)
{
    int number = -1;
    if (IsBuiltinMatrixParam(name, number) && number >= 0 && number < kBuiltinMatrixCount)
        GetGfxDevice().GetBuiltinParamValues().matrices[number] = value;
}

// Near goes in y and far in z; x and w stay zero. The static name is resolved on the first call
// and reused after that.
void SetShadowProjectionParams(float nearPlane, float farPlane)
{
    static const FastPropertyName name("_ShadowProjectionParams");
    ShaderLang::GetGlobalPropertySheet().SetVectorProp(name.index, 0.0f, nearPlane, farPlane, 0.0f);
}

// Smallest power of two not below v: taking 1 off first keeps exact powers, so 1024 stays 1024
// while 1025 becomes 2048. The shifts copy the top set bit into every lower bit, and the final 1
// carries over. Inputs above 2^31 would wrap to 0, which TruncSize rules out for the sizes here by
// stopping at 2^30.
uint32_t NextPowerOfTwo(uint32_t v)
{
    if (v == 0)
        return 0;
    --v;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}

// Truncation that stays defined for NaN, negative and huge values.
uint32_t TruncSize(float value)
{
    // Written as a negated comparison so that NaN, which fails every comparison, also ends up as
    // 0.
    if (!(value > 0.0f))
        return 0;
    return value >= 1073741824.0f ? 1073741824u : (uint32_t)value;
}

// Clip space x, y, z to 0..1 (0.5 v + 0.5 w).
const Matrix4x4f& TextureBiasMatrix()
{
    static const Matrix4x4f bias = [] {
        Matrix4x4f m;
        m.SetIdentity();
        m.Get(0, 0) = m.Get(1, 1) = m.Get(2, 2) = 0.5f;
        m.Get(0, 3) = m.Get(1, 3) = m.Get(2, 3) = 0.5f;
        return m;
    }();
    return bias;
}

// A light without a game object or transform is treated as sitting at the origin with no rotation,
// so the outputs are set before anything can return. Pass null for the matrix when it is not
// needed.
void LightTransform(const Light& light, Vector3f& position, Quaternionf& rotation, Matrix4x4f* worldToLocalNoScale)
{
    position = Vector3f::zero;
    rotation = Quaternionf::identity();
    if (worldToLocalNoScale != nullptr)
        worldToLocalNoScale->SetIdentity();
    GameObject* gameObject = const_cast<Light&>(light).GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? AsTransform(gameObject->QueryComponentExactType(ClassID_Transform)) : nullptr;
    if (transform == nullptr)
        return;
    transform->GetPositionAndRotation(position, rotation);
    if (worldToLocalNoScale != nullptr)
        transform->GetWorldToLocalMatrixNoScale(*worldToLocalNoScale);
}

// Depth 1 is the far end of the range, so a texel that no caster covers does not count as an
// occluder.
void ClearShadowTarget()
{
    const float white[4] = {1, 1, 1, 1};
    GetGfxDevice().Clear(kGfxClearAll, white, 1.0f, 0);
}

void SetShadowCamera(const Matrix4x4f& projection, const Matrix4x4f& view)
{
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    SetCameraClipPlaneParams();
}

// One caster draw: sorted by material state, then by key (sort group, transform type, depth).
struct ShadowCasterSortRecord
{
    // From the top: 16 bits of sort group, 2 bits of transform type, 14 bits of depth. Shifting
    // right by 14 removes the depth, which is how the draw loop tests whether two records can
    // share a batch.
    uint32_t key;
    uint32_t materialState;
    int32_t rangeIndex;
    int32_t casterIndex;
};
static_assert(sizeof(ShadowCasterSortRecord) == 16, "caster sort records are 16 bytes");

// Material state takes the high 32 bits, so casters with equal state end up next to each other and
// depth only decides the order inside such a group.
inline uint64_t SortValue(const ShadowCasterSortRecord& r)
{
    return (uint64_t)r.materialState << 32 | r.key;
}

// GetWorldAABB is called for its effect on the renderer's cached transform and bounds; the box
// itself is dropped. It has to run before the world matrix or bounds are read for a draw.
inline void RefreshTransform(RendererBase& renderer)
{
    if (renderer.IsTransformDirty() || renderer.IsBoundsDirty())
    {
        AABB unused;
        renderer.GetWorldAABB(unused);
    }
}

// Draws the casters whose range has the given bit set in its cascade mask, into whatever target,
// viewport and camera are current. Records are gathered, sorted and then walked once, with a new
// pass set up only where the state changes. Point and spot lights use bit 0. The view and world
// matrices are put back at the end; the projection is not touched.
void RenderShadowCasters(const dynamic_array<ShadowCasterRange>& ranges, int32_t cascadeBit,
                         const dynamic_array<ShadowCasterEntry>& casters, const ShadowCascadeInfo& info)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    device.SetScaleParam(1.0f);

    enum { kStackBytes = 1999 };
    alignas(16) uint8_t stackBuffer[kStackBytes + 1];
    void* heapBlock = nullptr;
    ShadowCasterSortRecord* records = reinterpret_cast<ShadowCasterSortRecord*>(stackBuffer);
    const size_t bytes = casters.size() * sizeof(ShadowCasterSortRecord);
    // Up to 124 records (1984 bytes) use the stack buffer and 125 or more go to the heap: 1984 |
    // 15 is 1999, which still fits, while 2000 | 15 is 2015. The array has one slot per caster
    // entry, so the ranges must not overlap in the caster list or count would run past its end.
    if ((bytes | 15) > kStackBytes)
    {
        heapBlock = KAVRA_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16);
        records = static_cast<ShadowCasterSortRecord*>(heapBlock);
    }

    const uint32_t bit = 1u << cascadeBit;
    const Matrix4x4f& viewProjection = info.cullData.cullingViewProjection;
    size_t count = 0;
    for (size_t r = 0; r < ranges.size(); ++r)
    {
        const ShadowCasterRange& range = ranges[r];
        if ((range.cascadeMask & bit) == 0)
            continue;
        RendererBase& renderer = *range.node->renderer;
        RefreshTransform(renderer);
        const Vector3f center = range.worldAABB->GetCenter();
        // Rows 2 and 3 of the column-major matrix times the box centre, which gives clip z and w.
        // This is the culling view of the camera, not the light's projection, so the depth order
        // is the same for every cascade and face.
        const float* m = viewProjection.m_Data;
        const float z = m[2] * center.x + m[6] * center.y + m[10] * center.z + m[14];
        const float w = m[3] * center.x + m[7] * center.y + m[11] * center.z + m[15];
        // NaN (w of 0) sorts as the nearest.
        float depth = z / w;
        depth = depth > 0.0f ? depth : 0.0f;
        // Depth 0.5 becomes 8191 of 16383. Depths behind the near end were raised to 0 above and
        // those past 1 take the last step, so the value cannot spill into the transform type bits.
        const uint32_t quantized = depth > 1.0f ? 0x3fffu : (uint32_t)(depth * 16383.0f) & 0x3fffu;
        const uint32_t key = ((uint32_t)renderer.GetShadowCasterSortKey() & 0xffffu) << 16 |
                             ((uint32_t)renderer.GetTransformType() & 3u) << 14 | quantized;
        for (int32_t c = range.firstCaster; c < range.endCaster; ++c)
        {
            Material* material = casters[(size_t)c].material;
            // The property sheet is built before the material is hashed and its pass is set up
            // further down.
            if (!material->HasRuntimeSheet())
                material->BuildProperties();
            ShadowCasterSortRecord& record = records[count++];
            record.key = key;
            record.materialState = material->GetShadowCasterHash();
            record.rangeIndex = (int32_t)r;
            record.casterIndex = c;
        }
    }
    std::sort(records, records + count, [](const ShadowCasterSortRecord& a, const ShadowCasterSortRecord& b) {
        return SortValue(a) < SortValue(b);
    });

    DrawCallBatcher batcher;
    const VertexChannelBindings* channels = nullptr;
    // The first pass is set up ahead of the loop, and the previous values start as those of record
    // 0, so the first iteration sees no change and does not set the pass twice.
    if (count > 0)
    {
        const ShadowCasterEntry& first = casters[(size_t)records[0].casterIndex];
        channels = first.material->SetShadowCasterPassWithShader(first.shader, (uint32_t)first.subShaderIndex);
    }
    uint32_t previousKey = count > 0 ? records[0].key : 0;
    uint32_t previousState = count > 0 ? records[0].materialState : 0;
    uint32_t previousHash = count > 0 ? ranges[(size_t)records[0].rangeIndex].node->renderer->GetCustomPropertiesHash() : 0;
    for (size_t i = 0; i < count; ++i)
    {
        const ShadowCasterSortRecord& record = records[i];
        const ShadowCasterEntry& caster = casters[(size_t)record.casterIndex];
        RendererBase& renderer = *ranges[(size_t)record.rangeIndex].node->renderer;
        RefreshTransform(renderer);
        const uint32_t hash = renderer.GetCustomPropertiesHash();
        // The custom property hash is not part of the sort, so renderers with different properties
        // can alternate inside a group and each switch starts a new batch. Depth is left out of
        // the test, otherwise nearly every record would break the batch.
        if ((record.key >> 14) != (previousKey >> 14) || record.materialState != previousState || hash != previousHash)
        {
            // Pending draws belong to the pass that is still set, so they must be issued before
            // the next pass replaces it.
            batcher.Flush();
            channels = caster.material->SetShadowCasterPassWithShader(caster.shader, (uint32_t)caster.subShaderIndex);
        }
        // Null channels mean the pass could not be set up; such casters are skipped here but still
        // count in the frame statistics below.
        if (channels != nullptr)
        {
            renderer.ApplyCustomProperties(device);
            batcher.Add(renderer, caster.subMeshIndex, channels, renderer.GetWorldMatrix(), renderer.GetTransformType());
        }
        previousKey = record.key;
        previousState = record.materialState;
        previousHash = hash;
    }
    batcher.Flush();

    DeviceFrameStats& stats = device.GetFrameStats();
    if (stats.collecting)
        stats.counters.shadowCasters += (int32_t)count;
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
    if (heapBlock != nullptr)
        KAVRA_FREE(kMemTempAlloc, heapBlock);
}

// A sphere around eight points that never comes out non-finite for finite points (the
// circumsphere of a flat slice does).
void SliceBoundingSphere(const Vector3f corners[8], Vector3f& center, float& radius)
{
    // The result is accepted only if it is finite and holds all eight corners within a small
    // tolerance. Otherwise the corner average becomes the centre and the farthest corner gives the
    // radius, a sphere that is often larger but does enclose them.
    CalculateBoundingSphereFromFrustumCorners(corners, center, radius);
    bool encloses = std::isfinite(radius) && std::isfinite(center.x) && std::isfinite(center.y) && std::isfinite(center.z);
    for (int i = 0; encloses && i < 8; ++i)
        encloses = SqrMagnitude(corners[i] - center) <= radius * radius * 1.0001f + 1e-6f;
    if (encloses)
        return;
    center = Vector3f::zero;
    for (int i = 0; i < 8; ++i)
        center += corners[i];
    center /= 8.0f;
    float r2 = 0.0f;
    for (int i = 0; i < 8; ++i)
        r2 = std::max(r2, SqrMagnitude(corners[i] - center));
    radius = std::sqrt(r2);
}

// Result of FitCascade for one cascade. While valid is false the cascade is not drawn, and
// RenderShadowMap gives it an identity matrix. The sphere is filled by the stable fit only, and
// depthHalfRange is half the light-space depth of casters and receivers, from which the near and
// far planes are derived.
struct CascadeFit
{
    bool valid = false;
    Matrix4x4f view, projection, texture;
    Vector3f sphereCenter = Vector3f::zero;
    float sphereRadius = 0.0f;
    float nearDistance = 0.0f, farDistance = 0.0f;
    float depthHalfRange = 0.0f;
};

// Fits cascade i of a directional light (the light's axes, the caster and receiver bounds given).
void FitCascade(const ShadowCascadeInfo& info, int32_t i, int32_t projectionMode, const Vector3f axes[3],
                const MinMaxAABB& casterBounds, const MinMaxAABB& receiverBounds, int32_t tileWidth,
                int32_t tileHeight, CascadeFit& fit)
{
    const ShadowCullData& data = info.cullData;
    const Camera& camera = *data.camera;
    const float n = data.projectionNear, F = data.projectionFar, D = data.shadowDistance;
    const Vector3f& right = axes[0];
    const Vector3f& up = axes[1];
    const Vector3f& forward = axes[2];
    fit.texture.SetIdentity();
    fit.valid = false;

    const bool stable = projectionMode == 1;
    // The stable fit keeps these corners in view space and moves only the final sphere centre to
    // world space. The other modes take world-space corners directly.
    Vector3f corners[8];
    float k = 1.0f;
    if (stable)
    {
        // Unprojects the clip corner (1, 1, 1) to find how much longer the ray to a far corner is
        // than the far distance. O is that ratio squared.
        Matrix4x4f projection, inverse;
        camera.GetImplicitProjectionMatrix(n, F, projection);
        Matrix4x4f::InvertFull(projection, inverse);
        const float* m = inverse.m_Data;
        const float w = m[3] + m[7] + m[11] + m[15];
        Vector3f c = Vector3f::zero;
        if (std::fabs(w) > 1e-7f)
            c = Vector3f(m[0] + m[4] + m[8] + m[12], m[1] + m[5] + m[9] + m[13], m[2] + m[6] + m[10] + m[14]) / w;
        const float N = GetShadowFovFactor(camera);
        const float ratio = F != 0.0f ? Magnitude(c) / F : 0.0f;
        const float O = ratio * ratio;
        // k is where a corner ray leaves a sphere of radius (1 - N) D whose centre lies N D along
        // the view axis, given as a fraction of D in depth. With N = 0.5 and O = 2 the root is
        // 0.25 and k = 0.5, so the slices end at half the shadow distance, exactly on the sphere.
        const float root = N * N + O * (1.0f - N) * (1.0f - N) - O * N * N;
        // A degenerate projection gives O = 0 (or a negative root): the plain shadow distance.
        if (O > 0.0f && root >= 0.0f && std::isfinite(O))
            k = (N + std::sqrt(root)) / O;
        GetFrustumCorners(inverse, corners);
    }
    else
        GetFrustumCorners(data.clipToWorld, corners);

    // Fraction of the way from near to far at which shadows end. With n = 1, F = 101, D = 51 and k
    // = 1 it is 0.5. The negated test below also turns away NaN, leaving the cascade invalid.
    const float s = F - n != 0.0f ? (k * D - n) / (F - n) : 0.0f;
    if (!(s > 1e-5f))
        return;
    const float fromFraction = s * info.splitFractions[i], toFraction = s * info.splitFractions[i + 1];
    Vector3f slice[8];
    GetFrustumSlice(corners, fromFraction, toFraction, slice);
    fit.nearDistance = n + (F - n) * fromFraction;
    fit.farDistance = n + (F - n) * toFraction;

    Vector3f clipped[kMaxFrustumSliceBoxPoints];
    int clippedCount = 0;
    if (projectionMode == 0)
    {
        // The tight fit covers only the part of the slice that can matter to receivers. If nothing
        // remains there is no extent to fit, so valid stays false and the cascade is skipped.
        clippedCount = ClipFrustumSliceAgainstBoxPoints(slice, forward, receiverBounds, clipped);
        if (clippedCount == 0)
        {
            fit.view.SetIdentity();
            fit.projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f);
            return;
        }
    }

    const Vector3f casterCenter = casterBounds.GetCenter();
    const float halfDiagonal = Magnitude(casterBounds.GetMax() - casterBounds.GetMin()) * 0.5f;
    // A temporary reference point for measuring extents along the light axes. It is replaced
    // further down, once the middle of the fitted box is known.
    Vector3f origin = casterCenter - forward * (1.2f * halfDiagonal);

    // Depth range of everything that casts or receives, along the light.
    MinMaxAABB all = casterBounds;
    all.Encapsulate(receiverBounds);
    Vector3f boxCorners[8];
    all.GetVertices(boxCorners);
    float zMin = INFINITY, zMax = -INFINITY;
    for (const Vector3f& p : boxCorners)
    {
        const float z = Dot(p - origin, forward);
        zMin = std::min(zMin, z);
        zMax = std::max(zMax, z);
    }
    float K = (zMax - zMin) * 0.5f;
    const float zMid = (zMax + zMin) * 0.5f;
    // Everything in one plane across the light: keep the depth range from collapsing.
    K = std::max(K, 1e-4f);

    float xMin = INFINITY, xMax = -INFINITY, yMin = INFINITY, yMax = -INFINITY;
    auto grow = [&](const Vector3f& p) {
        const float x = Dot(p - origin, right), y = Dot(p - origin, up);
        xMin = std::min(xMin, x), xMax = std::max(xMax, x);
        yMin = std::min(yMin, y), yMax = std::max(yMax, y);
    };
    if (stable)
    {
        Vector3f center;
        float radius;
        // A sphere makes the map's extent depend on the slice's shape in view space alone, so
        // turning or moving the camera does not change the texel size. That constant size is what
        // lets the texel snapping below keep shadow edges still.
        SliceBoundingSphere(slice, center, radius);
        // The centre is still in view space here, so its z is a depth along the view axis; this
        // must come before the move to world space.
        fit.farDistance = std::min(D, std::fabs(center.z) + radius);
        center = camera.GetCameraToWorldMatrix().MultiplyPoint3(center);
        fit.sphereCenter = center;
        fit.sphereRadius = radius;
        const float x = Dot(center - origin, right), y = Dot(center - origin, up);
        xMin = x - radius, xMax = x + radius;
        yMin = y - radius, yMax = y + radius;
    }
    else if (projectionMode == 0)
        for (int p = 0; p < clippedCount; ++p)
            grow(clipped[p]);
    else
        for (const Vector3f& p : slice)
            grow(p);
    const float width = xMax - xMin, height = yMax - yMin;
    // Rejects empty, infinite and NaN extents before they reach the divisions and matrix
    // inversion.
    if (!(width > 0.0f && height > 0.0f) || !std::isfinite(width) || !std::isfinite(height) || !std::isfinite(K))
        return;

    // Snap the middle to whole texels so that the map does not swim as the camera moves.
    const Vector3f middle = origin + right * ((xMin + xMax) * 0.5f) + up * ((yMin + yMax) * 0.5f) + forward * zMid;
    // World size of one texel. With a texel of 0.25 and the middle at 10.3 along an axis, the
    // remainder is 0.05 and the origin moves back to 10.25, so small camera moves shift the map by
    // whole texels.
    const double tx = (double)width / (double)std::max(tileWidth, 1), ty = (double)height / (double)std::max(tileHeight, 1);
    const double ox = std::fmod((double)Dot(right, middle), tx), oy = std::fmod((double)Dot(up, middle), ty);
    origin = middle - right * (float)ox - up * (float)oy - forward * (1.1f * K);

    // The origin sits 1.1 K in front of the middle depth, so the scene spans 0.1 K to 2.1 K and
    // the far plane leaves another 0.1 K. For K = 10 that is 1 to 21 between planes at 1 and 22.
    // Changing one of these factors means changing the others, including those RenderShadowMap
    // passes to SetShadowProjectionParams.
    fit.projection.SetOrtho(-width * 0.5f, width * 0.5f, -height * 0.5f, height * 0.5f, 0.1f * K, 2.2f * K);
    Matrix4x4f lightToWorld;
    lightToWorld.SetIdentity();
    // The third axis is negated because view space looks down negative z; the spot light gets the
    // same flip from its scale of -1.
    lightToWorld.SetBasis(right, up, -forward);
    lightToWorld.SetPosition(origin);
    Matrix4x4f::InvertAffine(lightToWorld, fit.view);
    Matrix4x4f viewProjection;
    MultiplyMatrices4x4(fit.projection, fit.view, viewProjection);
    MultiplyMatrices4x4(TextureBiasMatrix(), viewProjection, fit.texture);
    fit.depthHalfRange = K;
    fit.valid = true;
}
} // namespace

// Each slice is twice as deep as the one before, 1:2:4:8 for four cascades and 1:2 for two. From 1
// to 151 with four cascades the borders are 1, 11, 31, 71 and 151. Both arrays must hold five
// entries whatever the count.
void CalculateShadowSplits(float nearDistance, float farDistance, int32_t count, float distances[5], float fractions[5])
{
    count = count >= 4 ? 4 : count >= 2 ? 2 : 1;
    distances[0] = nearDistance;
    fractions[0] = 0.0f;
    distances[count] = farDistance;
    fractions[count] = 1.0f;
    if (count == 4)
    {
        fractions[1] = 1.0f / 15.0f;
        fractions[2] = 3.0f / 15.0f;
        fractions[3] = 7.0f / 15.0f;
    }
    else if (count == 2)
        fractions[1] = 1.0f / 3.0f;
    for (int32_t i = 1; i < count; ++i)
        distances[i] = nearDistance + fractions[i] * (farDistance - nearDistance);
    // Unused entries keep growing by a tenth so that they lie beyond the last real border: one
    // cascade ending at 100 is followed by 110, 121 and 133.1. SetCascadedShadowShaderParams
    // uploads all five distances, so they must not be left unset.
    for (int32_t i = count + 1; i <= 4; ++i)
    {
        distances[i] = distances[i - 1] * 1.1f;
        fractions[i] = fractions[i - 1] * 1.1f;
    }
}

// Size comes from the pixels the light covers, rounded up to a power of two, halved sizeShift
// times, then held between a minimum and a cap. A directional light on a 1920 by 1080 view gives
// 7296, so 8192; a shift of 2 brings it to 2048. Screen rectangles are fractions of the viewport.
// A type not listed gets 128 with no shift or cap.
int32_t CalculateShadowMapSize(int32_t lightType, const Rectf& screenRect, float viewportWidth, float viewportHeight,
                               int32_t sizeShift, float videoMemoryMB, int32_t maxTextureSize, int32_t maxCubemapSize)
{
    // Shifting a 32-bit value by 32 or more, or by a negative amount, is undefined, hence the
    // clamp.
    sizeShift = std::min(std::max(sizeShift, 0), 31);
    const bool bigMemory = videoMemoryMB >= 480.0f; // false for NaN
    uint32_t raw, minimum, cap;
    switch (lightType)
    {
        case kLightDirectional:
            raw = NextPowerOfTwo(TruncSize((float)TruncSize(std::max(viewportWidth, viewportHeight)) * 3.8f));
            minimum = 32;
            cap = bigMemory ? 4096 : 2048;
            cap = std::min(cap, (uint32_t)std::max(maxTextureSize, 0));
            break;
        case kLightSpot:
            raw = NextPowerOfTwo(TruncSize(
                2.0f * std::max(screenRect.width * viewportWidth, screenRect.height * viewportHeight)));
            minimum = 16;
            cap = bigMemory ? 2048 : 1024;
            cap = std::min(cap, (uint32_t)std::max(maxTextureSize, 0));
            break;
        case kLightPoint:
            raw = NextPowerOfTwo(
                TruncSize(std::max(screenRect.width * viewportWidth, screenRect.height * viewportHeight)));
            minimum = 16;
            cap = bigMemory ? 1024 : 512;
            cap = std::min(cap, (uint32_t)std::max(maxCubemapSize, 0));
            break;
        default:
            return 128;
    }
    raw >>= sizeShift;
    // The minimum is tested before the cap, so a result below it is returned without looking at
    // the cap.
    if (raw < minimum)
        return (int32_t)minimum;
    return (int32_t)std::min(raw, cap);
}

// Thirty percent of the graphics memory not already taken by textures and render textures. With
// 512 MB and 112 MB in use that is about 122880 KB. The result is zero or negative when usage
// reaches or exceeds the reported memory, and FitShadowMapToBudget then shrinks the map until it
// is rejected.
int64_t GetShadowMapBudgetKB()
{
    GfxDevice& device = GetGfxDevice();
    float memory = GetGraphicsCaps().graphicsMemorySize;
    memory = memory > 0.0f ? std::min(memory, 1e9f) : 0.0f; // NaN too
    const int64_t usedKB =
        (int64_t)((device.GetTextureMemoryBytes() + (uint64_t)std::max<int64_t>(device.GetRenderTextureBytes(), 0)) / 1024);
    return (int64_t)((double)((int64_t)(memory * 1024.0f) - usedKB) * 0.3);
}

void FitShadowMapToBudget(int32_t& width, int32_t& height, int32_t colorFormat, bool cube, int64_t budgetKB)
{
    for (;;)
    {
        const int64_t kb = EstimateRenderTextureMemorySize(width, height, 1, colorFormat, 1, cube ? kTexDimensionCube : kTexDimension2D,
                                                           false) / 1024;
        if (kb < budgetKB)
            return;
        // Taken before halving. Leaving through this test means at least one side ends at 4 or
        // less, which RenderShadowMap recognises by its limit of 5 as no map at all. With no
        // budget, 1024 goes down to 8, then 4, and stops.
        const bool small = width < 10 || height < 10;
        width /= 2;
        height /= 2;
        if (small)
            return;
    }
}

// Returns null when there is nothing to draw or no target can be had, and then the outputs may be
// partly written. On success the target comes from the temporary pool and passes to the caller;
// every failure after it was taken gives it back first. Only the wireframe flag is restored: the
// shadow map stays the active target, with the light's view and projection still set.
RenderTexture* RenderShadowMap(ShadowCascadeInfo& info, const ActiveLight& activeLight, const MinMaxAABB& receiverBounds,
                               Matrix4x4f outMatrices[4])
{
    ShadowCullData& data = info.cullData;
    if (!receiverBounds.IsValid() || activeLight.light == nullptr || data.camera == nullptr)
        return nullptr;
    const Light& light = *activeLight.light;
    const Camera& camera = *data.camera;
    const int32_t type = light.GetType();
    // A spot or point light without reach (a damaged range) has no volume to render from.
    if ((type == kLightSpot || type == kLightPoint) && !(light.GetRange() > 0.0f && std::isfinite(light.GetRange())))
        return nullptr;

    // ---- cascades
    info.sizeShift = 3 - light.GetShadowResolution();
    const float nearClip = camera.GetNear();
    // Cascades split the view by depth for a perspective camera under a directional light; every
    // other combination gets one.
    if (type != kLightDirectional || camera.GetOrthographic())
    {
        info.cascadeCount = 1;
        CalculateShadowSplits(nearClip, data.shadowDistance, 1, info.splitDistances, info.splitFractions);
    }
    else
    {
        info.cascadeCount = QualityShadowCascades();
        CalculateShadowSplits(nearClip, data.shadowDistance, info.cascadeCount, info.splitDistances, info.splitFractions);
    }
    for (Vector4f& sphere : info.splitSpheres)
        sphere = Vector4f(0, 0, 0, -INFINITY);
    for (int32_t i = info.cascadeCount; i < 4; ++i)
        outMatrices[i].SetZero();

    // ---- size and format
    const GraphicsCaps& caps = GetGraphicsCaps();
    int32_t width = CalculateShadowMapSize(type, activeLight.screenRect, data.viewportWidth, data.viewportHeight,
                                           info.sizeShift, caps.graphicsMemorySize, caps.maxTextureSize,
                                           caps.cubemapSizeLimit);
    int32_t height = width;
    int32_t colorFormat;
    const bool cube = type == kLightPoint;
    if (cube)
    {
        if (!caps.supportsRenderToCubemap)
            return nullptr;
        colorFormat = kRTFormatARGB32;
    }
    else
    {
        // Two cascades lie side by side, so halving the height keeps each tile square: 2048 by
        // 1024 gives two tiles of 1024.
        if (info.cascadeCount == 2)
            height = width / 2;
        const bool native = caps.supportsShadowCompare && !(type == kLightSpot && caps.noNativeSpotShadows);
        colorFormat = native ? kRTFormatShadowMap : kRTFormatDepth;
    }
    FitShadowMapToBudget(width, height, colorFormat, cube, GetShadowMapBudgetKB());
    if (width < 5 || height < 5)
        return nullptr;

    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (pool == nullptr)
        return nullptr;
    RenderTexture* shadowMap = pool->GetTempBuffer(width, height, 1, colorFormat, cube ? TemporaryRenderTexturePool::kCubemap : 0, 1, 1);
    if (shadowMap == nullptr)
        return nullptr;
    // Bilinear filtering is kept to the format with hardware comparison, where results of the
    // depth test are blended. On plain depth it would average distances of unrelated surfaces.
    const bool bilinear = colorFormat == kRTFormatShadowMap && !caps.noBilinearShadowMaps &&
                          (caps.collectsShadowsInScreenSpace || light.GetShadowType() > kShadowHard);
    shadowMap->GetSettings().m_FilterMode = bilinear ? 1 : 0;
    shadowMap->ApplySamplerSettings();
    if (!shadowMap->IsCreated() && !shadowMap->Create())
    {
        pool->ReleaseTempBuffer(shadowMap);
        return nullptr;
    }

    // ---- casters
    MinMaxAABB casterBounds;
    dynamic_array<ShadowCasterRange> ranges(kMemTempAlloc);
    dynamic_array<ShadowCasterEntry> casters(kMemTempAlloc);
    ranges.reserve(64);
    casters.reserve(64);
    if (data.cullingParameters != nullptr)
    {
        // The output lists must last until CollectShadowCasters has read them. The ranges and
        // casters are used long after they are freed, so neither may point into this output.
        CullingOutput output;
        AllocateCullingOutputLists(data.cullingParameters->nodeLists, output);
        CullShadowCasters(light, data, data.cullingParameters->excludeLightmappedShadowCasters, output);
        if (Scene* scene = GetScenePtr())
            scene->NotifyVisible(output);
        CollectShadowCasters(light, data, output, casterBounds, ranges, casters);
        FreeCullingOutputLists(output);
    }
    if (ranges.empty())
    {
        pool->ReleaseTempBuffer(shadowMap);
        return nullptr;
    }

    GfxDevice& device = GetGfxDevice();
    // From here to the end there is no early return; one added later would have to restore the
    // wireframe flag.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    // Cascade fitting needs a finite box, so the receivers stand in when the casters gave none.
    if (!casterBounds.IsValid())
        casterBounds = receiverBounds;
    Vector3f position;
    Quaternionf rotation;
    Matrix4x4f worldToLocal;
    LightTransform(light, position, rotation, &worldToLocal);
    const Vector3f forward = RotateVectorByQuat(rotation, Vector3f(0, 0, 1));
    const float range = light.GetRange();

    if (type == kLightPoint)
    {
        SetBuiltinVector("_LightPositionRange", Vector4f(position.x, position.y, position.z, 1.0f / range));
        // Rows of the view rotation for each cube face. The third row points away from the viewing
        // direction, so the first face, with (-1, 0, 0), looks along positive x. The faces follow
        // the world axes and ignore the light's rotation.
        static const float kFaceBases[6][3][3] = {
            {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
            {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
            {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
        };
        // The near plane shrinks with short ranges: 0.01 for a range of 10, but 0.005 for 0.5. The
        // far plane lies one percent beyond the range. The range was checked to be positive and
        // finite at the top.
        const float nearPlane = std::min(0.01f, 0.01f * range), farPlane = 1.01f * range;
        Matrix4x4f projection;
        projection.SetPerspective(90.0f, 1.0f, nearPlane, farPlane);
        for (int face = 0; face < 6; ++face)
        {
            RenderTexture::SetActive(shadowMap, 0, face, 12);
            ClearShadowTarget();
            Matrix4x4f view;
            view.SetIdentity();
            for (int r = 0; r < 3; ++r)
            {
                const Vector3f row(kFaceBases[face][r][0], kFaceBases[face][r][1], kFaceBases[face][r][2]);
                view.Get(r, 0) = row.x;
                view.Get(r, 1) = row.y;
                view.Get(r, 2) = row.z;
                // Moves the light to the origin: the translation is the negated light position
                // expressed in the face's axes.
                view.Get(r, 3) = -Dot(row, position);
            }
            SetShadowCamera(projection, view);
            SetShadowProjectionParams(nearPlane, farPlane);
            Matrix4x4f clip;
            MultiplyMatrices4x4(projection, view, clip);
            Plane planes[6];
            ExtractProjectionPlanes(clip, planes);
            // Near and far are left out: the range test culled by distance already.
            for (ShadowCasterRange& r : ranges)
                r.cascadeMask = IntersectAABBPlanes(*r.worldAABB, planes, 4) ? 1u : 0u;
            // The masks were just rewritten for this face, so bit 0 means visible in this face
            // here, not cascade 0.
            RenderShadowCasters(ranges, 0, casters, info);
        }
    }
    else if (type == kLightSpot)
    {
        RenderTexture::SetActive(shadowMap, 0, -1, 12);
        ClearShadowTarget();
        Matrix4x4f view;
        // Mirrors z after the world-to-light transform, as the light looks along its positive z
        // while view space looks down negative z.
        view.SetScale(Vector3f(1, 1, -1));
        view *= worldToLocal;
        Matrix4x4f projection;
        projection.SetPerspectiveCotan(light.GetConeCotangent(), 0.04f * range, range);
        SetShadowCamera(projection, view);
        SetBuiltinVector("kavra_LightShadowBias", Vector4f(light.GetShadowSettings().m_Bias, 0, 0, 0));
        Matrix4x4f clip;
        MultiplyMatrices4x4(projection, view, clip);
        // World to shadow map coordinates in 0 to 1, built from the same matrices the casters are
        // drawn with so that lookups match the map.
        MultiplyMatrices4x4(TextureBiasMatrix(), clip, outMatrices[0]);
        SetShadowProjectionParams(0.04f * range, range);
        RenderShadowCasters(ranges, 0, casters, info);
    }
    else
    {
        RenderTexture::SetActive(shadowMap, 0, -1, 12);
        ClearShadowTarget();
        const int32_t count = info.cascadeCount;
        // One tile, two side by side, or two by two. Cascade 3 of four lands in row 1, column 1.
        const int32_t columns = count == 1 ? 1 : 2, rows = count == 4 ? 2 : 1;
        const int32_t tileWidth = width / columns, tileHeight = height / rows;
        const int32_t projectionMode = QualityShadowProjection();
        const Vector3f axes[3] = {RotateVectorByQuat(rotation, Vector3f(1, 0, 0)),
                                  RotateVectorByQuat(rotation, Vector3f(0, 1, 0)), forward};
        CascadeFit fits[kMaxShadowCascades];
        ShadowCascadeSplit splits[kMaxShadowCascades];
        for (int32_t i = 0; i < count; ++i)
        {
            FitCascade(info, i, projectionMode, axes, casterBounds, receiverBounds, tileWidth, tileHeight, fits[i]);
            // Only stable fit has cascade spheres.
            if (projectionMode == 1 && fits[i].valid)
            {
                const Vector3f& c = fits[i].sphereCenter;
                info.splitSpheres[i] = Vector4f(c.x, c.y, c.z, fits[i].sphereRadius * fits[i].sphereRadius);
            }
            outMatrices[i] = fits[i].texture;
            splits[i].valid = fits[i].valid;
            splits[i].sphereCenter = fits[i].sphereCenter;
            splits[i].sphereRadius = fits[i].sphereRadius;
            splits[i].nearDistance = fits[i].nearDistance;
            splits[i].farDistance = fits[i].farDistance;
        }
        // Needs every split filled in, which is why fitting and drawing are separate loops.
        ComputeCascadeCasterMasks(ranges, splits, count, rotation, forward, data);
        for (int32_t i = 0; i < count; ++i)
        {
            const CascadeFit& fit = fits[i];
            if (!fit.valid)
            {
                outMatrices[i].SetIdentity();
                continue;
            }
            const int32_t row = i / columns, column = i % columns;
            SetShadowCamera(fit.projection, fit.view);
            const float K = fit.depthHalfRange;
            // The projection is read back from the device, so this has to follow SetShadowCamera
            // for the same cascade. Its depth scale turns the bias from world units into the depth
            // units of this cascade, whose range differs from the next one's.
            SetBuiltinVector("kavra_LightShadowBias",
                             Vector4f(-device.GetProjectionMatrix().Get(2, 2) * light.GetShadowSettings().m_Bias, 1, 0, 0));
            SetShadowProjectionParams(0.1f * K, 2.2f * K);
            // Scales and shifts 0 to 1 coordinates into the cascade's tile: cascade 3 of four gets
            // a scale of 0.5 and an offset of 0.5 on both axes, matching the viewport below.
            Matrix4x4f atlas;
            atlas.SetIdentity();
            atlas.Get(0, 0) = 1.0f / (float)columns;
            atlas.Get(1, 1) = 1.0f / (float)rows;
            atlas.Get(0, 3) = (float)column / (float)columns;
            atlas.Get(1, 3) = (float)row / (float)rows;
            MultiplyMatrices4x4(atlas, fit.texture, outMatrices[i]);
            const int32_t x = column * tileWidth, y = row * tileHeight;
            // A single cascade leaves a border of one texel at the cleared depth around the map.
            // Tiles in an atlas use their full area.
            if (count == 1)
                device.SetViewport(x + 1, y + 1, tileWidth - 2, tileHeight - 2);
            else
                device.SetViewport(x, y, tileWidth, tileHeight);
            RenderShadowCasters(ranges, i, casters, info);
        }
    }
    device.SetWireframe(wireframe);
    return shadowMap;
}

// Uploads the cascade data that RenderShadowMap produced. The first matrix is not set here, so it
// must be set elsewhere.
void SetCascadedShadowShaderParams(const Matrix4x4f matrices[4], const float splitDistances[5], const float splitSpheres[16])
{
    SetBuiltinMatrix("_World2Shadow1", matrices[1]);
    SetBuiltinMatrix("_World2Shadow2", matrices[2]);
    SetBuiltinMatrix("_World2Shadow3", matrices[3]);
    // Cascade i reaches from distance i to distance i + 1. Two cascades from 1 to 151 give near
    // values of 1, 51, 151 and 166.1, and far values of 51, 151, 166.1 and about 182.7.
    SetBuiltinVector("_LightSplitsNear", Vector4f(splitDistances[0], splitDistances[1], splitDistances[2], splitDistances[3]));
    SetBuiltinVector("_LightSplitsFar", Vector4f(splitDistances[1], splitDistances[2], splitDistances[3], splitDistances[4]));
    static const char* const kSpheres[4] = {"kavra_ShadowSplitSpheres0", "kavra_ShadowSplitSpheres1",
                                            "kavra_ShadowSplitSpheres2", "kavra_ShadowSplitSpheres3"};
    for (int i = 0; i < 4; ++i)
        SetBuiltinVector(kSpheres[i], Vector4f(splitSpheres[i * 4], splitSpheres[i * 4 + 1], splitSpheres[i * 4 + 2],
                                               splitSpheres[i * 4 + 3]));
    // Gathers the squared radius of each sphere, its fourth component, into one vector.
    SetBuiltinVector("kavra_ShadowSplitSqRadii", Vector4f(splitSpheres[3], splitSpheres[7], splitSpheres[11], splitSpheres[15]));
}

// Computes a fade over the last fifth of the shadow distance, applied as distance times z plus w.
// With d and radius both 100 the fade starts at 80: z = 0.05 and w = -4, giving 0 at 80 and 1 at
// 100. The return value says whether the fade is measured from a sphere centre, which the w of the
// second vector repeats for the shader.
bool CalculateShadowFadeParams(const Camera& camera, float strength, Vector4f& shadowData, Vector4f& fadeCenterAndType)
{
    const float d = GetCameraShadowDistance(camera);
    float radius = d;
    Vector3f center = camera.GetPosition();
    const bool sphere = CalculateShadowSphere(camera, center, radius);
    // The light left inside a full shadow: strength 0.8 leaves 0.2.
    shadowData.x = 1.0f - strength;
    if (radius > 0.0f)
    {
        shadowData.y = camera.GetFar() / d;
        const float f = radius - 0.2f * d;
        shadowData.z = 1.0f / (radius - f);
        shadowData.w = -f * shadowData.z;
    }
    else
    {
        // Without a shadow distance z = 0 and w = 1 make the fade complete everywhere, and the
        // divisions are avoided.
        shadowData.y = INFINITY;
        shadowData.z = 0.0f;
        shadowData.w = 1.0f;
    }
    fadeCenterAndType = Vector4f(center.x, center.y, center.z, sphere ? 1.0f : 0.0f);
    return sphere;
}

// Tests whether a box can receive shadows. Without a shadow sphere one plane decides. With a
// sphere, a centre inside it settles the matter cheaply, and the full box test follows for boxes
// whose centre is outside but which still reach in.
bool IsInsideShadowRange(const ShadowCullData& data, const AABB& bounds)
{
    if (!data.shadowSphereValid)
        return IntersectAABBPlanes(bounds, &data.shadowPlanes[5], 1);
    if (SqrMagnitude(bounds.GetCenter() - data.shadowSphereCenter) < data.shadowSphereRadiusSqr)
        return true;
    return IntersectAABBSphere(bounds, Sphere(data.shadowSphereCenter, data.shadowSphereRadius));
}

namespace
{
// The render loop carries the cull data as an untyped pointer, so it must point to a
// ShadowCullData. Null puts every object out of range.
bool HookIsInShadowRange(const void* data, const AABB& bounds)
{
    return data != nullptr && IsInsideShadowRange(*static_cast<const ShadowCullData*>(data), bounds);
}

// Resets the result first, so a null return leaves default cascades rather than those of an
// earlier light. RenderShadowMap works on a copy of the cull data, and the caller's stays
// unchanged.
RenderTexture* HookRenderShadowMap(const void* data, const ActiveLight& light, const MinMaxAABB& receiverBounds,
                                   ShadowMapCascades& cascades)
{
    cascades = ShadowMapCascades();
    if (data == nullptr)
        return nullptr;
    ShadowCascadeInfo info;
    info.cullData = *static_cast<const ShadowCullData*>(data);
    Matrix4x4f matrices[4];
    for (Matrix4x4f& m : matrices)
        m.SetIdentity();
    RenderTexture* shadowMap = RenderShadowMap(info, light, receiverBounds, matrices);
    if (shadowMap == nullptr)
        return nullptr;
    cascades.cascadeCount = info.cascadeCount;
    for (int i = 0; i < 4; ++i)
    {
        cascades.worldToShadow[i] = matrices[i];
        // Copies x, y, z and w in one go, which relies on the four being stored in that order
        // without gaps.
        memcpy(&cascades.splitSpheres[i * 4], &info.splitSpheres[i].x, sizeof(float) * 4);
    }
    memcpy(cascades.splitDistances, info.splitDistances, sizeof(cascades.splitDistances));
    return shadowMap;
}

void HookShadowFade(const Camera& camera, float strength, Vector4f& fade, Vector4f& centerAndType)
{
    CalculateShadowFadeParams(camera, strength, fade, centerAndType);
}

void HookSplitParams(const ShadowMapCascades& cascades)
{
    SetCascadedShadowShaderParams(cascades.worldToShadow, cascades.splitDistances, cascades.splitSpheres);
}

bool HookScreenSpaceShadows()
{
    return GetGraphicsCaps().collectsShadowsInScreenSpace;
}

void HookLightForCollector(const ActiveLight& light, float factor)
{
    if (light.light != nullptr)
        light.light->SetLightColorAndTexture(factor);
}
} // namespace

// Sets these six entries and leaves any others in the table alone. It has to run before the render
// loop calls through them.
void InstallShadowMapHooks(RenderLoopLightingHooks& hooks)
{
    hooks.supportsScreenSpaceShadows = &HookScreenSpaceShadows;
    hooks.isInShadowRange = &HookIsInShadowRange;
    hooks.renderShadowMap = &HookRenderShadowMap;
    hooks.computeShadowFadeParams = &HookShadowFade;
    hooks.setShadowSplitParams = &HookSplitParams;
    hooks.setupLightForCollector = &HookLightForCollector;
}
